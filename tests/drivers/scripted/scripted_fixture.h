// The standard drivers with "vorqm5" and "overlay" both served by the scripted
// driver, and a scratch folder for saves.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "drivers/drivers.h"
#include "drivers/scripted_driver.h"
#include "win16/mci_driver.h"
#include "win16/mmsystem.h"

namespace scriptedtest {

namespace fs = std::filesystem;

// Gives each test an emptied device registry, a reset scripted driver and an empty folder, and
// clears all three again afterwards. Its helpers send command strings and write, read back or
// count files. Both setup and teardown close devices before clearing the registry.
inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces any existing file; the temporary stream closes within the statement, so the bytes are
// written out before returning.
inline void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class ScriptedTest : public ::testing::Test {
protected:
    void SetUp() override {
        win16::mci::closeAllDevices();
        win16::mci::clearRegistry();
        registerStandardDrivers();
        drivers::scripted::registerDriver();
        win16::mci::setDeviceType("vorqm5", "scripted");
        win16::mci::setDeviceType("overlay", "scripted");
        drivers::scripted::reset();
        // The process id keeps test processes running side by side apart; tests within one process
        // reuse the path, so it is emptied first.
        dir = fs::temp_directory_path() / ("qm5-scripted-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        win16::mci::closeAllDevices();
        win16::mci::clearRegistry();
        drivers::scripted::reset();
        fs::remove_all(dir);
    }

    DWORD send(const std::string& command, std::string* reply = nullptr) {
        char buffer[256];
        // The fill holds no zero byte, so the reply ends only where the call itself terminates it.
        memset(buffer, 0x55, sizeof buffer);
        DWORD result = mciSendString(command.c_str(), buffer, sizeof buffer, 0);
        if (reply) *reply = buffer;
        return result;
    }

    // Counts direct entries, subfolders included, and throws if the folder doesn't exist.
    int filesIn(const fs::path& folder) {
        return int(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    fs::path dir;
};

}  // namespace scriptedtest
