// Video files through FFmpeg, headless: each tick takes the frame a player shows
// at that moment, converted to 24-bit rows.
#include "sources/video_source.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "file_opens.h"
#include "video_clips.h"

namespace {

using drivers::sources::Delivery;
using drivers::sources::FrameSource;
using drivers::sources::openVideoSource;
using drivers::sources::VideoRequest;
namespace fs = std::filesystem;

constexpr int kBoardFps = 25;  // a tick is 40 ms

class VideoSource : public ::testing::Test {
protected:
    // Encoding is slow, so the clips are made once and shared. Tests that add their own clips to
    // the same folder need names not used elsewhere.
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/qm5-video-source-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // Ten frames at 10 a second: the frame at t ms is t / 100, round again after a second.
        ASSERT_TRUE(clips::makeClip(folder_ / "ffv1.mkv", 64, 48, 10, 10, clips::numberedFrame,
                                    {"-c:v", "ffv1", "-pix_fmt", "bgr0"}));
        // 63 pixels take 189 bytes and pad to 192, whereas the 64-pixel clip needs no padding. The
        // odd sizes thus check the row stride.
        ASSERT_TRUE(clips::makeClip(folder_ / "raw.avi", 63, 47, 10, 10, clips::numberedFrame,
                                    {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}));
        ASSERT_TRUE(clips::makeClip(folder_ / "h264.mp4", 320, 240, 25, 25, clips::smoothFrame,
                                    {"-c:v", "libx264", "-crf", "16", "-pix_fmt", "yuv420p"}));
    }
    static void TearDownTestSuite() {
        // With an error code remove_all reports a failed deletion instead of throwing out of the
        // teardown.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Takes the request by value, so filling in the path leaves the caller's copy alone. A failed
    // open is recorded but null is still returned, because ASSERT cannot be used in a function
    // with a result; callers must check before using the source.
    static std::unique_ptr<FrameSource> open(const std::string& name, VideoRequest request = {}) {
        request.source = (folder_ / name).string();
        std::string why;
        auto source = openVideoSource(request, kBoardFps, &why);
        EXPECT_TRUE(source) << why;
        return source;
    }

    static fs::path folder_;
};

// A static member that is not inline needs this one definition outside the class.
fs::path VideoSource::folder_;

TEST_F(VideoSource, ALosslessClipGivesTheFrameOfEachMomentExactly) {
    // A frame lasts 100 ms and a tick 40 ms. Tick 14 is 560 ms, so frame 5; tick 80 is 3200 ms,
    // which is 200 ms into the fourth round, so frame 2 when looping.
    struct Moment {
        uint32_t tick;
        int frame;        // looping
        int frameOnce;    // loop=no: the last frame stays
    } moments[] = {{0, 0, 0}, {2, 0, 0}, {3, 1, 1}, {14, 5, 5}, {24, 9, 9}, {25, 0, 9}, {31, 2, 9}, {80, 2, 9}};
    for (const char* clip : {"ffv1.mkv", "raw.avi"}) {
        for (bool loop : {true, false}) {
            SCOPED_TRACE(std::string(clip) + (loop ? ", looping" : ", once"));
            VideoRequest request;
            request.loop = loop;
            auto source = open(clip, request);
            ASSERT_TRUE(source);
            int width = source->width(), height = source->height();
            EXPECT_EQ(width, clip == std::string("raw.avi") ? 63 : 64);
            // The same rows serve all the moments, as on a device, so a delivery may rely on what
            // the one before left in them.
            std::vector<uint8_t> rows(source->frameBytes(), 0x55);
            for (const Moment& m : moments) {
                Delivery delivery = source->deliver(m.tick, rows);
                int expected = loop ? m.frame : m.frameOnce;
                // 25 ticks of 40 ms are the clip's full second. From there a clip played once
                // reports no signal, while the rows must still hold frame 9.
                bool ended = !loop && m.tick >= 25;
                EXPECT_EQ(delivery, ended ? Delivery::NoSignal : Delivery::Frame) << "tick " << m.tick;
                EXPECT_TRUE(rows == clips::numberedFrame(width, height, expected))
                    << "tick " << m.tick << " is not frame " << expected;
            }
        }
    }
}

TEST_F(VideoSource, AnH264ClipComesCloseToEachFrame) {
    auto source = open("h264.mp4");
    ASSERT_TRUE(source);
    ASSERT_EQ(source->width(), 320);
    std::vector<uint8_t> rows(source->frameBytes());
    for (uint32_t tick : {0u, 7u, 20u}) {
        ASSERT_EQ(source->deliver(tick, rows), Delivery::Frame);
        // H.264 is lossy, so closeness is measured instead of equality. Clip and board both run at
        // 25 a second, which makes the tick number the frame number.
        EXPECT_GT(clips::psnr(rows, clips::smoothFrame(320, 240, int(tick)), 320, 240), 35.0) << "tick " << tick;
    }
}

TEST_F(VideoSource, FramesBeforeTheSkipAreNotShown) {
    VideoRequest request;
    request.skip = 3;
    auto source = open("ffv1.mkv", request);
    ASSERT_TRUE(source);
    std::vector<uint8_t> rows(source->frameBytes(), 0x55);
    EXPECT_EQ(source->deliver(0, rows), Delivery::NoFrameYet);
    EXPECT_EQ(source->deliver(5, rows), Delivery::NoFrameYet) << "frame 1 is the second of the three let pass";
    EXPECT_TRUE(rows == std::vector<uint8_t>(rows.size(), 0x55)) << "rows written while nothing is to be shown";
    // Tick 8 is 320 ms, which falls in frame 3, the first one after the skipped frames 0 to 2.
    EXPECT_EQ(source->deliver(8, rows), Delivery::Frame);
    EXPECT_TRUE(rows == clips::numberedFrame(64, 48, 3));
}

// start=: the clock starts there, so tick n shows what a player shows at start + n ticks.
TEST_F(VideoSource, TheClockStartsAtTheStart) {
    struct Case {
        double start;
        bool loop;
        uint32_t tick;
        int frame;
    } cases[] = {
        {0.45, true, 0, 4}, {0.45, true, 5, 6}, {0.5, true, 0, 5}, {0.95, true, 1, 9}, {0.95, true, 2, 0},
        {3.0, false, 0, 9}, {3.0, false, 7, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("start " + std::to_string(c.start) + ", tick " + std::to_string(c.tick));
        VideoRequest request;
        request.startSeconds = c.start;
        request.loop = c.loop;
        auto source = open("ffv1.mkv", request);
        ASSERT_TRUE(source);
        std::vector<uint8_t> rows(source->frameBytes(), 0x55);
        source->deliver(c.tick, rows);
        EXPECT_TRUE(rows == clips::numberedFrame(64, 48, c.frame)) << "not frame " << c.frame;
    }
    // A clip with key frames far apart is decoded on from the one before the start.
    ASSERT_TRUE(clips::makeClip(folder_ / "sparse.mp4", 64, 48, 30, 10, clips::numberedFrame,
                                {"-c:v", "libx264", "-qp", "0", "-g", "12", "-pix_fmt", "yuv444p"}));
    VideoRequest request;
    request.startSeconds = 2.05;
    auto source = open("sparse.mp4", request);
    ASSERT_TRUE(source);
    std::vector<uint8_t> rows(source->frameBytes());
    source->deliver(0, rows);
    EXPECT_GT(clips::psnr(rows, clips::numberedFrame(64, 48, 20), 64, 48), 40.0);
}

using clips::FileOpens;

// A host that takes a clip up where its last capture left it (the next start=
// the time that capture reached) finds the file still open and decoded on from
// there; an open it cannot serve so (a start behind the frame shown, or far
// ahead) opens the file afresh. Either way each tick shows what a fresh open
// at that start shows, the skip counted from the open.
TEST_F(VideoSource, AKeptFileIsTakenUpWhereItsClockStands) {
    struct Case {
        double firstStart;
        uint32_t ticksShown;  // by the first open, before its device closes
        double nextStart;
        int skip;
        bool takenUp;
    } cases[] = {
        {0, 5, 0.2, 0, true},     {0, 5, 0.24, 0, true},  {0, 5, 0.2, 3, true},   {0.45, 30, 1.65, 0, true},
        {0, 5, 0.1, 0, false},    {0, 5, 3.0, 0, false},  {0, 0, 0, 0, true},
    };
    const fs::path clip = folder_ / "ffv1.mkv";
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.firstStart) + " for " + std::to_string(c.ticksShown) + " ticks, then " +
                     std::to_string(c.nextStart) + ", skip " + std::to_string(c.skip));
        VideoRequest next;
        next.startSeconds = c.nextStart;
        next.skip = c.skip;
        next.keepOpenSeconds = 0;
        // What a fresh open shows, nothing being kept.
        std::vector<std::pair<Delivery, std::vector<uint8_t>>> fresh;
        const uint32_t ticks[] = {0, 1, 3, 6, 9};
        {
            auto source = open("ffv1.mkv", next);
            ASSERT_TRUE(source);
            for (uint32_t tick : ticks) {
                std::vector<uint8_t> rows(source->frameBytes(), 0x55);
                Delivery delivery = source->deliver(tick, rows);
                fresh.emplace_back(delivery, rows);
            }
        }
        {
            VideoRequest first;
            first.startSeconds = c.firstStart;
            auto source = open("ffv1.mkv", first);
            ASSERT_TRUE(source);
            std::vector<uint8_t> rows(source->frameBytes());
            for (uint32_t tick = 0; tick <= c.ticksShown; ++tick) source->deliver(tick, rows);
        }
        FileOpens opens(clip);
        auto source = open("ffv1.mkv", next);
        ASSERT_TRUE(source);
        EXPECT_EQ(opens.taken(), c.takenUp ? 0 : 1) << (c.takenUp ? "not taken up" : "taken up");
        for (size_t i = 0; i < std::size(ticks); ++i) {
            std::vector<uint8_t> rows(source->frameBytes(), 0x55);
            EXPECT_EQ(source->deliver(ticks[i], rows), fresh[i].first) << "tick " << ticks[i];
            EXPECT_TRUE(rows == fresh[i].second) << "tick " << ticks[i] << " differs from a fresh open's";
        }
    }
}

// A clip taken up by the next capture gives its frames whole at every odd width.
TEST_F(VideoSource, AKeptFileTakenUpGivesWholeFramesAtOddWidths) {
    std::vector<int> widths;
    for (int w = 1; w <= 40; ++w) widths.push_back(w);
    widths.insert(widths.end(), {426, 1366});
    for (int width : widths) {
        SCOPED_TRACE("width " + std::to_string(width));
        const std::string name = "odd-" + std::to_string(width) + ".mkv";
        ASSERT_TRUE(clips::makeClip(folder_ / name, width, 3, 6, 10, clips::numberedFrame,
                                    {"-c:v", "ffv1", "-pix_fmt", "bgr0"}));
        {
            auto first = open(name);
            ASSERT_TRUE(first);
            std::vector<uint8_t> rows(first->frameBytes());
            for (uint32_t tick = 0; tick <= 5; ++tick) first->deliver(tick, rows);
        }
        FileOpens opens(folder_ / name);
        VideoRequest next;
        next.startSeconds = 0.2;
        next.keepOpenSeconds = 0;
        auto taken = open(name, next);
        ASSERT_TRUE(taken);
        EXPECT_EQ(opens.taken(), 0) << "not taken up";
        std::vector<uint8_t> rows(taken->frameBytes(), 0x55);
        ASSERT_EQ(taken->deliver(3, rows), Delivery::Frame);
        EXPECT_TRUE(rows == clips::numberedFrame(width, 3, 3)) << "not frame 3";
    }
}

// Every kind of picture becomes 24-bit rows at the source's size.
TEST_F(VideoSource, AnyPixelFormatBecomesRgbRows) {
    struct Case {
        const char* name;
        std::vector<std::string> encode;
        bool grey;
    } cases[] = {
        {"yuv422.mkv", {"-c:v", "ffv1", "-pix_fmt", "yuv422p"}, false},
        {"yuv444-10.mkv", {"-c:v", "ffv1", "-pix_fmt", "yuv444p10le"}, false},
        {"mjpeg.avi", {"-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj420p"}, false},
        {"interlaced.mkv", {"-c:v", "libx264", "-crf", "12", "-flags", "+ildct+ilme", "-pix_fmt", "yuv420p"}, false},
        {"grey.mkv", {"-c:v", "ffv1", "-pix_fmt", "gray"}, true},
        {"palette.mkv", {"-c:v", "png", "-pix_fmt", "pal8"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(clips::makeClip(folder_ / c.name, 96, 64, 3, 25, clips::smoothFrame, c.encode));
        auto source = open(c.name);
        ASSERT_TRUE(source);
        ASSERT_EQ(source->width(), 96);
        ASSERT_EQ(source->height(), 64);
        std::vector<uint8_t> rows(source->frameBytes());
        ASSERT_EQ(source->deliver(1, rows), Delivery::Frame);
        if (c.grey) {
            for (size_t i = 0; i + 2 < rows.size(); i += 3) {
                if (i % drivers::sources::rowStride(96) < 96 * 3) {
                    ASSERT_TRUE(rows[i] == rows[i + 1] && rows[i] == rows[i + 2]) << "a grey frame came out coloured";
                }
            }
        } else if (c.name != std::string("palette.mkv")) {
            EXPECT_GT(clips::psnr(rows, clips::smoothFrame(96, 64, 1), 96, 64), 30.0);
        }
    }
}

// size=standard: the board's own size, the picture's shape kept between black bars.
TEST_F(VideoSource, TheStandardSizeKeepsTheShapeBetweenBars) {
    struct Case {
        const char* name;
        int width, height;
        int barRows, barColumns;  // at each edge
        const char* aspect;       // the picture's shape where its pixels are not square
    } cases[] = {
        {"wide.mkv", 320, 180, 72, 0, nullptr},       // 16:9 in 768 x 576: 768 x 432
        {"tall.mkv", 180, 320, 0, 222, nullptr},      // 9:16: 324 x 576
        {"four-three.mkv", 160, 120, 0, 0, nullptr},  // fills the board
        {"wide-pixels.mkv", 160, 120, 72, 0, "16:9"},  // 160 x 120 pixels shown 16:9 wide
    };
    const int W = 768, H = 576;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> encode = {"-c:v", "ffv1", "-pix_fmt", "bgr0"};
        if (c.aspect) encode.insert(encode.end(), {"-aspect", c.aspect});
        ASSERT_TRUE(clips::makeClip(folder_ / c.name, c.width, c.height, 2, 25, clips::numberedFrame, encode));
        VideoRequest request;
        request.standardSize = true;
        request.boardWidth = W, request.boardHeight = H;
        auto source = open(c.name, request);
        ASSERT_TRUE(source);
        ASSERT_EQ(source->width(), W);
        ASSERT_EQ(source->height(), H);
        std::vector<uint8_t> rows(source->frameBytes(), 0x55);
        ASSERT_EQ(source->deliver(0, rows), Delivery::Frame);
        size_t stride = drivers::sources::rowStride(W);
        auto black = [&](int x, int y) {
            const uint8_t* p = &rows[size_t(H - 1 - y) * stride + size_t(x) * 3];
            return p[0] == 0 && p[1] == 0 && p[2] == 0;
        };
        int picturePixels = 0, barPixelsNotBlack = 0;
        for (int y = 0; y < H; y += 3)
            for (int x = 0; x < W; x += 3) {
                bool inBar = y < c.barRows || y >= H - c.barRows || x < c.barColumns || x >= W - c.barColumns;
                if (inBar) barPixelsNotBlack += !black(x, y);
                else picturePixels += !black(x, y);
            }
        EXPECT_EQ(barPixelsNotBlack, 0) << "the bars are not black";
        EXPECT_GT(picturePixels, (W - 2 * c.barColumns) * (H - 2 * c.barRows) / 9 * 9 / 10)
            << "the picture does not fill the space between the bars";
        if (c.barRows > 0) {
            EXPECT_FALSE(black(W / 2, c.barRows + 1)) << "the picture starts below its bar";
        }
        if (c.barColumns > 0) {
            EXPECT_FALSE(black(c.barColumns + 1, H / 2)) << "the picture starts after its bar";
        }
    }
}

// A clip whose display matrix turns it (a phone's, held upright) is shown
// turned, as the ffmpeg program shows it, every stored pixel kept: quarter
// and half turns as phones write them, and mirrors written into the track.
TEST_F(VideoSource, ATurnedClipIsShownAsTheFfmpegProgramShowsIt) {
    const int W = 41, H = 29;  // odd, so that no turn can hide behind a square or an even size
    const fs::path stored = folder_ / "stored.mov";
    ASSERT_TRUE(clips::makeClip(stored, W, H, 3, 10, clips::numberedFrame, {"-c:v", "png", "-pix_fmt", "rgb24"}));
    const int one = 1 << 16, w = 1 << 30;
    struct Case {
        const char* name;
        int rotate;         // as a phone writes it; 0 for the matrix below
        int32_t matrix[9];  // written into the track
        bool sideways;      // shown H x W
    } cases[] = {
        {"rotate 90", 90, {}, true},
        {"rotate 180", 180, {}, false},
        {"rotate 270", 270, {}, true},
        {"mirrored", 0, {-one, 0, 0, 0, one, 0, W * one, 0, w}, false},
        {"upside down", 0, {one, 0, 0, 0, -one, 0, 0, H * one, w}, false},
        {"transposed", 0, {0, one, 0, one, 0, 0, 0, 0, w}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path clip = folder_ / "turned.mov";
        ASSERT_TRUE(clips::rotatedCopy(stored, clip, c.rotate));
        if (c.rotate == 0) {
            ASSERT_TRUE(clips::writeTrackMatrix(clip, c.matrix));
        }
        const int shownWidth = c.sideways ? H : W, shownHeight = c.sideways ? W : H;
        std::vector<uint8_t> shown = clips::frameAsFfmpegShowsIt(clip, shownWidth, shownHeight);
        ASSERT_FALSE(shown.empty()) << "ffmpeg shows it at another size";
        ASSERT_NE(shown, clips::numberedFrame(shownWidth, shownHeight, 0)) << "ffmpeg does not turn it";
        VideoRequest request;
        request.loop = false;
        auto source = open("turned.mov", request);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->width(), shownWidth);
        EXPECT_EQ(source->height(), shownHeight);
        std::vector<uint8_t> rows(source->frameBytes(), 0x55);
        ASSERT_EQ(source->deliver(0, rows), Delivery::Frame);
        EXPECT_TRUE(rows == shown) << "not the picture ffmpeg shows";
    }
}

// FFmpeg's own spellings of a file name the same file as its path does.
TEST_F(VideoSource, AFileIsNamedByItsPathOrByFileColon) {
    const std::string path = (folder_ / "ffv1.mkv").string();
    for (const std::string& text : {path, "file:" + path, "file://" + path}) {
        SCOPED_TRACE(text);
        VideoRequest request;
        request.source = text;
        std::string why;
        auto source = openVideoSource(request, kBoardFps, &why);
        ASSERT_TRUE(source) << why;
        std::vector<uint8_t> rows(source->frameBytes(), 0x55);
        ASSERT_EQ(source->deliver(3, rows), Delivery::Frame);
        EXPECT_TRUE(rows == clips::numberedFrame(64, 48, 1));
    }
}

// For a SANE client every open FFmpeg makes obeys qm5.conf's folders: the
// source's own open (unless the administrator named it) and each one it makes
// in turn, here the pictures of an image sequence, one a link out of the folder.
TEST_F(VideoSource, WhatIsOpenedForASaneClientStaysBelowItsFolders) {
    const fs::path inside = folder_ / "inside", outside = folder_ / "outside";
    fs::create_directories(inside);
    fs::create_directories(outside);
    for (const fs::path& sequence : {inside / "img%d.png", outside / "secret%d.png"})
        ASSERT_TRUE(clips::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=16x16:rate=5",
                                "-frames:v", "2", sequence.string()}));
    for (int n : {1, 2})
        fs::create_symlink(outside / ("secret" + std::to_string(n) + ".png"), inside / ("link" + std::to_string(n) + ".png"));
    std::ofstream(inside / "list.m3u8") << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n"
                                        << (inside / "img1.png").string() << "\n#EXT-X-ENDLIST\n";
    using NamedBy = drivers::SourceTrust::NamedBy;
    struct Case {
        fs::path source;
        NamedBy namedBy;
        const char* refusal;  // in the reason; null: it opens
    } cases[] = {
        {inside / "img%d.png", NamedBy::RemoteClient, nullptr},
        // The sequence reports a picture it may not open as a failed read.
        {inside / "link%d.png", NamedBy::RemoteClient, "Input/output error"},
        {inside / "link%d.png", NamedBy::Administrator, "Input/output error"},
        {inside / "link%d.png", NamedBy::LocalUser, nullptr},
        {folder_ / "ffv1.mkv", NamedBy::RemoteClient, "ffv1.mkv is not below a folder qm5.conf names"},
        {folder_ / "ffv1.mkv", NamedBy::Administrator, nullptr},
        {inside / "list.m3u8", NamedBy::RemoteClient, "not opened for a SANE client: a redirect to another scheme, a playlist"},
        {inside / "list.m3u8", NamedBy::Administrator, "not opened for a SANE client: a redirect to another scheme, a playlist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.string() + " named by " + std::to_string(int(c.namedBy)));
        VideoRequest request;
        request.source = c.source.string();
        request.trust = {c.namedBy, {fs::canonical(inside).string()}, {}};
        std::string why;
        auto source = openVideoSource(request, kBoardFps, &why);
        if (!c.refusal) {
            EXPECT_TRUE(source) << why;
        } else {
            EXPECT_FALSE(source);
            EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
        }
    }
}

// A stream whose frames change size after the open: a size the board takes is
// scaled into the open's, so the window and a saved file agree; one past the
// board's limit stops the video at its last frame with the reason, its memory
// never taken (a 12000 x 12000 frame does the same: bench/bombs.sh).
TEST_F(VideoSource, FramesThatChangeSizeOnTheWayKeepTheOpensSizeOrStopTheVideo) {
    auto segment = [](const fs::path& ts, const char* colour, const char* size, int frames, const char* offset) {
        return clips::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                           std::string("color=") + colour + ":s=" + size + ":r=25", "-frames:v",
                           std::to_string(frames), "-c:v", "libx264", "-preset", "ultrafast", "-output_ts_offset",
                           offset, "-f", "mpegts", ts.string()});
    };
    // Long enough at the start for the open's probe to see only the first size.
    ASSERT_TRUE(segment(folder_ / "start.ts", "red", "64x48", 25, "0"));
    struct Case {
        const char* name;
        const char* laterSize;
        Delivery later;
        uint8_t laterRed, laterBlue;  // of the rows at 1.2 s
        const char* failure;
    } cases[] = {
        {"grows.ts", "128x96", Delivery::Frame, 0, 255, ""},
        {"too-wide.ts", "8200x16", Delivery::NoSignal, 255, 0, "frame size 8200 x 16 is out of range (1 to 8192)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(segment(folder_ / "later.ts", "blue", c.laterSize, 10, "1"));
        {
            std::ofstream joined(folder_ / c.name, std::ios::binary);
            for (const char* part : {"start.ts", "later.ts"}) joined << std::ifstream(folder_ / part, std::ios::binary).rdbuf();
        }
        VideoRequest request;
        request.loop = false;
        auto source = open(c.name, request);
        ASSERT_TRUE(source);
        ASSERT_EQ(source->width(), 64);
        ASSERT_EQ(source->height(), 48);
        std::vector<uint8_t> rows(source->frameBytes());
        ASSERT_EQ(source->deliver(5, rows), Delivery::Frame);
        EXPECT_EQ(source->failure(), "");
        EXPECT_EQ(source->deliver(30, rows), c.later);
        for (size_t pixel : {size_t(0), rows.size() / 2 / 3 * 3, rows.size() - 4 * 3}) {
            EXPECT_NEAR(rows[pixel + 2], c.laterRed, 8) << "pixel at byte " << pixel;
            EXPECT_NEAR(rows[pixel], c.laterBlue, 8) << "pixel at byte " << pixel;
        }
        EXPECT_EQ(source->failure(), *c.failure ? (folder_ / c.name).string() + ": " + c.failure : "");
    }
}

// Files the fuzzer found faults with (fuzz/video_decoder_fuzz.cpp): each opens
// and plays, or is refused with its reason; under the sanitizers nothing reads,
// writes or loads what it should not.
TEST_F(VideoSource, FilesOnceFoundFaultyPlayOrAreRefused) {
    for (const auto& entry : fs::directory_iterator(fs::path(QM5_TEST_DATA_DIR) / "video")) {
        SCOPED_TRACE(entry.path().filename().string());
        VideoRequest request;
        request.source = entry.path().string();
        request.timeoutSeconds = 2;
        for (bool standard : {false, true}) {
            request.standardSize = standard;
            std::string why;
            auto source = openVideoSource(request, kBoardFps, &why);
            if (!source) {
                EXPECT_NE(why, "");
                continue;
            }
            std::vector<uint8_t> rows(source->frameBytes());
            for (uint32_t tick : {0u, 1u, 5u, 30u, 100u}) source->deliver(tick, rows);
        }
    }
}

// A device of libavdevice's, FORMAT:NAME; lavfi needs no hardware.
TEST_F(VideoSource, ACaptureDeviceIsNamedFormatColonName) {
    VideoRequest request;
    // The source is set directly because the fixture's open would put the folder in front of it.
    request.source = "lavfi:testsrc2=size=96x64:rate=25";
    std::string why;
    auto source = openVideoSource(request, kBoardFps, &why);
    ASSERT_TRUE(source) << why;
    EXPECT_EQ(source->width(), 96);
    EXPECT_EQ(source->height(), 64);
    std::vector<uint8_t> rows(source->frameBytes(), 0x55);
    EXPECT_EQ(source->deliver(0, rows), Delivery::Frame) << "the frame the open waited for is not there";
    EXPECT_FALSE(rows == std::vector<uint8_t>(rows.size(), 0x55));
}

TEST_F(VideoSource, WhatCannotBeOpenedIsRefusedWithItsReason) {
    ASSERT_TRUE(clips::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.2",
                            (folder_ / "sound.wav").string()}));
    ASSERT_TRUE(clips::makeClip(folder_ / "huge.mkv", 8200, 16, 1, 25, clips::numberedFrame,
                                {"-c:v", "ffv1", "-pix_fmt", "bgr0"}));
    std::ofstream(folder_ / "notes.txt") << "not a video at all\n";
    std::string closedPort = "tcp://127.0.0.1:" + std::to_string(clips::freePort(SOCK_STREAM));
    struct Case {
        std::string source;
        const char* reason;
    } cases[] = {
        {(folder_ / "absent.mkv").string(), "No such file or directory"},
        {(folder_ / "notes.txt").string(), "Invalid data found when processing input"},
        {(folder_ / "sound.wav").string(), "no video stream in it"},
        {(folder_ / "huge.mkv").string(), "frame size 8200 x 16 is out of range (1 to 8192)"},
        {closedPort, "Connection refused"},
        {"v4l2:/dev/qm5-no-such-video", "No such file or directory"},
        {"nosuchformat:thing", "no capture format \"nosuchformat\" in this FFmpeg"},
        {"qm5nosuch://127.0.0.1/clip", "Protocol not found"},
        // Another protocol inside a file's name is part of the name.
        {"subfile,,0,8,:" + (folder_ / "notes.txt").string(), "No such file or directory"},
    };
    auto before = std::distance(fs::directory_iterator(folder_), fs::directory_iterator());
    for (const Case& c : cases) {
        VideoRequest request;
        request.source = c.source;
        request.timeoutSeconds = 2;
        std::string why;
        EXPECT_EQ(openVideoSource(request, kBoardFps, &why), nullptr) << c.source;
        EXPECT_EQ(why, c.source + ": " + c.reason);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), before)
        << "a refused open left a file";
}

}  // namespace
