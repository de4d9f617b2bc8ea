/*
 * Carries selector calls to a module's entry point and brings the module's abort and progress
 * calls back to the session's callbacks. The records, the slot and the result word belong to the
 * session, so what one call leaves in them is there for the next.
 */
#include "qm5host/host_session.h"

namespace qm5host {

namespace {

// What the result word holds before each call, so a module that never writes it shows.
constexpr int16_t kResultSentinel = 0x5555;

}  // namespace

HostSession::HostSession(FARPROC entryPoint, SessionCallbacks callbacks, HWND owner)
    : entryPoint_(entryPoint),
      callbacks_(std::move(callbacks)),
      abortProc_(MakeProcInstance<&HostSession::answerAbort>(this, 0)),
      progressProc_(MakeProcInstance<&HostSession::reportProgress>(this, 0)) {
    platform_->hwnd = owner;
    acquire_->platformData = platform_.far();
    acquire_->abortProc = HostAbortProc::fromProc(abortProc_);
    acquire_->progressProc = HostProgressProc::fromProc(progressProc_);
    about_->platformData = platform_.far();
}

HostSession::~HostSession() {
    // A handle still in the slot's low word when the session ends is freed here.
    if (LOWORD(*slot_)) GlobalFree(LOWORD(*slot_));
    FreeProcInstance(progressProc_);
    FreeProcInstance(abortProc_);
}

int16_t HostSession::call(int16_t selector) {
    // About has a record of its own; every other selector shares the acquire record.
    FarPtr<void> block = selector == acquireSelectorAbout ? FarPtr<void>(about_.far()) : FarPtr<void>(acquire_.far());
    *result_ = kResultSentinel;
    CallFarProc<EntryPointProc>(entryPoint_, selector, block, slot_.far(), result_.far());
    return *result_;
}

// Without an abort callback the answer is 0.
WORD HostSession::answerAbort() { return callbacks_.abort && callbacks_.abort() ? 1 : 0; }

void HostSession::reportProgress(LONG done, LONG total) {
    if (callbacks_.progress) callbacks_.progress(done, total);
}

}  // namespace qm5host
