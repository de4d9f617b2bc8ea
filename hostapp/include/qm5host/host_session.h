// The host's side of the protocol with one module: the records a host passes
// (the platform data, the acquisition and About records, the module's data slot,
// the result word), built once in global memory, and the host's abort and
// progress procedures, each bound to this session. `about`, `call`, `acquire`
// and the SANE backend all talk to a module through one.
#pragma once

#include <functional>

#include "qm5/plugin_interface.h"
#include "win16/global_record.h"
#include "win16/windows.h"

namespace qm5host {

struct SessionCallbacks {
    // Each call of the host's progress procedure, with the module's counts.
    std::function<void(long done, long total)> progress;
    // Asked by the host's abort procedure: true stops the module. None: never.
    std::function<bool()> abort;
};

class HostSession {
public:
    // `entryPoint` is the module's ENTRYPOINT1; `owner` is the host window its
    // dialogs belong to. Throws std::runtime_error when global memory runs out.
    explicit HostSession(FARPROC entryPoint, SessionCallbacks callbacks = {}, HWND owner = 0);
    // Gives back the module's persistent block: it lives in the host's slot.
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // One call of the entry point, with the About record for About and the
    // acquisition record for any other selector; the module's result word.
    int16_t call(int16_t selector);

    AcquireRecord& record() const { return *acquire_; }
    LONG slot() const { return *slot_; }

private:
    WORD answerAbort();
    void reportProgress(LONG done, LONG total);

    FARPROC entryPoint_;
    SessionCallbacks callbacks_;
    win16::GlobalRecord<PlatformData> platform_;
    win16::GlobalRecord<AcquireRecord> acquire_;
    win16::GlobalRecord<AboutRecord> about_;
    win16::GlobalRecord<LONG> slot_;
    win16::GlobalRecord<int16_t> result_;
    FARPROC abortProc_;
    FARPROC progressProc_;
};

}  // namespace qm5host
