// A recording driver behind mciSendString, and a fixture that installs it
// under the device types "vorqm5" and "overlay" with nothing else open.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win16/mci_driver.h"
#include "win16/mmsystem.h"

namespace mcitest {

using win16::mci::Command;
using win16::mci::Device;
using win16::mci::OpenRequest;

// A command and the device that received it, by the index of its open.
struct Delivered {
    size_t device;
    Command command;
};

struct DriverLog {
    std::vector<OpenRequest> opens;
    std::vector<Delivered> commands;
    int destroyed = 0;
    DWORD openResult = 0;
    // Answers every command; by default 0 and an empty reply.
    std::function<DWORD(const Command&, std::string&)> answer;
};

class FakeDevice : public Device {
public:
    explicit FakeDevice(DriverLog& log) : log_(log), index_(log.opens.size() - 1) {}
    ~FakeDevice() override { ++log_.destroyed; }
    DWORD command(const Command& command, std::string& reply) override {
        log_.commands.push_back({index_, command});
        return log_.answer ? log_.answer(command, reply) : 0;
    }

private:
    DriverLog& log_;
    size_t index_;
};

class MciTest : public ::testing::Test {
protected:
    void SetUp() override {
        win16::mci::closeAllDevices();
        win16::mci::clearRegistry();
        win16::mci::registerDriver("fake", [this](const OpenRequest& request, std::unique_ptr<Device>& device) {
            log.opens.push_back(request);
            if (log.openResult == 0) device = std::make_unique<FakeDevice>(log);
            return log.openResult;
        });
        win16::mci::setDeviceType("vorqm5", "fake");
        win16::mci::setDeviceType("overlay", "fake");
    }
    void TearDown() override {
        win16::mci::closeAllDevices();
        win16::mci::clearRegistry();
        win16::mci::unregisterDriver("fake");
    }

    // Sends with a reply buffer pre-filled with a sentinel.
    DWORD send(const std::string& command, std::string* reply = nullptr) {
        char buffer[256];
        memset(buffer, 0x55, sizeof buffer);
        DWORD result = mciSendString(command.c_str(), buffer, sizeof buffer, 0);
        if (reply) *reply = buffer;
        return result;
    }

    DriverLog log;
};

}  // namespace mcitest
