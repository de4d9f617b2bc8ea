// The descriptor a front end waits on in select() or poll() during a scan: it
// is readable once the frame is there or the scan has ended, and stays so until
// the next scan begins. Raising it is a write() and nothing else, so that
// sane_cancel may raise it from a signal handler.
#pragma once

namespace qm5sane {

class ReadySignal {
public:
    ReadySignal();  // the pipe, or an invalid descriptor when the process has none left
    ~ReadySignal();
    ReadySignal(const ReadySignal&) = delete;
    ReadySignal& operator=(const ReadySignal&) = delete;

    bool valid() const { return readEnd_ >= 0; }
    int descriptor() const { return readEnd_; }
    void raise() const noexcept;  // async-signal-safe
    void clear() const;           // before a scan: unreadable again

private:
    int readEnd_ = -1;
    int writeEnd_ = -1;
};

}  // namespace qm5sane
