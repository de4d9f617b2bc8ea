// Clips with known pixels, made by the ffmpeg program for the video tests, and
// the servers and senders those tests start and stop themselves.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace clips {

namespace fs = std::filesystem;

// Bytes in one row of 24-bit DIB pixels, padded to a multiple of four.
inline size_t rowStride(int width) { return (size_t(width) * 3 + 3) / 4 * 4; }

// Frame n of a clip as bottom-up B, G, R rows: every pixel depends on n, so
// each frame tells its number.
inline std::vector<uint8_t> numberedFrame(int width, int height, int n) {
    size_t stride = rowStride(width);
    std::vector<uint8_t> rows(stride * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rows[size_t(height - 1 - y) * stride + size_t(x) * 3];
            p[0] = uint8_t(x * 3 + n * 17);
            p[1] = uint8_t(y * 3 + n * 41);
            p[2] = uint8_t(n * 16 + (x ^ y));
        }
    return rows;
}

// A smooth picture, as a camera would see it, for lossy codecs.
inline std::vector<uint8_t> smoothFrame(int width, int height, int n) {
    size_t stride = rowStride(width);
    std::vector<uint8_t> rows(stride * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rows[size_t(height - 1 - y) * stride + size_t(x) * 3];
            p[0] = uint8_t(x * 255 / width);
            p[1] = uint8_t(y * 255 / height);
            p[2] = uint8_t(128 + 100 * std::sin((x + y + n * 8) / 40.0));
        }
    return rows;
}

// Runs a program, waits for it, true on status 0.
inline bool run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A program that runs beside the test until it is stopped (or the object goes).
class Background {
public:
    Background() = default;
    // `passFd`, when given, is the child's descriptor 5 (for Xvfb -displayfd 5).
    explicit Background(std::vector<std::string> args, int passFd = -1) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, 5);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    Background(Background&& other) noexcept : pid_(other.pid_) { other.pid_ = 0; }
    Background& operator=(Background&& other) noexcept {
        stop();
        pid_ = other.pid_;
        other.pid_ = 0;
        return *this;
    }
    ~Background() { stop(); }
    bool running() const { return pid_ > 0 && ::kill(pid_, 0) == 0; }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
};

// An Xvfb server of `size` ("WxH") on a display number it picks itself, held
// by `server`; its display (":N"), or empty when none could be started.
inline std::string startXServer(Background& server, const std::string& size) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    server = Background({"Xvfb", "-displayfd", "5", "-screen", "0", size + "x24", "-nolisten", "tcp"}, pipeFds[1]);
    ::close(pipeFds[1]);
    char number[16] = {};
    ssize_t got = ::read(pipeFds[0], number, sizeof number - 1);
    ::close(pipeFds[0]);
    if (got <= 0) return {};
    return ":" + std::string(number, size_t(got - (number[got - 1] == '\n')));
}

// Raw frames through ffmpeg into `clip` with the given output arguments
// (codec, pixel format); the raw frames are bottom-up, so they are flipped.
template <typename Frame>
bool makeClip(const fs::path& clip, int width, int height, int frames, int fps, Frame frameOf,
              std::vector<std::string> outputArgs) {
    fs::path raw = clip.string() + ".raw";
    {
        std::ofstream out(raw, std::ios::binary);
        size_t stride = rowStride(width);
        for (int n = 0; n < frames; ++n) {
            std::vector<uint8_t> rows = frameOf(width, height, n);
            for (int y = height - 1; y >= 0; --y)
                out.write(reinterpret_cast<const char*>(&rows[size_t(y) * stride]), std::streamsize(width) * 3);
        }
    }
    std::vector<std::string> args = {"ffmpeg", "-v",  "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24",
                                      "-s",     std::to_string(width) + "x" + std::to_string(height),
                                      "-r",     std::to_string(fps), "-i", raw.string()};
    args.insert(args.end(), outputArgs.begin(), outputArgs.end());
    args.push_back(clip.string());
    bool made = run(args);
    fs::remove(raw);
    return made;
}

// `clip` again with the display matrix that turns it by `rotate` degrees, as
// a phone writes it: a stream copy, which keeps every stored pixel.
inline bool rotatedCopy(const fs::path& clip, const fs::path& rotated, int rotate) {
    return run({"ffmpeg", "-v", "error", "-y", "-i", clip.string(), "-c", "copy", "-metadata:s:v",
                "rotate=" + std::to_string(rotate), rotated.string()});
}

// Writes `matrix` (a, b, u, c, d, v, x, y, w, as a display matrix holds them)
// into the first track header of an MP4 or QuickTime file, for the mirrors the
// ffmpeg program cannot ask for; false where the file has no track header.
inline bool writeTrackMatrix(const fs::path& file, const int32_t (&matrix)[9]) {
    std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(io), {}};
    size_t at = bytes.find("tkhd");
    if (at == std::string::npos || at + 5 >= bytes.size()) return false;
    // After the version and flags: times, track, reserved and duration (wider in
    // version 1), then reserved, layer, group, volume and reserved.
    size_t matrixAt = at + 4 + 4 + (bytes[at + 4] == 1 ? 32 : 20) + 8 + 8;
    if (matrixAt + 36 > bytes.size()) return false;
    for (int k = 0; k < 9; ++k)
        for (int b = 0; b < 4; ++b) bytes[matrixAt + size_t(k) * 4 + size_t(b)] = char(uint32_t(matrix[k]) >> (24 - 8 * b));
    io.seekp(0);
    io.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(io);
}

// The first frame of `clip` as the ffmpeg program shows it (turned as its
// display matrix says), as bottom-up B, G, R rows of width x height; empty
// when ffmpeg fails or shows another size.
inline std::vector<uint8_t> frameAsFfmpegShowsIt(const fs::path& clip, int width, int height) {
    fs::path raw = clip.string() + ".shown";
    if (!run({"ffmpeg", "-v", "error", "-y", "-i", clip.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgr24",
              raw.string()}))
        return {};
    std::ifstream in(raw, std::ios::binary);
    std::string top{std::istreambuf_iterator<char>(in), {}};
    fs::remove(raw);
    if (top.size() != size_t(width) * size_t(height) * 3) return {};
    size_t stride = rowStride(width);
    std::vector<uint8_t> rows(stride * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        std::memcpy(&rows[size_t(height - 1 - y) * stride], top.data() + size_t(y) * size_t(width) * 3, size_t(width) * 3);
    return rows;
}

// A port on 127.0.0.1 that was free a moment ago.
inline int freePort(int type) {
    int fd = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

inline bool accepting(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Peak signal-to-noise ratio of two frames of the same size, in dB.
inline double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int height) {
    size_t stride = rowStride(width);
    double squares = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x) {
            double d = double(a[size_t(y) * stride + size_t(x)]) - b[size_t(y) * stride + size_t(x)];
            squares += d * d;
        }
    double mse = squares / (double(width) * height * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Bottom-up B, G, R rows as the R, G, B samples of an image file, top row first.
inline std::vector<uint8_t> topDownRgb(const std::vector<uint8_t>& rows, int width, int height) {
    size_t stride = rowStride(width);
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(width) * size_t(height) * 3);
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rows[size_t(y) * stride + size_t(x) * 3];
            rgb.insert(rgb.end(), {p[2], p[1], p[0]});
        }
    return rgb;
}

// Peak signal-to-noise ratio of two images' samples, in dB; 0 where their sizes differ.
template <typename SamplesA, typename SamplesB>
double samplesPsnr(const SamplesA& a, const SamplesB& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double squares = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        double d = double(a[k]) - b[k];
        squares += d * d;
    }
    double mse = squares / double(a.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The best PSNR of `image` (R, G, B, top row first) against the first `frames`
// smooth frames, for a capture from a lossy clip of them.
template <typename Samples>
double bestSmoothPsnr(const Samples& image, int width, int height, int frames) {
    double best = 0;
    for (int n = 0; n < frames; ++n)
        best = std::max(best, samplesPsnr(image, topDownRgb(smoothFrame(width, height, n), width, height)));
    return best;
}

}  // namespace clips
