#pragma once
// The simulated world as a scenario describes it: cards with their channels,
// identities and programming behaviour, and an optional second channel set.

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace zelsim {

enum class EFamily { Vaxo, Zentu };

// What busGetChannelData reports for one channel.
struct TChannelItems {
    uint32_t hardwareType = 0;
    int32_t cardNumber = 0;
    int32_t channelOnCard = 0;
    int32_t serial = 0;
    std::array<uint16_t, 4> firmware{}; // w0..w3
    std::array<uint8_t, 8> product{};
    std::string name;   // at most 65 bytes; exactly 65 means no zero byte
    std::string driver; // same
    std::set<int32_t> failItems;
};

struct TCard {
    std::vector<TChannelItems> channels;
    int32_t cardNumber = 0;
    int32_t serial = 0;
    EFamily family = EFamily::Zentu;
    std::vector<int32_t> identity; // 2 or 3 values
    bool identityFails = false;
    int programMs = 2000;
    int programBlocks = 10;
    int programResult = 0;
    int failAfterBlocks = -1;
    int vanishAfterBlocks = -1;
    bool printThread = false;   // the programming call prints from a thread of the library's own
    int reappearMs = 0;         // after a restart the channels are gone for this long
    bool keepsFirmware = false; // programming succeeds, but the device keeps its version
    bool staysAway = false;     // after a restart the device never comes back
};

struct TScenario {
    std::vector<TCard> sets[2]; // the first set, then the second one
    bool hasSecondSet = false;
    int secondAfterInit = -1;   // the second set from initialisation N+1 on
    std::string secondWhenFile; // the second set while this file exists
    std::string stateFile;      // programmed versions kept across processes
};

// Parses scenario text; on failure returns false and sets error ("line N: ...").
bool ParseScenario(const std::string& text, TScenario& scenario, std::string& error);

} // namespace zelsim
