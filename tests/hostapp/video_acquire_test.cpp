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
        root = fs::temp_directory_path() / ("qm5host-video-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "tmp");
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

TEST_F(VideoAcquire, AClipOnTheCommandLineIsCapturedExactly) {
    ASSERT_EQ(qm5host("acquire --source " + (root / "clip.mkv").string() + " -o " + (root / "out.png").string()), 0)
        << text("stderr");
    qm5host::RgbImage image = readPng(root / "out.png");
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    EXPECT_TRUE(aFrameOfTheClip(image)) << "the image is none of the clip's frames";
    EXPECT_TRUE(fs::is_empty(root / "tmp"));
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

TEST_F(VideoAcquire, TheSettingsFileNamesTheSourceAndItsSize) {
    std::ofstream(root / "qm5.ini") << "[mci]\nvorqm5=qm5\noverlay=overlay\n\n[qm5]\nsource=" << (root / "clip.mkv").string()
                                    << "\nsize=standard\nloop=no\nskip=1\ntimeout=3\n";
    ASSERT_EQ(qm5host("--settings " + (root / "qm5.ini").string() + " acquire -o " + (root / "out.png").string()), 0)
        << text("stderr");
    qm5host::RgbImage image = readPng(root / "out.png");
    EXPECT_EQ(image.width, 768) << "size=standard gives the board's PAL frame";
    EXPECT_EQ(image.height, 576);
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
