#pragma once
// One wizard at a time for each user: a second one would unload and load the
// CAN library under the first one's programming call.

#include <memory>

namespace platform {

class TInstanceLock {
public:
    // Takes the user's lock, or finds it held by another running wizard. A
    // lock left behind by a wizard that crashed is taken over.
    TInstanceLock();
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // False when another wizard of this user holds the lock.
    bool IsHeld() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace platform
