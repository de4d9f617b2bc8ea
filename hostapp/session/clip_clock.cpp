#include "qm5host/clip_clock.h"

#include <cstdlib>
#include <map>

#include "drivers/source_text.h"
#include "win16/mci_driver.h"

namespace qm5host {

void ClipClock::applyToDrivers(const std::string& device) {
    std::map<std::string, std::string> settings = win16::mci::driverOptions("qm5");
    const std::string& source = settings["source"];
    const std::string playing = device + '\n' + source;
    if (written_.empty() || settings["start"] != written_) settingsStart_ = settings["start"];
    // Read as the open reads it: a camera under a name of its own is no clip.
    const drivers::SourceTextKind kind =
        drivers::classifySourceToOpen(source, drivers::SourceTrust::NamedBy::LocalUser).kind;
    if (kind != drivers::SourceTextKind::File || playing != playing_) {
        playing_ = playing;
        playedSeconds_ = 0;
    }
    if (playedSeconds_ <= 0) return;
    // A start= the driver cannot read is left for it to refuse, as ever.
    const std::string& start = settingsStart_;
    char* end = nullptr;
    double from = start.empty() ? 0 : std::strtod(start.c_str(), &end);
    if (!start.empty() && (end == start.c_str() || *end != '\0')) return;
    written_ = std::to_string(from + playedSeconds_);
    for (const char* driver : {"qm5", "overlay"}) win16::mci::setDriverOption(driver, "start", written_);
}

}  // namespace qm5host
