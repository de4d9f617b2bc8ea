// The scripted driver: every command is recorded, then answered from the
// queue a test filled, else from the driver's options, else with 0 and "".
#include "drivers/scripted_driver.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "scripted/file_copy.h"
#include "win16/mci_driver.h"
#include "win16/mmsystem.h"

namespace drivers::scripted {

namespace {

struct Answer {
    DWORD result;
    std::string reply;
};

struct Script {
    std::mutex lock;
    std::deque<Answer> answers;
    std::vector<Received> received;
};

Script& script() {
    static Script instance;
    return instance;
}

// Records the command and takes the next queued answer, if there is one.
bool record(Received command, Answer& answer) {
    Script& s = script();
    std::lock_guard hold(s.lock);
    s.received.push_back(std::move(command));
    if (s.answers.empty()) return false;
    answer = std::move(s.answers.front());
    s.answers.pop_front();
    return true;
}

using win16::mci::isKeyword;

class ScriptedDevice : public win16::mci::Device {
public:
    explicit ScriptedDevice(std::map<std::string, std::string> options) : options_(std::move(options)) {}

    DWORD command(const win16::mci::Command& command, std::string& reply) override {
        Answer answer;
        if (record({command.text, command.verb, command.device, command.words}, answer)) {
            reply = answer.reply;
            return answer.result;
        }
        if (command.verb == "save") return save(command.words);
        if (command.verb == "where") reply = option("where");
        bool windowHandle = command.words.size() == 2 && isKeyword(command.words[0], "window") && isKeyword(command.words[1], "handle");
        if (command.verb == "status" && windowHandle) reply = option("window");
        return 0;
    }

private:
    // "save NAME FILE [form words]": the file is the first word, whatever form follows.
    DWORD save(const std::vector<std::string>& words) const {
        auto source = options_.find("save");
        if (source == options_.end()) return 0;
        if (words.empty()) return MCIERR_MISSING_PARAMETER;
        return copyFile(source->second, words[0]);
    }

    std::string option(const char* key) const {
        auto found = options_.find(key);
        return found == options_.end() ? std::string() : found->second;
    }

    std::map<std::string, std::string> options_;
};

}  // namespace

void queueAnswer(DWORD result, const std::string& reply) {
    Script& s = script();
    std::lock_guard hold(s.lock);
    s.answers.push_back({result, reply});
}

std::vector<Received> received() {
    Script& s = script();
    std::lock_guard hold(s.lock);
    return s.received;
}

void reset() {
    Script& s = script();
    std::lock_guard hold(s.lock);
    s.answers.clear();
    s.received.clear();
}

void registerDriver() {
    // An open's queued reply has nowhere to go; its result decides whether the
    // device opens.
    win16::mci::registerDriver("scripted", [](const win16::mci::OpenRequest& request, std::unique_ptr<win16::mci::Device>& device) {
        Answer answer;
        if (record({request.text, "open", request.deviceType, request.words}, answer) && answer.result != 0) return answer.result;
        device = std::make_unique<ScriptedDevice>(request.options);
        return DWORD(0);
    });
}

}  // namespace drivers::scripted
