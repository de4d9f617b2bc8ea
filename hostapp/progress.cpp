/*
 * Turns row counts into a line of text and redraws it in place, remembering the last text to skip
 * repeats and to erase leftovers.
 */
#include "progress.h"

#include <algorithm>
#include <ostream>
#include <unistd.h>

namespace qm5host {

namespace {

constexpr int kBarCells = 30;

}  // namespace

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::string ProgressBar::render(long done, long total) {
    if (total <= 0) return "acquiring: row " + std::to_string(std::max(done, 0L));
    long kept = std::clamp(done, 0L, total);
    // Both divisions round down, so the bar is full only when all rows are done: 50 of 200 rows
    // give 7 cells and 25%.
    int cells = int(kept * kBarCells / total);
    int percent = int(kept * 100 / total);
    std::string text = "acquiring [";
    text.append(size_t(cells), '#');
    text.append(size_t(kBarCells - cells), ' ');
    text += "] " + std::to_string(percent) + "% (" + std::to_string(kept) + " of " + std::to_string(total) + " rows)";
    return text;
}

void ProgressBar::update(long done, long total) {
    if (!enabled_) return;
    std::string text = render(done, total);
    if (drawn_ && text == shown_) return;
    // Pad over the rest of a longer previous line.
    std::string line = text;
    if (shown_.size() > line.size()) line.append(shown_.size() - line.size(), ' ');
    out_ << '\r' << line << std::flush;
    shown_ = std::move(text);
    drawn_ = true;
}

// Clearing the state makes a second call harmless, as when the destructor follows an explicit
// finish.
void ProgressBar::finish() {
    if (!drawn_) return;
    out_ << '\n' << std::flush;
    drawn_ = false;
    shown_.clear();
}

}  // namespace qm5host
