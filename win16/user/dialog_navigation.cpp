// GetNextDlgTabItem and GetNextDlgGroupItem: where Tab and the arrow keys take
// the focus. Controls count in the template's order; one that is hidden or
// disabled is passed over, as it cannot take the focus.
#include <algorithm>
#include <vector>

#include "user/dialog_manager.h"
#include "user/window_table.h"

namespace win16::user {
namespace {

DWORD styleOf(HWND control) { return DWORD(GetWindowLong(control, GWL_STYLE)); }

bool canTakeFocus(HWND control) { return IsWindowVisible(control) && IsWindowEnabled(control); }

// A dialog's controls in template order; any other window's children in the
// order they were made.
std::vector<HWND> controlsOf(HWND dialog) {
    std::vector<HWND> controls;
    if (const DialogRecord* record = findDialog(dialog)) {
        for (HWND control : record->controls)
            if (IsWindow(control)) controls.push_back(control);
    } else if (const Window* w = findWindow(dialog)) {
        controls.assign(w->children.rbegin(), w->children.rend());
    }
    return controls;
}

// The control `steps` places after `from` among `candidates` (wrapping round,
// backwards for `previous`) that `eligible` accepts; `from` itself when no
// other is, 0 when none is.
template <class Eligible>
HWND nextAmong(const std::vector<HWND>& candidates, HWND from, bool previous, Eligible eligible) {
    if (candidates.empty()) return 0;
    auto found = std::find(candidates.begin(), candidates.end(), from);
    size_t count = candidates.size();
    // Not among them: start as if just before the first (or after the last).
    size_t at = found == candidates.end() ? (previous ? 0 : count - 1) : size_t(found - candidates.begin());
    for (size_t step = 1; step <= count; ++step) {
        size_t i = previous ? (at + count - step) % count : (at + step) % count;
        if (eligible(candidates[i])) return candidates[i];
    }
    return 0;
}

// The group holding `control`: from the WS_GROUP control at or before it up to
// the next WS_GROUP control; the first control starts a group of its own accord.
std::vector<HWND> groupOf(const std::vector<HWND>& controls, HWND control) {
    auto at = std::find(controls.begin(), controls.end(), control);
    if (at == controls.end()) return {};
    auto first = at;
    while (first != controls.begin() && !(styleOf(*first) & WS_GROUP)) --first;
    auto last = at + 1;
    while (last != controls.end() && !(styleOf(*last) & WS_GROUP)) ++last;
    return std::vector<HWND>(first, last);
}

}  // namespace
}  // namespace win16::user

using namespace win16::user;

extern "C" HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    if (!validWindow(dialog, "GetNextDlgTabItem")) return 0;
    return nextAmong(controlsOf(dialog), control, previous != FALSE,
                     [](HWND c) { return (styleOf(c) & WS_TABSTOP) && canTakeFocus(c); });
}

extern "C" HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    if (!validWindow(dialog, "GetNextDlgGroupItem")) return 0;
    return nextAmong(groupOf(controlsOf(dialog), control), control, previous != FALSE, canTakeFocus);
}
