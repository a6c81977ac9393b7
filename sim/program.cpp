// The programming call: checks the package in the working directory, prints
// progress through the registered callback on the calling thread, takes its time,
// and on success makes the device report the package's version.

#include "sim/core_api.h"
#include "sim/package_file.h"
#include "sim/replay.h"
#include "sim/trace.h"
#include "sim/world.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

using namespace zelsim;

namespace {

class TPrinter {
public:
    explicit TPrinter(PrintfCallbackFn callback) : m_callback(callback) {}
    // Never called with the world locked: the callback may wait for the GUI thread.
    void operator()(const std::string& text) const
    {
        if (m_callback != nullptr)
            m_callback(text.c_str());
    }

private:
    PrintfCallbackFn m_callback;
};

// What the call needs of the world, copied so the long work runs unlocked.
struct TJob {
    TCard card;
    std::string fileName;
    PrintfCallbackFn callback = nullptr;
};

std::string Version(const TPackageFile& package)
{
    return std::to_string(*package.major) + '.' + std::to_string(*package.minor) + '.' + std::to_string(*package.build);
}

// Checks the working directory's package; prints why it cannot be used and gives the status code.
int32_t CheckPackage(const TJob& job, int32_t family, const TPackageFile& package, const TPrinter& print)
{
    const std::string cwd = WorkingDirectory();
    if (job.fileName.empty()) {
        print("Error: no package description file was given\r\n");
        return kNoFileName;
    }
    if (!package.readable) {
        print("Error: cannot open " + job.fileName + " in " + cwd + "\r\n");
        return kNoDescription;
    }
    if (!package.major || !package.minor || !package.build) {
        print("Error: " + job.fileName + " declares no version in section [default]\r\n");
        return kNoDescription;
    }
    std::error_code error;
    if (package.image.empty() || !std::filesystem::is_regular_file(package.image, error) ||
        std::filesystem::file_size(package.image, error) == 0 || error) {
        print("Error: firmware image \"" + package.image + "\" named by " + job.fileName + " is missing or empty in " +
              cwd + "\r\n");
        return kNoImage;
    }
    // The identity as GetEan reports it: missing values are 0.
    std::vector<int32_t> ids = job.card.identity;
    ids.resize(family == kZelsimVaxo ? 3 : 2, 0);
    if (!package.Declares(ids.data(), ids.size())) {
        print("Error: the package " + job.fileName + " does not fit device " + std::to_string(job.card.cardNumber) +
              "\r\n");
        return kPackageDoesNotFit;
    }
    return kOk;
}

void Pause(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Keeps the new version for the rest of the process and, when asked, in the state file.
void RecordVersion(const TCard& card, const TPackageFile& package)
{
    TWorldLock world;
    for (const TChannelItems& channel : card.channels) {
        auto words = world->Firmware(channel);
        words[3] = static_cast<uint16_t>(*package.major);
        words[2] = static_cast<uint16_t>(*package.minor);
        words[0] = static_cast<uint16_t>(*package.build);
        world->programmed[channel.serial] = words;
    }
    world->SaveState();
}

void Remove(const TCard& card)
{
    TWorldLock world;
    world->removed.insert(card.serial);
    // The channels vanish at once, as when the cable is pulled.
    world->DropRemovedChannels();
}

int32_t Run(const TJob& job, int32_t family, const char* tag, const TPrinter& print)
{
    const TCard& card = job.card;
    const TPackageFile package = ReadPackageFile(job.fileName);
    const std::string library = family == kZelsimVaxo ? "vaxo_flash" : "zentu_flash";
    print(library + ": programming device " + std::to_string(card.cardNumber));
    print(tag != nullptr ? std::string(" (") + tag + ")\r\n" : std::string("\r\n"));
    const int32_t checked = CheckPackage(job, family, package, print);
    if (checked != kOk)
        return checked;

    const int blocks = card.programBlocks;
    const int step = card.programMs / (blocks + 2);
    print("Package " + job.fileName + ", firmware " + Version(package) + ", image " + package.image + "\r\n");
    print("Erasing flash");
    for (int i = 0; i < 3; ++i) {
        Pause(step / 3);
        print(".");
    }
    print(" done\r\n");
    for (int block = 1; block <= blocks; ++block) {
        if (card.vanishAfterBlocks >= 0 && block > card.vanishAfterBlocks) {
            Remove(card);
            print("\r\nError: device " + std::to_string(card.cardNumber) +
                  " stopped answering (was it unplugged?)\r\n");
            return kDeviceRemoved;
        }
        if (card.failAfterBlocks >= 0 && block > card.failAfterBlocks) {
            const int32_t code = card.programResult != 0 ? card.programResult : 1;
            print("Writing block " + std::to_string(block) + "/" + std::to_string(blocks));
            print(" ... failed\r\nError: writing block " + std::to_string(block) + " failed (code " +
                  std::to_string(code) + ")\r\n");
            return code;
        }
        print("Writing block " + std::to_string(block) + "/" + std::to_string(blocks));
        Pause(step);
        print(" ... ok (" + std::to_string(block * 100 / blocks) + "%)\r\n");
    }
    print("Verifying");
    Pause(step);
    if (card.programResult != 0) {
        print(" ... failed\r\nError: verification failed (code " + std::to_string(card.programResult) + ")\r\n");
        return card.programResult;
    }
    print(" ... ok\r\n");
    // A device whose new firmware does not take: the call succeeds all the same.
    if (!card.keepsFirmware)
        RecordVersion(card, package);
    print("Device " + std::to_string(card.cardNumber) + " now runs firmware " + Version(package) + "\r\n");
    return kOk;
}

} // namespace

ZELSIM_CORE_DECL(int32_t) zelsim_core_program(int32_t family, const char* tag, int32_t card)
{
    if (Replaying()) {
        TIncomingCall replayed(family == kZelsimVaxo ? "DoProgram" : "DoProgramZentu");
        if (family == kZelsimZentu)
            replayed.Text(tag);
        return replayed.Int(card).Answer();
    }
    TTraceCall call(family == kZelsimVaxo ? "DoProgram" : "DoProgramZentu");
    if (family == kZelsimZentu)
        call.Text(tag);
    call.Int(card);
    if (family != kZelsimVaxo && family != kZelsimZentu)
        return call.Done(kBadArgument);
    TJob job;
    int32_t result = kOk;
    {
        TWorldLock world;
        const TCard* found = world->FindCard(card);
        const EFamily wanted = family == kZelsimVaxo ? EFamily::Vaxo : EFamily::Zentu;
        result = found == nullptr ? kNoSuchCard : found->family != wanted ? kWrongFamily : kOk;
        if (found != nullptr)
            job.card = *found;
        job.fileName = world->fileNames[family];
        job.callback = world->callbacks[family];
    }
    const TPrinter print(job.callback);
    if (result == kOk && family == kZelsimZentu && tag == nullptr)
        result = kNullPointer;
    if (result != kOk) {
        print("Error: no device " + std::to_string(card) + " of this family is attached\r\n");
        return call.Done(result);
    }
    if (!job.card.printThread)
        return call.Done(Run(job, family, tag, print));
    // As a library that does its work on a thread of its own: the progress
    // comes from there while the caller waits.
    std::thread own([&] { result = Run(job, family, tag, print); });
    own.join();
    return call.Done(result);
}
