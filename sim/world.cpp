/*
 * Keeps the one simulated world in memory and decides which cards and channels can be seen at a
 * given moment. The scenario text comes from the environment, the demo or ResetWorld, is parsed
 * into a local copy and replaces the world's only on success; the saved firmware words are then
 * read on top. Initialisation lists channels as indexes into one card set, and restarts take
 * entries out of that list. The TWorld methods take no lock themselves, so callers hold a
 * TWorldLock around them.
 */
#include "sim/world.h"

#include "sim/text_util.h"
#include "sim/trace.h"
#include "zelsim_demo_scenario.h" // generated from demo/scenario.txt

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zelsim {

namespace {

// Guards the three variables below. It is not recursive: a thread that holds a TWorldLock must not
// call ResetWorld, LastError or SetLastError, which lock it too.
std::mutex g_worldMutex;
TWorld g_world;
bool g_loaded = false;
std::string g_lastError;

std::string DemoScenarioText()
{
    return std::string(reinterpret_cast<const char*>(kZelsimDemoScenario), sizeof kZelsimDemoScenario);
}

// Called with the world locked, once per process: the environment's scenario or the demo's.
void LoadAtStart()
{
    std::string text = DemoScenarioText();
    std::string origin = "the built-in demo scenario";
    if (const char* path = std::getenv("ZELSIM_SCENARIO"); path != nullptr && *path != '\0') {
        origin = path;
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            // The demo is not used as a substitute here: the world stays empty and the message is
            // kept for LastError.
            g_lastError = std::string("cannot read the scenario file ") + path;
            std::fprintf(stderr, "zelsim: %s; no devices are attached\n", g_lastError.c_str());
            return;
        }
        std::ostringstream content;
        content << file.rdbuf();
        text = content.str();
    }
    TScenario scenario;
    if (!ParseScenario(text, scenario, g_lastError)) {
        std::fprintf(stderr, "zelsim: %s, %s; no devices are attached\n", origin.c_str(), g_lastError.c_str());
        return;
    }
    g_world.scenario = std::move(scenario);
    g_world.LoadState();
}

} // namespace

TWorldLock::TWorldLock() : m_lock(g_worldMutex), m_world(&g_world)
{
    if (!g_loaded) {
        // Set before loading, so a scenario that fails to load is not tried again at each lock.
        g_loaded = true;
        LoadAtStart();
    }
}

bool ResetWorld(const std::string& text, std::string& error)
{
    TScenario scenario;
    std::lock_guard<std::mutex> lock(g_worldMutex);
    // Set even if the parse below fails, so that a later TWorldLock does not load the start
    // scenario over this choice.
    g_loaded = true;
    if (!ParseScenario(text, scenario, error)) {
        g_lastError = error;
        return false;
    }
    g_lastError.clear();
    // A fresh world also forgets handles, callbacks, file names and the count of initialisations.
    // The scenario has to be in place before LoadState, which takes the file name from it.
    g_world = TWorld{};
    g_world.scenario = std::move(scenario);
    g_world.LoadState();
    ClearTrace();
    return true;
}

std::string LastError()
{
    std::lock_guard<std::mutex> lock(g_worldMutex);
    return g_lastError;
}

void SetLastError(const std::string& error)
{
    std::lock_guard<std::mutex> lock(g_worldMutex);
    g_lastError = error;
}

int TWorld::AttachedSet() const
{
    if (!scenario.hasSecondSet)
        return 0;
    // With secondAfterInit 2, calls 1 and 2 see set 0 and the third sees set 1; a negative value
    // turns this rule off. The trigger file below works independently, and deleting it brings set
    // 0 back.
    if (scenario.secondAfterInit >= 0 && initCalls > scenario.secondAfterInit)
        return 1;
    if (!scenario.secondWhenFile.empty()) {
        std::error_code error;
        if (std::filesystem::exists(scenario.secondWhenFile, error))
            return 1;
    }
    return 0;
}

const TCard* TWorld::FindCard(int32_t cardNumber) const
{
    for (const TCard& card : scenario.sets[AttachedSet()]) {
        if (card.cardNumber == cardNumber && !IsRemoved(card))
            return &card;
    }
    return nullptr;
}

bool TWorld::IsRemoved(const TCard& card) const
{
    if (removed.count(card.serial) != 0)
        return true;
    const auto away = awayUntil.find(card.serial);
    // Entries are not erased when their time has passed; the comparison alone brings the card
    // back.
    return away != awayUntil.end() && std::chrono::steady_clock::now() < away->second;
}

void TWorld::Restarted(const TCard& card)
{
    // staysAway wins over reappearMs, and a time point at the maximum is not reached. With neither
    // set, the card counts as back at once and its channels stay listed.
    if (card.staysAway)
        awayUntil[card.serial] = std::chrono::steady_clock::time_point::max();
    else if (card.reappearMs > 0)
        awayUntil[card.serial] = std::chrono::steady_clock::now() + std::chrono::milliseconds(card.reappearMs);
    else
        return;
    DropRemovedChannels();
}

void TWorld::DropRemovedChannels()
{
    std::vector<TChannelRef> kept;
    for (const TChannelRef& ref : channels) {
        // The indexes belong to listedSet. AttachedSet() may have changed since the listing and
        // would pair them with other cards.
        if (!IsRemoved(scenario.sets[listedSet][ref.card]))
            kept.push_back(ref);
    }
    channels = kept;
}

void TWorld::ListChannels()
{
    listedSet = AttachedSet();
    channels.clear();
    const std::vector<TCard>& cards = scenario.sets[listedSet];
    for (size_t c = 0; c < cards.size(); ++c) {
        if (IsRemoved(cards[c]))
            continue;
        for (size_t k = 0; k < cards[c].channels.size(); ++k)
            channels.push_back({c, k});
    }
}

std::array<uint16_t, 4> TWorld::Firmware(const TChannelItems& channel) const
{
    const auto found = programmed.find(channel.serial);
    return found != programmed.end() ? found->second : channel.firmware;
}

void TWorld::LoadState()
{
    if (scenario.stateFile.empty())
        return;
    std::ifstream file(scenario.stateFile);
    std::string line;
    while (std::getline(file, line)) {
        const auto parts = SplitList(line);
        // Also skips the heading that SaveState writes, which does not have five parts.
        if (parts.size() != 5)
            continue;
        std::array<std::optional<int64_t>, 5> numbers;
        bool valid = true;
        for (size_t i = 0; i < 5; ++i) {
            numbers[i] = ParseInteger(parts[i]);
            // has_value() comes before the dereference. The serial, at index 0, may be negative; a
            // word must fit 16 bits, so 65536 rejects the whole line.
            valid = valid && numbers[i].has_value() && (i == 0 || (*numbers[i] >= 0 && *numbers[i] <= 65535));
        }
        if (!valid)
            continue;
        // Touched only after the whole line proved valid, so a bad line leaves no half-filled
        // entry. If a serial occurs twice, the later line wins.
        auto& words = programmed[static_cast<int32_t>(*numbers[0])];
        for (size_t i = 0; i < 4; ++i)
            words[i] = static_cast<uint16_t>(*numbers[i + 1]);
    }
}

void TWorld::SaveState() const
{
    if (scenario.stateFile.empty())
        return;
    // A fresh file of our own ("x": never one that exists, nor a planted link), renamed over
    // the state file so that a reader never sees half of it.
    static std::atomic<unsigned> counter{0};
    const std::string temporary =
        scenario.stateFile + '.' + std::to_string(ThreadId()) + '.' + std::to_string(counter++) + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "wx");
    if (file == nullptr) {
        std::fprintf(stderr, "zelsim: cannot write the state file %s\n", temporary.c_str());
        return;
    }
    std::string text = "# serial w0 w1 w2 w3 of each device programmed by the simulator\n";
    for (const auto& [serial, words] : programmed) {
        text += std::to_string(serial);
        for (uint16_t word : words)
            text += ' ' + std::to_string(word);
        text += '\n';
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered data may reach the disk only on closing, so a failed fclose counts as a failed
    // write. The rename waits for both, and on failure the previous state file stays as it was.
    const bool closed = std::fclose(file) == 0;
    std::error_code error;
    if (written && closed)
        std::filesystem::rename(temporary, scenario.stateFile, error);
    if (!written || !closed || error) {
        std::filesystem::remove(temporary, error);
        std::fprintf(stderr, "zelsim: cannot write the state file %s\n", scenario.stateFile.c_str());
    }
}

} // namespace zelsim
