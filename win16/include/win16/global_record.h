// A record in global memory, as a host hands records to a module: the module
// sees a far pointer, the host a native reference. Every byte starts as `Fill`
// (tests choose a sentinel, so that a field nobody wrote shows); the block is
// freed with the object.
#pragma once

#include <cstring>
#include <stdexcept>

#include "win16/windows.h"

namespace win16 {

template <class T, BYTE Fill = 0>
class GlobalRecord {
public:
    GlobalRecord() : handle_(GlobalAlloc(GMEM_MOVEABLE, sizeof(T))) {
        if (handle_) far_ = far_cast<T>(GlobalLock(handle_));
        if (!far_) {
            if (handle_) GlobalFree(handle_);
            throw std::runtime_error("no global memory for a host record");
        }
        std::memset(bytes(), Fill, sizeof(T));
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
    BYTE* bytes() const { return reinterpret_cast<BYTE*>(far_.get()); }

private:
    HGLOBAL handle_;
    FarPtr<T> far_ = nullptr;
};

}  // namespace win16
