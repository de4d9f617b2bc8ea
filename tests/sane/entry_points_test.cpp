// The backend's entry points called directly, as libsane's dll backend calls
// them after dlopen: what leaves the object, and a read cut short by sane_cancel.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sane/sane.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kBackend = std::string(QM5_BIN_DIR) + "/libsane-qm5.so.1";

struct Backend {
    Backend() {
        object = dlopen(kBackend.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!object) return;
        init = reinterpret_cast<decltype(init)>(dlsym(object, "sane_qm5_init"));
        exit = reinterpret_cast<decltype(exit)>(dlsym(object, "sane_qm5_exit"));
        open = reinterpret_cast<decltype(open)>(dlsym(object, "sane_qm5_open"));
        close = reinterpret_cast<decltype(close)>(dlsym(object, "sane_qm5_close"));
        start = reinterpret_cast<decltype(start)>(dlsym(object, "sane_qm5_start"));
        read = reinterpret_cast<decltype(read)>(dlsym(object, "sane_qm5_read"));
        cancel = reinterpret_cast<decltype(cancel)>(dlsym(object, "sane_qm5_cancel"));
        parameters = reinterpret_cast<decltype(parameters)>(dlsym(object, "sane_qm5_get_parameters"));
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
};

TEST(EntryPoints, OnlyTheBackendsOwnNamesAreExported) {
    std::string command = "nm -D --defined-only '" + kBackend + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    char line[512];
    std::vector<std::string> names;
    while (fgets(line, sizeof line, pipe.get())) {
        std::string text(line);
        std::string name = text.substr(text.find_last_of(' ') + 1);
        name.pop_back();
        names.push_back(name);
        EXPECT_EQ(name.rfind("sane_qm5_", 0), 0u) << name;
    }
    EXPECT_EQ(names.size(), 13u);
}

TEST(EntryPoints, CancelEndsAReadAndTheNextStartTakesAFreshFrame) {
    Backend b;
    ASSERT_TRUE(b.object) << dlerror();
    SANE_Int version = 0x55555555;
    ASSERT_EQ(b.init(&version, nullptr), SANE_STATUS_GOOD);
    EXPECT_EQ(SANE_VERSION_MAJOR(version), 1);
    SANE_Handle h = nullptr;
    SANE_Handle none = &version;
    EXPECT_EQ(b.open("NoSuchModule", &none), SANE_STATUS_INVAL);
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(b.open("", &h), SANE_STATUS_GOOD);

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
        std::vector<SANE_Byte> row(size_t(p.bytes_per_line), 0x55);
        SANE_Int got = 0x5555;
        ASSERT_EQ(b.read(h, row.data(), SANE_Int(row.size()), &got), SANE_STATUS_GOOD);
        EXPECT_EQ(got, p.bytes_per_line);
        // The top row's first bar is white.
        EXPECT_EQ(row[0], 0xFF);
        b.cancel(h);
        got = 0x5555;
        EXPECT_EQ(b.read(h, row.data(), SANE_Int(row.size()), &got), SANE_STATUS_CANCELLED);
        EXPECT_EQ(got, 0);
    }
    b.close(h);
    b.exit();
}

}  // namespace
