// The open handles. sane_cancel looks its handle up from inside a front end's
// signal handler, where nothing may lock, allocate or walk a container that the
// interrupted code may be changing: each handle is published in a fixed slot
// that is read and written atomically. A handle is unpublished before it is
// destroyed, so a lookup finds it alive or not at all.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>

namespace qm5sane {

template <typename T, size_t Slots>
class HandleTable {
public:
    static_assert(std::atomic<T*>::is_always_lock_free, "lookups run in signal handlers");

    ~HandleTable() { clear(); }

    // The handle's address, or null when every slot is taken.
    T* add(std::unique_ptr<T> handle) {
        for (size_t i = 0; i < Slots; ++i) {
            if (owned_[i]) continue;
            owned_[i] = std::move(handle);
            published_[i].store(owned_[i].get());
            return owned_[i].get();
        }
        return nullptr;
    }

    // Async-signal-safe.
    T* find(const void* handle) const {
        if (!handle) return nullptr;
        for (const auto& slot : published_)
            if (T* h = slot.load(); h == handle) return h;
        return nullptr;
    }

    bool remove(const void* handle) {
        for (size_t i = 0; i < Slots; ++i) {
            if (!handle || published_[i].load() != handle) continue;
            published_[i].store(nullptr);
            owned_[i].reset();
            return true;
        }
        return false;
    }

    void clear() {
        for (size_t i = 0; i < Slots; ++i) {
            published_[i].store(nullptr);
            owned_[i].reset();
        }
    }

private:
    std::array<std::unique_ptr<T>, Slots> owned_;
    std::array<std::atomic<T*>, Slots> published_{};
};

}  // namespace qm5sane
