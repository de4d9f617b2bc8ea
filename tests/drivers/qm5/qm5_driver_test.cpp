#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "drivers_fixture.h"
#include "sources/frame_limits.h"
#include "qm5/bmp.h"
#include "sources/test_pattern.h"

namespace {

// MCI results are unsigned, so a negative driver code shows up as its two's complement: 2^32 -
// 31020 = 0xFFFF86D4.
constexpr DWORD kCannotWrite = 0xFFFF86D4;  // -31020
constexpr DWORD kBadParameters = DWORD(-31024);

// Renders one frame of the 25-a-second pattern in the layout of SavedBitmap::rows, bottom row
// first, so the two compare directly. The buffer starts as 0x55, so bytes the renderer failed to
// write would show as a mismatch.
std::vector<uint8_t> patternFrame(int width, int height, uint32_t frame) {
    auto pattern = drivers::sources::makeTestPattern(width, height, 25);
    std::vector<uint8_t> rows(pattern->frameBytes(), 0x55);
    pattern->render(frame, rows);
    return rows;
}

// Adds a window class of its own, from which a test can make a host window for the video's child
// window.
class Board : public DriversTest {
protected:
    void SetUp() override {
        DriversTest::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = MakeProcInstance(DefWindowProc, 0);
        wc.lpszClassName = "BoardTestParent";
        // Kept because the instance made above has to be freed by hand, after the class that uses
        // it is gone.
        proc = wc.lpfnWndProc;
        ASSERT_TRUE(RegisterClass(&wc));
    }
    // The order matters. The base closes the devices while the host still exists, then the host is
    // destroyed, since a class with a living window cannot be unregistered, and the procedure is
    // freed last because the class points to it.
    void TearDown() override {
        DriversTest::TearDown();
        if (parent && IsWindow(parent)) DestroyWindow(parent);
        EXPECT_TRUE(UnregisterClass("BoardTestParent", 0));
        FreeProcInstance(proc);
    }
    // Only the latest window is remembered for TearDown. A test that calls this twice must destroy
    // the earlier window itself, or unregistering the class fails.
    HWND makeParent() {
        parent = CreateWindow("BoardTestParent", "host", WS_POPUP | WS_VISIBLE, 20, 30, 800, 600, 0, 0, 0, nullptr);
        return parent;
    }
    HWND parent = 0;
    FARPROC proc{0};
};

// How far, at worst, a sample the window shows is from the mean of the 2 x 2
// block of the frame's rows (a DIB's, bottom row first) it stands for.
int worstHalvingError(HWND window, const std::vector<uint8_t>& rows, int width, int height) {
    const size_t stride = drivers::sources::rowStride(width);
    auto sample = [&](int x, int y, int c) {
        return int(rows[size_t(height - 1 - y) * stride + size_t(x) * 3 + size_t(c)]);
    };
    HDC dc = GetDC(window);
    int worst = 0;
    for (int16_t y = 0; y < height / 2; ++y)
        for (int16_t x = 0; x < width / 2; ++x) {
            COLORREF shown = GetPixel(dc, x, y);
            int shownSamples[3] = {GetBValue(shown), GetGValue(shown), GetRValue(shown)};
            for (int c = 0; c < 3; ++c) {
                int sum = sample(2 * x, 2 * y, c) + sample(2 * x + 1, 2 * y, c) + sample(2 * x, 2 * y + 1, c) +
                          sample(2 * x + 1, 2 * y + 1, c);
                worst = std::max(worst, std::abs(shownSamples[c] - (sum + 2) / 4));
            }
        }
    ReleaseDC(window, dc);
    return worst;
}

TEST_F(Board, OpensAnswersWhereSavesTheCurrentFrameAndCloses) {
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    ASSERT_EQ(send("where q video"), 0u);
    EXPECT_EQ(reply, "0 0 768 576");
    HWND window = videoWindow("q");
    ASSERT_TRUE(IsWindow(window));
    EXPECT_FALSE(IsWindowVisible(window)) << "the default window waits for \"window state show\"";

    fs::path file = folder / "frame.bmp";
    ASSERT_EQ(send("save q " + file.string()), 0u);
    SavedBitmap saved = readSavedBitmap(file);
    ASSERT_TRUE(saved.valid) << saved.why;
    // 54 is the 14-byte file header plus the 40-byte info header, with no palette between them and
    // the pixels.
    EXPECT_EQ(saved.offBits, 54u);
    EXPECT_EQ(saved.headerSize, 40u);
    EXPECT_EQ(saved.bitCount, 24);
    EXPECT_EQ(saved.width, 768);
    EXPECT_EQ(saved.height, 576);
    // No virtual time was let pass since the open, so the frame must still be number 0.
    EXPECT_TRUE(saved.rows == patternFrame(768, 576, 0)) << "the saved pixels are not frame 0 of the pattern";

    // The alias was given in lower case; commands and aliases are matched without regard to case.
    EXPECT_EQ(send("CLOSE Q"), 0u);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(win16::mci::openDeviceCount(), 0);
    EXPECT_FALSE(win16::automation::waitForMessage()) << "the frame timer outlived the device";
    EXPECT_EQ(files(), std::vector<std::string>{"frame.bmp"});
}

TEST_F(Board, ItsChildWindowSitsInTheParentSizedToTheVideoAndShowsFrames) {
    HWND host = makeParent();
    ASSERT_NE(host, 0);
    // The parent's handle travels as decimal text, the same form in which the status command
    // returns the child's.
    ASSERT_EQ(send("open vorqm5 alias q style child parent " + std::to_string(host)), 0u);
    HWND child = videoWindow("q");
    ASSERT_TRUE(IsWindow(child));
    EXPECT_EQ(GetParent(child), host);
    RECT client{};
    GetClientRect(child, &client);
    EXPECT_EQ(client.right - client.left, 768);
    EXPECT_EQ(client.bottom - client.top, 576);

    ASSERT_EQ(send("window q state show"), 0u);
    EXPECT_TRUE(IsWindowVisible(child));
    // Lets the queued paint and some frame ticks run before pixels are read.
    letTimePass(100);
    HDC dc = GetDC(child);
    for (int bar = 0; bar < 8; ++bar) {
        uint32_t rgb = drivers::sources::kBarColours[bar];
        // Each of the eight bars is 96 pixels wide and is read 40 pixels in, so bar 3 is read at x
        // = 288 + 40 = 328, well away from its edges. The table holds red in the high byte while a
        // COLORREF holds it in the low one, hence the unpacking.
        EXPECT_EQ(GetPixel(dc, int16_t(768 * bar / 8 + 40), 100), RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF))
            << "bar " << bar;
    }
    ReleaseDC(child, dc);

    ASSERT_EQ(send("window q state hide"), 0u);
    EXPECT_FALSE(IsWindowVisible(child));
    ASSERT_EQ(send("close q"), 0u);
    EXPECT_FALSE(IsWindow(child));
    // Closing the device destroys the child it made but must leave the caller's window alone.
    EXPECT_TRUE(IsWindow(host));
}

// "window handle default" gives the video back to the window made at open, the
// child in the parent: the handle its caller holds stays good, and shown again
// it goes on showing frames. So for the board and for the overlay device.
TEST_F(Board, HandleDefaultKeepsTheVideoInTheChildMadeAtOpen) {
    for (const char* type : {"vorqm5", "overlay"}) {
        SCOPED_TRACE(type);
        HWND host = makeParent();
        ASSERT_EQ(send(std::string("open ") + type + " alias v style child parent " + std::to_string(host)), 0u);
        HWND child = videoWindow("v");
        ASSERT_EQ(send("window v state show"), 0u);
        ASSERT_EQ(send("window v handle default"), 0u);
        EXPECT_TRUE(IsWindow(child)) << "a window the caller holds was destroyed";
        EXPECT_EQ(videoWindow("v"), child);
        ShowWindow(child, SW_SHOW);
        // Every third pixel of every third row: the moving parts of the pattern show.
        auto sample = [child] {
            std::vector<COLORREF> pixels;
            HDC dc = GetDC(child);
            // The sampled area is 640 x 480, which lies inside the frame of both devices, the
            // overlay's being exactly that size. It gives 160 rows of 214 pixels.
            for (int16_t y = 0; y < 480; y += 3)
                for (int16_t x = 0; x < 640; x += 3) pixels.push_back(GetPixel(dc, x, y));
            ReleaseDC(child, dc);
            return pixels;
        };
        letTimePass(100);
        std::vector<COLORREF> before = sample();
        letTimePass(1000);
        // GetPixel answers 0xFFFFFFFF for a point it cannot read, as in a hidden window. Without
        // this check two unreadable samples would be reported as a stopped video.
        EXPECT_NE(before[0], COLORREF(0xFFFFFFFF)) << "the child is not shown";
        EXPECT_NE(before, sample()) << "the video stopped";
        ASSERT_EQ(send("close v"), 0u);
        EXPECT_FALSE(IsWindow(child));
        // The next round's makeParent() overwrites `parent`, so this host has to go now.
        DestroyWindow(host);
    }
}

// The half-size capture dialog makes the video window half the frame each way:
// it shows the whole frame, each pixel the mean of a 2 x 2 block, while a save
// still writes the frame itself.
TEST_F(Board, AWindowOfHalfTheFrameShowsAllOfItHalved) {
    HWND host = makeParent();
    ASSERT_EQ(send("open vorqm5 alias q style child parent " + std::to_string(host)), 0u);
    HWND child = videoWindow("q");
    SetWindowPos(child, 0, 4, 4, 384, 288, SWP_NOZORDER);
    ASSERT_EQ(send("window q state show"), 0u);
    UpdateWindow(child);
    std::vector<uint8_t> frame = patternFrame(768, 576, 0);
    EXPECT_EQ(worstHalvingError(child, frame, 768, 576), 0) << "the window does not show the frame halved";

    fs::path file = folder / "half.bmp";
    ASSERT_EQ(send("save q " + file.string()), 0u);
    SavedBitmap saved = readSavedBitmap(file);
    ASSERT_TRUE(saved.valid) << saved.why;
    EXPECT_EQ(saved.width, 768);
    EXPECT_EQ(saved.height, 576);
    EXPECT_TRUE(saved.rows == frame) << "the saved frame is not the frame itself";
    ASSERT_EQ(send("close q"), 0u);
}

// A live source makes the half-size window's picture itself, from each
// decoded frame beside its rows: the window still shows the frame a save
// writes, halved, however the frames move on meanwhile.
TEST_F(Board, ALiveSourceInAWindowOfHalfTheFrameShowsTheFrameItSavesHalved) {
    win16::mci::setDriverOption("qm5", "source", "lavfi:testsrc2=size=128x96:rate=25,format=rgb24");
    HWND host = makeParent();
    ASSERT_EQ(send("open vorqm5 alias q style child parent " + std::to_string(host)), 0u);
    HWND child = videoWindow("q");
    SetWindowPos(child, 0, 4, 4, 64, 48, SWP_NOZORDER);
    ASSERT_EQ(send("window q state show"), 0u);
    // Frames come on the wall clock: some of them made with their halves.
    for (int i = 0; i < 25; ++i) {
        letTimePass(40);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    UpdateWindow(child);
    fs::path file = folder / "live.bmp";
    ASSERT_EQ(send("save q " + file.string()), 0u);
    SavedBitmap saved = readSavedBitmap(file);
    ASSERT_TRUE(saved.valid) << saved.why;
    ASSERT_EQ(saved.width, 128);
    EXPECT_LE(worstHalvingError(child, saved.rows, 128, 96), 2) << "the window does not show the saved frame halved";
    ASSERT_EQ(send("close q"), 0u);
}

// Without a parent the window made at open is the popup, and there it stays.
TEST_F(Board, HandleDefaultWithoutAParentKeepsThePopup) {
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    HWND popup = videoWindow("q");
    ASSERT_EQ(send("window q handle default"), 0u);
    EXPECT_EQ(videoWindow("q"), popup);
    // No parent means the video is still in a top-level window and was not moved into a child.
    EXPECT_EQ(GetParent(popup), 0);
    ASSERT_EQ(send("close q"), 0u);
}

// The dialog that holds the video may be destroyed, and its child with it, before
// the device is closed; the device must not touch the old handle again.
TEST_F(Board, OutlivesItsParentWindow) {
    HWND host = makeParent();
    ASSERT_EQ(send("open vorqm5 alias q style child parent " + std::to_string(host)), 0u);
    HWND child = videoWindow("q");
    DestroyWindow(host);
    EXPECT_FALSE(IsWindow(child));
    // Frames keep falling due while the video window is gone, which exercises the ticks as well as
    // the save and the close below.
    letTimePass(100);
    HWND other = makeParent();  // may take the freed handles
    ASSERT_EQ(send("save q " + (folder / "late.bmp").string()), 0u);
    EXPECT_EQ(send("close q"), 0u);
    // If the device still destroyed the handle it remembered, and the new window had been given
    // that number, the close would take this window down.
    EXPECT_TRUE(IsWindow(other));
}

TEST_F(Board, FramesAdvanceInVirtualTime) {
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    ASSERT_EQ(send("save q " + (folder / "a.bmp").string()), 0u);
    letTimePass(1000);
    ASSERT_EQ(send("save q " + (folder / "b.bmp").string()), 0u);
    SavedBitmap a = readSavedBitmap(folder / "a.bmp"), b = readSavedBitmap(folder / "b.bmp");
    ASSERT_TRUE(a.valid && b.valid);
    EXPECT_FALSE(a.rows == b.rows) << "one virtual second later the frame is the same";
    bool matchesALaterFrame = false;
    // The range allows for timer ticks that do not land exactly on the frame period. Rendering
    // stops at the first match, so usually only some of the eleven frames are made.
    for (uint32_t n = 20; n <= 30 && !matchesALaterFrame; ++n) matchesALaterFrame = b.rows == patternFrame(768, 576, n);
    EXPECT_TRUE(matchesALaterFrame) << "at 25 frames a second, a second is about 25 frames";
}

TEST_F(Board, TheStandardOptionChoosesNtscOrPal) {
    struct Case {
        const char* standard;
        DWORD result;
        const char* where;
    } cases[] = {
        {"ntsc", 0, "0 0 640 480"},
        {"NTSC", 0, "0 0 640 480"},
        {"pal", 0, "0 0 768 576"},
        {"secam", MCIERR_HARDWARE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standard);
        // Each case overwrites the value left by the one before, so the registry need not be
        // cleared here.
        win16::mci::setDriverOption("qm5", "standard", c.standard);
        ASSERT_EQ(send("open vorqm5 alias q"), c.result);
        // A refused open leaves no device under the alias, so there is nothing to ask or close.
        if (c.result != 0) continue;
        ASSERT_EQ(send("where q video"), 0u);
        EXPECT_EQ(reply, c.where);
        EXPECT_EQ(send("close q"), 0u);
    }
}

// What the settings alone tell of the frame is what an open answers; with any
// option that could change the size or the answer, or another driver for the
// device type, they tell nothing and only an open does.
TEST_F(Board, TheSettingsTellTheFrameSizeOnlyWhenAnOpenWouldAnswerIt) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> options;
        const char* where;  // "" when the settings tell nothing
    } cases[] = {
        {{}, "0 0 768 576"},
        {{{"standard", "NTSC"}}, "0 0 640 480"},
        {{{"standard", "pal"}, {"source", "Pattern"}}, "0 0 768 576"},
        {{{"standard", "secam"}}, ""},
        {{{"fail", "open"}}, ""},
        {{{"frame-delay", "5"}}, ""},
        {{{"source", "/nowhere/still.png"}}, ""},
    };
    for (const Case& c : cases) {
        std::string settings;
        for (const auto& [key, value] : c.options) settings += std::string(key) + "=" + value + " ";
        SCOPED_TRACE(settings);
        // The cases set different keys, so without clearing, an option from one would still count
        // in the next. Clearing also drops the device types, which is why they are installed
        // again.
        win16::mci::clearRegistry();
        installDefaultDevices();
        for (const auto& [key, value] : c.options) win16::mci::setDriverOption("qm5", key, value);
        // The type is given in upper case here and in lower case at the open: the lookup must
        // ignore case.
        std::optional<std::pair<int, int>> told = frameSizeFromSettings("VORQM5");
        if (*c.where == 0) {
            EXPECT_FALSE(told);
            continue;
        }
        // From here the told size is checked twice, against what a real open answers and against
        // the table, so the shortcut and the device cannot drift apart unnoticed.
        ASSERT_TRUE(told);
        ASSERT_EQ(send("open vorqm5 alias q"), 0u);
        ASSERT_EQ(send("where q video"), 0u);
        EXPECT_EQ(reply, "0 0 " + std::to_string(told->first) + " " + std::to_string(told->second));
        EXPECT_EQ(reply, c.where);
        EXPECT_EQ(send("close q"), 0u);
    }
    // The type name still exists but now leads to another driver, so these settings no longer
    // describe its frame. The second name belongs to no device at all.
    win16::mci::setDeviceType("vorqm5", "overlay");
    EXPECT_FALSE(frameSizeFromSettings("vorqm5"));
    EXPECT_FALSE(frameSizeFromSettings("nothing"));
}

// Only a whole number of milliseconds in range slows the frames; anything else
// is a settings mistake the open refuses.
TEST_F(Board, TheFrameDelayOptionTakesMillisecondsInRange) {
    struct Case {
        const char* delay;
        DWORD result;
    } cases[] = {
        {"0", 0}, {"5", 0}, {"1001", MCIERR_HARDWARE}, {"-1", MCIERR_HARDWARE},
        {"", MCIERR_HARDWARE}, {"60ms", MCIERR_HARDWARE}, {"fast", MCIERR_HARDWARE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        win16::mci::setDriverOption("qm5", "frame-delay", c.delay);
        // Googletest allows one capture of stderr at a time, so it is fetched again below before
        // the loop can go on to the next case.
        testing::internal::CaptureStderr();
        ASSERT_EQ(send("open vorqm5 alias q"), c.result);
        std::string complaint = testing::internal::GetCapturedStderr();
        if (c.result != 0) {
            EXPECT_NE(complaint.find("frame-delay"), std::string::npos) << complaint;
            continue;
        }
        ASSERT_EQ(send("save q " + (folder / "slow.bmp").string()), 0u);
        // The second accepted delay saves over the file left by the first, so saving must also
        // replace an existing file.
        EXPECT_TRUE(readSavedBitmap(folder / "slow.bmp").rows == patternFrame(768, 576, 0))
            << "a slowed frame is still the pattern's";
        EXPECT_EQ(send("close q"), 0u);
    }
}

TEST_F(Board, RefusesWhatItDoesNotKnow) {
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    // The result tells the kind of mistake: an unknown verb is an unrecognized command, an unknown
    // word after a known verb an unrecognized keyword, and an absent word a missing parameter. A
    // save without a file name is the exception and answers the driver's own kBadParameters.
    struct Case {
        const char* command;
        DWORD result;
    } cases[] = {
        {"play q", MCIERR_UNRECOGNIZED_COMMAND},
        {"freeze q", MCIERR_UNRECOGNIZED_COMMAND},
        {"where q source", MCIERR_UNRECOGNIZED_KEYWORD},
        {"where q video now", MCIERR_UNRECOGNIZED_KEYWORD},
        {"where q", MCIERR_MISSING_PARAMETER},
        {"status q mode", MCIERR_UNRECOGNIZED_KEYWORD},
        {"window q state maybe", MCIERR_UNRECOGNIZED_KEYWORD},
        {"window q handle 12", MCIERR_UNRECOGNIZED_KEYWORD},
        {"save q", kBadParameters},
        {"save q x.bmp DIB", MCIERR_UNRECOGNIZED_KEYWORD},
        {"close q now", MCIERR_UNRECOGNIZED_KEYWORD},
        {"open vorqm5 alias r bogus", MCIERR_UNRECOGNIZED_KEYWORD},
        {"open vorqm5 alias r style child", MCIERR_MISSING_PARAMETER},
    };
    for (const Case& c : cases) EXPECT_EQ(send(c.command), c.result) << c.command;
    // The device opened at the top is the only one that may remain, even after "close q now" and
    // the two refused opens.
    EXPECT_EQ(win16::mci::openDeviceCount(), 1) << "a refused command closed the device or a refused open left one";
    EXPECT_TRUE(files().empty());
}

TEST_F(Board, AFailedSaveAnswersCannotWriteAndLeavesNothing) {
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    EXPECT_EQ(send("save q " + (folder / "missing" / "x.bmp").string()), kCannotWrite);
    // A folder already holding the target's name makes the save fail at a different point than a
    // missing parent folder does.
    fs::create_directory(folder / "taken.bmp");
    EXPECT_EQ(send("save q " + (folder / "taken.bmp").string()), kCannotWrite);
    // The complete list is compared, so a temporary file left beside the target would be caught
    // too.
    EXPECT_EQ(files(), std::vector<std::string>{"taken.bmp"});
    EXPECT_TRUE(fs::is_empty(folder / "taken.bmp"));
}

TEST_F(Board, AStillImageIsShownAtItsOwnSizeAndSavedPixelForPixel) {
    // 5 x 3: rows of 15 bytes padded to 16, so the padding is exercised.
    std::vector<uint8_t> rows(16 * 3, 0);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 15; ++j) rows[i * 16 + j] = uint8_t(i * 40 + j * 7 + 1);
    std::vector<uint8_t> bmp = qm5::bmp::encode24(5, 3, rows);
    fs::path image = folder / "still.bmp";
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));

    win16::mci::setDriverOption("qm5", "source", image.string());
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    ASSERT_EQ(send("where q video"), 0u);
    EXPECT_EQ(reply, "0 0 5 3");
    ASSERT_EQ(send("save q " + (folder / "out.bmp").string()), 0u);
    SavedBitmap saved = readSavedBitmap(folder / "out.bmp");
    ASSERT_TRUE(saved.valid) << saved.why;
    EXPECT_EQ(saved.width, 5);
    EXPECT_EQ(saved.height, 3);
    EXPECT_TRUE(saved.rows == rows) << "the saved pixels are not the image's";
    ASSERT_EQ(send("close q"), 0u);

    win16::mci::setDriverOption("qm5", "source", (folder / "absent.png").string());
    EXPECT_EQ(send("open vorqm5 alias q"), kSourceCannotBeOpened);
    EXPECT_EQ(errorText(kSourceCannotBeOpened).rfind("Cannot open " + (folder / "absent.png").string() + ": ", 0), 0u)
        << errorText(kSourceCannotBeOpened);
}

// Nothing named as the source may block the open or be read without end: only a
// regular file is read, and only when it is no larger than a still can be.
TEST_F(Board, RefusesASourceThatIsNoRegularFileOrTooLargeAtOnce) {
    fs::path fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::path socketPath = folder / "socket";
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_directory(folder / "folder.bmp");
    // A bitmap's first bytes, then a hole: as large as it claims, at no cost.
    fs::path huge = folder / "huge.bmp";
    std::ofstream(huge, std::ios::binary) << "BM";
    fs::resize_file(huge, drivers::sources::kLargestStillBytes + 1);
    struct Case {
        std::string source;
        const char* reason;
    } cases[] = {
        {fifo.string(), "not a regular file (a FIFO)"},
        {"file:" + fifo.string(), "not a regular file (a FIFO)"},
        {"/dev/zero", "not a regular file (a character device)"},
        {(folder / "folder.bmp").string(), "not a regular file (a directory)"},
        {socketPath.string(), "not a regular file (a socket)"},
        {huge.string(), "is larger than any still the board takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        win16::mci::setDriverOption("qm5", "source", c.source);
        testing::internal::CaptureStderr();
        EXPECT_EQ(send("open vorqm5 alias q"), kSourceCannotBeOpened);
        std::string complaint = testing::internal::GetCapturedStderr();
        EXPECT_NE(complaint.find(c.source + ": "), std::string::npos) << "the reason names the source: " << complaint;
        EXPECT_NE(complaint.find(c.reason), std::string::npos) << complaint;
        std::string text = errorText(kSourceCannotBeOpened);
        EXPECT_EQ(text.rfind("Cannot open ", 0), 0u) << text;
        EXPECT_NE(text.find(c.source), std::string::npos) << "the program's text names the source: " << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << "the program's text has the reason: " << text;
    }
    close(listener);
    EXPECT_EQ(win16::mci::openDeviceCount(), 0);
    EXPECT_EQ(fs::file_size(huge), drivers::sources::kLargestStillBytes + 1);
}

// Told to misbehave, the board answers what its settings ask at the command they
// name and carries out the rest as usual; a failed save leaves no file.
TEST_F(Board, MisbehavesAsItsSettingsAsk) {
    // A "fail" value lists commands separated by commas, each with an optional result after a
    // colon. Without a result, save answers kCannotWrite and the others shown answer
    // MCIERR_HARDWARE; in "where:300, window" the 300 belongs to where alone. A short save still
    // answers 0 but cuts the file to the given length, and a length beyond the full 54 + 2304 *
    // 576 = 1327158 bytes changes nothing.
    struct Case {
        const char* option;
        const char* value;
        const char* command;
        DWORD result;
        uintmax_t savedBytes;  // of x.bmp afterwards; 0 for none
    } cases[] = {
        {"fail", "where", "where q video", MCIERR_HARDWARE, 0},
        {"fail", "Status:-31046", "status q window handle", DWORD(-31046), 0},
        {"fail", "where:300, window", "window q state show", MCIERR_HARDWARE, 0},
        {"fail", "save", "save q x.bmp", kCannotWrite, 0},
        {"fail", "save:4294967295", "save q x.bmp", 0xFFFFFFFF, 0},
        {"fail", "close:277", "close q", 277, 0},
        {"fail", "open", "where q video", 0, 0},  // the command names no failing one
        {"short-save", "100", "save q x.bmp", 0, 100},
        {"short-save", "100000000", "save q x.bmp", 0, 54 + 768 * 3 * 576},
        {"save-delay", "20", "save q x.bmp", 0, 54 + 768 * 3 * 576},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + "=" + c.value);
        win16::mci::clearRegistry();
        installDefaultDevices();
        win16::mci::setDriverOption("qm5", c.option, c.value);
        // Here the open itself is what fails, so the command in the table is never sent.
        if (std::string(c.option) == "fail" && std::string(c.value) == "open") {
            EXPECT_EQ(send("open vorqm5 alias q"), DWORD(MCIERR_HARDWARE));
            EXPECT_EQ(win16::mci::openDeviceCount(), 0);
            continue;
        }
        ASSERT_EQ(send("open vorqm5 alias q"), 0u);
        std::string command = c.command;
        // The table's short name stands for a file in the scratch folder, whose path is known only
        // at run time.
        if (command == "save q x.bmp") command = "save q " + (folder / "x.bmp").string();
        EXPECT_EQ(send(command), c.result);
        if (c.savedBytes) EXPECT_EQ(fs::file_size(folder / "x.bmp"), c.savedBytes);
        else EXPECT_TRUE(files().empty());
        // Removing a file that does not exist is no error, so this also suits the cases that saved
        // nothing.
        fs::remove(folder / "x.bmp");
        // Frees the alias for the next case, whatever the case's own command did to the device.
        win16::mci::closeAllDevices();
    }
}

TEST_F(Board, RefusesMisbehaviourOutOfForm) {
    // A result of 0 is refused because it would mean success. 4294967296 is 2^32, one more than a
    // DWORD holds, while 4294967295 is accepted in the test above. 60001 is likewise one past the
    // longest save delay.
    struct Case {
        const char* option;
        const char* value;
        const char* reason;
    } cases[] = {
        {"fail", "", "names no command"},
        {"fail", "play", "\"play\" is none of open, where"},
        {"fail", "save:", "is no MCI result"},
        {"fail", "save:0", "is no MCI result"},
        {"fail", "save:DIB", "is no MCI result"},
        {"fail", "save:4294967296", "is no MCI result"},
        {"save-delay", "60001", "save-delay=60001 is not a whole number from 0 to 60000"},
        {"short-save", "-1", "short-save=-1 is not a whole number"},
        {"frame-delay", "fast", "frame-delay=fast is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + "=" + c.value);
        win16::mci::clearRegistry();
        installDefaultDevices();
        win16::mci::setDriverOption("qm5", c.option, c.value);
        testing::internal::CaptureStderr();
        EXPECT_EQ(send("open vorqm5 alias q"), DWORD(MCIERR_HARDWARE));
        std::string complaint = testing::internal::GetCapturedStderr();
        // Only part of the message is matched, so its other wording may change freely.
        EXPECT_NE(complaint.find(c.reason), std::string::npos) << complaint;
    }
    EXPECT_EQ(win16::mci::openDeviceCount(), 0);
}

}  // namespace
