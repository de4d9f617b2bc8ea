// A driver's own codes have texts only it knows, and the board's name the
// very source an open failed on; so the text goes with the answer that
// carried the code, on the thread that asked, as a result goes back to its
// caller and nowhere else.
#include "mmsystem/driver_errors.h"

#include <utility>

#include "kernel/trace.h"
#include "win16/mci_driver.h"
#include "win16/mmsystem.h"

namespace win16::mci {
namespace {

struct Texts {
    DWORD pendingCode = 0;  // given by the driver during the command under way
    std::string pendingText;
    DWORD lastCode = 0;  // of the thread's last answer
    std::string lastText;
};

thread_local Texts texts;

bool isDriverCode(DWORD code) { return code >= MCIERR_CUSTOM_DRIVER_BASE && code <= MCIERR_CUSTOM_DRIVER_LAST; }

}  // namespace

DWORD driverError(DWORD code, std::string text) {
    if (!isDriverCode(code)) {
        trace("driverError: " + std::to_string(code) + " is not a driver's own code; its text is dropped");
        return code;
    }
    texts.pendingCode = code;
    texts.pendingText = std::move(text);
    return code;
}

DriverErrorScope::DriverErrorScope()
    : outerCode_(std::exchange(texts.pendingCode, 0)), outerText_(std::exchange(texts.pendingText, {})) {}

DriverErrorScope::~DriverErrorScope() {
    texts.pendingCode = outerCode_;
    texts.pendingText = std::move(outerText_);
}

void DriverErrorScope::answered(DWORD result) {
    bool given = isDriverCode(result) && texts.pendingCode == result;
    texts.lastCode = given ? result : 0;
    texts.lastText = given ? std::move(texts.pendingText) : std::string();
    texts.pendingCode = 0;
    texts.pendingText.clear();
}

bool driverErrorText(DWORD code, std::string& text) {
    if (!isDriverCode(code) || texts.lastCode != code) return false;
    text = texts.lastText;
    return true;
}

}  // namespace win16::mci
