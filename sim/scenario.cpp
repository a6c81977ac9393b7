/*
 * Reads scenario text line by line and fills a TScenario. Keys under [world] take effect at once,
 * while the keys of a card block are only collected, and the card is built from them when the next
 * header or the end of the text closes the block. The order of keys within a block therefore has
 * no influence, and a key written twice keeps its last value. The first error ends the parse with
 * one message naming a line, and the caller then gets an empty scenario instead of a half-filled
 * one.
 */
#include "sim/scenario.h"

#include "sim/text_util.h"

#include <map>
#include <optional>
#include <sstream>

namespace zelsim {

namespace {

// Counted in bytes after escapes are resolved. The error message in ChannelKey spells the number
// out, so change both together.
constexpr size_t kMaxText = 65;
// Bounds both the value of "channels" and the N of a chN.key line.
constexpr int kMaxChannels = 64;

// Decides whether FinishBlock hands a card-level key to CardKey or to ChannelKey. A new key
// handled in CardKey must be listed here too, or ChannelKey rejects it as unknown. Any key with
// the program_ prefix passes, and CardKey then refuses those it does not have.
bool IsCardOnlyKey(const std::string& key)
{
    return key == "channels" || key == "family" || key == "identity" || key == "identity_fails" ||
           key == "print_thread" || key.compare(0, 8, "program_") == 0 || key == "fail_after_blocks" ||
           key == "vanish_after_blocks" || key == "reappear_ms" || key == "keeps_firmware" || key == "stays_away";
}

// A trimmed value with the line it came from. Card keys are checked only when their block ends, so
// the line has to travel with the text for the error to point at the right place.
struct TValue {
    std::string text;
    int line = 0;
};

// One [card] or [second card] block as written, built into a TCard at its end.
struct TBlock {
    // Index into TScenario::sets: 0 for [card], 1 for [second card].
    int set = 0;
    int line = 0;
    std::map<std::string, TValue> card;                   // card-level keys
    std::map<int, std::map<std::string, TValue>> channel; // chN.key
};

class TParser {
public:
    explicit TParser(TScenario& scenario) : m_scenario(scenario) {}

    bool Parse(const std::string& text);
    const std::string& Error() const { return m_error; }

private:
    // Returns false so that callers can write "return Fail(...)". The message may be m_error
    // itself, as after a failed Unescape; the new text is complete before it is assigned, so this
    // works.
    bool Fail(int line, const std::string& message)
    {
        m_error = "line " + std::to_string(line) + ": " + message;
        return false;
    }
    bool WorldKey(const std::string& key, const TValue& value);
    bool FinishBlock();
    bool Integer(const TValue& value, int64_t low, int64_t high, int64_t& out);
    bool ChannelKey(const std::string& key, const TValue& value, TChannelItems& items);
    bool CardKey(const std::string& key, const TValue& value, TCard& card);

    TScenario& m_scenario;
    std::string m_error;
    // Holds a value only from a card header until FinishBlock takes it. It is empty while
    // m_inWorld is true, because each header finishes the open block first.
    std::optional<TBlock> m_block;
    bool m_inWorld = false;
};

// Both bounds are inclusive. On failure the error is set and out keeps its old value.
bool TParser::Integer(const TValue& value, int64_t low, int64_t high, int64_t& out)
{
    const auto number = ParseInteger(value.text);
    if (!number || *number < low || *number > high)
        return Fail(value.line, "\"" + value.text + "\" is not a whole number from " + std::to_string(low) + " to " +
                                    std::to_string(high));
    out = *number;
    return true;
}

bool TParser::Parse(const std::string& text)
{
    std::istringstream lines(text);
    std::string raw;
    int line = 0;
    while (std::getline(lines, raw)) {
        ++line;
        // Trimming also removes a carriage return, so files with CRLF line ends read the same.
        // Comments are recognised only at the start of a line; a # after a value belongs to the
        // value.
        const std::string content = Trim(raw);
        if (content.empty() || content[0] == '#' || content[0] == ';')
            continue;
        if (content.front() == '[') {
            if (content.back() != ']')
                return Fail(line, "a section header must end with ]");
            // Must run before m_block is replaced, or the previous card would be lost. Errors in
            // that card are thus reported ahead of an unknown section name in this header.
            if (!FinishBlock())
                return false;
            const std::string section = Lower(Trim(content.substr(1, content.size() - 2)));
            m_inWorld = section == "world";
            if (section == "card" || section == "second card") {
                m_block = TBlock{};
                m_block->set = section == "card" ? 0 : 1;
                m_block->line = line;
                if (m_block->set == 1)
                    m_scenario.hasSecondSet = true;
            } else if (!m_inWorld) {
                return Fail(line, "unknown section [" + section + "] (use [world], [card] or [second card])");
            }
            continue;
        }
        // Only the first = separates, so a value may contain more of them. The key is lowercased,
        // the value keeps its case.
        const size_t equals = content.find('=');
        if (equals == std::string::npos)
            return Fail(line, "expected key = value");
        const std::string key = Lower(Trim(content.substr(0, equals)));
        const TValue value{Trim(content.substr(equals + 1)), line};
        if (m_inWorld) {
            if (!WorldKey(key, value))
                return false;
        } else if (m_block) {
            // "ch2.serial" gives index 2 and key "serial". The dot is what tells these keys from
            // card-level ones such as "channels" and "channel_on_card", which also begin with ch.
            if (key.size() > 2 && key.compare(0, 2, "ch") == 0 && key.find('.') != std::string::npos) {
                const auto index = ParseInteger(key.substr(2, key.find('.') - 2));
                // The card's own channel count may stand further down in the block, so only the
                // general limit is checked here; FinishBlock compares the index with the real
                // count.
                if (!index || *index < 0 || *index >= kMaxChannels)
                    return Fail(line, "bad channel number in \"" + key + "\"");
                m_block->channel[static_cast<int>(*index)][key.substr(key.find('.') + 1)] = value;
            } else {
                m_block->card[key] = value;
            }
        } else {
            return Fail(line, "\"" + key + "\" stands outside any section");
        }
    }
    // No header follows the last block, so it is closed here.
    if (!FinishBlock())
        return false;
    // Checked only at the end because [world] may come after the cards. A second_when_file that
    // expands to nothing counts as not given.
    if (m_scenario.hasSecondSet && m_scenario.secondAfterInit < 0 && m_scenario.secondWhenFile.empty())
        return Fail(line, "[second card] needs second_after_init or second_when_file in [world]");
    return true;
}

bool TParser::WorldKey(const std::string& key, const TValue& value)
{
    int64_t number = 0;
    std::string text;
    if (key == "second_after_init") {
        // The lower bound 0 keeps the default -1 out of reach of the text, so a negative value
        // means that the key was not given.
        if (!Integer(value, 0, 1000000, number))
            return false;
        m_scenario.secondAfterInit = static_cast<int>(number);
    } else if (key == "second_when_file" || key == "state_file") {
        // Escapes are resolved before the environment is expanded, so backslashes inside a
        // variable's value are kept as they are, while those written in the scenario must be
        // doubled.
        if (!Unescape(value.text, text, m_error))
            return Fail(value.line, m_error);
        (key == "state_file" ? m_scenario.stateFile : m_scenario.secondWhenFile) = ExpandEnvironment(text);
    } else {
        return Fail(value.line, "unknown key \"" + key + "\" in [world]");
    }
    return true;
}

// Runs first on the card's base items, whose values every channel inherits, and then on a single
// channel's copy for its chN keys. Each key must therefore replace what is already there rather
// than add to it.
bool TParser::ChannelKey(const std::string& key, const TValue& value, TChannelItems& items)
{
    int64_t number = 0;
    if (key == "hardware_type") {
        if (!Integer(value, 0, UINT32_MAX, number))
            return false;
        items.hardwareType = static_cast<uint32_t>(number);
    } else if (key == "card_number" || key == "channel_on_card" || key == "serial") {
        // Accepts the signed and the unsigned spelling of a 32-bit value: 4294967295 and -1 are
        // both stored as -1.
        if (!Integer(value, INT32_MIN, UINT32_MAX, number))
            return false;
        const auto stored = static_cast<int32_t>(static_cast<uint32_t>(number));
        (key == "card_number" ? items.cardNumber : key == "serial" ? items.serial : items.channelOnCard) = stored;
    } else if (key == "firmware") {
        // w3.w2.w0, as the program shows it; w1 stays 0 unless firmware_words says otherwise.
        const std::vector<std::string> parts = Split(value.text, '.');
        if (parts.size() != 3)
            return Fail(value.line, "firmware must be written as major.minor.build, e.g. 3.5.1234");
        // Places the parts in their words: 3.5.1234 sets w3 = 3, w2 = 5 and w0 = 1234.
        const int slot[3] = {3, 2, 0};
        for (int i = 0; i < 3; ++i) {
            if (!Integer(TValue{parts[static_cast<size_t>(i)], value.line}, 0, 65535, number))
                return false;
            items.firmware[static_cast<size_t>(slot[i])] = static_cast<uint16_t>(number);
        }
        // Clears a w1 inherited from the card's firmware_words when a channel gives its own
        // firmware.
        items.firmware[1] = 0;
    } else if (key == "firmware_words") {
        // When a block has both firmware keys this one wins wherever it stands, since the map
        // yields "firmware" before "firmware_words".
        const auto words = SplitList(value.text);
        if (words.size() != 4)
            return Fail(value.line, "firmware_words needs four words w0 w1 w2 w3");
        for (size_t i = 0; i < 4; ++i) {
            if (!Integer(TValue{words[i], value.line}, 0, 65535, number))
                return false;
            items.firmware[i] = static_cast<uint16_t>(number);
        }
    } else if (key == "product") {
        const auto parts = SplitList(value.text);
        items.product = {};
        if (parts.size() == 8) {
            for (size_t i = 0; i < 8; ++i) {
                // The bytes are written without 0x, as the prefix is added here; "0x1f" would
                // become "0x0x1f" and fail.
                if (!Integer(TValue{"0x" + parts[i], value.line}, 0, 255, number))
                    return false;
                items.product[i] = static_cast<uint8_t>(number);
            }
        } else if (parts.size() == 1) {
            const auto whole = ParseInteger(parts[0]);
            if (!whole)
                return Fail(value.line, "product must be a number or eight hexadecimal bytes");
            // Stored lowest byte first: 0x0102 gives 02 01 and six zero bytes. ParseInteger stops
            // at INT64_MAX, so a value with the top bit set needs the eight-byte form or a
            // negative number.
            auto bits = static_cast<uint64_t>(*whole);
            for (size_t i = 0; i < 8; ++i, bits >>= 8)
                items.product[i] = static_cast<uint8_t>(bits & 0xff);
        } else {
            return Fail(value.line, "product must be a number or eight hexadecimal bytes");
        }
    } else if (key == "name" || key == "driver") {
        std::string text;
        if (!Unescape(value.text, text, m_error))
            return Fail(value.line, m_error);
        if (text.size() > kMaxText)
            return Fail(value.line, key + " is " + std::to_string(text.size()) + " bytes long; at most 65 fit");
        (key == "name" ? items.name : items.driver) = text;
    } else if (key == "fail_items") {
        // A channel's list replaces the inherited one; an empty value leaves the channel with no
        // failing items.
        items.failItems.clear();
        for (const std::string& part : SplitList(value.text)) {
            if (!Integer(TValue{part, value.line}, INT32_MIN, INT32_MAX, number))
                return false;
            items.failItems.insert(static_cast<int32_t>(number));
        }
    } else {
        return Fail(value.line, "unknown key \"" + key + "\"");
    }
    return true;
}

bool TParser::CardKey(const std::string& key, const TValue& value, TCard& card)
{
    int64_t number = 0;
    if (key == "channels") {
        return true; // read before the others
    } else if (key == "family") {
        const std::string family = Lower(value.text);
        if (family != "vaxo" && family != "zentu")
            return Fail(value.line, "family must be vaxo or zentu");
        card.family = family == "vaxo" ? EFamily::Vaxo : EFamily::Zentu;
    } else if (key == "identity") {
        const auto parts = SplitList(value.text);
        if (parts.size() != 2 && parts.size() != 3)
            return Fail(value.line, "identity needs two (zentu) or three (vaxo) numbers");
        card.identity.clear();
        for (const std::string& part : parts) {
            if (!Integer(TValue{part, value.line}, INT32_MIN, UINT32_MAX, number))
                return false;
            card.identity.push_back(static_cast<int32_t>(static_cast<uint32_t>(number)));
        }
    } else if (key == "identity_fails") {
        if (!Integer(value, 0, 1, number))
            return false;
        card.identityFails = number != 0;
    } else if (key == "print_thread" || key == "keeps_firmware" || key == "stays_away") {
        if (!Integer(value, 0, 1, number))
            return false;
        (key == "print_thread"     ? card.printThread
         : key == "keeps_firmware" ? card.keepsFirmware
                                   : card.staysAway) = number != 0;
    } else if (key == "reappear_ms") {
        if (!Integer(value, 0, 600000, number))
            return false;
        card.reappearMs = static_cast<int>(number);
    } else if (key == "program_ms" || key == "program_blocks" || key == "program_result" ||
               key == "fail_after_blocks" || key == "vanish_after_blocks") {
        // program_blocks starts at 1 and program_result may be any 32-bit number. The others start
        // at 0, so the -1 of the two after_blocks fields can only come from their defaults.
        const int64_t low = key == "program_result" ? INT32_MIN : key == "program_blocks" ? 1 : 0;
        if (!Integer(value, low, key == "program_ms" ? 600000 : key == "program_result" ? INT32_MAX : 100000, number))
            return false;
        const int stored = static_cast<int>(number);
        if (key == "program_ms")
            card.programMs = stored;
        else if (key == "program_blocks")
            card.programBlocks = stored;
        else if (key == "program_result")
            card.programResult = stored;
        else if (key == "fail_after_blocks")
            card.failAfterBlocks = stored;
        else
            card.vanishAfterBlocks = stored;
    } else {
        return Fail(value.line, "unknown key \"" + key + "\"");
    }
    return true;
}

// Builds the card in dependent steps: count, defaults, card-level keys, values derived from them,
// then channels. Without an open block it does nothing and succeeds.
bool TParser::FinishBlock()
{
    if (!m_block)
        return true;
    TBlock block = std::move(*m_block);
    m_block.reset();
    std::vector<TCard>& set = m_scenario.sets[block.set];
    TCard card;
    int64_t count = 1;
    if (block.card.count("channels") && !Integer(block.card["channels"], 1, kMaxChannels, count))
        return false;
    // Defaults follow the position in the set: the third card gets number 2 and serial 100022.
    card.cardNumber = static_cast<int32_t>(set.size());
    card.serial = 100000 + static_cast<int32_t>(set.size()) * 11;
    TChannelItems base;
    base.cardNumber = card.cardNumber;
    base.serial = card.serial;
    base.firmware = {0, 0, 0, 1};
    base.name = "Simulated CAN interface";
    base.driver = "zmely_usb";
    // Keys come in alphabetical order, not file order, so of several bad keys the alphabetically
    // first is reported.
    for (const auto& [key, value] : block.card) {
        if (!(IsCardOnlyKey(key) ? CardKey(key, value, card) : ChannelKey(key, value, base)))
            return false;
    }
    // Taken from the base, so a chN.serial or chN.card_number changes that channel but not the
    // card.
    card.cardNumber = base.cardNumber;
    card.serial = base.serial;
    // Has to wait for the loop above, which may have set the driver. The default driver does not
    // begin with "zmell" and so gives Zentu.
    if (!block.card.count("family"))
        card.family = StartsWithNoCase(base.driver, "zmell") ? EFamily::Vaxo : EFamily::Zentu;
    // Needs the final family and card number: card 0 gets {1, 0, 0} as Vaxo and {1, 0} as Zentu.
    if (card.identity.empty())
        card.identity = card.family == EFamily::Vaxo ? std::vector<int32_t>{card.cardNumber + 1, 0, 0}
                                                     : std::vector<int32_t>{card.cardNumber + 1, 0};
    // An entry exists only if a key was stored in it, so begin() has an element to take the line
    // from.
    for (const auto& [index, keys] : block.channel) {
        if (index >= count)
            return Fail(keys.begin()->second.line,
                        "channel " + std::to_string(index) + " is beyond channels = " + std::to_string(count));
    }
    for (int k = 0; k < count; ++k) {
        TChannelItems items = base;
        // A card-level channel_on_card holds for all channels; otherwise they are numbered from 0.
        // A chN.channel_on_card is applied afterwards and overrides either.
        if (!block.card.count("channel_on_card"))
            items.channelOnCard = k;
        if (block.channel.count(k)) {
            for (const auto& [key, value] : block.channel[k])
                if (!ChannelKey(key, value, items))
                    return false;
        }
        card.channels.push_back(items);
    }
    // Default numbers can collide too: if the first card sets card_number = 1, a second card
    // without the key also gets 1 and is refused. The same number in the other set is allowed.
    for (const TCard& other : set) {
        if (other.cardNumber == card.cardNumber)
            return Fail(block.line, "card number " + std::to_string(card.cardNumber) + " is used twice in one set");
    }
    set.push_back(std::move(card));
    return true;
}

} // namespace

// The parser appends to the sets, so it must start from an empty scenario. On success error is
// left as it was.
bool ParseScenario(const std::string& text, TScenario& scenario, std::string& error)
{
    scenario = TScenario{};
    TParser parser(scenario);
    if (parser.Parse(text))
        return true;
    error = parser.Error();
    scenario = TScenario{};
    return false;
}

} // namespace zelsim
