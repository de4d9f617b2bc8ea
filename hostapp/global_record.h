// A record in global memory, as the host hands records to a module: the module
// sees a far pointer, the host a native reference. Freed with the object.
#pragma once

#include <cstring>
#include <stdexcept>

#include "win16/windows.h"

namespace qm5host {

template <class T>
class GlobalRecord {
public:
    GlobalRecord() : handle_(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(T))) {
        if (handle_) far_ = far_cast<T>(GlobalLock(handle_));
        if (!far_) {
            if (handle_) GlobalFree(handle_);
            throw std::runtime_error("no global memory for a host record");
        }
    }
    ~GlobalRecord() {
        GlobalUnlock(handle_);
        GlobalFree(handle_);
    }
    GlobalRecord(const GlobalRecord&) = delete;
    GlobalRecord& operator=(const GlobalRecord&) = delete;

    FarPtr<T> far() const { return far_; }
    T& operator*() const { return *far_.get(); }
    T* operator->() const { return far_.get(); }

private:
    HGLOBAL handle_;
    FarPtr<T> far_ = nullptr;
};

}  // namespace qm5host
