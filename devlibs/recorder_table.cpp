// The recorded table: one wrapper per library function. Each notes what it is
// given, calls the loaded function once with exactly that, notes what came
// back and passes the result on. The print callback a flashing library gets
// is the recorder's own, which notes the text and hands it to the program's.

#include "devlibs/recorder_call.h"

using recorder_detail::Active;
using recorder_detail::Inner;
using recorder_detail::TRecordedCall;
using recording::ELibrary;
using recording::FindFunction;
using recording::TFunction;

namespace {

// The name must match a row of kFunctions letter for letter. FindFunction gives null for anything
// else, and the result is dereferenced here without a test.
const TFunction& Function(const char* name)
{
    return *FindFunction(name);
}

int32_t ZEL_API RecordedInitializeLibrary(void)
{
    // The row is looked up on the first call and kept. The reference stays good because the table
    // of functions is a constant that lives as long as the program.
    static const TFunction& function = Function("busInitializeLibrary");
    // The program may go on using this table after StopRecording, so each wrapper asks again on
    // every call and then only passes the call through.
    if (!Active())
        return Inner().busInitializeLibrary();
    TRecordedCall call(function);
    // The loaded function runs while Done's argument is worked out, so Done begins only once the
    // library has returned, and its result goes back to the program.
    return call.Done(Inner().busInitializeLibrary());
}

int32_t ZEL_API RecordedUnloadLibrary(void)
{
    static const TFunction& function = Function("busUnloadLibrary");
    if (!Active())
        return Inner().busUnloadLibrary();
    TRecordedCall call(function);
    return call.Done(Inner().busUnloadLibrary());
}

int32_t ZEL_API RecordedGetNumberOfChannels(int32_t* count)
{
    static const TFunction& function = Function("busGetNumberOfChannels");
    if (!Active())
        return Inner().busGetNumberOfChannels(count);
    TRecordedCall call(function);
    // The result is kept in a local so that Out reads count after the library has filled it. In
    // one chained expression, Out would run before the call that stands in Done's argument, and
    // would note the old value.
    const int32_t result = Inner().busGetNumberOfChannels(count);
    return call.Out(count).Done(result);
}

int32_t ZEL_API RecordedGetChannelData(int32_t channel, int32_t item, void* buffer, uint32_t size)
{
    static const TFunction& function = Function("busGetChannelData");
    if (!Active())
        return Inner().busGetChannelData(channel, item, buffer, size);
    TRecordedCall call(function);
    // The signature is "iibi", but the buffer is no input, so three values are noted: channel,
    // item and size. The size is unsigned and Int takes 64 bits, so a size above 2147483647 stays
    // positive.
    call.Int(channel).Int(item).Int(size);
    const int32_t result = Inner().busGetChannelData(channel, item, buffer, size);
    // The bytes are noted after the call, over the whole size the caller gave, as the library
    // reports no length of its own through these parameters.
    return call.Buffer(buffer, size).Done(result);
}

int32_t ZEL_API RecordedOpenChannel(int32_t channel, int32_t flags)
{
    static const TFunction& function = Function("busOpenChannel");
    if (!Active())
        return Inner().busOpenChannel(channel, flags);
    TRecordedCall call(function);
    // Arguments are noted in the order of the signature's letters, here "ii". DescribeCall matches
    // them to parameters by position, so swapped notes would name the wrong values.
    call.Int(channel).Int(flags);
    return call.Done(Inner().busOpenChannel(channel, flags));
}

int32_t ZEL_API RecordedFlashLeds(int32_t handle, int32_t action, int32_t timeout)
{
    static const TFunction& function = Function("busFlashLeds");
    if (!Active())
        return Inner().busFlashLeds(handle, action, timeout);
    TRecordedCall call(function);
    call.Int(handle).Int(action).Int(timeout);
    return call.Done(Inner().busFlashLeds(handle, action, timeout));
}

int32_t ZEL_API RecordedClose(int32_t handle)
{
    static const TFunction& function = Function("busClose");
    if (!Active())
        return Inner().busClose(handle);
    TRecordedCall call(function);
    call.Int(handle);
    return call.Done(Inner().busClose(handle));
}

int32_t ZEL_API RecordedGetEan(int32_t card, int32_t* id1, int32_t* id2, int32_t* id3)
{
    static const TFunction& function = Function("GetEan");
    if (!Active())
        return Inner().GetEan(card, id1, id2, id3);
    TRecordedCall call(function);
    call.Int(card);
    const int32_t result = Inner().GetEan(card, id1, id2, id3);
    // Three out pointers for the three o letters of "iooo", noted in parameter order and only
    // after the call has returned.
    return call.Out(id1).Out(id2).Out(id3).Done(result);
}

int32_t ZEL_API RecordedMatchIni(const char* path, int32_t id1, int32_t id2, int32_t id3)
{
    static const TFunction& function = Function("matchIni");
    if (!Active())
        return Inner().matchIni(path, id1, id2, id3);
    TRecordedCall call(function);
    // The text goes first because the signature is "tiii". The three ids are plain inputs here,
    // while in GetEan they are written by the library.
    call.Text(path).Int(id1).Int(id2).Int(id3);
    return call.Done(Inner().matchIni(path, id1, id2, id3));
}

// The library gets the recorder's callback, which hands every text on to the program's.
int32_t RegisterCallback(ELibrary library, const TFunction& function, PrintfCallbackFn callback,
                         decltype(&::register_printf_callback) inner)
{
    // This comes before the registration, so that a text printed as soon as the library has the
    // recorder's callback already finds its way to the program's. It is also done while nothing is
    // recorded, because the library is given the recorder's callback then too.
    recorder_detail::SetProgramCallback(library, callback);
    // A null callback is handed on as null. Giving the recorder's callback instead would change
    // what the library was asked to do.
    const PrintfCallbackFn given = callback != nullptr ? recorder_detail::RecorderCallback(library) : nullptr;
    if (!Active())
        return inner(given);
    TRecordedCall call(function);
    // What is noted is the pointer the program gave, not the recorder's own that takes its place.
    // The file only tells whether one was set.
    call.Callback(reinterpret_cast<const void*>(callback));
    return call.Done(inner(given));
}

int32_t ZEL_API RecordedRegisterVaxo(PrintfCallbackFn callback)
{
    static const TFunction& function = Function("register_printf_callback");
    // The two flashing libraries register through functions of the same type, so one body serves
    // both. The enum value keeps their program callbacks apart.
    return RegisterCallback(ELibrary::Vaxo, function, callback, Inner().register_printf_callback);
}

int32_t ZEL_API RecordedSetFilename(const char* name)
{
    static const TFunction& function = Function("SetFilename");
    if (!Active())
        return Inner().SetFilename(name);
    TRecordedCall call(function);
    call.Text(name);
    return call.Done(Inner().SetFilename(name));
}

int32_t ZEL_API RecordedDoProgram(int32_t card)
{
    static const TFunction& function = Function("DoProgram");
    if (!Active())
        return Inner().DoProgram(card);
    TRecordedCall call(function);
    // Begin comes after the arguments because its line contains them, and before the library is
    // entered, so that the line is written even if DoProgram does not return. The call's own line
    // follows from Done.
    call.Int(card).Begin();
    return call.Done(Inner().DoProgram(card));
}

int32_t ZEL_API RecordedCleanupAndReset(int32_t card)
{
    static const TFunction& function = Function("cleanup_and_reset");
    if (!Active())
        return Inner().cleanup_and_reset(card);
    TRecordedCall call(function);
    call.Int(card);
    return call.Done(Inner().cleanup_and_reset(card));
}

int32_t ZEL_API RecordedGetEanZentu(const char* tag, int32_t card, int32_t* id1, int32_t* id2)
{
    static const TFunction& function = Function("GetEanZentu");
    if (!Active())
        return Inner().GetEanZentu(tag, card, id1, id2);
    TRecordedCall call(function);
    call.Text(tag).Int(card);
    // As in GetEan, the call is made apart from the notes, so that both ids are read after it.
    // There are two of them here, for "tioo".
    const int32_t result = Inner().GetEanZentu(tag, card, id1, id2);
    return call.Out(id1).Out(id2).Done(result);
}

int32_t ZEL_API RecordedMatchIniZentu(const char* path, int32_t id1, int32_t id2)
{
    static const TFunction& function = Function("matchIniZentu");
    if (!Active())
        return Inner().matchIniZentu(path, id1, id2);
    TRecordedCall call(function);
    call.Text(path).Int(id1).Int(id2);
    return call.Done(Inner().matchIniZentu(path, id1, id2));
}

int32_t ZEL_API RecordedRegisterZentu(PrintfCallbackFn callback)
{
    static const TFunction& function = Function("register_printf_callback_zentu");
    // Inner() is read at each registration, so the function pointer handed over is that of the
    // table loaded at that time.
    return RegisterCallback(ELibrary::Zentu, function, callback, Inner().register_printf_callback_zentu);
}

int32_t ZEL_API RecordedSetFilenameZentu(const char* name)
{
    static const TFunction& function = Function("SetFilenameZentu");
    if (!Active())
        return Inner().SetFilenameZentu(name);
    TRecordedCall call(function);
    call.Text(name);
    return call.Done(Inner().SetFilenameZentu(name));
}

int32_t ZEL_API RecordedDoProgramZentu(const char* tag, int32_t card)
{
    static const TFunction& function = Function("DoProgramZentu");
    if (!Active())
        return Inner().DoProgramZentu(tag, card);
    TRecordedCall call(function);
    // The tag is noted before the card, as in "ti", and Begin closes the list of arguments. A
    // value noted later would be absent from the line of the beginning.
    call.Text(tag).Int(card).Begin();
    return call.Done(Inner().DoProgramZentu(tag, card));
}

int32_t ZEL_API RecordedCleanupAndResetZentu(const char* tag, int32_t card)
{
    static const TFunction& function = Function("cleanup_and_reset_zentu");
    if (!Active())
        return Inner().cleanup_and_reset_zentu(tag, card);
    TRecordedCall call(function);
    call.Text(tag).Int(card);
    return call.Done(Inner().cleanup_and_reset_zentu(tag, card));
}

} // namespace

// An entry the loaded table lacks stays missing: the program tests for that.
TDeviceLibs RecordingTable()
{
    // The loaded table must already be set, as the entries tested below are taken from it.
    const TDeviceLibs& inner = Inner();
    TDeviceLibs table;
    // The assignment checks that a wrapper has the type of its entry, but not that it is the right
    // one: DoProgram and cleanup_and_reset both take one card, so swapping their wrappers would
    // still compile. The null test also means that a wrapper is handed out only where there is a
    // loaded function to call.
    const auto wrap = [](auto loaded, auto wrapper) { return loaded != nullptr ? wrapper : nullptr; };
    // A new library function needs a row in kFunctions, a wrapper above and a line here. Without
    // the line its entry is not filled from the loaded table.
    table.busInitializeLibrary = wrap(inner.busInitializeLibrary, &RecordedInitializeLibrary);
    table.busUnloadLibrary = wrap(inner.busUnloadLibrary, &RecordedUnloadLibrary);
    table.busGetNumberOfChannels = wrap(inner.busGetNumberOfChannels, &RecordedGetNumberOfChannels);
    table.busGetChannelData = wrap(inner.busGetChannelData, &RecordedGetChannelData);
    table.busOpenChannel = wrap(inner.busOpenChannel, &RecordedOpenChannel);
    table.busFlashLeds = wrap(inner.busFlashLeds, &RecordedFlashLeds);
    table.busClose = wrap(inner.busClose, &RecordedClose);
    table.GetEan = wrap(inner.GetEan, &RecordedGetEan);
    table.matchIni = wrap(inner.matchIni, &RecordedMatchIni);
    table.register_printf_callback = wrap(inner.register_printf_callback, &RecordedRegisterVaxo);
    table.SetFilename = wrap(inner.SetFilename, &RecordedSetFilename);
    table.DoProgram = wrap(inner.DoProgram, &RecordedDoProgram);
    table.cleanup_and_reset = wrap(inner.cleanup_and_reset, &RecordedCleanupAndReset);
    table.GetEanZentu = wrap(inner.GetEanZentu, &RecordedGetEanZentu);
    table.matchIniZentu = wrap(inner.matchIniZentu, &RecordedMatchIniZentu);
    table.register_printf_callback_zentu = wrap(inner.register_printf_callback_zentu, &RecordedRegisterZentu);
    table.SetFilenameZentu = wrap(inner.SetFilenameZentu, &RecordedSetFilenameZentu);
    table.DoProgramZentu = wrap(inner.DoProgramZentu, &RecordedDoProgramZentu);
    table.cleanup_and_reset_zentu = wrap(inner.cleanup_and_reset_zentu, &RecordedCleanupAndResetZentu);
    return table;
}
