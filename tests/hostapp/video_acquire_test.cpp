// qm5host acquire from a video, as a user runs it: the program itself, a clip
// the test makes, the image it writes.
#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "png_reading.h"
#include "video_clips.h"

namespace {

namespace fs = std::filesystem;

class VideoAcquire : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() / ("qm5host-video-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "tmp");
        // FFV1 is lossless and bgr0 keeps the samples as RGB, so a captured frame can be compared
        // byte for byte.
        ASSERT_TRUE(clips::makeClip(root / "clip.mkv", 640, 480, 10, 10, clips::numberedFrame,
                                    {"-c:v", "ffv1", "-pix_fmt", "bgr0"}));
    }
    void TearDown() override { fs::remove_all(root); }

    // qm5host with `arguments`, its TMP a folder of its own; the exit status.
    int qm5host(const std::string& arguments) {
        return system(("TMP=" + (root / "tmp").string() + " " + QM5_BIN_DIR + "/qm5host " + arguments + " >" +
                       (root / "stdout").string() + " 2>" + (root / "stderr").string())
                          .c_str()) >> 8;
    }
    std::string text(const char* name) {
        std::ifstream in(root / name);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    bool aFrameOfTheClip(const qm5host::RgbImage& image) {
        for (int n = 0; n < 10; ++n)
            if (std::ranges::equal(image.pixels, clips::topDownRgb(clips::numberedFrame(640, 480, n), 640, 480))) return true;
        return false;
    }

    fs::path root;
};

// By its path, or by FFmpeg's spellings of a file's name.
TEST_F(VideoAcquire, AClipOnTheCommandLineIsCapturedExactly) {
    const std::string path = (root / "clip.mkv").string();
    for (const std::string& source : {path, "file:" + path, "file://" + path}) {
        SCOPED_TRACE(source);
        fs::remove(root / "out.png");
        ASSERT_EQ(qm5host("acquire --source " + source + " -o " + (root / "out.png").string()), 0) << text("stderr");
        qm5host::RgbImage image = readPng(root / "out.png");
        ASSERT_EQ(image.width, 640);
        ASSERT_EQ(image.height, 480);
        EXPECT_TRUE(aFrameOfTheClip(image)) << "the image is none of the clip's frames";
        EXPECT_TRUE(fs::is_empty(root / "tmp"));
    }
}

// H.264 at widths libswscale's vector code writes whole blocks past the end
// of: the capture is the whole picture, its right edge too.
TEST_F(VideoAcquire, H264ClipsOfEveryWidthAreCapturedWhole) {
    struct Size {
        int width, height;
        double psnr;  // the smallest keep less of a smooth picture through 4:2:0
    } sizes[] = {{426, 240, 30}, {360, 240, 30}, {1000, 600, 30}, {10, 8, 20}, {2, 2, 10}};
    for (const Size& size : sizes) {
        std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(name);
        fs::path clip = root / (name + ".mkv"), out = root / (name + ".png");
        ASSERT_TRUE(clips::makeClip(clip, size.width, size.height, 3, 25, clips::smoothFrame,
                                    {"-c:v", "libx264", "-crf", "10", "-pix_fmt", "yuv420p"}));
        ASSERT_EQ(qm5host("acquire --source " + clip.string() + " -o " + out.string()), 0) << text("stderr");
        qm5host::RgbImage image = readPng(out);
        ASSERT_EQ(image.width, size.width);
        ASSERT_EQ(image.height, size.height);
        EXPECT_GT(clips::bestSmoothPsnr(image.pixels, size.width, size.height, 3), size.psnr);
        std::vector<uint8_t> rightColumn;
        for (int y = 0; y < size.height; ++y)
            for (int c = 0; c < 3; ++c)
                rightColumn.push_back(image.pixels[(size_t(y) * size_t(size.width) + size_t(size.width) - 1) * 3 + c]);
        EXPECT_NE(rightColumn, std::vector<uint8_t>(rightColumn.size(), 0)) << "the right edge is black";
    }
    EXPECT_TRUE(fs::is_empty(root / "tmp"));
}

// Clips narrower than the dialog's band, as small webcams give them: OK is
// clicked where the dialog shows it, 200 ms into the clip, and that moment's
// frame is what is saved.
TEST_F(VideoAcquire, SmallClipsAreCapturedThroughTheirOkButtonAtTheTwoHundredthMillisecond) {
    const struct {
        int width, height;
    } sizes[] = {{320, 240}, {160, 120}};
    for (const auto& size : sizes) {
        std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(name);
        fs::path clip = root / (name + ".mkv"), out = root / (name + ".png"), shot = root / (name + "-dialog.png");
        ASSERT_TRUE(clips::makeClip(clip, size.width, size.height, 10, 10, clips::numberedFrame,
                                    {"-c:v", "ffv1", "-pix_fmt", "bgr0"}));
        ASSERT_EQ(qm5host("acquire --source " + clip.string() + " --screenshot " + shot.string() + " -o " +
                          out.string()),
                  0)
            << text("stderr");
        EXPECT_EQ(text("stderr").find("cannot be clicked"), std::string::npos) << text("stderr");
        EXPECT_TRUE(fs::exists(shot));
        qm5host::RgbImage image = readPng(out);
        ASSERT_EQ(image.width, size.width);
        ASSERT_EQ(image.height, size.height);
        EXPECT_TRUE(std::ranges::equal(
            image.pixels, clips::topDownRgb(clips::numberedFrame(size.width, size.height, 2), size.width, size.height)))
            << "not the frame at 0.2 s";
    }
    EXPECT_TRUE(fs::is_empty(root / "tmp"));
}

TEST_F(VideoAcquire, TheSettingsFileNamesTheSourceAndItsSize) {
    // The stream is a temporary that closes at the end of this statement, so the settings are on
    // disk before the program starts.
    std::ofstream(root / "qm5.ini") << "[mci]\nvorqm5=qm5\noverlay=overlay\n\n[qm5]\nsource=" << (root / "clip.mkv").string()
                                    << "\nsize=standard\nloop=no\nskip=1\ntimeout=3\n";
    ASSERT_EQ(qm5host("--settings " + (root / "qm5.ini").string() + " acquire -o " + (root / "out.png").string()), 0)
        << text("stderr");
    qm5host::RgbImage image = readPng(root / "out.png");
    EXPECT_EQ(image.width, 768) << "size=standard gives the board's PAL frame";
    EXPECT_EQ(image.height, 576);
}

// A phone's video, recorded sideways with a display matrix saying so, is
// saved upright as the ffmpeg program shows it; at the board's standard size
// the upright picture is what lies between the bars.
TEST_F(VideoAcquire, ATurnedClipIsSavedUpright) {
    auto stillFrame = [](int width, int height, int) { return clips::numberedFrame(width, height, 0); };
    ASSERT_TRUE(clips::makeClip(root / "stored.mp4", 640, 480, 10, 10, stillFrame,
                                {"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv444p"}));
    for (int rotate : {90, 270}) {
        SCOPED_TRACE("rotate=" + std::to_string(rotate));
        fs::path clip = root / "phone.mp4";
        ASSERT_TRUE(clips::rotatedCopy(root / "stored.mp4", clip, rotate));
        std::vector<uint8_t> shown = clips::frameAsFfmpegShowsIt(clip, 480, 640);
        ASSERT_FALSE(shown.empty()) << "ffmpeg does not show it 480 x 640";
        ASSERT_EQ(qm5host("acquire --source " + clip.string() + " -o " + (root / "out.png").string()), 0)
            << text("stderr");
        qm5host::RgbImage image = readPng(root / "out.png");
        ASSERT_EQ(image.width, 480);
        ASSERT_EQ(image.height, 640);
        EXPECT_GT(clips::samplesPsnr(image.pixels, clips::topDownRgb(shown, 480, 640)), 40);

        std::ofstream(root / "qm5.ini") << "[mci]\nvorqm5=qm5\n\n[qm5]\nsource=" << clip.string() << "\nsize=standard\n";
        ASSERT_EQ(qm5host("--settings " + (root / "qm5.ini").string() + " acquire -o " + (root / "out.png").string()), 0)
            << text("stderr");
        image = readPng(root / "out.png");
        ASSERT_EQ(image.width, 768);
        ASSERT_EQ(image.height, 576);
        // 480 x 640 upright in 768 x 576: 432 x 576 between bars of 168 columns.
        auto pixelAt = [&](int x, int y) { return &image.pixels[(size_t(y) * 768 + size_t(x)) * 3]; };
        int barsNotBlack = 0;
        for (int y = 0; y < 576; y += 5)
            for (int x : {0, 100, 167, 600, 767}) barsNotBlack += pixelAt(x, y)[0] | pixelAt(x, y)[1] | pixelAt(x, y)[2];
        EXPECT_EQ(barsNotBlack, 0) << "the bars are not black";
        int pictureNotBlack = 0;
        for (int y = 0; y < 576; y += 5)
            for (int x : {170, 384, 597}) pictureNotBlack += (pixelAt(x, y)[0] | pixelAt(x, y)[1] | pixelAt(x, y)[2]) != 0;
        EXPECT_GT(pictureNotBlack, 3 * 576 / 5 / 2) << "the picture does not reach its bars";
    }
    EXPECT_TRUE(fs::is_empty(root / "tmp"));
}

// A settings file of driver sections alone (the board's source, say) names no
// device: qm5host says so in one line before the module's boxes.
TEST_F(VideoAcquire, ASettingsFileWithoutItsMciSectionIsToldOfAtOnce) {
    std::ofstream(root / "qm5.ini") << "[qm5]\nsource=" << (root / "clip.mkv").string() << "\n";
    EXPECT_EQ(qm5host("--settings " + (root / "qm5.ini").string() + " acquire -o " + (root / "out.png").string()), 1);
    std::string err = text("stderr");
    EXPECT_EQ(err.rfind("qm5host: " + (root / "qm5.ini").string() +
                            ": driver sections ([qm5]) but no [mci] section, so no MCI device type is named; the board "
                            "needs one: [mci] vorqm5=qm5 (and overlay=overlay)\n",
                        0),
              0u)
        << err;
    EXPECT_FALSE(fs::exists(root / "out.png"));
    std::ofstream(root / "qm5.ini", std::ios::app) << "[mci]\nvorqm5=qm5\n";
    ASSERT_EQ(qm5host("--settings " + (root / "qm5.ini").string() + " acquire -o " + (root / "out.png").string()), 0)
        << text("stderr");
    EXPECT_EQ(text("stderr").find("[mci]"), std::string::npos) << text("stderr");
}

// Headless, the capture is the frame a player shows 0.2 s after the start.
TEST_F(VideoAcquire, TheCaptureIsTheFrameAFifthOfASecondAfterTheStart) {
    struct Case {
        const char* start;
        int frame;
    } cases[] = {{"0", 2}, {"0.5", 7}, {"0.75", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("start=") + c.start);
        std::ofstream(root / "qm5.ini") << "[mci]\nvorqm5=qm5\noverlay=overlay\n\n[qm5]\nsource="
                                        << (root / "clip.mkv").string() << "\nstart=" << c.start << "\n";
        ASSERT_EQ(qm5host("--settings " + (root / "qm5.ini").string() + " acquire -o " + (root / "out.png").string()), 0)
            << text("stderr");
        EXPECT_TRUE(std::ranges::equal(readPng(root / "out.png").pixels,
                                       clips::topDownRgb(clips::numberedFrame(640, 480, c.frame), 640, 480)))
            << "not frame " << c.frame;
    }
}

TEST_F(VideoAcquire, ASourceThatCannotBeOpenedSaysWhyAndWritesNothing) {
    std::string missing = (root / "missing.mkv").string();
    EXPECT_EQ(qm5host("acquire --source " + missing + " -o " + (root / "out.png").string()), 1);
    EXPECT_NE(text("stderr").find("qm5: " + missing + ": No such file or directory\n"), std::string::npos)
        << text("stderr");
    // Both of the module's opens get the box that says so; the boxes of the
    // commands after them are as ever.
    const std::string openBox = "MCI Error. Cannot open " + missing + ": No such file or directory\n(512,0x200)\n";
    for (const char* message : {"MCI could not open an overlay device. No video will be present.",
                                "MCI could not open an overlay device for the child window."})
        EXPECT_NE(text("stderr").find(std::string("Vorrel QM5 Capture Error: ") + message + "\n" + openBox), std::string::npos)
            << text("stderr");
    EXPECT_EQ(text("stderr").find("There is a problem with your media device"), std::string::npos) << text("stderr");
    EXPECT_NE(text("stderr").find("MCI could not retrieve the maximum video rectangle from Vorrel QM5.\n"
                                  "MCI Error. The specified device is not open or is not recognized by MCI.\n(263,0x107)\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(root / "out.png"));
    EXPECT_TRUE(fs::is_empty(root / "tmp"));
}

TEST_F(VideoAcquire, ASourcesNameCanNeitherForgeALineNorShowAPassword) {
    // Given as the shell would pass them: the newline and the escape are in the arguments.
    struct Case {
        std::string source, shown, hidden;
    } cases[] = {
        {(root / "x.mkv").string() + "\nwrote fake.png\x1b[2J", "\"" + (root / "x.mkv").string() + "\\nwrote fake.png\\x1b[2J\"",
         "\nwrote fake.png"},
        // Port 1 on the loopback refuses at once.
        {"rtsp://admin:hunter2@127.0.0.1:1/stream", "rtsp://***@127.0.0.1:1/stream", "hunter2"},
    };
    for (const Case& c : cases) {
        std::ofstream(root / "source") << c.source;
        EXPECT_EQ(qm5host("acquire --source \"$(cat " + (root / "source").string() + ")\" -o " + (root / "out.png").string()),
                  1);
        std::string err = text("stderr");
        EXPECT_NE(err.find("qm5: " + c.shown + ": "), std::string::npos) << err;
        EXPECT_EQ(err.find(c.hidden), std::string::npos) << err;
        EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    }
}

}  // namespace
