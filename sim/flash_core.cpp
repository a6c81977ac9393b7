// The flashing libraries' behaviour: identity, package matching by real files,
// programming with progress text, restart. Both front ends call in here.

#include "sim/core_api.h"
#include "sim/package_file.h"
#include "sim/replay.h"
#include "sim/trace.h"
#include "sim/world.h"

using namespace zelsim;

namespace {

// A family other than kZelsimVaxo gets the second name, so a call with an unknown family also has
// a name to be traced under.
const char* Name(int32_t family, const char* vaxo, const char* zentu)
{
    return family == kZelsimVaxo ? vaxo : zentu;
}

// The world's callbacks and fileNames are indexed by family, so the two calls that store into them
// test the value before using it as an index.
bool ValidFamily(int32_t family)
{
    return family == kZelsimVaxo || family == kZelsimZentu;
}

EFamily ToFamily(int32_t family)
{
    return family == kZelsimVaxo ? EFamily::Vaxo : EFamily::Zentu;
}

// The identity has three numbers for kZelsimVaxo and two otherwise. The loops over ids stop at
// this count, so a zentu call does not touch ids[2].
size_t IdentityCount(int32_t family)
{
    return family == kZelsimVaxo ? 3 : 2;
}

// Looks up the card for a flashing call; sets result when it is not there or not of this family.
const TCard* CardFor(TWorld& world, int32_t family, int32_t card, int32_t& result)
{
    // The pointer comes from the world, so callers use it only inside the block that holds the
    // world lock. A missing card and a card of the other family give different codes, but both
    // return null.
    const TCard* found = world.FindCard(card);
    result = found == nullptr ? kNoSuchCard : found->family != ToFamily(family) ? kWrongFamily : kOk;
    return result == kOk ? found : nullptr;
}

} // namespace

ZELSIM_CORE_DECL(int32_t) zelsim_core_get_ean(int32_t family, const char* tag, int32_t card, int32_t* ids[3])
{
    // The replay compares arguments in the order they are added here, so the order has to match
    // the recording: for zentu the tag comes before the card. Answer() fills the ids itself, and
    // the world is not consulted.
    if (Replaying()) {
        TIncomingCall replayed(Name(family, "GetEan", "GetEanZentu"));
        if (family == kZelsimZentu)
            replayed.Text(tag);
        replayed.Int(card);
        for (size_t i = 0; i < IdentityCount(family); ++i)
            replayed.Out(ids[i]);
        return replayed.Answer();
    }
    TTraceCall call(Name(family, "GetEan", "GetEanZentu"));
    if (family == kZelsimZentu)
        call.Text(tag);
    call.Int(card);
    int32_t result = kOk;
    bool written = false;
    {
        TWorldLock world;
        const TCard* found = CardFor(*world, family, card, result);
        // The tag is judged only once the card is found, so a null tag with an unknown card still
        // gives kNoSuchCard.
        if (found != nullptr && family == kZelsimZentu && tag == nullptr)
            result = kNullPointer;
        else if (found != nullptr && found->identityFails)
            result = kIdentityFailed;
        // The pointers are all tested before the first write, so a call that fails leaves every id
        // as it was.
        for (size_t i = 0; found != nullptr && result == kOk && i < IdentityCount(family); ++i) {
            if (ids[i] == nullptr) {
                result = kNullPointer;
                break;
            }
        }
        if (found != nullptr && result == kOk) {
            // An identity shorter than the family's count is filled up with zeros: {5, 7} on a
            // vaxo card is handed back as 5, 7, 0.
            for (size_t i = 0; i < IdentityCount(family); ++i)
                *ids[i] = i < found->identity.size() ? found->identity[i] : 0;
            written = true;
        }
    }
    for (size_t i = 0; i < IdentityCount(family); ++i)
        call.Out(ids[i], written);
    return call.Done(result);
}

// Needs no world lock, because the answer depends on the file and the ids alone. The codes tell
// apart a file that cannot be opened, one without a usable identity and one whose identities are
// all different from ids.
ZELSIM_CORE_DECL(int32_t) zelsim_core_match(int32_t family, const char* path, const int32_t ids[3])
{
    if (Replaying()) {
        TIncomingCall replayed(Name(family, "matchIni", "matchIniZentu"));
        replayed.Text(path);
        for (size_t i = 0; i < IdentityCount(family); ++i)
            replayed.Int(ids[i]);
        return replayed.Answer();
    }
    TTraceCall call(Name(family, "matchIni", "matchIniZentu"));
    call.Text(path);
    for (size_t i = 0; i < IdentityCount(family); ++i)
        call.Int(ids[i]);
    if (path == nullptr || !ValidFamily(family))
        return call.Done(kNullPointer);
    // Decided by the file the path names, resolved against the working directory like any relative path.
    const TPackageFile package = ReadPackageFile(path);
    if (!package.readable)
        return call.Done(kMatchNoFile);
    if (package.identities.empty())
        return call.Done(kMatchNoIdentities);
    return call.Done(package.Declares(ids, IdentityCount(family)) ? kOk : kMatchNoFit);
}

ZELSIM_CORE_DECL(int32_t) zelsim_core_register(int32_t family, PrintfCallbackFn callback)
{
    if (Replaying())
        return TIncomingCall(Name(family, "register_printf_callback", "register_printf_callback_zentu"))
            .Callback(callback)
            .Answer();
    TTraceCall call(Name(family, "register_printf_callback", "register_printf_callback_zentu"));
    call.Pointer(reinterpret_cast<const void*>(callback));
    if (!ValidFamily(family))
        return call.Done(kBadArgument);
    TWorldLock world;
    // A null callback is stored too and switches printing off, since the code that prints tests
    // for null first.
    world->callbacks[family] = callback;
    return call.Done(kOk);
}

ZELSIM_CORE_DECL(int32_t) zelsim_core_set_filename(int32_t family, const char* name)
{
    if (Replaying())
        return TIncomingCall(Name(family, "SetFilename", "SetFilenameZentu")).Text(name).Answer();
    TTraceCall call(Name(family, "SetFilename", "SetFilenameZentu"));
    call.Text(name);
    if (name == nullptr || !ValidFamily(family))
        return call.Done(kNullPointer);
    TWorldLock world;
    // The name is only kept here. Whether it can be opened shows when zelsim_core_program reads
    // the package.
    world->fileNames[family] = name;
    return call.Done(kOk);
}

ZELSIM_CORE_DECL(int32_t) zelsim_core_reset_device(int32_t family, const char* tag, int32_t card)
{
    if (Replaying()) {
        TIncomingCall replayed(Name(family, "cleanup_and_reset", "cleanup_and_reset_zentu"));
        if (family == kZelsimZentu)
            replayed.Text(tag);
        return replayed.Int(card).Answer();
    }
    TTraceCall call(Name(family, "cleanup_and_reset", "cleanup_and_reset_zentu"));
    if (family == kZelsimZentu)
        call.Text(tag);
    call.Int(card);
    int32_t result = kOk;
    // Copied under the lock but called after its release: the callback may wait for another
    // thread, which would hang if that thread needed the world.
    PrintfCallbackFn print = nullptr;
    {
        TWorldLock world;
        if (const TCard* found = CardFor(*world, family, card, result))
            world->Restarted(*found);
        print = world->callbacks[family];
    }
    // Printed outside any programming call: the program keeps such text to itself.
    if (print != nullptr) {
        // A card of the other family gets the same text as a missing one; only the returned code
        // differs.
        const std::string text = result == kOk ? "Restarting device " + std::to_string(card) + "\r\n"
                                               : "No device " + std::to_string(card) + " to restart\r\n";
        print(text.c_str());
    }
    return call.Done(result);
}
