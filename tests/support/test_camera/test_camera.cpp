// The test camera: a USB webcam as the V4L2 interface shows one, in the
// process that preloads this library (LD_PRELOAD=libqm5_test_camera.so), for
// the real libavdevice v4l2 input and for our own ioctls alike. Nothing of it
// reaches the kernel but the descriptors it hands out (eventfds) and the
// memory of its buffers (a memfd), so no root, no module and no node is needed.
//
// The environment says what it is:
//   QM5_TEST_CAMERA=PATH[:PATH...]  the node of each camera (/tmp/x/video7). stat, lstat, fstat, fstatat,
//                                   statx and the __xstat family answer for it as a character device of
//                                   major 81, minor the path's trailing number; open and openat open it,
//                                   also through symbolic links (a /dev/v4l/by-id-like name), whether or
//                                   not PATH exists (a regular file there, or a real mknod node, is fine).
//   QM5_TEST_CAMERA_LOG=FILE        one line appended per open, close and ioctl:
//                                   "PID FD NAME ARGUMENTS -> ok|ERRNO", e.g.
//                                   "1234 5 VIDIOC_S_CTRL brightness=200 -> ok", "1234 5 VIDIOC_STREAMON -> ok";
//                                   a set the camera changed adds " taken=VALUE"; a VIDIOC_DQBUF answered
//                                   EAGAIN (no frame yet) is not written.
//   QM5_TEST_CAMERA_DARK=N          frames sent dark after each VIDIOC_STREAMON (default 3).
//   QM5_TEST_CAMERA_FAULT=F[,F...]  what goes wrong:
//       busy         another program streams it: VIDIOC_S_FMT, VIDIOC_REQBUFS and VIDIOC_STREAMON answer EBUSY
//       unplug=N     unplugged after N frames: every call on its descriptors then answers ENODEV, a new
//                    open ENOENT, and the descriptors poll readable
//       short[=odd]  buffers come with bytesused too small (every one, or the odd-numbered ones)
//       error[=odd]  buffers come flagged V4L2_BUF_FLAG_ERROR (every one, or the odd-numbered ones)
//       silent       streams, but never fills a buffer
//       stall=N      fills N buffers after each VIDIOC_STREAMON, then no more, as a camera that hangs
//   QM5_TEST_CAMERA_CARD=NAME       the card name VIDIOC_QUERYCAP gives (default "QM5 Test Camera"; a second
//                                   camera's gets " 2" appended, and so on).
//
// What it offers: YUYV and MJPEG at 160x120, 320x240, 426x240, 640x480 (the default, YUYV, 30 fps),
// 1280x720 and 1366x768, at 30, 15 and 5 frames a second (60 too up to 640x480); one input; a
// uvcvideo-like set of controls, named as v4l2-ctl prints them: brightness (0-255, 128: moves the
// picture's level), contrast, saturation, hue, white_balance_automatic (bool),
// white_balance_temperature, gain (adds to the level), power_line_frequency (menu), sharpness,
// backlight_compensation, exposure_auto (menu of items 1 and 3 only), exposure_time_absolute,
// exposure_dynamic_framerate (bool), focus_absolute and focus_automatic_continuous (bool), in the
// classes "User Controls" and "Camera Controls". An integer out of its range is clamped to it and to
// its step; a menu item it lacks is refused (EINVAL); white_balance_temperature while
// white_balance_automatic is on, exposure_time_absolute while exposure_auto is not manual (1) and
// focus_absolute while focus_automatic_continuous is on are refused (EACCES) and flagged inactive.
//
// Several descriptors may be open at once; the first to VIDIOC_REQBUFS owns the stream until it
// frees its buffers or closes, and the others get EBUSY for VIDIOC_S_FMT, VIDIOC_REQBUFS,
// VIDIOC_QBUF, VIDIOC_DQBUF and VIDIOC_STREAMON meanwhile. Each frame carries its number counted
// from VIDIOC_STREAMON (camera_picture.h), in the buffer's sequence field too. VIDIOC_DQBUF waits for
// a frame unless the descriptor is O_NONBLOCK, then answers EAGAIN. Each process has cameras of its
// own, their controls at their defaults when it starts: another program streaming one is the busy fault.
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camera.h"
#include "camera_picture.h"
#include "real_calls.h"

namespace test_camera {
namespace {

using Clock = std::chrono::steady_clock;

// ---- What the camera offers -------------------------------------------------------------------

struct Size {
    uint32_t width, height;
};
constexpr Size kSizes[] = {{160, 120}, {320, 240}, {426, 240}, {640, 480}, {1280, 720}, {1366, 768}};
constexpr uint32_t kFormats[] = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG};

std::vector<uint32_t> ratesFor(Size size) {
    if (size.width * size.height <= 640 * 480) return {60, 30, 15, 5};
    return {30, 15, 5};
}

uint32_t bufferBytes(Size size) { return size.width * size.height * 2; }

struct Control {
    uint32_t id;
    uint32_t type;
    const char* name;
    int32_t minimum, maximum, step, initial;
    std::vector<const char*> menu;  // by index; null where the camera has no such item
};

const std::vector<Control>& controls() {
    static const std::vector<Control> table = {
        {V4L2_CID_USER_CLASS, V4L2_CTRL_TYPE_CTRL_CLASS, "User Controls", 0, 0, 0, 0, {}},
        {V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", 0, 255, 1, 128, {}},
        {V4L2_CID_CONTRAST, V4L2_CTRL_TYPE_INTEGER, "Contrast", 0, 100, 1, 50, {}},
        {V4L2_CID_SATURATION, V4L2_CTRL_TYPE_INTEGER, "Saturation", 0, 100, 1, 64, {}},
        {V4L2_CID_HUE, V4L2_CTRL_TYPE_INTEGER, "Hue", -180, 180, 1, 0, {}},
        {V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CTRL_TYPE_BOOLEAN, "White Balance, Automatic", 0, 1, 1, 1, {}},
        {V4L2_CID_GAIN, V4L2_CTRL_TYPE_INTEGER, "Gain", 0, 255, 1, 0, {}},
        {V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CTRL_TYPE_MENU, "Power Line Frequency", 0, 2, 1, 1,
         {"Disabled", "50 Hz", "60 Hz"}},
        {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CTRL_TYPE_INTEGER, "White Balance Temperature", 2800, 6500, 10, 4600,
         {}},
        {V4L2_CID_SHARPNESS, V4L2_CTRL_TYPE_INTEGER, "Sharpness", 0, 7, 1, 3, {}},
        {V4L2_CID_BACKLIGHT_COMPENSATION, V4L2_CTRL_TYPE_INTEGER, "Backlight Compensation", 0, 2, 1, 1, {}},
        {V4L2_CID_CAMERA_CLASS, V4L2_CTRL_TYPE_CTRL_CLASS, "Camera Controls", 0, 0, 0, 0, {}},
        {V4L2_CID_EXPOSURE_AUTO, V4L2_CTRL_TYPE_MENU, "Exposure, Auto", 0, 3, 1, 3,
         {nullptr, "Manual Mode", nullptr, "Aperture Priority Mode"}},
        {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER, "Exposure Time, Absolute", 3, 2047, 1, 250, {}},
        {V4L2_CID_EXPOSURE_AUTO_PRIORITY, V4L2_CTRL_TYPE_BOOLEAN, "Exposure, Dynamic Framerate", 0, 1, 1, 0, {}},
        {V4L2_CID_FOCUS_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER, "Focus, Absolute", 0, 255, 5, 0, {}},
        {V4L2_CID_FOCUS_AUTO, V4L2_CTRL_TYPE_BOOLEAN, "Focus, Automatic Continuous", 0, 1, 1, 1, {}},
    };
    return table;
}

const Control* controlById(uint32_t id) {
    for (const Control& c : controls())
        if (c.id == id) return &c;
    return nullptr;
}

// v4l2-ctl's name for a control: lower case, each run of other characters one _.
std::string shortName(const Control& control) {
    std::string out;
    for (const char* p = control.name; *p; ++p) {
        if (std::isalnum(uint8_t(*p))) out += char(std::tolower(uint8_t(*p)));
        else if (!out.empty() && out.back() != '_') out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

// ---- Configuration ----------------------------------------------------------------------------

enum class Which { None, All, Odd };

struct Faults {
    bool busy = false, silent = false;
    long unplugAfter = -1, stallAfter = -1;
    Which shortBuffers = Which::None, errorBuffers = Which::None;
};

bool applies(Which which, uint32_t number) {
    return which == Which::All || (which == Which::Odd && number % 2 == 1);
}

std::string absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return std::filesystem::path(path).lexically_normal().string();
    char here[4096];
    if (!::getcwd(here, sizeof here)) return path;
    return (std::filesystem::path(here) / path).lexically_normal().string();
}

struct Settings {
    std::vector<std::string> nodes;  // absolute, lexically normal
    std::string log, card = "QM5 Test Camera";
    uint32_t darkFrames = 3;
    Faults faults;
};

Settings readSettings() {
    Settings s;
    auto env = [](const char* name) -> std::string {
        const char* value = std::getenv(name);
        return value ? value : "";
    };
    std::string nodes = env("QM5_TEST_CAMERA");
    for (size_t at = 0; at <= nodes.size();) {
        size_t end = std::min(nodes.find(':', at), nodes.size());
        if (end > at) s.nodes.push_back(absolute(nodes.substr(at, end - at)));
        at = end + 1;
    }
    s.log = env("QM5_TEST_CAMERA_LOG");
    if (std::string card = env("QM5_TEST_CAMERA_CARD"); !card.empty()) s.card = card;
    if (std::string dark = env("QM5_TEST_CAMERA_DARK"); !dark.empty()) s.darkFrames = uint32_t(std::atol(dark.c_str()));
    std::string faults = env("QM5_TEST_CAMERA_FAULT");
    for (size_t at = 0; at < faults.size();) {
        size_t end = std::min(faults.find(',', at), faults.size());
        std::string fault = faults.substr(at, end - at);
        at = end + 1;
        std::string value;
        if (size_t equals = fault.find('='); equals != std::string::npos) {
            value = fault.substr(equals + 1);
            fault.resize(equals);
        }
        const Which which = value == "odd" ? Which::Odd : Which::All;
        if (fault == "busy") s.faults.busy = true;
        else if (fault == "silent") s.faults.silent = true;
        else if (fault == "unplug") s.faults.unplugAfter = std::atol(value.c_str());
        else if (fault == "stall") s.faults.stallAfter = std::atol(value.c_str());
        else if (fault == "short") s.faults.shortBuffers = which;
        else if (fault == "error") s.faults.errorBuffers = which;
        else std::fprintf(stderr, "test camera: unknown fault \"%s\"\n", fault.c_str());
    }
    return s;
}

// Never destroyed, as cameras() below: threads of the process may still ask as it ends.
const Settings& settings() {
    static const Settings* s = new Settings(readSettings());
    return *s;
}

// ---- The log ----------------------------------------------------------------------------------

void writeLog(int fd, const std::string& what, int result) {
    const std::string& file = settings().log;
    if (file.empty()) return;
    std::string line = std::to_string(::getpid()) + " " + std::to_string(fd) + " " + what + " -> " +
                       (result == 0 ? std::string("ok") : std::string(strerrorname_np(result)));
    line += '\n';
    // O_APPEND: every process of a test writes whole lines to the one file.
    int out = real::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (out < 0) return;
    ssize_t written = ::write(out, line.data(), line.size());
    (void)written;
    real::close(out);
}

// ---- The device and its descriptors -----------------------------------------------------------

struct Buffer {
    bool queued = false, done = false;
    v4l2_buffer filled{};
};

struct Device;

// One open descriptor, an eventfd. Invariant: the owner's counter is the number of its device's `done` entries.
struct Handle {
    int fd = -1;
    Device* device = nullptr;
};

// Invariant, under the lock: `owner` is the handle whose buffers exist, if any; `done` holds the
// indexes of filled buffers in the order they were filled.
struct Device {
    int index = 0;
    std::string node;
    uint32_t fourcc = V4L2_PIX_FMT_YUYV;
    Size size{640, 480};
    uint32_t rate = 30;
    std::map<uint32_t, int32_t> values;
    Handle* owner = nullptr;
    int memory = -1;          // memfd of the owner's buffers
    uint8_t* mapped = nullptr;  // all of them, for the camera's own writing
    size_t bufferStride = 0;
    std::vector<Buffer> buffers;
    std::deque<uint32_t> done;
    bool streaming = false, unplugged = false;
    uint32_t sequence = 0;
    std::thread sender;
    std::atomic<bool> stopSending{false};
};

struct Cameras {
    std::mutex mutex;
    std::condition_variable filled;
    std::vector<std::unique_ptr<Device>> devices;
    std::map<int, std::unique_ptr<Handle>> handles;
};

// Never destroyed: a process may end with a stream still running on another thread.
Cameras& cameras() {
    static Cameras* all = [] {
        auto* made = new Cameras;
        for (size_t i = 0; i < settings().nodes.size(); ++i) {
            auto device = std::make_unique<Device>();
            device->index = int(i);
            device->node = settings().nodes[i];
            for (const Control& c : controls()) device->values[c.id] = c.initial;
            made->devices.push_back(std::move(device));
        }
        return made;
    }();
    return *all;
}

int32_t value(const Device& d, uint32_t id) { return d.values.at(id); }

bool inactive(const Device& d, uint32_t id) {
    switch (id) {
    case V4L2_CID_WHITE_BALANCE_TEMPERATURE: return value(d, V4L2_CID_AUTO_WHITE_BALANCE) != 0;
    case V4L2_CID_EXPOSURE_ABSOLUTE: return value(d, V4L2_CID_EXPOSURE_AUTO) != V4L2_EXPOSURE_MANUAL;
    case V4L2_CID_FOCUS_ABSOLUTE: return value(d, V4L2_CID_FOCUS_AUTO) != 0;
    default: return false;
    }
}

uint32_t flagsOf(const Device& d, const Control& c) {
    if (c.type == V4L2_CTRL_TYPE_CTRL_CLASS) return V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_WRITE_ONLY;
    uint32_t flags = 0;
    if (inactive(d, c.id)) flags |= V4L2_CTRL_FLAG_INACTIVE;
    if (c.id == V4L2_CID_AUTO_WHITE_BALANCE || c.id == V4L2_CID_EXPOSURE_AUTO || c.id == V4L2_CID_FOCUS_AUTO)
        flags |= V4L2_CTRL_FLAG_UPDATE;
    return flags;
}

bool offers(uint32_t fourcc, Size size) {
    return std::find(std::begin(kFormats), std::end(kFormats), fourcc) != std::end(kFormats) &&
           std::any_of(std::begin(kSizes), std::end(kSizes),
                       [&](Size s) { return s.width == size.width && s.height == size.height; });
}

// The offered size nearest the asked one, as drivers answer VIDIOC_S_FMT.
Size nearestSize(uint32_t width, uint32_t height) {
    Size best = kSizes[0];
    long bestGap = -1;
    for (Size s : kSizes) {
        long gap = std::labs(long(s.width) - long(width)) + std::labs(long(s.height) - long(height));
        if (bestGap < 0 || gap < bestGap) best = s, bestGap = gap;
    }
    return best;
}

uint32_t nearestRate(Size size, double asked) {
    uint32_t best = 0;
    for (uint32_t r : ratesFor(size))
        if (best == 0 || std::abs(r - asked) < std::abs(best - asked)) best = r;
    return best;
}

void describeFormat(uint32_t fourcc, Size size, v4l2_pix_format* pix) {
    pix->width = size.width;
    pix->height = size.height;
    pix->pixelformat = fourcc;
    pix->field = V4L2_FIELD_NONE;
    pix->bytesperline = fourcc == V4L2_PIX_FMT_YUYV ? size.width * 2 : 0;
    pix->sizeimage = bufferBytes(size);
    pix->colorspace = fourcc == V4L2_PIX_FMT_YUYV ? V4L2_COLORSPACE_SRGB : V4L2_COLORSPACE_JPEG;
    pix->priv = 0;
    pix->flags = 0;
    pix->ycbcr_enc = V4L2_YCBCR_ENC_DEFAULT;
    pix->quantization = V4L2_QUANTIZATION_DEFAULT;
    pix->xfer_func = V4L2_XFER_FUNC_DEFAULT;
}

// ---- The stream -------------------------------------------------------------------------------

void wakeAll(Cameras& all, Device& d) {
    // A write makes every descriptor of the device readable, as a real one polls POLLERR once unplugged.
    for (auto& [fd, handle] : all.handles)
        if (handle->device == &d) {
            uint64_t one = 1;
            ssize_t written = ::write(fd, &one, sizeof one);
            (void)written;
        }
    all.filled.notify_all();
}

void send(Device* d) {
    Cameras& all = cameras();
    const Faults& faults = settings().faults;
    std::unique_ptr<JpegPictures> jpeg;
    Size size;
    uint32_t fourcc, rate;
    {
        std::lock_guard<std::mutex> lock(all.mutex);
        size = d->size, fourcc = d->fourcc, rate = d->rate;
    }
    if (fourcc == V4L2_PIX_FMT_MJPEG) jpeg = std::make_unique<JpegPictures>(int(size.width), int(size.height), int(rate));
    const auto period = std::chrono::nanoseconds(1000000000LL / rate);
    Clock::time_point next = Clock::now() + period;
    std::vector<uint8_t> picture(bufferBytes(size));
    while (!d->stopSending) {
        std::this_thread::sleep_until(std::min(next, Clock::now() + std::chrono::milliseconds(20)));
        if (Clock::now() < next) continue;
        next += period;
        if (faults.silent) continue;
        std::unique_lock<std::mutex> lock(all.mutex);
        if (!d->streaming || d->unplugged) break;
        if (faults.stallAfter >= 0 && d->sequence >= uint32_t(faults.stallAfter)) continue;
        const uint32_t number = d->sequence++;
        if (faults.unplugAfter >= 0 && number >= uint32_t(faults.unplugAfter)) {
            d->unplugged = true;
            wakeAll(all, *d);
            break;
        }
        auto free = std::find_if(d->buffers.begin(), d->buffers.end(), [](const Buffer& b) { return b.queued; });
        // No buffer queued: the frame is lost, its number spent, as a driver drops it.
        if (free == d->buffers.end()) continue;
        Look look;
        look.number = number;
        look.dark = number < settings().darkFrames;
        look.fieldLuma = fieldLumaFor(value(*d, V4L2_CID_BRIGHTNESS), value(*d, V4L2_CID_GAIN));
        lock.unlock();
        // Drawn outside the lock into the camera's own copy, then put into the buffer, which stays queued meanwhile.
        size_t bytes = picture.size();
        if (jpeg) bytes = jpeg->draw(look, picture.data(), picture.size());
        else drawYuyv(look, int(size.width), int(size.height), picture.data());
        lock.lock();
        if (!d->streaming || !free->queued) continue;
        const uint32_t index = uint32_t(free - d->buffers.begin());
        std::memcpy(d->mapped + index * d->bufferStride, picture.data(), bytes);
        v4l2_buffer& b = free->filled;
        b.bytesused = uint32_t(applies(faults.shortBuffers, number) ? bytes / 2 : bytes);
        b.flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_DONE | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC |
                  V4L2_BUF_FLAG_TSTAMP_SRC_SOE;
        if (applies(faults.errorBuffers, number)) b.flags |= V4L2_BUF_FLAG_ERROR;
        b.sequence = number;
        b.field = V4L2_FIELD_NONE;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        b.timestamp.tv_sec = now.tv_sec;
        b.timestamp.tv_usec = now.tv_nsec / 1000;
        free->queued = false;
        free->done = true;
        d->done.push_back(index);
        uint64_t one = 1;
        ssize_t written = ::write(d->owner->fd, &one, sizeof one);
        (void)written;
        all.filled.notify_all();
    }
}

// Under the lock, which it lets go while the sender ends.
void stopStream(std::unique_lock<std::mutex>& lock, Device& d) {
    if (!d.streaming) return;
    d.streaming = false;
    d.stopSending = true;
    std::thread sender = std::move(d.sender);
    lock.unlock();
    if (sender.joinable()) sender.join();
    lock.lock();
    // Every buffer back with the program, the descriptor no longer readable.
    uint64_t drained;
    for (size_t i = 0; i < d.done.size(); ++i) {
        ssize_t got = ::read(d.owner->fd, &drained, sizeof drained);
        (void)got;
    }
    d.done.clear();
    for (Buffer& b : d.buffers) b.queued = b.done = false;
    cameras().filled.notify_all();
}

void freeBuffers(Device& d) {
    if (d.mapped) ::munmap(d.mapped, d.bufferStride * d.buffers.size());
    if (d.memory >= 0) real::close(d.memory);
    d.mapped = nullptr;
    d.memory = -1;
    d.buffers.clear();
    d.owner = nullptr;
}

// ---- The ioctls -------------------------------------------------------------------------------

struct Call {
    std::unique_lock<std::mutex>& lock;
    Handle& handle;
    Device& device;
    std::string args;  // what the log says of the call
};

int queryCapabilities(Call& call, v4l2_capability* caps) {
    std::memset(caps, 0, sizeof *caps);
    std::snprintf(reinterpret_cast<char*>(caps->driver), sizeof caps->driver, "uvcvideo");
    std::string card = settings().card;
    if (call.device.index > 0) card += " " + std::to_string(call.device.index + 1);
    std::snprintf(reinterpret_cast<char*>(caps->card), sizeof caps->card, "%s", card.c_str());
    std::snprintf(reinterpret_cast<char*>(caps->bus_info), sizeof caps->bus_info, "usb-0000:00:14.0-%d",
                  call.device.index + 1);
    caps->version = 6 << 16 | 1 << 8;  // 6.1.0, as the kernel writes its version
    caps->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_EXT_PIX_FORMAT;
    caps->capabilities = caps->device_caps | V4L2_CAP_DEVICE_CAPS | V4L2_CAP_META_CAPTURE;
    return 0;
}

int enumerateFormat(v4l2_fmtdesc* desc) {
    if (desc->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || desc->index >= std::size(kFormats)) return EINVAL;
    const uint32_t index = desc->index, type = desc->type;
    std::memset(desc, 0, sizeof *desc);
    desc->index = index;
    desc->type = type;
    desc->pixelformat = kFormats[index];
    const bool jpeg = kFormats[index] == V4L2_PIX_FMT_MJPEG;
    desc->flags = jpeg ? V4L2_FMT_FLAG_COMPRESSED : 0;
    std::snprintf(reinterpret_cast<char*>(desc->description), sizeof desc->description, "%s",
                  jpeg ? "Motion-JPEG" : "YUYV 4:2:2");
    return 0;
}

int enumerateSize(v4l2_frmsizeenum* sizes) {
    if (!offers(sizes->pixel_format, kSizes[0]) || sizes->index >= std::size(kSizes)) return EINVAL;
    sizes->type = V4L2_FRMSIZE_TYPE_DISCRETE;
    sizes->discrete.width = kSizes[sizes->index].width;
    sizes->discrete.height = kSizes[sizes->index].height;
    return 0;
}

int enumerateInterval(v4l2_frmivalenum* intervals) {
    const Size size{intervals->width, intervals->height};
    if (!offers(intervals->pixel_format, size)) return EINVAL;
    const std::vector<uint32_t> rates = ratesFor(size);
    if (intervals->index >= rates.size()) return EINVAL;
    intervals->type = V4L2_FRMIVAL_TYPE_DISCRETE;
    intervals->discrete = {1, rates[intervals->index]};
    return 0;
}

int format(Call& call, unsigned long request, v4l2_format* f) {
    if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return EINVAL;
    Device& d = call.device;
    if (request == VIDIOC_G_FMT) {
        describeFormat(d.fourcc, d.size, &f->fmt.pix);
        return 0;
    }
    const v4l2_pix_format asked = f->fmt.pix;
    call.args = std::string(reinterpret_cast<const char*>(&asked.pixelformat), 4) + " " + std::to_string(asked.width) +
                "x" + std::to_string(asked.height);
    const bool known = std::find(std::begin(kFormats), std::end(kFormats), asked.pixelformat) != std::end(kFormats);
    const uint32_t fourcc = known ? asked.pixelformat : V4L2_PIX_FMT_YUYV;
    const Size size = nearestSize(asked.width, asked.height);
    if (request == VIDIOC_S_FMT) {
        if (settings().faults.busy) return EBUSY;
        if (d.owner && d.owner != &call.handle) return EBUSY;
        if (d.streaming || !d.buffers.empty()) return EBUSY;
        d.fourcc = fourcc;
        d.size = size;
        d.rate = nearestRate(size, d.rate);
    }
    describeFormat(fourcc, size, &f->fmt.pix);
    return 0;
}

int parameters(Call& call, unsigned long request, v4l2_streamparm* p) {
    if (p->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return EINVAL;
    Device& d = call.device;
    if (request == VIDIOC_S_PARM) {
        const v4l2_fract asked = p->parm.capture.timeperframe;
        call.args = std::to_string(asked.numerator) + "/" + std::to_string(asked.denominator);
        if (d.streaming) return EBUSY;
        const double rate = asked.numerator ? double(asked.denominator) / asked.numerator : d.rate;
        d.rate = nearestRate(d.size, rate);
    }
    std::memset(&p->parm, 0, sizeof p->parm);
    p->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
    p->parm.capture.timeperframe = {1, d.rate};
    p->parm.capture.readbuffers = 0;
    return 0;
}

int requestBuffers(Call& call, v4l2_requestbuffers* r) {
    Device& d = call.device;
    call.args = "count=" + std::to_string(r->count);
    if (r->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || r->memory != V4L2_MEMORY_MMAP) return EINVAL;
    if (settings().faults.busy && r->count > 0) return EBUSY;
    if (d.owner && d.owner != &call.handle) return EBUSY;
    if (d.streaming) return EBUSY;
    freeBuffers(d);
    if (r->count == 0) return 0;
    const uint32_t count = std::clamp<uint32_t>(r->count, 2, 8);
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t stride = (bufferBytes(d.size) + page - 1) / page * page;
    const int memory = ::memfd_create("qm5-test-camera", MFD_CLOEXEC);
    if (memory < 0) return ENOMEM;
    if (::ftruncate(memory, off_t(stride * count)) != 0) {
        real::close(memory);
        return ENOMEM;
    }
    void* mapped = real::mmap(nullptr, stride * count, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
    if (mapped == MAP_FAILED) {
        real::close(memory);
        return ENOMEM;
    }
    d.memory = memory;
    d.mapped = static_cast<uint8_t*>(mapped);
    d.bufferStride = stride;
    d.buffers.assign(count, Buffer{});
    d.owner = &call.handle;
    r->count = count;
    r->capabilities = V4L2_BUF_CAP_SUPPORTS_MMAP;
    call.args += " granted=" + std::to_string(count);
    return 0;
}

void describeBuffer(const Device& d, uint32_t index, v4l2_buffer* b) {
    const Buffer& buffer = d.buffers[index];
    if (buffer.done) *b = buffer.filled;
    else std::memset(b, 0, sizeof *b);
    b->index = index;
    b->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b->memory = V4L2_MEMORY_MMAP;
    b->m.offset = uint32_t(index * d.bufferStride);
    b->length = bufferBytes(d.size);
    b->flags |= V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC | V4L2_BUF_FLAG_TSTAMP_SRC_SOE;
    if (buffer.queued) b->flags |= V4L2_BUF_FLAG_QUEUED;
}

int buffer(Call& call, unsigned long request, v4l2_buffer* b) {
    Device& d = call.device;
    if (b->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || b->memory != V4L2_MEMORY_MMAP) return EINVAL;
    if (d.owner && d.owner != &call.handle) return EBUSY;
    if (request == VIDIOC_DQBUF) {
        if (!d.streaming) return EINVAL;
        const int mode = ::fcntl(call.handle.fd, F_GETFL);
        while (d.done.empty() && d.streaming && !d.unplugged) {
            if (mode >= 0 && (mode & O_NONBLOCK)) return EAGAIN;
            cameras().filled.wait(call.lock);
        }
        if (d.unplugged) return ENODEV;
        if (!d.streaming || d.owner != &call.handle) return EINVAL;
        const uint32_t index = d.done.front();
        d.done.pop_front();
        uint64_t one;
        ssize_t got = ::read(call.handle.fd, &one, sizeof one);
        (void)got;
        describeBuffer(d, index, b);
        d.buffers[index].done = false;
        call.args = "index=" + std::to_string(index) + " sequence=" + std::to_string(b->sequence) +
                    " bytesused=" + std::to_string(b->bytesused) + ((b->flags & V4L2_BUF_FLAG_ERROR) ? " error" : "");
        return 0;
    }
    if (b->index >= d.buffers.size()) return EINVAL;
    call.args = "index=" + std::to_string(b->index);
    if (request == VIDIOC_QUERYBUF) {
        describeBuffer(d, b->index, b);
        return 0;
    }
    Buffer& buffer = d.buffers[b->index];
    if (buffer.queued || buffer.done) return EINVAL;
    buffer.queued = true;
    describeBuffer(d, b->index, b);
    return 0;
}

int stream(Call& call, unsigned long request, const int* type) {
    Device& d = call.device;
    if (*type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return EINVAL;
    if (request == VIDIOC_STREAMON) {
        if (settings().faults.busy) return EBUSY;
        if (d.owner != &call.handle) return d.owner ? EBUSY : EINVAL;
        if (d.streaming) return 0;
        d.streaming = true;
        d.sequence = 0;
        d.stopSending = false;
        d.sender = std::thread(send, &d);
        return 0;
    }
    if (d.owner && d.owner != &call.handle) return EBUSY;
    stopStream(call.lock, d);
    return 0;
}

// ---- Controls ---------------------------------------------------------------------------------

const Control* queried(uint32_t asked) {
    const uint32_t next = asked & (V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
    const uint32_t id = asked & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
    if (!next) return controlById(id);
    // The table is in the order of the ids.
    for (const Control& c : controls())
        if (c.id > id) return &c;
    return nullptr;
}

int queryControl(Call& call, v4l2_queryctrl* q) {
    const Control* c = queried(q->id);
    if (!c) return EINVAL;
    std::memset(q, 0, sizeof *q);
    q->id = c->id;
    q->type = c->type;
    std::snprintf(reinterpret_cast<char*>(q->name), sizeof q->name, "%s", c->name);
    q->minimum = c->minimum;
    q->maximum = c->maximum;
    q->step = c->step;
    q->default_value = c->initial;
    q->flags = flagsOf(call.device, *c);
    return 0;
}

int queryExtendedControl(Call& call, v4l2_query_ext_ctrl* q) {
    const Control* c = queried(q->id);
    if (!c) return EINVAL;
    std::memset(q, 0, sizeof *q);
    q->id = c->id;
    q->type = c->type;
    std::snprintf(q->name, sizeof q->name, "%s", c->name);
    q->minimum = c->minimum;
    q->maximum = c->maximum;
    q->step = uint64_t(c->step);
    q->default_value = c->initial;
    q->flags = flagsOf(call.device, *c);
    q->elem_size = c->type == V4L2_CTRL_TYPE_CTRL_CLASS ? 0 : 4;
    q->elems = 1;
    return 0;
}

int queryMenu(v4l2_querymenu* m) {
    const Control* c = controlById(m->id);
    if (!c || c->type != V4L2_CTRL_TYPE_MENU || m->index >= c->menu.size() || !c->menu[m->index]) return EINVAL;
    std::snprintf(reinterpret_cast<char*>(m->name), sizeof m->name, "%s", c->menu[m->index]);
    return 0;
}

// The value the camera would take for `asked`, or the refusal.
int accept(const Device& d, const Control& c, int32_t asked, int32_t* taken) {
    if (c.type == V4L2_CTRL_TYPE_CTRL_CLASS) return EACCES;
    if (inactive(d, c.id)) return EACCES;
    if (c.type == V4L2_CTRL_TYPE_MENU) {
        if (asked < c.minimum || asked > c.maximum || size_t(asked) >= c.menu.size() || !c.menu[size_t(asked)])
            return EINVAL;
        return *taken = asked, 0;
    }
    int32_t v = std::clamp(asked, c.minimum, c.maximum);
    if (c.step > 1) v = c.minimum + (v - c.minimum + c.step / 2) / c.step * c.step;
    if (v > c.maximum) v -= c.step;
    if (c.type == V4L2_CTRL_TYPE_BOOLEAN) v = v != 0;
    return *taken = v, 0;
}

int control(Call& call, unsigned long request, v4l2_control* ctrl) {
    const Control* c = controlById(ctrl->id);
    if (!c) return EINVAL;
    call.args = shortName(*c);
    if (request == VIDIOC_G_CTRL) {
        if (c->type == V4L2_CTRL_TYPE_CTRL_CLASS) return EACCES;
        ctrl->value = value(call.device, c->id);
        call.args += "=" + std::to_string(ctrl->value);
        return 0;
    }
    call.args += "=" + std::to_string(ctrl->value);
    int32_t taken = 0;
    if (int refused = accept(call.device, *c, ctrl->value, &taken)) return refused;
    call.device.values[c->id] = ctrl->value = taken;
    if (taken != std::stoi(call.args.substr(call.args.find('=') + 1))) call.args += " taken=" + std::to_string(taken);
    return 0;
}

int extendedControls(Call& call, unsigned long request, v4l2_ext_controls* list) {
    Device& d = call.device;
    const bool defaults = list->which == V4L2_CTRL_WHICH_DEF_VAL;
    if (defaults && request != VIDIOC_G_EXT_CTRLS) return EINVAL;
    if (list->which == V4L2_CTRL_WHICH_REQUEST_VAL) return EINVAL;
    std::vector<int32_t> taken(list->count);
    for (uint32_t i = 0; i < list->count; ++i) {
        v4l2_ext_control& e = list->controls[i];
        const Control* c = controlById(e.id);
        std::string name = c ? shortName(*c) : "0x" + std::to_string(e.id);
        call.args += (i ? " " : "") + name;
        if (!defaults && list->which != V4L2_CTRL_WHICH_CUR_VAL && c && V4L2_CTRL_ID2WHICH(c->id) != list->which) c = nullptr;
        if (!c) {
            list->error_idx = request == VIDIOC_S_EXT_CTRLS ? list->count : i;
            return EINVAL;
        }
        if (request == VIDIOC_G_EXT_CTRLS) {
            if (c->type == V4L2_CTRL_TYPE_CTRL_CLASS) return list->error_idx = i, EACCES;
            e.value = defaults ? c->initial : value(d, c->id);
            call.args += "=" + std::to_string(e.value);
            continue;
        }
        call.args += "=" + std::to_string(e.value);
        if (int refused = accept(d, *c, e.value, &taken[i])) {
            // S_EXT_CTRLS checks all before it sets any, so the index says no set was made.
            list->error_idx = request == VIDIOC_S_EXT_CTRLS ? list->count : i;
            return refused;
        }
        if (taken[i] != e.value) call.args += " taken=" + std::to_string(taken[i]);
    }
    if (request == VIDIOC_G_EXT_CTRLS) return 0;
    for (uint32_t i = 0; i < list->count; ++i) {
        list->controls[i].value = taken[i];
        if (request == VIDIOC_S_EXT_CTRLS) d.values[list->controls[i].id] = taken[i];
    }
    return 0;
}

const char* requestName(unsigned long request) {
    switch (request) {
#define NAMED(r) \
    case r: return #r;
        NAMED(VIDIOC_QUERYCAP) NAMED(VIDIOC_ENUM_FMT) NAMED(VIDIOC_G_FMT) NAMED(VIDIOC_S_FMT) NAMED(VIDIOC_TRY_FMT)
        NAMED(VIDIOC_ENUM_FRAMESIZES) NAMED(VIDIOC_ENUM_FRAMEINTERVALS) NAMED(VIDIOC_G_PARM) NAMED(VIDIOC_S_PARM)
        NAMED(VIDIOC_ENUMINPUT) NAMED(VIDIOC_G_INPUT) NAMED(VIDIOC_S_INPUT) NAMED(VIDIOC_REQBUFS)
        NAMED(VIDIOC_QUERYBUF) NAMED(VIDIOC_QBUF) NAMED(VIDIOC_DQBUF) NAMED(VIDIOC_STREAMON) NAMED(VIDIOC_STREAMOFF)
        NAMED(VIDIOC_QUERYCTRL) NAMED(VIDIOC_QUERY_EXT_CTRL) NAMED(VIDIOC_QUERYMENU) NAMED(VIDIOC_G_CTRL)
        NAMED(VIDIOC_S_CTRL) NAMED(VIDIOC_G_EXT_CTRLS) NAMED(VIDIOC_S_EXT_CTRLS) NAMED(VIDIOC_TRY_EXT_CTRLS)
        NAMED(VIDIOC_G_STD) NAMED(VIDIOC_S_STD) NAMED(VIDIOC_ENUMSTD)
#undef NAMED
    default: return nullptr;
    }
}

int dispatch(Call& call, unsigned long request, void* arg) {
    if (call.device.unplugged) return ENODEV;
    switch (request) {
    case VIDIOC_QUERYCAP: return queryCapabilities(call, static_cast<v4l2_capability*>(arg));
    case VIDIOC_ENUM_FMT: return enumerateFormat(static_cast<v4l2_fmtdesc*>(arg));
    case VIDIOC_ENUM_FRAMESIZES: return enumerateSize(static_cast<v4l2_frmsizeenum*>(arg));
    case VIDIOC_ENUM_FRAMEINTERVALS: return enumerateInterval(static_cast<v4l2_frmivalenum*>(arg));
    case VIDIOC_G_FMT:
    case VIDIOC_S_FMT:
    case VIDIOC_TRY_FMT: return format(call, request, static_cast<v4l2_format*>(arg));
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: return parameters(call, request, static_cast<v4l2_streamparm*>(arg));
    case VIDIOC_ENUMINPUT: {
        auto* input = static_cast<v4l2_input*>(arg);
        if (input->index != 0) return EINVAL;
        std::memset(input, 0, sizeof *input);
        std::snprintf(reinterpret_cast<char*>(input->name), sizeof input->name, "Camera 1");
        input->type = V4L2_INPUT_TYPE_CAMERA;
        return 0;
    }
    case VIDIOC_G_INPUT: *static_cast<int*>(arg) = 0; return 0;
    case VIDIOC_S_INPUT: return *static_cast<int*>(arg) == 0 ? 0 : EINVAL;
    case VIDIOC_REQBUFS: return requestBuffers(call, static_cast<v4l2_requestbuffers*>(arg));
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
    case VIDIOC_DQBUF: return buffer(call, request, static_cast<v4l2_buffer*>(arg));
    case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF: return stream(call, request, static_cast<const int*>(arg));
    case VIDIOC_QUERYCTRL: return queryControl(call, static_cast<v4l2_queryctrl*>(arg));
    case VIDIOC_QUERY_EXT_CTRL: return queryExtendedControl(call, static_cast<v4l2_query_ext_ctrl*>(arg));
    case VIDIOC_QUERYMENU: return queryMenu(static_cast<v4l2_querymenu*>(arg));
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: return control(call, request, static_cast<v4l2_control*>(arg));
    case VIDIOC_G_EXT_CTRLS:
    case VIDIOC_S_EXT_CTRLS:
    case VIDIOC_TRY_EXT_CTRLS: return extendedControls(call, request, static_cast<v4l2_ext_controls*>(arg));
    default: return ENOTTY;  // a webcam has no TV standard, and nothing else of the interface
    }
}

}  // namespace

// ---- What the hooks call ----------------------------------------------------------------------

int cameraAt(int at, const char* path) {
    const Settings& s = settings();
    if (s.nodes.empty() || !path) return -1;
    std::string name = path;
    if (name.empty()) return -1;
    if (name[0] != '/' && at != AT_FDCWD) {
        char folder[4096];
        const std::string self = "/proc/self/fd/" + std::to_string(at);
        ssize_t got = ::readlink(self.c_str(), folder, sizeof folder - 1);
        if (got <= 0) return -1;
        name = std::string(folder, size_t(got)) + "/" + name;
    }
    name = absolute(name);
    // Links are followed by hand, since the node they lead to may not exist.
    for (int hops = 0; hops < 40; ++hops) {
        for (size_t i = 0; i < s.nodes.size(); ++i)
            if (s.nodes[i] == name) return int(i);
        char target[4096];
        ssize_t got = ::readlink(name.c_str(), target, sizeof target - 1);
        if (got <= 0) return -1;
        std::string link(target, size_t(got));
        name = link[0] == '/' ? absolute(link)
                              : absolute((std::filesystem::path(name).parent_path() / link).string());
    }
    return -1;
}

int openCamera(int camera, int flags) {
    Cameras& all = cameras();
    std::unique_lock<std::mutex> lock(all.mutex);
    Device& d = *all.devices[size_t(camera)];
    if (d.unplugged) {
        lock.unlock();
        writeLog(-1, "open " + d.node, ENOENT);
        errno = ENOENT;
        return -1;
    }
    int fd = ::eventfd(0, EFD_SEMAPHORE | ((flags & O_NONBLOCK) ? EFD_NONBLOCK : 0) |
                              ((flags & O_CLOEXEC) ? EFD_CLOEXEC : 0));
    if (fd < 0) return -1;
    auto handle = std::make_unique<Handle>();
    handle->fd = fd;
    handle->device = &d;
    all.handles[fd] = std::move(handle);
    lock.unlock();
    writeLog(fd, "open " + d.node, 0);
    return fd;
}

bool isCameraDescriptor(int fd) {
    if (settings().nodes.empty()) return false;
    Cameras& all = cameras();
    std::lock_guard<std::mutex> lock(all.mutex);
    return all.handles.count(fd) != 0;
}

int cameraOf(int fd) {
    if (settings().nodes.empty()) return -1;
    Cameras& all = cameras();
    std::lock_guard<std::mutex> lock(all.mutex);
    auto it = all.handles.find(fd);
    return it == all.handles.end() ? -1 : it->second->device->index;
}

void forgetCamera(int fd) {
    Cameras& all = cameras();
    std::unique_lock<std::mutex> lock(all.mutex);
    auto it = all.handles.find(fd);
    if (it == all.handles.end()) return;
    Handle* handle = it->second.get();
    Device& d = *handle->device;
    if (d.owner == handle) {
        stopStream(lock, d);
        freeBuffers(d);
    }
    all.handles.erase(fd);
    lock.unlock();
    writeLog(fd, "close", 0);
}

int cameraIoctl(int fd, unsigned long request, void* argument) {
    Cameras& all = cameras();
    std::unique_lock<std::mutex> lock(all.mutex);
    auto it = all.handles.find(fd);
    if (it == all.handles.end()) return errno = EBADF, -1;
    Handle& handle = *it->second;
    Call call{lock, handle, *handle.device, {}};
    const int refused = argument ? dispatch(call, request, argument) : EFAULT;
    const std::string args = call.args;
    lock.unlock();
    const char* name = requestName(request);
    if (!(request == VIDIOC_DQBUF && refused == EAGAIN)) {
        char unknown[32];
        std::snprintf(unknown, sizeof unknown, "ioctl 0x%08lx", request);
        writeLog(fd, std::string(name ? name : unknown) + (args.empty() ? "" : " " + args), refused);
    }
    if (refused) return errno = refused, -1;
    return 0;
}

int bufferMemory(int fd, off_t offset, size_t length) {
    Cameras& all = cameras();
    std::lock_guard<std::mutex> lock(all.mutex);
    auto it = all.handles.find(fd);
    if (it == all.handles.end()) return errno = EBADF, -1;
    const Device& d = *it->second->device;
    if (d.unplugged) return errno = ENODEV, -1;
    if (d.owner != it->second.get() || offset < 0 || size_t(offset) % d.bufferStride != 0 ||
        size_t(offset) / d.bufferStride >= d.buffers.size() || length > d.bufferStride)
        return errno = EINVAL, -1;
    return d.memory;
}

namespace {

unsigned minorOf(int camera) {
    const std::string& node = settings().nodes[size_t(camera)];
    size_t digits = node.size();
    while (digits > 0 && std::isdigit(uint8_t(node[digits - 1]))) --digits;
    return digits < node.size() ? unsigned(std::atoi(node.c_str() + digits)) : unsigned(camera);
}

}  // namespace

int openUevent(const char* path) {
    constexpr const char* kFolder = "/sys/dev/char/81:";
    if (!path || std::strncmp(path, kFolder, std::strlen(kFolder)) != 0) return -1;
    for (size_t camera = 0; camera < settings().nodes.size(); ++camera) {
        const unsigned minor = minorOf(int(camera));
        if (std::string(kFolder) + std::to_string(minor) + "/uevent" != path) continue;
        const std::string text = "MAJOR=81\nMINOR=" + std::to_string(minor) + "\nDEVNAME=video" + std::to_string(minor) + "\n";
        int fd = ::memfd_create("uevent", MFD_CLOEXEC);
        if (fd < 0) return -1;
        if (::write(fd, text.data(), text.size()) != ssize_t(text.size()) || ::lseek(fd, 0, SEEK_SET) != 0) {
            real::close(fd);
            return -1;
        }
        return fd;
    }
    return -1;
}

void describeNode(int camera, struct stat* info) {
    std::memset(info, 0, sizeof *info);
    const unsigned minor = minorOf(camera);
    info->st_dev = makedev(0, 5);
    info->st_ino = ino_t(100000 + camera);
    info->st_mode = S_IFCHR | 0660;
    info->st_nlink = 1;
    info->st_uid = ::getuid();
    info->st_gid = ::getgid();
    info->st_rdev = makedev(81, minor);
    info->st_blksize = 4096;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    info->st_atim = info->st_mtim = info->st_ctim = now;
}

}  // namespace test_camera
