// The backend as SANE front ends see it: the stock scanimage, loading it through
// libsane's dll backend from a private configuration folder.
#include <algorithm>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "image_writers.h"
#include "video_clips.h"

namespace {

namespace fs = std::filesystem;
using qm5host::RgbImage;

// A path that cannot be opened gives an empty vector, just as an empty file does. The decoders
// below answer that with an empty optional, so a scan that wrote nothing stops its test at
// ASSERT_TRUE(got).
std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// P5 (grey) or P6 (colour): its size and samples.
struct Pnm {
    std::string magic;
    int width = 0, height = 0;
    // Whatever follows the header, not yet held against width and height; decodePnm makes that
    // check for P6.
    std::vector<uint8_t> samples;
};
std::optional<Pnm> readPnm(const std::vector<uint8_t>& bytes) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    Pnm pnm;
    int maxval = 0;
    in >> pnm.magic >> std::ws;
    // std::ws above has taken the newline after the magic, so peek sees the first character of the
    // next line, and comment lines are dropped whole before the size is read.
    while (in.peek() == '#') {
        std::string comment;
        std::getline(in, comment);
    }
    in >> pnm.width >> pnm.height >> maxval;
    // Exactly one whitespace byte ends the header. Skipping more with std::ws would swallow
    // leading samples that happen to equal a space or a newline, such as 0x20 or 0x0A.
    in.get();
    if (!in || maxval != 255) return {};
    // The stream holds a copy of the same bytes, so its position after the header is also the
    // offset of the first sample in the vector.
    pnm.samples.assign(bytes.begin() + long(in.tellg()), bytes.end());
    return pnm;
}

// P6 as scanimage writes it, every sample there.
std::optional<RgbImage> decodePnm(const std::vector<uint8_t>& bytes) {
    auto pnm = readPnm(bytes);
    if (!pnm || pnm->magic != "P6" || pnm->samples.size() != size_t(pnm->width) * size_t(pnm->height) * 3) return {};
    return RgbImage{pnm->width, pnm->height, qm5::Bytes(pnm->samples.begin(), pnm->samples.end())};
}

// Uses libpng's simplified reader: begin parses the header, the format is chosen, then finish
// converts into the buffer. The format has to be set before PNG_IMAGE_SIZE, which computes the
// buffer from it: 640 x 480 in RGB is 921600 bytes.
std::optional<RgbImage> decodePng(const std::vector<uint8_t>& bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return {};
    png.format = PNG_FORMAT_RGB;
    RgbImage image{int(png.width), int(png.height), qm5::Bytes(PNG_IMAGE_SIZE(png))};
    // A row stride of 0 means rows packed without padding, top row first, which is the layout the
    // comparisons expect.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) return {};
    return image;
}

// An uncompressed, chunky, 8-bit RGB TIFF in either byte order, as scanimage writes it.
std::optional<RgbImage> decodeTiff(const std::vector<uint8_t>& b) {
    if (b.size() < 8) return {};
    const bool little = b[0] == 'I';
    // Reads past the end give 0 instead of overrunning the vector, so a truncated directory ends
    // in zero fields and not in a bad access.
    auto u16 = [&](size_t at) -> uint32_t {
        if (at + 2 > b.size()) return 0;
        return little ? b[at] | b[at + 1] << 8 : b[at] << 8 | b[at + 1];
    };
    auto u32 = [&](size_t at) -> uint32_t {
        if (at + 4 > b.size()) return 0;
        // Built from two u16 halves, with the low half first in a little-endian file: 08 00 00 00
        // gives 8 there, and 00 00 00 08 gives 8 in a big-endian one.
        return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    };
    const uint32_t ifd = u32(4);
    const uint32_t entries = u16(ifd);
    // Compression 1 and one sample per pixel are what TIFF assumes when the tag is absent. Strips
    // starts at 0 so that a directory without strip offsets is refused below.
    uint32_t width = 0, height = 0, compression = 1, samples = 1, stripOffsetsAt = 0, strips = 0, stripType = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        // A directory is a 2-byte count followed by 12-byte entries of tag, type, count and value.
        // With the directory at 8, entry 2 begins at 8 + 2 + 24 = 34.
        const size_t e = ifd + 2 + i * 12;
        const uint32_t tag = u16(e), type = u16(e + 2), count = u32(e + 4);
        // A single SHORT (type 3) fills just the first two bytes of the value field. Read as 32
        // bits in a big-endian file, a width of 640 would come out as 640 x 65536.
        const uint32_t value = type == 3 && count == 1 ? u16(e + 8) : u32(e + 8);
        switch (tag) {
        case 256: width = value; break;
        case 257: height = value; break;
        case 259: compression = value; break;
        case 277: samples = value; break;
        // The count of this tag is the number of strips. With one strip the value is the offset of
        // the pixels themselves; with more it is taken as the place of a table of offsets.
        case 273: stripOffsetsAt = value, strips = count, stripType = type; break;
        }
    }
    if (compression != 1 || samples != 3 || strips == 0) return {};
    RgbImage image{int(width), int(height), {}};
    const size_t size = size_t(width) * height * 3;
    // Strips follow one another; each offset is read and the rows appended.
    const size_t rowsPerStrip = (height + strips - 1) / strips;
    for (uint32_t s = 0; s < strips; ++s) {
        uint32_t offset = strips == 1 ? stripOffsetsAt
                                      : (stripType == 3 ? u16(stripOffsetsAt + s * 2) : u32(stripOffsetsAt + s * 4));
        // Rows per strip is rounded up, so the last strip may be shorter: 480 rows in 7 strips
        // make 69 rows each and leave 66 for the last. The minimum keeps that strip from reading
        // beyond the image.
        size_t n = std::min(rowsPerStrip * width * 3, size - image.pixels.size());
        // Checked before the insert, since the iterators formed there must stay within the file.
        if (offset + n > b.size()) return {};
        image.pixels.insert(image.pixels.end(), b.begin() + offset, b.begin() + long(offset + n));
    }
    return image;
}

// Each test gets its own folder under root_ and runs scanimage as a child process. Settings reach
// the backend through files in that folder and through environment variables the child inherits;
// results come back as the exit status and the files stdout, stderr or a named output.
class ScanimageTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef QM5_SANITIZED_BACKEND
        GTEST_SKIP() << "scanimage cannot load a backend built with the sanitizers";
#endif
        root_ = fs::temp_directory_path() / ("qm5-sane-" + std::to_string(::getpid()));
        // The process id keeps parallel test processes apart, but tests in one process share the
        // name, and a run that crashed may have left its folder behind.
        fs::remove_all(root_);
        fs::create_directories(root_ / "config");
        fs::create_directories(root_ / "tmp");
        // Naming this one backend keeps the machine's other SANE backends out of the listing. The
        // temporary stream closes at the end of the statement, so the file is complete before
        // scanimage starts.
        std::ofstream(root_ / "config" / "dll.conf") << "qm5\n";
        // What the tests choose by label, as a client chooses.
        std::ofstream(root_ / "config" / "qm5.conf")
            << "source \"Source\" " << (root_ / "source.png").string() << "\n"
            << "source \"Clip\" " << (root_ / "clip.mkv").string() << "\n"
            << "source \"Missing\" " << (root_ / "missing.png").string() << "\n"
            << "source \"Away\" http://127.0.0.1:1/none.mkv\n";
    }
    void TearDown() override {
        // The path is still empty when SetUp skipped the test before choosing a folder; TearDown
        // runs in that case too.
        if (!root_.empty()) fs::remove_all(root_);
    }

    // scanimage with the private configuration, bounded in time; its exit status.
    int scanimage(const std::string& arguments, const fs::path& output = {}) {
        // Paths are put in single quotes, so they may contain spaces but not a single quote. The
        // arguments go in unquoted, letting one string carry several options; a caller must quote
        // any path inside it.
        std::string command = "env SANE_CONFIG_DIR='" + (root_ / "config").string() + "' LD_LIBRARY_PATH='" +
                              QM5_BIN_DIR + "' TMP='" + (root_ / "tmp").string() + "' timeout 120 scanimage " +
                              arguments + " > '" + (output.empty() ? (root_ / "stdout").string() : output.string()) +
                              "' 2> '" + (root_ / "stderr").string() + "'";
        int status = std::system(command.c_str());
        // A run stopped by timeout reports 124. A shell that did not exit normally is mapped to
        // 128, so it cannot be mistaken for success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
    // Reads what the latest scanimage call left in root_. Each call overwrites stderr, and also
    // stdout when no output path is given, so check the text before running again.
    std::string text(const char* name) {
        auto bytes = readFile(root_ / name);
        return {bytes.begin(), bytes.end()};
    }
    // Without SANE_DEBUG_QM5 the backend adds nothing to standard error: every
    // line there is scanimage's own.
    void expectOnlyScanimageSpoke() {
        std::istringstream lines(text("stderr"));
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(line.rfind("scanimage: ", 0) == 0 || line.rfind("Output format is not set", 0) == 0)
                << "not scanimage's: " << line;
    }
    // A 640 x 480 picture whose samples tell their place, large enough for the
    // capture dialog's buttons to be on the screen.
    RgbImage writeSource(const fs::path& path) {
        RgbImage source{640, 480, {}};
        // Samples wrap modulo 256 and each channel has its own slope in x and y, so a shifted row
        // or swapped channel shows up. At x = 10, y = 20 the pixel is 10 + 60 = 70, 20 + 40 + 70 =
        // 130 and 30 + 20 + 140 = 190.
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x)
                for (int c = 0; c < 3; ++c) source.pixels.push_back(uint8_t(x * (c + 1) + y * (3 - c) + c * 70));
        std::string why;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(qm5host::writeImage(source, path, &why)) << why;
        return source;
    }
    // The folder is the TMP of every scanimage call here, so an entry in it is something a scan
    // left behind.
    bool tmpIsEmpty() { return fs::is_empty(root_ / "tmp"); }

    fs::path root_;
};

TEST_F(ScanimageTest, ListsTheModuleAsAFrameGrabber) {
    ASSERT_EQ(scanimage("-L"), 0) << text("stderr");
    // scanimage -L prints the device name between the quotes, and the dll backend puts the
    // backend's name and a colon before the name the backend gave.
    EXPECT_NE(text("stdout").find("device `qm5:QM5Capt' is a Vorrel QM5 Capture frame grabber"),
              std::string::npos)
        << text("stdout");
    EXPECT_NE(text("stdout").find("frame grabber"), std::string::npos);
}

// A half-copied module in a plug-ins folder must not take the front end down
// with it: the good module is offered and each cut copy named in the debug output.
TEST_F(ScanimageTest, CutCopiesOfTheModuleLeaveTheGoodOneListed) {
    const std::vector<uint8_t> module = readFile(QM5_BIN_DIR "/QM5Capt.8ba");
    ASSERT_FALSE(module.empty());
    const fs::path plugins = root_ / "plugins";
    fs::create_directories(plugins);
    std::ofstream(plugins / "QM5Capt.8ba", std::ios::binary)
        .write(reinterpret_cast<const char*>(module.data()), std::streamsize(module.size()));
    std::vector<fs::path> cuts;
    // Cuts fall at each multiple of 1024 strictly below the full length, so none is a whole copy:
    // a module of 3000 bytes would give cuts of 1024 and 2048.
    for (size_t length = 1024; length < module.size(); length += 1024) {
        cuts.push_back(plugins / ("Cut" + std::to_string(length) + ".8ba"));
        std::ofstream(cuts.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(module.data()), std::streamsize(length));
    }

    ::setenv("QM5_PLUGINS", plugins.c_str(), 1);
    ::setenv("SANE_DEBUG_QM5", "1", 1);
    // The child inherits both variables. They are unset right after the call, before the ASSERT
    // that could leave the test early and pass them on to later tests.
    const int status = scanimage("-L");
    ::unsetenv("SANE_DEBUG_QM5");
    ::unsetenv("QM5_PLUGINS");
    ASSERT_EQ(status, 0) << text("stderr");
    EXPECT_NE(text("stdout").find("device `qm5:QM5Capt' is a Vorrel QM5 Capture frame grabber"), std::string::npos)
        << text("stdout");
    // Every cut copy's name begins with Cut, and debug lines go to standard error, so this finds
    // one offered as a device.
    EXPECT_EQ(text("stdout").find("Cut"), std::string::npos) << text("stdout");
    const std::string err = text("stderr");
    for (const fs::path& cut : cuts)
        EXPECT_NE(err.find("[qm5] skipping " + cut.string() + ": not a module: cut short"), std::string::npos)
            << cut << " in\n" << err;
}

TEST_F(ScanimageTest, AnImageSourceComesBackPixelForPixelInEveryFormat) {
    const RgbImage source = writeSource(root_ / "source.png");

    struct Case {
        const char* format;
        std::optional<RgbImage> (*decode)(const std::vector<uint8_t>&);
    };
    for (const Case& c : {Case{"png", decodePng}, Case{"pnm", decodePnm}, Case{"tiff", decodeTiff}}) {
        SCOPED_TRACE(c.format);
        const fs::path out = root_ / (std::string("out.") + c.format);
        ASSERT_EQ(scanimage("-d qm5 --video-source Source --format=" + std::string(c.format) +
                            " -o '" + out.string() + "'"),
                  0)
            << text("stderr");
        // PNG, PNM and this TIFF are all lossless and each decoder returns packed RGB with the top
        // row first, so one source buffer serves for all three.
        auto got = c.decode(readFile(out));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->width, 640);
        EXPECT_EQ(got->height, 480);
        EXPECT_TRUE(got->pixels == source.pixels);
        // Has to stay inside the loop, as the next format's run overwrites stderr.
        expectOnlyScanimageSpoke();
    }
    EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(ScanimageTest, AVideoClipGivesOneOfItsFramesExactly) {
    // FFV1 is lossless and bgr0 keeps 8-bit colour without a YUV conversion, which is what allows
    // the exact comparison below.
    ASSERT_TRUE(clips::makeClip(root_ / "clip.mkv", 640, 480, 5, 10, clips::numberedFrame,
                                {"-c:v", "ffv1", "-pix_fmt", "bgr0"}));
    ASSERT_EQ(scanimage("-d qm5 --video-source Clip --format=pnm", root_ / "out.pnm"), 0)
        << text("stderr");
    auto got = decodePnm(readFile(root_ / "out.pnm"));
    ASSERT_TRUE(got);
    ASSERT_EQ(got->width, 640);
    ASSERT_EQ(got->height, 480);
    // The moment of capture decides which frame is scanned, so a match with any one of the five is
    // accepted.
    bool aFrameOfTheClip = false;
    const size_t stride = clips::rowStride(640);
    for (int n = 0; n < 5 && !aFrameOfTheClip; ++n) {
        std::vector<uint8_t> rows = clips::numberedFrame(640, 480, n), rgb;
        // The clip's frames are stored bottom row first in blue, green, red order, with rows a
        // stride apart. Walking y from 479 down and taking p[2], p[1], p[0] gives the order of a
        // PNM.
        for (int y = 479; y >= 0; --y)
            for (int x = 0; x < 640; ++x) {
                const uint8_t* p = &rows[size_t(y) * stride + size_t(x) * 3];
                rgb.insert(rgb.end(), {p[2], p[1], p[0]});
            }
        aFrameOfTheClip = std::ranges::equal(rgb, got->pixels);
    }
    EXPECT_TRUE(aFrameOfTheClip) << "the scan is none of the clip's frames";
    EXPECT_TRUE(tmpIsEmpty());
}

// An H.264 clip of a width libswscale's vector code overruns, named in the
// settings file as a site's qm5.conf would offer it.
TEST_F(ScanimageTest, AnH264ClipOfAnAwkwardWidthIsScannedWhole) {
    // 426 is not a multiple of 16 (26 x 16 + 10). H.264 at this setting is lossy, so this test
    // measures likeness instead of equality.
    ASSERT_TRUE(clips::makeClip(root_ / "clip.mkv", 426, 240, 3, 25, clips::smoothFrame,
                                {"-c:v", "libx264", "-crf", "10", "-pix_fmt", "yuv420p"}));
    const fs::path settings = root_ / "qm5.ini";
    std::ofstream(settings) << "[mci]\nvorqm5=qm5\n[qm5]\nsource=" << (root_ / "clip.mkv").string() << "\n";
    ::setenv("QM5_SETTINGS", settings.c_str(), 1);
    int status = scanimage("-d qm5 --format=pnm", root_ / "out.pnm");
    ::unsetenv("QM5_SETTINGS");
    ASSERT_EQ(status, 0) << text("stderr");
    auto got = decodePnm(readFile(root_ / "out.pnm"));
    ASSERT_TRUE(got);
    ASSERT_EQ(got->width, 426);
    ASSERT_EQ(got->height, 240);
    // With a peak of 255, 30 dB corresponds to a mean squared error of about 65, or roughly 8
    // levels per sample; a damaged or skewed picture falls well below it.
    EXPECT_GT(clips::bestSmoothPsnr(got->pixels, 426, 240, 3), 30.0);
    EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(ScanimageTest, ThePatternIsAWholeBoardFrame) {
    ASSERT_EQ(scanimage("-d qm5 --format=pnm", root_ / "out.pnm"), 0) << text("stderr");
    auto got = decodePnm(readFile(root_ / "out.pnm"));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->width, 768);
    EXPECT_EQ(got->height, 576);
    // The leftmost bar is white, the rightmost black.
    EXPECT_EQ(got->pixels[0], 0xFF);
    // The first sample of the last pixel in the top row, at index 767 x 3 = 2301.
    EXPECT_EQ(got->pixels[size_t(767) * 3], 0x00);
    EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(ScanimageTest, PassesScanimagesOwnTest) {
    EXPECT_EQ(scanimage("-d qm5 -T"), 0) << text("stderr");
    EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(ScanimageTest, ACancelledOrFailedCaptureWritesNothingAndFails) {
    struct Case {
        const char* name;
        std::string arguments;
        const char* expected;  // in scanimage's complaint
    };
    const Case cases[] = {
        {"cancel pressed", "--dialog press-cancel", "cancel"},
        {"source missing", "--video-source Missing", "invalid argument"},
        {"stream away", "--video-source Away", "i/o"},
        {"empty scan area", "-x 0", "invalid argument"},
        {"no window", "--dialog window", "not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(scanimage("-d qm5 --format=pnm " + c.arguments, root_ / "out.pnm"), 0);
        // The shell creates and truncates the file before scanimage starts, so it exists even for
        // a failed scan, and nothing from the previous case can remain in it.
        EXPECT_EQ(fs::file_size(root_ / "out.pnm"), 0u);
        std::string err = text("stderr");
        // SANE's status texts carry capitals, as in "Error during device I/O", so the message is
        // lowered here and the expected words in the table must be written in lower case.
        for (auto& ch : err) ch = char(std::tolower(ch));
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
        expectOnlyScanimageSpoke();
        EXPECT_TRUE(tmpIsEmpty());
    }
}

TEST_F(ScanimageTest, TheModulesBoxesAndTheDriversComplaintsGoToTheDebugOutput) {
    // Nothing answers there: the board's driver refuses the source, the module reports it.
    const std::string away = "-d qm5 --video-source Away";
    EXPECT_NE(scanimage(away), 0);
    expectOnlyScanimageSpoke();
    ::setenv("SANE_DEBUG_QM5", "1", 1);
    // The same arguments as before with just the debug variable added, so the lines found below
    // are there because of it.
    EXPECT_NE(scanimage(away), 0);
    ::unsetenv("SANE_DEBUG_QM5");
    EXPECT_NE(text("stderr").find("[qm5] Vorrel QM5 Capture Error: "), std::string::npos) << text("stderr");
    EXPECT_NE(text("stderr").find("[qm5] qm5: http://127.0.0.1:1/none.mkv"), std::string::npos) << text("stderr");
}

// The pixels of `image` in the area, in colour or, grey, weighted by ITU-R BT.601.
std::vector<uint8_t> expectedPixels(const RgbImage& image, int left, int top, int width, int height, bool grey) {
    std::vector<uint8_t> out;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            // For the pixel at x = 10, y = 20 of a picture 640 wide the index is (20 x 640 + 10) x
            // 3 = 38430.
            const uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
            // The weights add up to 1000 and the added 500 rounds to nearest: 70, 130, 190 gives
            // 118900 + 500, divided by 1000, hence 119. White stays 255.
            if (grey) out.push_back(uint8_t((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000));
            else out.insert(out.end(), p, p + 3);
        }
    return out;
}

TEST_F(ScanimageTest, ModeAndScanAreaShapeTheFrameExactly) {
    const RgbImage source = writeSource(root_ / "source.png");
    struct Case {
        const char* arguments;
        // The area the scan must deliver, after any clamping: -l 630 with -x 500 on a frame 640
        // wide leaves a width of 10.
        int left, top, width, height;
        bool grey;
    };
    const Case cases[] = {
        {"--mode Gray", 0, 0, 640, 480, true},
        {"-l 10 -t 20 -x 100 -y 50", 10, 20, 100, 50, false},
        {"--mode Gray -l 600 -t 470 -x 40 -y 10", 600, 470, 40, 10, true},
        // Past the frame: scanimage's width is clamped to what is left of it.
        {"-l 630 -t 0 -x 500 -y 1", 630, 0, 10, 1, false},
        // Preview takes the frame at once, even where a window would wait
        // (the dialog, inactive while preview is on, is chosen first).
        {"--dialog window --preview=yes -x 8 -y 8", 0, 0, 8, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ASSERT_EQ(scanimage("-d qm5 --video-source Source --format=pnm " + std::string(c.arguments),
                            root_ / "out.pnm"),
                  0)
            << text("stderr");
        // readPnm and not decodePnm, which would refuse the P5 files of the grey cases. The sample
        // comparison below also catches a short file, since vectors of different length are
        // unequal.
        auto got = readPnm(readFile(root_ / "out.pnm"));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->magic, c.grey ? "P5" : "P6");
        EXPECT_EQ(got->width, c.width);
        EXPECT_EQ(got->height, c.height);
        EXPECT_TRUE(got->samples == expectedPixels(source, c.left, c.top, c.width, c.height, c.grey));
        expectOnlyScanimageSpoke();
    }
    EXPECT_TRUE(tmpIsEmpty());
}

// The pHYs chunk of a PNG: pixels per metre across.
std::optional<uint32_t> pixelsPerMetre(const std::vector<uint8_t>& png) {
    const std::string bytes(png.begin(), png.end());
    // PNG requires this chunk to come before the image data, so the first match is not a chance
    // run of compressed bytes.
    const size_t at = bytes.find("pHYs");
    if (at == std::string::npos || at + 9 > bytes.size()) return {};
    // Four big-endian bytes follow the chunk's type. For 72 dpi they are 00 00 0B 12, that is
    // 2834, from 72 / 0.0254 = 2834.6 cut to a whole number.
    return uint32_t(png[at + 4]) << 24 | uint32_t(png[at + 5]) << 16 | uint32_t(png[at + 6]) << 8 | png[at + 7];
}

TEST_F(ScanimageTest, TheResolutionIsWrittenIntoTheImage) {
    for (int dpi : {72, 300}) {
        SCOPED_TRACE(dpi);
        ASSERT_EQ(scanimage("-d qm5 --resolution " + std::to_string(dpi) + " -x 16 -y 16 --format=png",
                            root_ / "out.png"),
                  0)
            << text("stderr");
        auto density = pixelsPerMetre(readFile(root_ / "out.png"));
        ASSERT_TRUE(density);
        // scanimage truncates the pixels per metre.
        EXPECT_NEAR(double(*density), dpi / 0.0254, 1.0);
    }
}

// The settings file reaches the backend through QM5_SETTINGS: its source is the
// one used while the front end sets none, and a board told to misbehave there
// fails the scan with the module's box in the debug output.
TEST_F(ScanimageTest, TakesTheSettingsFileFromTheEnvironment) {
    std::string why;
    ASSERT_TRUE(qm5host::writeImage({4, 2, qm5::Bytes(4 * 2 * 3, 0x80)}, root_ / "grey.png", &why)) << why;
    const fs::path settings = root_ / "qm5.ini";
    std::ofstream(settings) << "[mci]\nvorqm5=qm5\n[qm5]\nsource=" << (root_ / "grey.png").string() << "\n";
    ::setenv("QM5_SETTINGS", settings.c_str(), 1);
    EXPECT_EQ(scanimage("-d qm5 --format=pnm", root_ / "out.pnm"), 0) << text("stderr");
    auto got = decodePnm(readFile(root_ / "out.pnm"));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->width, 4);
    EXPECT_EQ(got->height, 2);
    EXPECT_EQ(got->pixels, qm5::Bytes(4 * 2 * 3, 0x80));

    // Opening the stream truncates the file, so the earlier source line is gone; QM5_SETTINGS
    // still points at it for the next scan.
    std::ofstream(settings) << "[mci]\nvorqm5=qm5\n[qm5]\nfail=save:-31020\n";
    ::setenv("SANE_DEBUG_QM5", "1", 1);
    EXPECT_NE(scanimage("-d qm5 --format=pnm", root_ / "out.pnm"), 0);
    ::unsetenv("SANE_DEBUG_QM5");
    ::unsetenv("QM5_SETTINGS");
    // The second number is the same error code as 32 unsigned bits: 0x100000000 - 31020 =
    // 0xffff86d4.
    EXPECT_NE(text("stderr").find("MCI could not save the image to a temporary file.\nDIB Error. Cant write the image "
                                  "to the file. \n(-31020,0xffff86d4)"),
              std::string::npos)
        << text("stderr");
    EXPECT_TRUE(tmpIsEmpty());

    // Driver sections alone name no device; the debug output says so.
    std::ofstream(settings) << "[qm5]\nsource=" << (root_ / "grey.png").string() << "\n";
    ::setenv("QM5_SETTINGS", settings.c_str(), 1);
    ::setenv("SANE_DEBUG_QM5", "1", 1);
    // The exit status is left unchecked on purpose of the case: what counts here is the
    // explanation in the debug output.
    scanimage("-d qm5 --format=pnm", root_ / "out.pnm");
    ::unsetenv("SANE_DEBUG_QM5");
    ::unsetenv("QM5_SETTINGS");
    EXPECT_NE(text("stderr").find(settings.string() + ": driver sections ([qm5]) but no [mci] section"), std::string::npos)
        << text("stderr");
}

}  // namespace
