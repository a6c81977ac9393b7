#pragma once
// One wizard at a time: a second one would unload and load the CAN library
// under the first one's programming call. Linux keys it on the user; Windows
// on the computer, since another session's wizard drives the same hardware.

#include <memory>

namespace platform {

// Names the lock instead of the user's own, when set and not empty: tests and
// automation that start wizards side by side give each its own lock, and a
// wizard the user has open does not count for them.
inline constexpr char kInstanceLockVariable[] = "ZENTUFLASH_INSTANCE_LOCK";

class TInstanceLock {
public:
    // Takes the lock, or finds it held by another running wizard. The lock
    // goes with the process that holds it, however that ends.
    // Linux: the name "zentuflash-<user id>" among the abstract Unix sockets,
    // the same whatever the environment says.
    // Windows: the mutex Global\zentuflash_gui-one-wizard, which the other
    // integrity levels and users may wait on.
    // A lock that cannot be taken at all (no socket, a name that cannot be
    // bound, one another user holds) is said on standard error and the
    // wizard runs without it.
    TInstanceLock();
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // False only when another wizard holds the lock.
    bool IsHeld() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace platform
