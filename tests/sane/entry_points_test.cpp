// The backend's entry points called directly, as libsane's dll backend calls
// them after dlopen: what leaves the object, and a read cut short by sane_cancel.
#include <dlfcn.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <sane/sane.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "file_opens.h"
#include "video_clips.h"

namespace {

// A full path, so dlopen takes exactly this build and does not search the library folders.
const std::string kBackend = std::string(QM5_BIN_DIR) + "/libsane-qm5.so.1";

// Loads the backend and looks up its entry points by name. When loading fails, object and all
// function pointers stay null, so a test has to assert object before its first call. The
// destructor only unloads the library; calling exit before that is up to the test.
struct Backend {
    Backend() {
        // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here and not
        // in the middle of a test. RTLD_LOCAL keeps the backend's names from serving other
        // libraries loaded later.
        object = dlopen(kBackend.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!object) return;
        // The cast takes its type from the member, so a signature is written only once, in the
        // declarations below.
        init = reinterpret_cast<decltype(init)>(dlsym(object, "sane_qm5_init"));
        exit = reinterpret_cast<decltype(exit)>(dlsym(object, "sane_qm5_exit"));
        open = reinterpret_cast<decltype(open)>(dlsym(object, "sane_qm5_open"));
        close = reinterpret_cast<decltype(close)>(dlsym(object, "sane_qm5_close"));
        start = reinterpret_cast<decltype(start)>(dlsym(object, "sane_qm5_start"));
        read = reinterpret_cast<decltype(read)>(dlsym(object, "sane_qm5_read"));
        cancel = reinterpret_cast<decltype(cancel)>(dlsym(object, "sane_qm5_cancel"));
        parameters = reinterpret_cast<decltype(parameters)>(dlsym(object, "sane_qm5_get_parameters"));
        descriptor = reinterpret_cast<decltype(descriptor)>(dlsym(object, "sane_qm5_get_option_descriptor"));
        control = reinterpret_cast<decltype(control)>(dlsym(object, "sane_qm5_control_option"));
        ioMode = reinterpret_cast<decltype(ioMode)>(dlsym(object, "sane_qm5_set_io_mode"));
        selectFd = reinterpret_cast<decltype(selectFd)>(dlsym(object, "sane_qm5_get_select_fd"));
    }
    ~Backend() {
        if (object) dlclose(object);
    }
    void* object = nullptr;
    SANE_Status (*init)(SANE_Int*, SANE_Auth_Callback) = nullptr;
    void (*exit)() = nullptr;
    SANE_Status (*open)(SANE_String_Const, SANE_Handle*) = nullptr;
    void (*close)(SANE_Handle) = nullptr;
    SANE_Status (*start)(SANE_Handle) = nullptr;
    SANE_Status (*read)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*) = nullptr;
    void (*cancel)(SANE_Handle) = nullptr;
    SANE_Status (*parameters)(SANE_Handle, SANE_Parameters*) = nullptr;
    const SANE_Option_Descriptor* (*descriptor)(SANE_Handle, SANE_Int) = nullptr;
    SANE_Status (*control)(SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*) = nullptr;
    SANE_Status (*ioMode)(SANE_Handle, SANE_Bool) = nullptr;
    SANE_Status (*selectFd)(SANE_Handle, SANE_Int*) = nullptr;
};

TEST(EntryPoints, OnlyTheBackendsOwnNamesAreExported) {
    std::string command = "nm -D --defined-only '" + kBackend + "'";
    // The deleter is pclose, so the pipe is closed and the child collected even when an assertion
    // returns early.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    char line[512];
    std::vector<std::string> names;
    while (fgets(line, sizeof line, pipe.get())) {
        std::string text(line);
        // nm prints address, type and name; the name is what follows the last space, still with
        // the newline from fgets, which pop_back removes.
        std::string name = text.substr(text.find_last_of(' ') + 1);
        name.pop_back();
        names.push_back(name);
        EXPECT_EQ(name.rfind("sane_qm5_", 0), 0u) << name;
    }
    // The count catches a lost entry point, which the prefix check above cannot see. It also makes
    // sure that nm printed something at all.
    EXPECT_EQ(names.size(), 13u);
}

TEST(EntryPoints, CancelEndsAReadAndTheNextStartTakesAFreshFrame) {
    Backend b;
    ASSERT_TRUE(b.object) << dlerror();
    // A filler whose major version would be 0x55, so reading 1 proves that init wrote the value.
    SANE_Int version = 0x55555555;
    ASSERT_EQ(b.init(&version, nullptr), SANE_STATUS_GOOD);
    EXPECT_EQ(SANE_VERSION_MAJOR(version), 1);
    SANE_Handle h = nullptr;
    // Starts as a non-null pointer, to show that a failed open sets the handle to null.
    SANE_Handle none = &version;
    EXPECT_EQ(b.open("NoSuchModule", &none), SANE_STATUS_INVAL);
    EXPECT_EQ(none, nullptr);
    // By SANE's convention an empty name asks for the first available device.
    ASSERT_EQ(b.open("", &h), SANE_STATUS_GOOD);

    // Both rounds use the same handle: the cancelled state of the first must not carry over into
    // the second start.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(b.start(h), SANE_STATUS_GOOD);
        SANE_Parameters p;
        ASSERT_EQ(b.parameters(h, &p), SANE_STATUS_GOOD);
        EXPECT_EQ(p.format, SANE_FRAME_RGB);
        EXPECT_EQ(p.depth, 8);
        EXPECT_EQ(p.pixels_per_line, 768);
        EXPECT_EQ(p.lines, 576);
        EXPECT_EQ(p.bytes_per_line, 768 * 3);
        // One row is 768 x 3 = 2304 bytes. The filler differs from white, so the check of row[0]
        // cannot pass on an untouched buffer.
        std::vector<SANE_Byte> row(size_t(p.bytes_per_line), 0x55);
        SANE_Int got = 0x5555;
        ASSERT_EQ(b.read(h, row.data(), SANE_Int(row.size()), &got), SANE_STATUS_GOOD);
        EXPECT_EQ(got, p.bytes_per_line);
        // The top row's first bar is white.
        EXPECT_EQ(row[0], 0xFF);
        // Only the first of 576 rows has been read, so the refusal that follows comes from the
        // cancel and not from the end of the frame.
        b.cancel(h);
        // Set again so that the zero length has to come from the refused read.
        got = 0x5555;
        EXPECT_EQ(b.read(h, row.data(), SANE_Int(row.size()), &got), SANE_STATUS_CANCELLED);
        EXPECT_EQ(got, 0);
    }
    b.close(h);
    b.exit();
}

TEST(EntryPoints, EveryRefusalSaysWhyAtDebugLevelOne) {
    ::setenv("SANE_DEBUG_QM5", "1", 1);
    // No qm5.conf: the labels are the backend's own, whatever this machine's /etc/sane.d offers.
    ::setenv("SANE_CONFIG_DIR", "/nonexistent/qm5-sane-config", 1);
    Backend b;
    ASSERT_TRUE(b.object) << dlerror();
    ASSERT_EQ(b.init(nullptr, nullptr), SANE_STATUS_GOOD);
    ::unsetenv("SANE_DEBUG_QM5");
    SANE_Handle h = nullptr;
    ASSERT_EQ(b.open("", &h), SANE_STATUS_GOOD);
    SANE_Int unknown = 0;
    SANE_Handle stranger = &unknown;
    SANE_Byte byte = 0;
    SANE_Int length = 0;
    char longText[5000];
    std::memset(longText, 'a', sizeof longText - 1);
    longText[sizeof longText - 1] = '\0';
    char device[] = "bogus";
    char missing[] = "/no/such/picture.png";
    char path[] = "/tmp/a";
    SANE_Int fd = 0;
    struct Case {
        std::function<SANE_Status()> call;
        SANE_Status status;
        const char* says;
    };
    const Case cases[] = {
        {[&] { return b.open("NoSuchModule", &stranger); }, SANE_STATUS_INVAL,
         "sane_open: no device is named NoSuchModule"},
        {[&] { return b.open("", nullptr); }, SANE_STATUS_INVAL, "sane_open: no place for the handle"},
        {[&] { return b.parameters(stranger, nullptr); }, SANE_STATUS_INVAL, "sane_get_parameters: the handle is not"},
        {[&] { return b.start(stranger); }, SANE_STATUS_INVAL, "sane_start: the handle is not"},
        {[&] { return b.read(h, &byte, 1, &length); }, SANE_STATUS_INVAL, "sane_read: no frame"},
        {[&] { return b.read(h, nullptr, 1, &length); }, SANE_STATUS_INVAL, "sane_read: no buffer"},
        {[&] { return b.control(h, 99, SANE_ACTION_GET_VALUE, &length, nullptr); }, SANE_STATUS_INVAL,
         "sane_control_option: there is no option 99"},
        {[&] { return b.control(h, 1, SANE_ACTION_GET_VALUE, &length, nullptr); }, SANE_STATUS_INVAL,
         "is the group Scan Mode, which has no value"},
        {[&] { return b.control(h, 0, SANE_ACTION_SET_VALUE, &length, nullptr); }, SANE_STATUS_INVAL,
         "Number of options is read only"},
        {[&] { return b.control(h, 11, SANE_ACTION_SET_VALUE, longText, nullptr); }, SANE_STATUS_INVAL,
         "the value of video-source is longer than its 7 characters"},
        {[&] { return b.control(h, 11, SANE_ACTION_SET_VALUE, path, nullptr); }, SANE_STATUS_INVAL,
         "\"/tmp/a\" is not a value of video-source"},
        {[&] { return b.control(h, 12, SANE_ACTION_SET_VALUE, missing, nullptr); }, SANE_STATUS_INVAL,
         "video-source-text is inactive: qm5.conf allows no free text"},
        {[&] { return b.control(h, 13, SANE_ACTION_SET_VALUE, device, nullptr); }, SANE_STATUS_INVAL,
         "\"bogus\" is not a value of mci-device"},
        {[&] { return b.control(h, 13, SANE_ACTION_SET_AUTO, nullptr, nullptr); }, SANE_STATUS_INVAL,
         "not set automatically"},
        {[&] { return b.ioMode(h, SANE_FALSE); }, SANE_STATUS_INVAL, "sane_set_io_mode: no scan is running"},
        {[&] { return b.selectFd(h, &fd); }, SANE_STATUS_INVAL, "sane_get_select_fd: no scan is running"},
        {[&] { return b.ioMode(stranger, SANE_FALSE); }, SANE_STATUS_INVAL, "sane_set_io_mode: the handle is not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.call(), c.status);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("[qm5] ", 0), 0u) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(b.descriptor(stranger, 0), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("sane_get_option_descriptor: the handle is not"),
              std::string::npos);
    b.close(h);
    b.exit();
    ::unsetenv("SANE_CONFIG_DIR");
}

// What front ends show by the capabilities: the device and the dialog only
// among the advanced options, and the dialog greyed out while a preview, which
// never waits on it, is chosen; each change of what the options look like
// tells the front end to read them again.
TEST(EntryPoints, CapabilitiesSayWhatIsAdvancedAndWhenTheDialogApplies) {
    ::setenv("SANE_CONFIG_DIR", "/nonexistent/qm5-sane-config", 1);
    Backend b;
    ASSERT_TRUE(b.object) << dlerror();
    ASSERT_EQ(b.init(nullptr, nullptr), SANE_STATUS_GOOD);
    SANE_Handle h = nullptr;
    ASSERT_EQ(b.open("", &h), SANE_STATUS_GOOD);
    auto named = [&](const std::string& name) {
        for (SANE_Int i = 1; const SANE_Option_Descriptor* d = b.descriptor(h, i); ++i)
            if (d->name && name == d->name) return i;
        ADD_FAILURE() << "no option " << name;
        return SANE_Int(0);
    };
    auto cap = [&](const char* name) { return b.descriptor(h, named(name))->cap; };
    const struct {
        const char* name;
        bool advanced;
    } kinds[] = {{"mode", false}, {"resolution", false}, {"preview", false}, {"tl-x", false},
                 {"video-source", false}, {"mci-device", true}, {"dialog", true}};
    for (const auto& kind : kinds) EXPECT_EQ((cap(kind.name) & SANE_CAP_ADVANCED) != 0, kind.advanced) << kind.name;

    const SANE_Int preview = named("preview"), dialog = named("dialog"), device = named("mci-device");
    char window[] = "window";
    for (SANE_Bool on : {SANE_TRUE, SANE_FALSE}) {
        SCOPED_TRACE(on);
        SANE_Word value = on;
        SANE_Int info = 0x5555;
        ASSERT_EQ(b.control(h, preview, SANE_ACTION_SET_VALUE, &value, &info), SANE_STATUS_GOOD);
        EXPECT_TRUE(info & SANE_INFO_RELOAD_OPTIONS);
        EXPECT_EQ((cap("dialog") & SANE_CAP_INACTIVE) != 0, on == SANE_TRUE);
        EXPECT_EQ(b.control(h, dialog, SANE_ACTION_SET_VALUE, window, nullptr),
                  on ? SANE_STATUS_INVAL : SANE_STATUS_GOOD);
        // The same value again changes nothing to reload.
        ASSERT_EQ(b.control(h, preview, SANE_ACTION_SET_VALUE, &value, &info), SANE_STATUS_GOOD);
        EXPECT_FALSE(info & SANE_INFO_RELOAD_OPTIONS);
    }

    // The overlay device's frame is 640 x 480, the board's 768 x 576: the
    // area's ranges follow, and the front end is told.
    const SANE_Int brX = named("br-x");
    for (auto [name, width] : {std::pair{"overlay", 640}, std::pair{"vorqm5", 768}}) {
        SCOPED_TRACE(name);
        std::string text = name;
        SANE_Int info = 0x5555;
        ASSERT_EQ(b.control(h, device, SANE_ACTION_SET_VALUE, text.data(), &info), SANE_STATUS_GOOD);
        EXPECT_TRUE(info & SANE_INFO_RELOAD_OPTIONS);
        EXPECT_TRUE(info & SANE_INFO_RELOAD_PARAMS);
        EXPECT_EQ(b.descriptor(h, brX)->constraint.range->max, width);
    }
    b.close(h);
    b.exit();
    ::unsetenv("SANE_CONFIG_DIR");
}


// A clip is opened to learn its frame's size when it is chosen, and not again
// for a handle that knows it: not for the other options, not for the same
// source set again, not for a source chosen again after another.
// The board runs on between the scans of one handle: a batch of scans of a
// clip gives successive frames, each the one a player shows 0.2 s after the
// scan before; a new handle starts the clip afresh.
TEST(EntryPoints, ScansOfOneHandleTakeSuccessiveFramesOfAClip) {
    char folder[] = "/tmp/qm5-sane-batch-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::filesystem::path clip = std::string(folder) + "/clip.mkv";
    ASSERT_TRUE(clips::makeClip(clip, 40, 30, 20, 10, clips::numberedFrame, {"-c:v", "ffv1", "-pix_fmt", "bgr0"}));
    const std::string settings = std::string(folder) + "/qm5.ini";
    std::ofstream(settings) << "[mci]\nvorqm5=qm5\noverlay=overlay\n[qm5]\nsource=" << clip.string() << "\n";
    ::setenv("SANE_CONFIG_DIR", folder, 1);
    ::setenv("QM5_SETTINGS", settings.c_str(), 1);
    Backend b;
    ASSERT_TRUE(b.object) << dlerror();
    ASSERT_EQ(b.init(nullptr, nullptr), SANE_STATUS_GOOD);
    auto scan = [&](SANE_Handle h) {
        std::vector<uint8_t> frame(40 * 30 * 3);
        if (b.start(h) != SANE_STATUS_GOOD) return std::vector<uint8_t>{};
        for (size_t at = 0; at < frame.size();) {
            SANE_Int got = 0;
            if (b.read(h, frame.data() + at, SANE_Int(frame.size() - at), &got) != SANE_STATUS_GOOD) return std::vector<uint8_t>{};
            at += size_t(got);
        }
        b.cancel(h);
        return frame;
    };
    auto frameOfClip = [](int n) { return clips::topDownRgb(clips::numberedFrame(40, 30, n), 40, 30); };
    for (int handle = 0; handle < 2; ++handle) {
        SCOPED_TRACE("handle " + std::to_string(handle));
        SANE_Handle h = nullptr;
        ASSERT_EQ(b.open("", &h), SANE_STATUS_GOOD);
        const int frames = handle == 0 ? 3 : 1;
        for (int k = 1; k <= frames; ++k) EXPECT_TRUE(scan(h) == frameOfClip(2 * k)) << "scan " << k << " is not frame " << 2 * k;
        b.close(h);
    }
    b.exit();
    ::unsetenv("QM5_SETTINGS");
    ::unsetenv("SANE_CONFIG_DIR");
    std::filesystem::remove_all(folder);
}

TEST(EntryPoints, AHandleOpensASourceOnceToLearnItsSize) {
    char folder[] = "/tmp/qm5-sane-probe-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::filesystem::path clip = std::string(folder) + "/clip.mkv";
    ASSERT_TRUE(clips::makeClip(clip, 37, 21, 3, 10, clips::numberedFrame, {"-c:v", "ffv1", "-pix_fmt", "bgr0"}));
    std::ofstream(std::string(folder) + "/qm5.conf") << "source \"Clip\" " << clip.string() << "\n";
    ::setenv("SANE_CONFIG_DIR", folder, 1);
    Backend b;
    ASSERT_TRUE(b.object) << dlerror();
    ASSERT_EQ(b.init(nullptr, nullptr), SANE_STATUS_GOOD);
    SANE_Handle h = nullptr;
    ASSERT_EQ(b.open("", &h), SANE_STATUS_GOOD);
    clips::FileOpens opens(clip);
    ASSERT_TRUE(opens.watching());

    auto set = [&](SANE_Int option, auto value) {
        SANE_Int info = 0;
        return b.control(h, option, SANE_ACTION_SET_VALUE, &value, &info);
    };
    auto setText = [&](SANE_Int option, std::string text) {
        return b.control(h, option, SANE_ACTION_SET_VALUE, text.data(), nullptr);
    };
    enum { kMode = 2, kResolution, kPreview, kTlX = 6, kTlY, kBrX, kBrY, kSource = 11 };
    ASSERT_EQ(setText(kSource, "Clip"), SANE_STATUS_GOOD);
    EXPECT_GT(opens.taken(), 0) << "the clip was not looked at";
    SANE_Parameters p;
    ASSERT_EQ(b.parameters(h, &p), SANE_STATUS_GOOD);
    EXPECT_EQ(p.pixels_per_line, 37);
    EXPECT_EQ(p.lines, 21);

    const std::pair<const char*, std::function<SANE_Status()>> sets[] = {
        {"mode", [&] { return setText(kMode, "Gray"); }},
        {"resolution", [&] { return set(kResolution, SANE_Word(150)); }},
        {"preview", [&] { return set(kPreview, SANE_Word(SANE_TRUE)); }},
        {"tl-x", [&] { return set(kTlX, SANE_Word(3)); }},
        {"tl-y", [&] { return set(kTlY, SANE_Word(2)); }},
        {"br-x", [&] { return set(kBrX, SANE_Word(30)); }},
        {"br-y", [&] { return set(kBrY, SANE_Word(20)); }},
        {"the same source", [&] { return setText(kSource, "Clip"); }},
        {"the pattern", [&] { return setText(kSource, "pattern"); }},
        {"the source again", [&] { return setText(kSource, "Clip"); }},
    };
    for (const auto& [what, call] : sets) {
        SCOPED_TRACE(what);
        EXPECT_EQ(call(), SANE_STATUS_GOOD);
        EXPECT_EQ(opens.taken(), 0);
    }
    ASSERT_EQ(b.parameters(h, &p), SANE_STATUS_GOOD);
    EXPECT_EQ(p.pixels_per_line, 27);
    EXPECT_EQ(p.lines, 18);
    b.close(h);
    b.exit();
    ::unsetenv("SANE_CONFIG_DIR");
    std::filesystem::remove_all(folder);
}

// Front ends set a text option at each keystroke and wait on every call: a
// stream typed in is checked against qm5.conf's rules when set, and opened only
// by a scan, so a peer that never answers holds no option call. The bound is
// far below the source's 5 s timeout: it tells that the call ended without
// waiting on the peer, not how fast it was.
TEST(EntryPoints, ATypedStreamIsCheckedWhenSetAndOpenedOnlyByAScan) {
    char folder[] = "/tmp/qm5-sane-typed-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string clips = std::string(folder) + "/clips";
    std::filesystem::create_directory(clips);
    std::ofstream(clips + "/picture.txt") << "not a picture";
    std::ofstream(std::string(folder) + "/qm5.conf") << "free-text yes\nscheme udp\nfolder " << clips << "\n";
    const std::string settings = std::string(folder) + "/qm5.ini";
    std::ofstream(settings) << "[mci]\nvorqm5=qm5\noverlay=overlay\n[qm5]\ntimeout=5\n";
    // A peer that is there and never sends.
    const int silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string stream = "udp://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    ::setenv("SANE_CONFIG_DIR", folder, 1);
    ::setenv("QM5_SETTINGS", settings.c_str(), 1);
    Backend b;
    ASSERT_TRUE(b.object) << dlerror();
    ASSERT_EQ(b.init(nullptr, nullptr), SANE_STATUS_GOOD);
    SANE_Handle h = nullptr;
    ASSERT_EQ(b.open("", &h), SANE_STATUS_GOOD);
    constexpr SANE_Int kSourceText = 12;
    auto setText = [&](std::string text) {
        return b.control(h, kSourceText, SANE_ACTION_SET_VALUE, text.data(), nullptr);
    };
    const struct {
        std::string text;
        SANE_Status status;
    } cases[] = {
        {"udp://127.0.0.1:1", SANE_STATUS_GOOD},
        {stream, SANE_STATUS_GOOD},
        {"http://127.0.0.1:1/clip.mkv", SANE_STATUS_INVAL},  // no scheme line for it
        {"/etc/passwd", SANE_STATUS_INVAL},                   // below no folder
        {clips + "/missing.mkv", SANE_STATUS_INVAL},
        {clips + "/picture.txt", SANE_STATUS_INVAL},  // a local file is looked at: it shows nothing
        {stream, SANE_STATUS_GOOD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(setText(c.text), c.status);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    }
    std::vector<char> shown(4096, 0x55);
    ASSERT_EQ(b.control(h, kSourceText, SANE_ACTION_GET_VALUE, shown.data(), nullptr), SANE_STATUS_GOOD);
    EXPECT_EQ(std::string(shown.data()), stream);
    b.close(h);
    b.exit();
    ::close(silent);
    ::unsetenv("QM5_SETTINGS");
    ::unsetenv("SANE_CONFIG_DIR");
    std::filesystem::remove_all(folder);
}

// Within a scan (sane_start to sane_cancel) either mode is taken and the
// descriptor is readable once the frame is there, which it is when a pressed
// dialog's sane_start returns; before sane_init and after sane_exit nothing answers.
TEST(EntryPoints, IoModeAndSelectFdAnswerByTheScanAndEveryCallNeedsInit) {
    ::setenv("SANE_DEBUG_QM5", "1", 1);
    Backend b;
    ASSERT_TRUE(b.object) << dlerror();
    SANE_Handle h = nullptr;
    SANE_Parameters p;
    testing::internal::CaptureStderr();
    EXPECT_EQ(b.open("", &h), SANE_STATUS_INVAL);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("sane_open: the backend is not initialised"),
              std::string::npos);
    ASSERT_EQ(b.init(nullptr, nullptr), SANE_STATUS_GOOD);
    ::unsetenv("SANE_DEBUG_QM5");
    ASSERT_EQ(b.open("", &h), SANE_STATUS_GOOD);
    SANE_Int fd = 0x5555;
    ASSERT_EQ(b.start(h), SANE_STATUS_GOOD);
    EXPECT_EQ(b.ioMode(h, SANE_FALSE), SANE_STATUS_GOOD);
    EXPECT_EQ(b.ioMode(h, SANE_TRUE), SANE_STATUS_GOOD);
    ASSERT_EQ(b.selectFd(h, &fd), SANE_STATUS_GOOD);
    pollfd ready{fd, POLLIN, 0};
    EXPECT_EQ(poll(&ready, 1, 0), 1);
    b.cancel(h);
    EXPECT_EQ(b.ioMode(h, SANE_FALSE), SANE_STATUS_INVAL);
    EXPECT_EQ(b.selectFd(h, &fd), SANE_STATUS_INVAL);
    b.exit();
    EXPECT_EQ(b.parameters(h, &p), SANE_STATUS_INVAL);
    EXPECT_EQ(b.start(h), SANE_STATUS_INVAL);
    EXPECT_EQ(b.descriptor(h, 0), nullptr);
}

// A front end's Ctrl-C calls sane_cancel from its signal handler while
// sane_start waits on a source that never gives a frame (a filter graph that
// drops each one, which never asks FFmpeg's interrupt callback): the start ends
// cancelled, long before the source's timeout. The settings name the source
// only once the device is open, so that sane_open's look at its frame size does
// not wait on it too.
TEST(EntryPoints, CancelFromAnotherThreadEndsAStartWaitingOnASource) {
    char folder[] = "/tmp/qm5-sane-cancel-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string settings = std::string(folder) + "/qm5.ini";
    auto writeSettings = [&settings](const char* source) {
        std::ofstream(settings) << "[mci]\nvorqm5=qm5\noverlay=overlay\n[qm5]\ntimeout=600\nsource=" << source << "\n";
    };
    writeSettings("pattern");
    ::setenv("QM5_SETTINGS", settings.c_str(), 1);
    Backend b;
    ASSERT_TRUE(b.object) << dlerror();
    ASSERT_EQ(b.init(nullptr, nullptr), SANE_STATUS_GOOD);
    SANE_Handle h = nullptr;
    ASSERT_EQ(b.open("", &h), SANE_STATUS_GOOD);
    writeSettings("lavfi:testsrc2=size=64x64,select=0");
    std::thread frontEnd([&b, h] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        b.cancel(h);
    });
    EXPECT_EQ(b.start(h), SANE_STATUS_CANCELLED);
    frontEnd.join();
    b.close(h);
    b.exit();
    ::unsetenv("QM5_SETTINGS");
    std::filesystem::remove_all(folder);
}

}  // namespace
