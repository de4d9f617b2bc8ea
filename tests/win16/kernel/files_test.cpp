/*
 * Drives the file calls, from OpenFile to _lclose, against real files in a temporary folder and
 * compares results, error codes, positions and contents with what is on disk. A test usually
 * writes its file with the fixture's helpers, opens it, and follows the position through reads,
 * seeks and writes. The later tests aim at the read-ahead buffer, at reads from several threads
 * and at the limits of the handle table. Failures come from the file system itself or are armed
 * through wt, whose counters start from the moment of arming.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kernel/read_ahead.h"
#include "kernel_test.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own, so names such as "rows" or "shared" can be used
// again without meeting another test's file.
class FilesTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        // mkdtemp overwrites the X characters with the name it picked, so the pattern must be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/win16-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        fs::remove_all(dir_);
        KernelTest::TearDown();
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // The stream is a temporary, closed at the end of its statement, so the content is in the file
    // before the path is returned.
    std::string write(const std::string& name, const std::string& content) const {
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    }
    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Fills the record with 0x55 so that a field OpenFile leaves alone shows: an untouched
    // nErrCode reads 0x5555, not a believable 0.
    static OFSTRUCT sentinel() {
        OFSTRUCT info;
        std::memset(&info, 0x55, sizeof info);
        return info;
    }

    fs::path dir_;
};

TEST_F(FilesTest, OpenFileModes) {
    const std::string existing = write("existing", "0123456789");
    const std::string missing = path("missing");
    const std::string noDir = path("no/such/file");
    // Each row pairs a name and style with the outcome and the expected nErrCode. A missing file
    // gives 2 but a missing folder on the way gives 3, so the two must be told apart.
    struct Case {
        const char* what;
        std::string name;
        UINT style;
        bool succeeds;
        WORD error;
    } cases[] = {
        {"read", existing, OF_READ, true, 0},
        {"read/write", existing, OF_READWRITE, true, 0},
        {"write", existing, OF_WRITE, true, 0},
        {"read a missing file", missing, OF_READ, false, 2},
        {"read in a missing folder", noDir, OF_READ, false, 3},
        {"create in a missing folder", noDir, OF_CREATE | OF_WRITE, false, 3},
        {"read a folder", dir_.string(), OF_READ, false, 5},
        {"exist of a missing file", missing, OF_EXIST, false, 2},
        {"no name", "", OF_READ, false, 2},
        {"access mode 3", existing, 3, false, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OFSTRUCT info = sentinel();
        HFILE file = OpenFile(c.name.c_str(), &info, c.style);
        // The size and the error code are filled in on failure as well as on success, and a
        // success must overwrite the sentinel with 0.
        EXPECT_EQ(info.cBytes, sizeof(OFSTRUCT));
        EXPECT_EQ(info.nErrCode, c.error);
        EXPECT_EQ(file != HFILE_ERROR, c.succeeds);
        if (c.succeeds) {
            EXPECT_GE(file, 5);
            EXPECT_EQ(_lclose(file), 0);
        }
    }
}

TEST_F(FilesTest, AFileWithoutPermissionIsAccessDenied) {
    // Root passes the permission check whatever the mode bits say, so the open would succeed and
    // the test would prove nothing.
    if (geteuid() == 0) GTEST_SKIP() << "root may open anything";
    const std::string name = write("locked", "x");
    chmod(name.c_str(), 0444);
    OFSTRUCT info = sentinel();
    EXPECT_EQ(OpenFile(name.c_str(), &info, OF_WRITE), HFILE_ERROR);
    EXPECT_EQ(info.nErrCode, 5);
}

TEST_F(FilesTest, CreateTruncatesAndTheDataReadsBack) {
    // The old text is longer than the new one, so anything left behind by a missing truncation
    // would show after "hello".
    const std::string name = write("data", "old contents, longer");
    OFSTRUCT info = sentinel();
    HFILE file = OpenFile(name.c_str(), &info, OF_CREATE | OF_WRITE);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "hello", 5), 5u);
    _lclose(file);
    EXPECT_EQ(contents(name), "hello");

    file = OpenFile(name.c_str(), &info, OF_READWRITE);
    // The file holds "hello", so its end is at 5, and the write makes it "hello!". Seeking to 1
    // and then 2 further gives 3, from where the read finds the three bytes "lo!". The zeroed
    // buffer is larger than that, so the text is terminated.
    EXPECT_EQ(_llseek(file, 0, 2), 5);
    EXPECT_EQ(_lwrite(file, "!", 1), 1u);
    EXPECT_EQ(_llseek(file, 1, 0), 1);
    EXPECT_EQ(_llseek(file, 2, 1), 3);
    char buffer[8] = {};
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "lo!");
    // A position before the start and an unknown origin are both refused.
    EXPECT_EQ(_llseek(file, -1, 0), HFILE_ERROR);
    EXPECT_EQ(_llseek(file, 0, 3), HFILE_ERROR);
    _lclose(file);

    struct stat st;
    ASSERT_EQ(stat(path("fresh").c_str(), &st), -1);
    file = OpenFile(path("fresh").c_str(), &info, OF_CREATE);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "x", 1), 1u) << "a created file opens for writing too";
    _lclose(file);
    ASSERT_EQ(stat(path("fresh").c_str(), &st), 0);
    // umask can only be read by setting it, so it is set to 0 and put back at once. With a mask of
    // 022 the file must have mode 0644.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(FilesTest, ExistDeleteAndParseTouchNoHandle) {
    const std::string name = write("victim", "x");
    OFSTRUCT info = sentinel();
    // The 1 here and the 0 below are plain answers, not handles, and must not be passed to
    // _lclose. The count of open files at the end confirms that nothing stayed open.
    EXPECT_EQ(OpenFile(name.c_str(), &info, OF_EXIST), 1);
    EXPECT_EQ(OpenFile(path("parsed").c_str(), &info, OF_PARSE), 0);
    EXPECT_STREQ(info.szPathName, path("parsed").c_str());
    EXPECT_FALSE(fs::exists(path("parsed")));

    EXPECT_GE(OpenFile(name.c_str(), &info, OF_DELETE), 0);
    EXPECT_EQ(info.nErrCode, 0);
    EXPECT_FALSE(fs::exists(name));
    EXPECT_EQ(OpenFile(name.c_str(), &info, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(info.nErrCode, 2);
    EXPECT_EQ(wt::openFiles(), 0);
}

TEST_F(FilesTest, PathNameIsFullAndCutToFit) {
    const std::string cwd = fs::current_path().string();
    // The relative name is resolved against the current folder, so the test moves there for the
    // open. It moves back before the ASSERT, which would otherwise leave the process in a folder
    // that TearDown removes.
    fs::current_path(dir_);
    fs::create_directory("sub");
    write("here", "x");
    OFSTRUCT info = sentinel();
    HFILE file = OpenFile("./sub/../here", &info, OF_READ);
    fs::current_path(cwd);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_STREQ(info.szPathName, path("here").c_str());
    _lclose(file);

    // A record followed by sentinel bytes shows whether anything is written past it.
    struct {
        OFSTRUCT info;
        BYTE after[16];
    } guarded;
    std::memset(&guarded, 0x55, sizeof guarded);
    // The 200-character name alone exceeds the 127 characters that szPathName can hold beside its
    // terminator. It is still a legal file name, so the open fails as a missing file with 2.
    const std::string deep = path(std::string(200, 'd'));
    EXPECT_EQ(OpenFile(deep.c_str(), &guarded.info, OF_READ), HFILE_ERROR);
    EXPECT_EQ(guarded.info.nErrCode, 2);
    EXPECT_EQ(std::strlen(guarded.info.szPathName), 127u);
    EXPECT_EQ(std::string(guarded.info.szPathName), deep.substr(0, 127));
    for (BYTE b : guarded.after) EXPECT_EQ(b, 0x55);
}

TEST_F(FilesTest, ReadsStopAtTheEndOfTheFile) {
    const std::string name = write("ten", "0123456789");
    OFSTRUCT info;
    HFILE file = OpenFile(name.c_str(), &info, OF_READ);
    char buffer[16];
    // The first read gets the 10 bytes there are and the next gets 0, which is how the end shows;
    // it is not an error. From position 4, a request for 100000 gives the remaining 6.
    EXPECT_EQ(_lread(file, buffer, 16), 10u);
    EXPECT_EQ(_lread(file, buffer, 16), 0u);
    EXPECT_EQ(_llseek(file, 4, 0), 4);
    EXPECT_EQ(_hread(file, buffer, 100000), 6);
    _lclose(file);
}

TEST_F(FilesTest, InjectedShortReadCutsOneReadAndLosesNothing) {
    std::string data(100, '\0');
    // Every byte holds its own offset, so the first byte of a read tells where that read began.
    for (int i = 0; i < 100; ++i) data[i] = char(i);
    const std::string name = write("rows", data);
    OFSTRUCT info;
    HFILE file = OpenFile(name.c_str(), &info, OF_READ);
    // The second read from here is cut to 3 bytes. It starts at 10 and returns bytes 10 to 12, so
    // the third read must begin at 13, not at 20.
    wt::cutFileReadShort(2, 3);
    char buffer[10];
    EXPECT_EQ(_lread(file, buffer, 10), 10u);
    EXPECT_EQ(_hread(file, buffer, 10), 3);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_EQ(_lread(file, buffer, 10), 10u);
    EXPECT_EQ(buffer[0], 13) << "the position moved only by what was returned";
    _lclose(file);
}

// Reads skip the injection table's lock while no cut is armed: a cut armed
// between reads, or again after one fired, must still land, and a reset one never.
TEST_F(FilesTest, AShortReadArmedBetweenReadsOrAgainStillCutsAndAResetOneNever) {
    const std::string name = write("again", std::string(100, 'x'));
    OFSTRUCT info;
    HFILE file = OpenFile(name.c_str(), &info, OF_READ);
    char buffer[10];
    // This read runs with nothing armed, so the cut that follows must be noticed by a handle
    // already in use.
    EXPECT_EQ(_hread(file, buffer, 10), 10);
    wt::cutFileReadShort(1, 4);
    EXPECT_EQ(_hread(file, buffer, 10), 4);
    EXPECT_EQ(_hread(file, buffer, 10), 10);
    wt::cutFileReadShort(1, 2);
    EXPECT_EQ(_hread(file, buffer, 10), 2);
    // This cut is armed and then dropped before a read could meet it, so the last read is whole.
    wt::cutFileReadShort(1, 5);
    wt::resetFaults();
    EXPECT_EQ(_hread(file, buffer, 10), 10);
    _lclose(file);
}

// Each file call a test can fail answers as it fails for real, with a trace
// line; once the nth call, or the nth and every one after it.
TEST_F(FilesTest, InjectedFailuresAnswerAsTheCallFails) {
    using wt::FaultPoint;
    using wt::FaultRepeat;
    const std::string file = write("f.bin", "0123456789");
    OFSTRUCT info = sentinel();
    // The function in each row makes its call once and tells whether it failed in the expected
    // way. It is run three times per repeat mode, so it must leave things ready for another run.
    struct Case {
        const char* what;
        FaultPoint point;
        std::function<bool(HFILE)> fails;  // on a file open for reading and writing
    } cases[] = {
        {"OpenFile", FaultPoint::OpenFile,
         [&](HFILE) {
             HFILE other = OpenFile(file.c_str(), &info, OF_READ);
             // A successful open is closed again here, or the handle would stay in the table after
             // the test.
             if (other != HFILE_ERROR) _lclose(other);
             return other == HFILE_ERROR && info.nErrCode == 31;
         }},
        {"_llseek", FaultPoint::FileSeek,
         [](HFILE f) { return _llseek(f, 4, 0) == HFILE_ERROR; }},
        {"_lwrite", FaultPoint::FileWrite, [](HFILE f) { return _lwrite(f, "ab", 2) == UINT(HFILE_ERROR); }},
        {"OF_DELETE", FaultPoint::FileDelete,
         [&](HFILE) {
             // The file is written anew on every run because a successful delete removes it. A
             // failed one must leave it in place.
             const std::string doomed = write("doomed.bin", "x");
             return OpenFile(doomed.c_str(), &info, OF_DELETE) == HFILE_ERROR && fs::exists(doomed);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (FaultRepeat repeat : {FaultRepeat::Once, FaultRepeat::FromThenOn}) {
            HFILE f = OpenFile(file.c_str(), &info, OF_READWRITE);
            ASSERT_NE(f, HFILE_ERROR);
            wt::clearTrace();
            // Arming comes after the open above, because in the OpenFile row that open would
            // otherwise count as the first call.
            wt::armFault(c.point, 2, repeat);
            EXPECT_FALSE(c.fails(f)) << "the first call succeeds";
            EXPECT_TRUE(c.fails(f)) << "the second fails";
            // The third call separates the modes: it succeeds again for Once and fails for
            // FromThenOn.
            EXPECT_EQ(c.fails(f), repeat == FaultRepeat::FromThenOn);
            EXPECT_EQ(wt::faultPointCalls(c.point), 3);
            EXPECT_TRUE(traced("failure injected by a test"));
            // The faults are cleared before the handle is closed, so neither the close nor the
            // next turn's open meets them.
            wt::resetFaults();
            EXPECT_EQ(_lclose(f), 0);
        }
    }
    // A failed close still gives the handle back, as close(2) does.
    HFILE f = OpenFile(file.c_str(), &info, OF_READ);
    wt::armFault(FaultPoint::FileClose, 1);
    EXPECT_EQ(_lclose(f), HFILE_ERROR);
    // The second close fails for another reason than the first: the handle is no longer in the
    // table, as the trace line shows.
    EXPECT_EQ(_lclose(f), HFILE_ERROR);
    EXPECT_TRUE(traced(std::to_string(f) + " is not an open file handle"));
}

// Reads are served from a read-ahead buffer: every way of moving the position
// or changing the file must still read what the file holds there.
TEST_F(FilesTest, ReadsAfterSeeksAndWritesSeeTheFileAsItIs) {
    std::string data(300000, '\0');
    // With i * 7 alone the bytes would repeat every 256 positions. The slow second term shifts
    // them, so offset 0 holds 0 but offset 256 holds 1, and data read from the wrong place is
    // noticed.
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + i / 251);
    const std::string name = write("ahead", data);
    OFSTRUCT info;
    HFILE file = OpenFile(name.c_str(), &info, OF_READWRITE);
    // The second handle has a position of its own and sees the same file, so it can tell whether a
    // write through the first one reaches it.
    HFILE other = OpenFile(name.c_str(), &info, OF_READ);
    char buffer[16];
    auto expectAt = [&](HFILE h, size_t at) {
        ASSERT_EQ(_lread(h, buffer, 10), 10u);
        EXPECT_EQ(std::string(buffer, 10), data.substr(at, 10)) << "at " << at;
    };
    expectAt(file, 0);
    // The position is what the caller has consumed, 10 bytes, however much was read ahead.
    EXPECT_EQ(_llseek(file, 0, 1), 10);
    EXPECT_EQ(_llseek(file, 5, 0), 5);
    expectAt(file, 5);
    // The last read went from 5 to 15, so 12 back is 3.
    EXPECT_EQ(_llseek(file, -12, 1), 3);
    expectAt(file, 3);
    EXPECT_EQ(_llseek(file, 250000, 0), 250000);
    expectAt(file, 250000);
    EXPECT_EQ(_llseek(file, -10, 2), LONG(data.size() - 10));
    expectAt(file, data.size() - 10);
    // The read before ended at 300000, so 30 back is 299970. The next seek would land before the
    // start and is refused.
    EXPECT_EQ(_llseek(file, -30, 1), LONG(data.size() - 30));
    EXPECT_EQ(_llseek(file, -400000, 1), HFILE_ERROR);

    // This read comes before the write, so bytes buffered for this handle may already cover offset
    // 20 when the file changes.
    expectAt(other, 0);
    EXPECT_EQ(_llseek(file, 20, 0), 20);
    EXPECT_EQ(_lwrite(file, "written", 7), 7u);
    // The expected data gets the same seven bytes, so later comparisons and the final check of the
    // file include the write.
    data.replace(20, 7, "written");
    expectAt(file, 27);
    // Continuing from 10, this handle reads up to 19, and then 20 to 29, where the bytes written
    // through the other handle must appear.
    expectAt(other, 10);
    expectAt(other, 20);
    EXPECT_EQ(_llseek(other, 0, 1), 30);
    _lclose(other);
    _lclose(file);
    EXPECT_EQ(contents(name), data);
}

// Reads of one size to the end, as rows are read: whether a read lies in the
// read-ahead, straddles its end or is larger than it, the bytes come whole and
// in order, and the last read is short only by what the file lacks.
TEST_F(FilesTest, ReadsOfEverySizeFromStartToEndGiveTheFileInOrder) {
    constexpr size_t kAhead = win16::kernel::ReadAhead::kCapacity;
    // The extra 777 bytes keep the file from ending on a whole number of buffers.
    std::string data(2 * kAhead + 777, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 13 + i / 509);
    const std::string name = write("rows", data);
    // The sizes lie far below, just below, exactly at, just above and well above the buffer's
    // capacity, so reads meet its end in different ways.
    const size_t sizes[] = {1, 54, 2304, 4095, kAhead - 1, kAhead, kAhead + 1, kAhead + kAhead / 3};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        OFSTRUCT info;
        HFILE file = OpenFile(name.c_str(), &info, OF_READ);
        std::vector<char> row(size);
        std::string got;
        LONG n;
        while ((n = _hread(file, row.data(), LONG(size))) > 0) {
            got.append(row.data(), size_t(n));
            // Leaving on a short read keeps its count in n for the check below. When the size
            // divides the file exactly, as 1 does, the loop ends on a read of 0, which equals the
            // remainder too.
            if (size_t(n) < size) break;
        }
        EXPECT_EQ(n, LONG(data.size() % size)) << "the last read ends at the end of the file";
        EXPECT_EQ(_hread(file, row.data(), LONG(size)), 0);
        EXPECT_TRUE(got == data);
        _lclose(file);
    }
}

// Reads that the read-ahead answers take no table lock; threads reading one
// handle still each get whole rows, and together every row exactly once.
TEST_F(FilesTest, ThreadsReadingOneHandleShareItsRowsWithoutLosingOrRepeatingOne) {
    constexpr size_t kRow = 1000;
    constexpr size_t kRows = 600;
    std::string data(kRow * kRows, '\0');
    for (size_t r = 0; r < kRows; ++r) std::memcpy(&data[r * kRow], std::to_string(r).c_str(), 4);
    const std::string name = write("shared", data);
    OFSTRUCT info;
    HFILE file = OpenFile(name.c_str(), &info, OF_READ);
    // Each thread appends to a vector of its own, so the results need no lock and are only looked
    // at after the joins.
    std::vector<std::vector<char>> seen(4);
    std::vector<std::thread> readers;
    for (auto& rows : seen) {
        readers.emplace_back([&file, &rows] {
            // A reader stops at the first read that is not a full row. The file is a whole number
            // of rows, so that is the read at the end.
            std::vector<char> row(kRow);
            while (_lread(file, row.data(), kRow) == kRow) rows.insert(rows.end(), row.begin(), row.end());
        });
    }
    for (std::thread& reader : readers) reader.join();
    std::vector<int> times(kRows);
    for (const auto& rows : seen) {
        for (size_t at = 0; at < rows.size(); at += kRow) {
            const std::string row(rows.data() + at, kRow);
            const int number = std::atoi(row.c_str());
            // The number comes from the bytes read, so it is checked before it is used as an
            // offset and an index.
            ASSERT_TRUE(number >= 0 && size_t(number) < kRows);
            EXPECT_TRUE(row == data.substr(size_t(number) * kRow, kRow)) << "row " << number << " is whole";
            ++times[size_t(number)];
        }
    }
    // A count of 0 is a lost row and a count of 2 is one given to two reads.
    for (size_t r = 0; r < kRows; ++r) EXPECT_EQ(times[r], 1) << "row " << r;
    _lclose(file);
}

TEST_F(FilesTest, LargeHugeReadsReachPast64KiB) {
    // Only the last byte differs. A length cut to 16 bits would come out as 3392 instead of
    // 200000, and would miss the 'z'.
    std::string data(200000, 'q');
    data.back() = 'z';
    const std::string name = write("big", data);
    OFSTRUCT info;
    HFILE file = OpenFile(name.c_str(), &info, OF_READ);
    std::vector<char> buffer(data.size());
    EXPECT_EQ(_hread(file, buffer.data(), LONG(buffer.size())), LONG(data.size()));
    EXPECT_EQ(buffer.back(), 'z');
    // A negative length is refused, not taken as a huge unsigned one.
    EXPECT_EQ(_hread(file, buffer.data(), -1), HFILE_ERROR);
    _lclose(file);
}

TEST_F(FilesTest, ReadsGatherPartialReadsFromAPipe) {
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a fifo waits for its other end, so the writer needs a thread of its own or the test
    // would hang.
    std::thread writer([&] {
        std::ofstream out(fifo, std::ios::binary);
        for (const char* chunk : {"abc", "defg", "hij"}) {
            // Flushing and pausing sends the text as pieces of 3, 4 and 3 bytes. A single _lread
            // has to go on past the first piece until it has all 10.
            out << chunk << std::flush;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    OFSTRUCT info;
    HFILE file = OpenFile(fifo.c_str(), &info, OF_READ);
    char buffer[11] = {};
    UINT n = _lread(file, buffer, 10);
    writer.join();
    EXPECT_EQ(n, 10u);
    EXPECT_STREQ(buffer, "abcdefghij");
    _lclose(file);
}

TEST_F(FilesTest, HandlesStartAtFiveAndTheLowestFreeComesBack) {
    const std::string name = write("shared", "x");
    OFSTRUCT info;
    HFILE a = OpenFile(name.c_str(), &info, OF_READ);
    HFILE b = OpenFile(name.c_str(), &info, OF_READ);
    HFILE c = OpenFile(name.c_str(), &info, OF_READ);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
    EXPECT_EQ(c, 7);
    EXPECT_EQ(wt::openFiles(), 3);
    _lclose(b);
    EXPECT_EQ(OpenFile(name.c_str(), &info, OF_READ), 6);
    // The number in b is 6 again and now belongs to the file opened last, so this loop closes all
    // three open files.
    for (HFILE h : {a, b, c}) _lclose(h);
}

TEST_F(FilesTest, RunningOutOfHandlesReportsTooManyOpenFiles) {
    const std::string name = write("many", "x");
    OFSTRUCT info;
    std::vector<HFILE> open;
    for (;;) {
        HFILE h = OpenFile(name.c_str(), &info, OF_READ);
        // The loop ends when the table is full. The assertion below stops it should opening never
        // fail.
        if (h == HFILE_ERROR) break;
        open.push_back(h);
        ASSERT_LT(open.size(), 1000u);
    }
    EXPECT_EQ(info.nErrCode, 4);
    // Handles run from 5 to 254, so 250 files can be open at once.
    EXPECT_EQ(open.back(), 254);
    for (HFILE h : open) _lclose(h);
}

TEST_F(FilesTest, UnknownHandlesAreRefusedWithATrace) {
    char buffer[4];
    // These are numbers below the first handle, the first handle while it is not open, one beyond
    // the table, and the error value itself.
    for (HFILE h : {HFILE(0), HFILE(4), HFILE(5), HFILE(300), HFILE_ERROR}) {
        SCOPED_TRACE(h);
        wt::clearTrace();
        EXPECT_EQ(_lclose(h), HFILE_ERROR);
        EXPECT_EQ(_lread(h, buffer, 4), UINT(HFILE_ERROR));
        EXPECT_EQ(_hread(h, buffer, 4), HFILE_ERROR);
        EXPECT_EQ(_lwrite(h, buffer, 4), UINT(HFILE_ERROR));
        EXPECT_EQ(_llseek(h, 0, 0), HFILE_ERROR);
        // Five calls give five lines, so each refusal is traced exactly once.
        EXPECT_EQ(wt::traceLines().size(), 5u);
        EXPECT_TRUE(traced("_lclose: " + std::to_string(h) + " is not an open file handle"));
    }
}

}  // namespace
