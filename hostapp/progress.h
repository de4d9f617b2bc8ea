// The acquisition's progress as a bar on a terminal, fed by the module's calls
// of the host's progress procedure. Off a terminal it writes nothing, so that
// logs and pipes carry no carriage-return clutter.
#pragma once

#include <iosfwd>
#include <string>

namespace qm5host {

// True when standard error is a terminal.
bool standardErrorIsTerminal();

class ProgressBar {
public:
    ProgressBar(std::ostream& out, bool enabled) : out_(out), enabled_(enabled) {}
    ~ProgressBar() { finish(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Redraws the line when what it shows has changed. The module's counts are
    // taken as they come: a total of 0 or less shows no percentage, and done is
    // kept within 0 and the total.
    void update(long done, long total);
    // Ends the line, if one was drawn.
    void finish();

    static std::string render(long done, long total);

private:
    std::ostream& out_;
    bool enabled_;
    bool drawn_ = false;
    std::string shown_;
};

}  // namespace qm5host
