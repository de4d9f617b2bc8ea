// Far procedures: 32-bit values that stand for native procedures in records
// shared with 16-bit code, resolved through a thunk table.
//
// Every value lies in one segment of the selector table reserved for thunks, so a
// far procedure never resolves as data nor a data pointer as a procedure. The low
// word indexes the thunk table; fresh entries are used before released ones, and
// released ones return oldest first, so a stale value keeps faulting for as long
// as the table allows.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/handle_slots.h"
#include "kernel/hex_text.h"
#include "kernel/recent_thunks.h"
#include "kernel/selector_table.h"
#include "kernel/trace.h"

namespace win16 {

constinit RecentThunks recentFarProcs;

}  // namespace win16

namespace {

using namespace win16::kernel;

struct Thunk {
    Win16NativeProc proc = nullptr;  // null: free
    DWORD signature = 0;  // interned (Win16SignatureOf); 0: untyped, callable as anything
    HINSTANCE instance = 0;
    void* context = nullptr;  // handed to `proc` before the caller's arguments, when set
};

struct ThunkTable {
    std::mutex lock;
    WORD selector = 0;  // reserved on first registration
    HandleSlots<Thunk> entries{1, 0x10000};  // a value's low word; entry 0 is never used
    win16::RecentThunks& recent = win16::recentFarProcs;
};

ThunkTable& thunks() {
    static ThunkTable instance;
    return instance;
}

// Signatures by content, each under one number for the life of the process:
// two numbers are equal exactly when their texts are, so a call compares two
// integers where it compared two strings, and the check is the same check.
struct SignatureNames {
    std::mutex lock;
    std::unordered_map<std::string, DWORD> numbers;
    std::vector<std::string> texts = std::vector<std::string>(1);  // number 0 is "untyped"
};

SignatureNames& signatureNames() {
    static SignatureNames instance;
    return instance;
}

std::string textOf(DWORD number) {
    SignatureNames& names = signatureNames();
    std::lock_guard guard(names.lock);
    return number < names.texts.size() ? names.texts[number] : std::string();
}

std::string readable(const char* signature) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(
        abi::__cxa_demangle(signature, nullptr, nullptr, &status), &std::free);
    return status == 0 && text ? text.get() : signature;
}

// The live entry behind a value, or null. The caller holds the lock.
Thunk* liveThunk(ThunkTable& table, DWORD value) {
    if (table.selector == 0 || HIWORD(value) != table.selector) return nullptr;
    Thunk* thunk = table.entries.find(LOWORD(value));
    return thunk && thunk->proc ? thunk : nullptr;
}

bool reserveSegment(ThunkTable& table) {
    if (table.selector != 0) return true;
    SelectorTable& selectors = selectorTable();
    std::lock_guard guard(selectors.mutex);
    Segment segment;
    segment.kind = SegmentKind::Thunk;
    auto index = selectors.allocate(std::move(segment));
    if (!index) return false;
    table.selector = selectorOf(*index);
    return true;
}

}  // namespace

namespace {

DWORD registerThunk(Win16NativeProc proc, void* context, const char* signature, HINSTANCE instance) {
    ThunkTable& table = thunks();
    std::lock_guard guard(table.lock);
    if (!reserveSegment(table)) {
        win16::trace("MakeProcInstance: no selector left for the far procedure segment");
        return 0;
    }
    auto index = table.entries.take();
    if (!index) {
        win16::trace("MakeProcInstance: all 65535 far procedures are in use");
        return 0;
    }
    table.recent.forget();
    Thunk& thunk = table.entries[*index];
    thunk.proc = proc;
    thunk.signature = signature ? Win16SignatureOf(signature) : 0;
    thunk.instance = instance;
    thunk.context = context;
    return MAKELONG(*index, table.selector);
}

}  // namespace

extern "C" DWORD Win16RegisterFarProc(Win16NativeProc proc, const char* signature, HINSTANCE instance) {
    if (!proc) {
        win16::trace("MakeProcInstance: no procedure given");
        return 0;
    }
    return registerThunk(proc, nullptr, signature, instance);
}

extern "C" DWORD Win16RegisterBoundFarProc(Win16NativeProc proc, void* context, const char* signature,
                                           HINSTANCE instance) {
    // Without its object the procedure would be called with the wrong arguments.
    if (!proc || !context) {
        win16::trace("MakeProcInstance: no procedure or no object given");
        return 0;
    }
    return registerThunk(proc, context, signature, instance);
}

extern "C" void Win16UnregisterFarProc(DWORD value) {
    ThunkTable& table = thunks();
    std::lock_guard guard(table.lock);
    Thunk* thunk = liveThunk(table, value);
    if (!thunk) {
        win16::trace("FreeProcInstance: " + win16::hexDword(value) + " is not a live far procedure");
        return;
    }
    table.recent.forget();
    *thunk = Thunk{};
    table.entries.release(LOWORD(value));
}

extern "C" DWORD Win16SignatureOf(const char* signature) {
    SignatureNames& names = signatureNames();
    std::lock_guard guard(names.lock);
    auto [entry, added] = names.numbers.try_emplace(signature, DWORD(names.texts.size()));
    if (added) names.texts.emplace_back(signature);
    return entry->second;
}

namespace {

// A procedure not called lately, or one that faults; kept out of line so that
// the calls answered from the recent ones pay nothing for its frame.
[[gnu::noinline]] Win16NativeProc resolveThroughTable(DWORD value, DWORD signature, void** context) {
    ThunkTable& table = thunks();
    std::lock_guard guard(table.lock);
    Thunk* thunk = liveThunk(table, value);
    if (!thunk) {
        bool inSegment = table.selector != 0 && HIWORD(value) == table.selector;
        win16::raiseFault("far procedure " + win16::hexDword(value) + ": " +
                          (value == 0   ? "null procedure"
                           : inSegment ? "freed or never made"
                                       : "not in the far procedure segment"));
    }
    if (thunk->signature && signature && thunk->signature != signature) {
        win16::raiseFault("far procedure " + win16::hexDword(value) + ": made for " +
                          readable(textOf(thunk->signature).c_str()) + ", called as " +
                          readable(textOf(signature).c_str()) + " (instance " + std::to_string(thunk->instance) + ")");
    }
    table.recent.remember(value, {thunk->proc, thunk->signature, thunk->context});
    if (context) *context = thunk->context;
    return thunk->proc;
}

}  // namespace

extern "C" Win16NativeProc Win16ResolveTypedFarProc(DWORD value, DWORD signature, void** context) {
    // Asked of the instance itself, which needs no guard of a local static:
    // the host's procedures are called once a row.
    if (auto recent = win16::recentFarProcs.find(value)) {
        if (!recent->signature || !signature || recent->signature == signature) {
            if (context) *context = recent->context;
            return recent->proc;
        }
    }
    return resolveThroughTable(value, signature, context);
}

extern "C" Win16NativeProc Win16ResolveFarProc(DWORD value, const char* signature, void** context) {
    return Win16ResolveTypedFarProc(value, signature ? Win16SignatureOf(signature) : 0, context);
}

extern "C" void FreeProcInstance(FARPROC proc) { Win16UnregisterFarProc(proc.value); }
