#pragma once
// The simulator's one world, shared by the three libraries, and the call trace.

#include "devlibs/flash_libs.h"
#include "sim/scenario.h"

#include <array>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace zelsim {

// Status codes of the simulated libraries (documented in sim/README.md).
enum : int32_t {
    kOk = 0,
    kNotInitialised = -1,
    kBadChannel = -2,
    kBadHandle = -3,
    kBufferTooSmall = -4,
    kUnknownItem = -5,
    kItemFailed = -6,
    kNullPointer = -7,
    kBadArgument = -8,
    kNoSuchCard = -10,
    kWrongFamily = -11,
    kIdentityFailed = -12,
    kNoFileName = -20,
    kNoDescription = -21,
    kNoImage = -22,
    kPackageDoesNotFit = -23,
    kDeviceRemoved = -24,
    kMatchNoFit = 1,
    kMatchNoFile = 2,
    kMatchNoIdentities = 3,
};

struct TChannelRef {
    size_t card = 0;
    size_t channel = 0;
};

struct TWorld {
    TScenario scenario;
    bool initialised = false;
    int initCalls = 0;
    int listedSet = 0;                 // the set the channel list was built from
    std::vector<TChannelRef> channels; // as of the last initialisation
    std::map<int32_t, int32_t> handles;
    int32_t nextHandle = 1;
    std::map<int32_t, std::array<uint16_t, 4>> programmed; // serial -> firmware words
    std::set<int32_t> removed;                             // serials of cards pulled while programmed
    // Serials of cards restarted and not back yet, with the moment they come back.
    std::map<int32_t, std::chrono::steady_clock::time_point> awayUntil;
    PrintfCallbackFn callbacks[2] = {nullptr, nullptr};
    std::string fileNames[2];

    // The set attached right now (the trigger file is looked at now).
    int AttachedSet() const;
    // The card with this card number in the attached set, or null.
    const TCard* FindCard(int32_t cardNumber) const;
    // Pulled while programmed, or away after a restart.
    bool IsRemoved(const TCard& card) const;
    // The card was restarted: its channels go at once and come back after
    // its reappear_ms, or never (stays_away).
    void Restarted(const TCard& card);
    // Keeps only the listed channels of cards still attached.
    void DropRemovedChannels();
    void ListChannels();
    std::array<uint16_t, 4> Firmware(const TChannelItems& channel) const;
    void LoadState();
    void SaveState() const;
};

// Locks the world for the life of the object; the first lock loads the scenario.
class TWorldLock {
public:
    TWorldLock();
    TWorld& operator*() { return *m_world; }
    TWorld* operator->() { return m_world; }

private:
    std::unique_lock<std::mutex> m_lock;
    TWorld* m_world;
};

// Replaces the world; false and error set when the text does not parse.
bool ResetWorld(const std::string& text, std::string& error);
std::string LastError();
void SetLastError(const std::string& error);

} // namespace zelsim
