// The standard drivers installed as a program without settings has them, a
// scratch folder, and the means to let virtual time pass and read saved frames.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "drivers/drivers.h"
#include "qm5/bmp.h"
#include "sources/frame_source.h"
#include "win16/mci_driver.h"
#include "win16/mmsystem.h"
#include "win16/testing.h"
#include "win16/windows.h"

namespace fs = std::filesystem;

// A saved bitmap, read back field by field.
struct SavedBitmap {
    bool valid = false;
    std::string why;
    // These fills stay in place when the headers cannot be read, so a test that compares a field
    // without checking `valid` fails on an odd number instead of passing by chance on zero.
    int32_t width = 0x55555555, height = 0x55555555;
    uint32_t offBits = 0xdeadbeef, fileSize = 0xdeadbeef, headerSize = 0xdeadbeef;
    uint16_t bitCount = 0x5555;
    std::vector<uint8_t> rows;  // as in the file: bottom-up, padded
};

inline std::vector<uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline SavedBitmap readSavedBitmap(const fs::path& path) {
    SavedBitmap b;
    std::vector<uint8_t> f = readBytes(path);
    std::optional<qm5::bmp::FileHeaders> headers = qm5::bmp::readFileHeaders(f, &b.why);
    if (!headers) return b;
    const qm5::bmp::DibHeader& dib = headers->dib;
    b.fileSize = headers->fileSize;
    b.offBits = headers->bitsAt;
    b.headerSize = dib.size;
    b.width = dib.width;
    b.height = dib.height;
    b.bitCount = dib.bitCount;
    // The comma sets `why` and then returns `b`. The header fields are filled in by now, so a
    // caller can still print them, while `valid` stays false and `rows` empty.
    if (b.fileSize != f.size()) return b.why = "bfSize is not the file's size", b;
    if (dib.planes != 1 || dib.compression != qm5::bmp::kUncompressed) return b.why = "planes or compression wrong", b;
    size_t stride = drivers::sources::rowStride(b.width);
    // The sign tests come first, so a negative height is never turned into a huge size_t. For 768
    // x 576 the stride is 2304 and the file must be exactly 54 + 2304 * 576 = 1327158 bytes.
    if (b.width <= 0 || b.height <= 0 || f.size() != b.offBits + stride * size_t(b.height))
        return b.why = "rows do not fill the file", b;
    b.rows.assign(f.begin() + b.offBits, f.end());
    b.valid = true;
    return b;
}

// The video drivers' answer to an open whose source fails, a code of their own.
constexpr DWORD kSourceCannotBeOpened = 512;

class DriversTest : public ::testing::Test {
protected:
    void SetUp() override {
        win16::mci::clearRegistry();
        registerStandardDrivers();
        installDefaultDevices();
        char pattern[] = "/tmp/qm5-drivers-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        win16::mci::closeAllDevices();
        // What a test's devices showed is not kept for the next test.
        releaseKeptVideoSources();
        win16::mci::clearRegistry();
        pump();
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, ignored);
        fs::remove_all(folder, ignored);
    }

    // 0 or the MCI error; the reply in `reply`.
    DWORD send(const std::string& command) {
        char buffer[256];
        std::memset(buffer, 0x55, sizeof buffer);
        DWORD result = mciSendString(command.c_str(), buffer, sizeof buffer, 0);
        reply = std::memchr(buffer, 0, sizeof buffer) ? buffer : "<unterminated>";
        return result;
    }
    // What mciGetErrorString says of `code` now; "(none)" where it has no text.
    static std::string errorText(DWORD code) {
        char text[256];
        return mciGetErrorString(code, text, sizeof text) ? text : "(none)";
    }
    HWND videoWindow(const std::string& device) {
        if (send("status " + device + " window handle") != 0) return 0;
        return HWND(std::stoul(reply));
    }

    static void pump() {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    // Dispatches every message, timers included, until `ms` of virtual time have passed.
    static void letTimePass(DWORD ms) {
        DWORD end = win16::automation::virtualTime() + ms;
        while (win16::automation::virtualTime() < end) {
            pump();
            // With nothing left to wait for, time would never reach `end`, so the loop stops
            // early.
            if (!win16::automation::waitForMessage()) break;
        }
        pump();
    }
    // The files in the scratch folder, names only.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        // Directory order is unspecified; sorting lets tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
    std::string reply;
};
