// qm5host mci: MCI command strings sent one after another to the configured
// devices, each answered with its result, the error text and the reply, so
// that a person can drive the board from a terminal.
#include <ostream>

#include "commands.h"
#include "win16/mmsystem.h"

namespace qm5host {

namespace {

// MCI errors print as numbers; the bitmap driver's codes are negative 32-bit
// values, which read better signed.
std::string resultText(DWORD result) { return std::to_string(LONG(result)); }

}  // namespace

int runMci(const MciOptions& options, std::ostream& out, std::ostream& err) {
    if (options.commands.empty()) {
        err << "qm5host: mci takes one or more command strings, for example \"open vorqm5 alias q\"\n";
        return 2;
    }
    bool allSucceeded = true;
    for (const std::string& command : options.commands) {
        char reply[256] = "";
        DWORD result = mciSendString(command.c_str(), reply, sizeof reply, 0);
        out << "> " << command << "\n"
            << "result: " << resultText(result) << "\n";
        if (result != 0) {
            char text[256] = "";
            if (!mciGetErrorString(result, text, sizeof text)) lstrcpy(text, "(no text for this code)");
            out << "error: " << text << "\n";
            allSucceeded = false;
        }
        out << "reply: " << reply << "\n";
    }
    return allSucceeded ? 0 : 1;
}

}  // namespace qm5host
