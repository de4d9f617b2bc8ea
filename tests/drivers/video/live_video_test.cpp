// Real video on the board through MCI: what the window shows is what a save
// writes; streams from servers and senders the tests run themselves; the loss
// of a signal; an X screen; a camera, the test camera standing in for one.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "drivers_fixture.h"
#include "video_clips.h"

namespace {

// The negative code as it looks in the unsigned result of a command, 0xffff86d4.
constexpr DWORD kCannotWrite = DWORD(-31020);

class LiveVideo : public DriversTest {
protected:
    // ffv1 with bgr0 is lossless, so decoded frames can be compared byte for byte with
    // numberedFrame. A failed ffmpeg run is recorded as a test failure, but the path is still
    // returned.
    fs::path numberedClip(const char* name, int width, int height, int frames, int fps) {
        fs::path clip = folder / name;
        EXPECT_TRUE(clips::makeClip(clip, width, height, frames, fps, clips::numberedFrame,
                                    {"-c:v", "ffv1", "-pix_fmt", "bgr0"}));
        return clip;
    }
    // Call it before the open: the source is opened there, and a bad one makes the open fail.
    void useSource(const std::string& source) { win16::mci::setDriverOption("qm5", "source", source); }

    SavedBitmap save(const char* name) {
        fs::path file = folder / name;
        EXPECT_EQ(send("save q " + file.string()), 0u) << name;
        return readSavedBitmap(file);
    }
    // The window's pixels as bottom-up B, G, R rows, as a saved bitmap holds them.
    static std::vector<uint8_t> shown(HWND window, int width, int height) {
        size_t stride = drivers::sources::rowStride(width);
        std::vector<uint8_t> rows(stride * size_t(height), 0);
        HDC dc = GetDC(window);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                COLORREF c = GetPixel(dc, int16_t(x), int16_t(y));
                uint8_t* p = &rows[size_t(height - 1 - y) * stride + size_t(x) * 3];
                p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
            }
        ReleaseDC(window, dc);
        return rows;
    }
    // Ticks go by, but the window is not repainted.
    static void letTicksPassUnpainted(DWORD ms) {
        DWORD end = win16::automation::virtualTime() + ms;
        MSG msg;
        while (win16::automation::virtualTime() < end && win16::automation::waitForMessage(WM_TIMER, WM_TIMER))
            while (PeekMessage(&msg, 0, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessage(&msg);
    }
    // Live sources run on the wall clock: ticks and real time together.
    static void letRealTimePass(int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            letTimePass(40);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // What a 160 x 120 window of a source that has gone shows, watched for up
    // to 10 s (the mark comes after a second of silence, later on a loaded
    // machine): "No signal" over the last frame, the screen's lower half the
    // saved frame, its upper half not.
    struct LostSignal {
        SavedBitmap lost;
        std::vector<uint8_t> screen;
        bool marked() const {
            const size_t half = drivers::sources::rowStride(160) * 60;
            return lost.valid && screen != lost.rows && std::equal(screen.begin(), screen.begin() + long(half),
                                                                   lost.rows.begin());
        }
    };
    LostSignal awaitNoSignalMark(HWND window) {
        LostSignal seen;
        for (int tries = 0; tries < 100 && !seen.marked(); ++tries) {
            letRealTimePass(100);
            seen.lost = save("lost.bmp");
            seen.screen = shown(window, 160, 120);
        }
        return seen;
    }
    static size_t entries(const char* folder) {
        return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    // A closed device's source lives on for its keep-open time, then nothing
    // of it is left: its descriptors and threads are as before the open.
    static bool keptUntilItEnds(size_t descriptors, size_t threads) {
        for (int i = 0; i < 200; ++i) {
            if (entries("/proc/self/fd") == descriptors && entries("/proc/self/task") == threads) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << entries("/proc/self/fd") << " descriptors (" << descriptors << " before) and "
                      << entries("/proc/self/task") << " threads (" << threads << " before) after 10 s";
        return false;
    }
    static bool anyWhite(const std::vector<uint8_t>& rows, int width, int height, int left, int top, int right,
                         int bottom) {
        size_t stride = drivers::sources::rowStride(width);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const uint8_t* p = &rows[size_t(height - 1 - y) * stride + size_t(x) * 3];
                if (p[0] == 255 && p[1] == 255 && p[2] == 255) return true;
            }
        return false;
    }
};

// At 10 frames a second each frame lasts 100 ms: frame 2 is due at 200 ms, and after 280 ms more
// the clock stands at 480 ms, within frame 4. The save in between must still give frame 2, since
// nothing was painted.
TEST_F(LiveVideo, TheSaveIsTheFrameLastDrawnAndTicksDoNotQueuePaints) {
    useSource(numberedClip("clip.mkv", 64, 48, 10, 10).string());
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    HWND window = videoWindow("q");
    ASSERT_EQ(send("window q state show"), 0u);
    letTimePass(200);
    ASSERT_TRUE(shown(window, 64, 48) == clips::numberedFrame(64, 48, 2)) << "200 ms in, frame 2 is shown";

    letTicksPassUnpainted(280);
    SavedBitmap saved = save("a.bmp");
    ASSERT_TRUE(saved.valid) << saved.why;
    EXPECT_TRUE(saved.rows == clips::numberedFrame(64, 48, 2)) << "the save is not the frame on the screen";

    // One paint for all the ticks that went by, and it shows the newest frame.
    pump();
    EXPECT_TRUE(shown(window, 64, 48) == clips::numberedFrame(64, 48, 4));
    EXPECT_TRUE(save("b.bmp").rows == clips::numberedFrame(64, 48, 4));
    EXPECT_EQ(send("close q"), 0u);
}

TEST_F(LiveVideo, ASaveBeforeAnyFrameFailsAndWritesNothing) {
    useSource(numberedClip("clip.mkv", 96, 64, 10, 10).string());
    // With the first frames skipped, the window is open and shown while there is no frame to save
    // yet.
    win16::mci::setDriverOption("qm5", "skip", "3");
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    HWND window = videoWindow("q");
    ASSERT_EQ(send("window q state show"), 0u);
    pump();
    // The upper half is searched for the mark's white pixels.
    EXPECT_TRUE(anyWhite(shown(window, 96, 64), 96, 64, 0, 0, 96, 32)) << "no \"No signal\" mark while nothing came";
    // Sent directly, because the save helper expects success.
    EXPECT_EQ(send("save q " + (folder / "early.bmp").string()), kCannotWrite);
    EXPECT_EQ(files(), std::vector<std::string>{"clip.mkv"});

    // Frame 4 is the one due at 400 ms, so skipping frames does not shift the clip's timing.
    letTimePass(400);
    SavedBitmap saved = save("late.bmp");
    ASSERT_TRUE(saved.valid) << saved.why;
    EXPECT_TRUE(saved.rows == clips::numberedFrame(96, 64, 4));
    EXPECT_EQ(send("close q"), 0u);
}

TEST_F(LiveVideo, ASourceThatCannotBeOpenedFailsTheOpenWithOneLine) {
    std::string missing = (folder / "missing.mkv").string();
    useSource(missing);
    testing::internal::CaptureStderr();
    EXPECT_EQ(send("open vorqm5 alias q"), kSourceCannotBeOpened);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "qm5: " + missing + ": No such file or directory\n");
    EXPECT_EQ(errorText(kSourceCannotBeOpened), "Cannot open " + missing + ": No such file or directory");
    EXPECT_EQ(send("where q video"), DWORD(MCIERR_INVALID_DEVICE_NAME));
    EXPECT_EQ(errorText(kSourceCannotBeOpened), "(none)") << "the text went with the next command";
    useSource("pattern");
    for (const char* bad : {"size=full", "loop=sometimes", "skip=-1", "timeout=0"}) {
        std::string option(bad);
        std::string key = option.substr(0, option.find('='));
        win16::mci::setDriverOption("qm5", key, option.substr(key.size() + 1));
        testing::internal::CaptureStderr();
        EXPECT_EQ(send("open vorqm5 alias q"), DWORD(MCIERR_HARDWARE)) << bad;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(std::string("qm5: ") + bad), std::string::npos);
        win16::mci::setDriverOption("qm5", key, key == "size" ? "source" : key == "loop" ? "yes" : "1");
    }
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(win16::mci::openDeviceCount(), 0);
}

TEST_F(LiveVideo, AClipServedOverHttp) {
    numberedClip("clip.mkv", 64, 48, 10, 10);
    int port = clips::freePort(SOCK_STREAM);
    clips::Background server({"python3", "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1",
                              "--directory", folder.string()});
    // The server needs time to start listening: up to 100 tries 50 ms apart, about five seconds.
    for (int i = 0; i < 100 && !clips::accepting(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(clips::accepting(port)) << "the HTTP server did not start";

    useSource("http://127.0.0.1:" + std::to_string(port) + "/clip.mkv");
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    ASSERT_EQ(send("where q video"), 0u);
    EXPECT_EQ(reply, "0 0 64 48");
    letRealTimePass(200);
    SavedBitmap saved = save("frame.bmp");
    ASSERT_TRUE(saved.valid) << saved.why;
    bool aFrameOfTheClip = false;
    // Playback follows real time, so which frame is on show at the save is not fixed. Any of the
    // clip's ten frames is accepted, but it must match exactly.
    for (int n = 0; n < 10 && !aFrameOfTheClip; ++n) aFrameOfTheClip = saved.rows == clips::numberedFrame(64, 48, n);
    EXPECT_TRUE(aFrameOfTheClip) << "the saved frame is none of the clip's";
    EXPECT_EQ(send("close q"), 0u);
}

TEST_F(LiveVideo, AStreamThatStopsKeepsItsLastFrameMarkedNoSignal) {
    int port = clips::freePort(SOCK_DGRAM);
    clips::Background sender({"ffmpeg", "-v", "error", "-re", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25",
                              "-c:v", "libx264", "-g", "5", "-tune", "zerolatency", "-f", "mpegts",
                              "udp://127.0.0.1:" + std::to_string(port) + "?pkt_size=1316"});
    useSource("udp://127.0.0.1:" + std::to_string(port));
    win16::mci::setDriverOption("qm5", "keep-open", "0.5");
    size_t descriptors = entries("/proc/self/fd"), threads = entries("/proc/self/task");
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    ASSERT_EQ(send("where q video"), 0u);
    ASSERT_EQ(reply, "0 0 160 120");
    HWND window = videoWindow("q");
    ASSERT_EQ(send("window q state show"), 0u);
    letRealTimePass(300);
    SavedBitmap playing = save("playing.bmp");
    ASSERT_TRUE(playing.valid) << playing.why;

    sender.stop();
    size_t stride = drivers::sources::rowStride(160);
    auto [lost, screen] = awaitNoSignalMark(window);
    ASSERT_TRUE(lost.valid) << lost.why;
    EXPECT_FALSE(screen == lost.rows) << "no \"No signal\" mark on the screen within 10 s";
    EXPECT_TRUE(std::equal(screen.begin(), screen.begin() + long(stride * 60), lost.rows.begin()))
        << "the lower half of the screen is not the saved frame";
    letRealTimePass(200);
    SavedBitmap later = save("later.bmp");
    ASSERT_TRUE(later.valid);
    EXPECT_TRUE(lost.rows == later.rows) << "the last frame did not stay";
    // The decoding thread waits on a silent socket: the end of its keep-open time must still end it.
    EXPECT_EQ(send("close q"), 0u);
    EXPECT_TRUE(keptUntilItEnds(descriptors, threads));
}

// One connection for every open within the keep-open time: a sender that
// takes a single client serves the module's two opens, and a third after the
// device closed; with no keep-open time the second open finds nobody listening.
TEST_F(LiveVideo, OneConnectionServesTheOpensWithinTheKeepOpenTime) {
    for (const char* keepOpen : {"2", "0"}) {
        SCOPED_TRACE(std::string("keep-open=") + keepOpen);
        int port = clips::freePort(SOCK_STREAM);
        clips::Background sender({"ffmpeg", "-v", "error", "-re", "-f", "lavfi", "-i",
                                  "testsrc2=size=96x64:rate=25", "-c:v", "mpeg2video", "-f", "mpegts",
                                  "tcp://127.0.0.1:" + std::to_string(port) + "?listen=1"});
        for (int i = 0; i < 100 && !clips::accepting(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The probe above was the sender's one client: it listens again for none.
        sender = clips::Background({"ffmpeg", "-v", "error", "-re", "-f", "lavfi", "-i",
                                    "testsrc2=size=96x64:rate=25", "-c:v", "mpeg2video", "-f", "mpegts",
                                    "tcp://127.0.0.1:" + std::to_string(port) + "?listen=1"});
        useSource("tcp://127.0.0.1:" + std::to_string(port));
        win16::mci::setDriverOption("qm5", "keep-open", keepOpen);
        size_t descriptors = entries("/proc/self/fd"), threads = entries("/proc/self/task");
        bool kept = std::string(keepOpen) != "0";
        // The sender may take a moment to listen: the first open waits for it.
        DWORD opened = 0;
        for (int i = 0; i < 100 && (opened = send("open vorqm5 alias q")) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(opened, 0u);
        ASSERT_EQ(send("where q video"), 0u);
        ASSERT_EQ(send("close q"), 0u);
        testing::internal::CaptureStderr();
        DWORD again = send("open vorqm5 alias q");
        std::string complaint = testing::internal::GetCapturedStderr();
        if (!kept) {
            EXPECT_EQ(again, DWORD(MCIERR_CUSTOM_DRIVER_BASE)) << "a second connection was served";
            continue;
        }
        ASSERT_EQ(again, 0u) << complaint;
        letRealTimePass(200);
        EXPECT_TRUE(save("frame.bmp").valid);
        ASSERT_EQ(send("close q"), 0u);
        ASSERT_EQ(send("open vorqm5 alias q"), 0u) << "the source was not kept after the second close";
        ASSERT_EQ(send("close q"), 0u);
        EXPECT_TRUE(keptUntilItEnds(descriptors, threads));
        (void)kept;
    }
}

TEST_F(LiveVideo, AnXScreenComesBackExactly) {
    if (!clips::run({"sh", "-c", "command -v Xvfb >/dev/null && command -v xwud >/dev/null && command -v xdotool >/dev/null"}))
        GTEST_SKIP() << "Xvfb, xwud or xdotool is not installed (scripts/install-deps installs them)";
    clips::Background xvfb;
    std::string display = clips::startXServer(xvfb, "320x240");
    if (display.empty()) GTEST_SKIP() << "no X server could be started";

    fs::path picture = folder / "picture.xwd";
    ASSERT_TRUE(clips::makeClip(picture, 320, 240, 1, 25, clips::numberedFrame, {"-c:v", "xwd", "-pix_fmt", "bgr0"}));
    clips::Background viewer({"env", "DISPLAY=" + display, "xwud", "-in", picture.string()});
    // The pointer would be drawn over the picture: it goes to the corner, which is left out below.
    clips::run({"env", "DISPLAY=" + display, "xdotool", "mousemove", "319", "239"});

    std::vector<uint8_t> expected = clips::numberedFrame(320, 240, 0);
    size_t stride = drivers::sources::rowStride(320);
    auto samePicture = [&](const std::vector<uint8_t>& rows) {
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                if (x >= 300 && y >= 220) continue;
                size_t at = size_t(239 - y) * stride + size_t(x) * 3;
                if (!std::equal(&rows[at], &rows[at] + 3, &expected[at])) return false;
            }
        return true;
    };
    useSource("x11grab:" + display);
    bool same = false;
    // The viewer's window takes a moment to appear, several on a loaded two-core machine.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!same && std::chrono::steady_clock::now() < giveUp) {
        ASSERT_EQ(send("open vorqm5 alias q"), 0u);
        SavedBitmap saved = save("screen.bmp");
        ASSERT_TRUE(saved.valid) << saved.why;
        ASSERT_EQ(saved.width, 320);
        same = samePicture(saved.rows);
        ASSERT_EQ(send("close q"), 0u);
        if (!same) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(same) << "the X screen did not come back as the picture shown on it";
}

// The test camera (tests/support/test_camera) stands in for a webcam: a test
// of it runs itself again with the camera preloaded, showing `faults`, so that
// the board opens it through libavdevice's v4l2 input as it opens a real one.
// True in that run, where the test goes on; false here, once it has passed or failed.
bool inTestCameraRun(const char* test, const std::string& faults = "") {
    if (std::getenv("QM5_TEST_CAMERA")) return true;
    char pattern[] = "/tmp/qm5-camera-XXXXXX";
    if (!mkdtemp(pattern)) return ADD_FAILURE() << "no folder for the camera", false;
    std::vector<std::string> environment = {"LD_PRELOAD=" QM5_TEST_CAMERA_LIBRARY,
                                            "QM5_TEST_CAMERA=" + std::string(pattern) + "/video3",
                                            "QM5_TEST_CAMERA_FAULT=" + faults};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0) environment.push_back(*e);
    std::vector<char*> env;
    for (std::string& e : environment) env.push_back(e.data());
    env.push_back(nullptr);
    std::string filter = std::string("--gtest_filter=LiveVideo.") + test;
    char self[] = "/proc/self/exe";
    char* argv[] = {self, filter.data(), nullptr};
    pid_t child = 0;
    int status = -1;
    if (posix_spawn(&child, self, nullptr, nullptr, argv, env.data()) == 0) waitpid(child, &status, 0);
    rmdir(pattern);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run with the test camera failed: " << status;
    return false;
}

// The number a test camera's frame carries, and the luma of its field (camera_picture.h).
std::pair<int, double> cameraFrame(const SavedBitmap& saved) {
    const size_t stride = drivers::sources::rowStride(saved.width);
    auto lumaAt = [&](int x, int y) {
        const uint8_t* p = &saved.rows[size_t(saved.height - 1 - y) * stride + size_t(x) * 3];
        return 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
    };
    int number = 0;
    for (int column = 0; column < 16; ++column)
        number = number * 2 + (lumaAt((2 * column + 1) * saved.width / 32, saved.height / 16) > 40 ? 1 : 0);
    return {number, lumaAt(saved.width / 2, saved.height / 2)};
}

TEST_F(LiveVideo, ACameraWhereThereIsOne) {
    if (!inTestCameraRun("ACameraWhereThereIsOne")) return;
    const char* camera = std::getenv("QM5_TEST_CAMERA");
    useSource(camera);
    ASSERT_EQ(send("open vorqm5 alias q"), 0u) << camera;
    letRealTimePass(500);
    SavedBitmap saved = save("camera.bmp");
    ASSERT_TRUE(saved.valid) << saved.why;
    EXPECT_EQ(saved.width, 640);
    EXPECT_EQ(saved.height, 480);
    // Past the dark frames a camera sends first, which the default skip lets pass.
    auto [number, level] = cameraFrame(saved);
    EXPECT_GE(number, 3);
    EXPECT_GT(level, 100) << "a dark frame, number " << number;
    EXPECT_EQ(send("close q"), 0u);
}

// Unplugged while its video shows, a camera's last frame stays, marked "No
// signal" on the screen, and is what a save writes.
TEST_F(LiveVideo, ACameraUnpluggedKeepsItsLastFrameMarkedNoSignal) {
    if (!inTestCameraRun("ACameraUnpluggedKeepsItsLastFrameMarkedNoSignal", "unplug=20")) return;
    useSource(std::getenv("QM5_TEST_CAMERA"));
    win16::mci::setDriverOption("qm5", "skip", "0");
    win16::mci::setDriverOption("qm5", "capture-size", "160x120");
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    HWND window = videoWindow("q");
    ASSERT_EQ(send("window q state show"), 0u);
    LostSignal seen = awaitNoSignalMark(window);
    const SavedBitmap& lost = seen.lost;
    ASSERT_TRUE(lost.valid) << lost.why;
    EXPECT_TRUE(seen.marked()) << "no \"No signal\" mark over the last frame within 10 s";
    // The camera sends frames 0 to 19, then is gone.
    EXPECT_EQ(cameraFrame(lost).first, 19);
    letRealTimePass(200);
    SavedBitmap later = save("later.bmp");
    ASSERT_TRUE(later.valid);
    EXPECT_TRUE(lost.rows == later.rows) << "the last frame did not stay";
    EXPECT_EQ(send("close q"), 0u);
}

// A camera that hangs keeps its last frame; closed, it is let go at once (no
// thread is left waiting on it), so the next open streams it again rather
// than finding it busy.
TEST_F(LiveVideo, ACameraThatHangsIsLetGoWhenClosed) {
    if (!inTestCameraRun("ACameraThatHangsIsLetGoWhenClosed", "stall=10")) return;
    useSource(std::getenv("QM5_TEST_CAMERA"));
    win16::mci::setDriverOption("qm5", "skip", "0");
    win16::mci::setDriverOption("qm5", "keep-open", "0");
    win16::mci::setDriverOption("qm5", "capture-size", "160x120");
    const size_t threads = entries("/proc/self/task");
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    SavedBitmap last;
    for (int tries = 0; tries < 100 && !(last.valid && cameraFrame(last).first == 9); ++tries) {
        letRealTimePass(100);
        last = save("last.bmp");
    }
    ASSERT_TRUE(last.valid) << last.why;
    EXPECT_EQ(cameraFrame(last).first, 9) << "the camera sends frames 0 to 9, then hangs";
    EXPECT_EQ(send("close q"), 0u);
    for (int tries = 0; tries < 50 && entries("/proc/self/task") != threads; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(entries("/proc/self/task"), threads) << "a thread was left waiting on the camera";
    ASSERT_EQ(send("open vorqm5 alias q"), 0u) << errorText(512);
    letRealTimePass(200);
    SavedBitmap again = save("again.bmp");
    ASSERT_TRUE(again.valid) << again.why;
    EXPECT_LT(cameraFrame(again).first, 10);
    EXPECT_EQ(send("close q"), 0u);
}

}  // namespace
