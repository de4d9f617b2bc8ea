// qm5host call: one call of the module's entry point through a real host
// parameter block, then every field of the block that the module may write, so
// that a person can watch the protocol.
#include <cctype>
#include <cstdio>
#include <iomanip>
#include <ostream>

#include "commands.h"
#include "qm5/plugin_interface.h"
#include "qm5host/host_session.h"
#include "qm5host/module_loader.h"
#include "win16/automation.h"

namespace qm5host {

namespace {

// Writes the high word, a colon and the low word, each as four upper-case hex digits: 0x0012ABCD
// gives "0012:ABCD".
std::string farText(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", unsigned(value >> 16), unsigned(value & 0xFFFF));
    return text;
}

// The data pointer is printed as an address only; the samples behind it are not read.
void printAcquireRecord(const AcquireRecord& r, std::ostream& out) {
    out << "maxData: " << r.maxData << "\n"
        << "imageMode: " << r.imageMode << "\n"
        << "imageSize.v: " << r.imageSize.v << "\n"
        << "imageSize.h: " << r.imageSize.h << "\n"
        << "depth: " << r.depth << "\n"
        << "planes: " << r.planes << "\n"
        << "data: " << farText(r.data.value()) << "\n"
        << "theRect.top: " << r.theRect.top << "\n"
        << "theRect.left: " << r.theRect.left << "\n"
        << "theRect.bottom: " << r.theRect.bottom << "\n"
        << "theRect.right: " << r.theRect.right << "\n"
        << "loPlane: " << r.loPlane << "\n"
        << "hiPlane: " << r.hiPlane << "\n"
        << "colBytes: " << r.colBytes << "\n"
        << "rowBytes: " << r.rowBytes << "\n"
        << "planeBytes: " << r.planeBytes << "\n"
        << "planeMap: " << r.planeMap[0] << " " << r.planeMap[1] << " " << r.planeMap[2] << "\n";
}

}  // namespace

// Takes digits, a dot and one or two digits. Text with no dot, or with nothing on one side of it,
// gives nullopt, and a second dot fails the digit test.
std::optional<WindowsVersion> parseWindowsVersion(const std::string& text) {
    auto dot = text.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 == text.size() || text.size() - dot - 1 > 2)
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != dot && !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    int major = std::stoi(text.substr(0, dot));
    std::string minorDigits = text.substr(dot + 1);
    // The minor number counts in hundredths, so a single digit is padded: "3.1" becomes 3 and 10,
    // the same as "3.10", while "3.11" gives 11 and "3.05" gives 5.
    if (minorDigits.size() == 1) minorDigits += '0';
    int minor = std::stoi(minorDigits);
    if (major > 255) return std::nullopt;
    return WindowsVersion{major, minor};
}

int runCall(const CallOptions& options, std::ostream& out, std::ostream& err) {
    // Set before the module is loaded, so that its code already meets the chosen version.
    if (options.windowsVersion)
        win16::automation::setWindowsVersion(options.windowsVersion->major, options.windowsVersion->minor);

    // Declared ahead of the session, so the module is released after the session has been
    // destroyed.
    ModuleHandle module(options.module);
    FARPROC entry = entryPointOf(module, err);
    if (!entry) return 1;

    SessionCallbacks callbacks;
    callbacks.progress = [&out](long done, long total) { out << "progress: " << done << " of " << total << "\n"; };
    HostSession session(entry, std::move(callbacks));
    session.record().maxData = options.offer;
    session.record().imageSize.h = options.width;

    int16_t result = session.call(options.selector);
    // The hex base and the zero fill stay set on the stream, so both are put back here; otherwise
    // the record's numbers would come out in hex.
    out << "result: " << result << "\n"
        << "slot: 0x" << std::hex << std::setw(8) << std::setfill('0') << DWORD(session.slot()) << std::dec
        << std::setfill(' ') << "\n";
    if (options.selector != acquireSelectorAbout) printAcquireRecord(session.record(), out);
    // The block is printed even when the call fails. Any result but 0 makes the exit status 1, and
    // the actual value is in the "result:" line.
    return result == 0 ? 0 : 1;
}

}  // namespace qm5host
