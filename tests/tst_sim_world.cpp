// The simulated world as a whole: scenario errors, the call trace, plug and
// unplug, versions kept through the state file, a device pulled while it is
// programmed, and the demo folder's scenario.

#include "tests/support/sim_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {

// Drives the simulated libraries through whole scenarios and checks what alters the world between
// calls: a rejected text, a count of initialisations, a flag file, programming, and a device that
// vanishes. Tests load their text with SimFixture::Reset(), often this one-card text plus lines
// that extend its card section, and read the outcome back through helpers that list card numbers
// or firmware. Package files are found relative to the current directory, so several tests change
// it and cleanup() restores it. That directory and the world belong to the whole process, so the
// tests depend on running one after another.
const QString kOneCard = QStringLiteral("[card]\nname = One\ndriver = zmely_usb\ncard_number = 7\nserial = 70\n"
                                        "identity = 1 2\nprogram_ms = 0\nprogram_blocks = 5\n");

// Gives -1 when the call fails, as it does before initialisation, because the library then leaves
// the count unwritten. Each use also adds a call to the trace.
int ChannelCount()
{
    int32_t count = -1;
    SimFixture::Libs().busGetNumberOfChannels(&count);
    return count;
}

// Rebuilds as the program does, and gives the card numbers of the channels listed.
QList<int> Rebuild()
{
    const TDeviceLibs& libs = SimFixture::Libs();
    // The unload is what makes a change visible: initialising while already initialised keeps the
    // old list. One Rebuild() counts as one initialisation.
    libs.busUnloadLibrary();
    libs.busInitializeLibrary();
    QList<int> cards;
    for (int c = 0; c < ChannelCount(); ++c) {
        // Stays -1 if the read fails, so a failed channel shows up in the returned list instead of
        // being dropped.
        int32_t card = -1;
        libs.busGetChannelData(c, ciCardNumber, &card, sizeof card);
        cards << card;
    }
    return cards;
}

// Prints the four words in reverse, so firmware_words = 1 9 2 3 reads as 3.2.9.1. It initialises
// without unloading first, so a list that already exists is kept.
QString FirmwareOfChannel0()
{
    uint16_t words[4] = {};
    SimFixture::Libs().busInitializeLibrary();
    SimFixture::Libs().busGetChannelData(0, ciFirmwareRevision, words, sizeof words);
    return QStringLiteral("%1.%2.%3.%4").arg(words[3]).arg(words[2]).arg(words[1]).arg(words[0]);
}

// Gives an empty text if the file can't be opened. ZF_SOURCE_DIR must be a string literal, since
// it is joined to the path at compile time.
QString DemoScenario()
{
    QFile file(QStringLiteral(ZF_SOURCE_DIR "/demo/scenario.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

// Creates the parent folders and replaces earlier content; the data is flushed when the file
// object goes out of scope. A failed QVERIFY returns from this helper only: the test is marked as
// failed, but its later lines still run.
void WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

class TstSimWorld : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_startDir = QDir::currentPath(); }
    // QtTest calls this after each test and each data row, even when a check has returned early,
    // so relative paths in the next one start from the original folder.
    void cleanup() { QDir::setCurrent(m_startDir); }

    void badScenariosAreRejected_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");

        QTest::newRow("unknown section") << "[card]\n\n[cart]\n"
                                         << "line 3: unknown section [cart]";
        QTest::newRow("unknown key") << "[card]\ncolour = red\n"
                                     << "line 2: unknown key \"colour\"";
        QTest::newRow("key outside a section") << "name = x\n"
                                               << "line 1: \"name\" stands outside any section";
        QTest::newRow("no equals sign") << "[card]\nname\n"
                                        << "line 2: expected key = value";
        QTest::newRow("bad number") << "[card]\nserial = 12a\n"
                                    << "line 2: \"12a\" is not a whole number";
        // 66 is one byte over the longest name that fits the 65-byte item.
        QTest::newRow("name too long") << "[card]\nname = " + QString(66, 'x') + "\n"
                                       << "line 2: name is 66 bytes long";
        QTest::newRow("bad escape") << "[card]\ndriver = a\\qb\n"
                                    << "line 2: unknown escape \\q";
        // With channels = 2 only ch0 and ch1 exist.
        QTest::newRow("channel beyond the card") << "[card]\nchannels = 2\nch2.serial = 1\n"
                                                 << "line 3: channel 2 is beyond";
        // The message names the key without its ch0. prefix.
        QTest::newRow("card-only key on a channel") << "[card]\nch0.identity = 1 2\n"
                                                    << "unknown key \"identity\"";
        QTest::newRow("identity of one value") << "[card]\nidentity = 1\n"
                                               << "line 2: identity needs two";
        QTest::newRow("card number twice") << "[card]\ncard_number = 1\n[card]\ncard_number = 1\n"
                                           << "line 3: card number 1 is used twice";
        QTest::newRow("second set without trigger") << "[card]\n[second card]\n"
                                                    << "needs second_after_init";
        QTest::newRow("firmware text") << "[card]\nfirmware = 1.2\n"
                                       << "major.minor.build";
        QTest::newRow("unterminated header") << "[card\n"
                                             << "line 1: a section header must end with ]";
    }

    void badScenariosAreRejected()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        // A good world is loaded first, so that there is something the rejected text could have
        // damaged.
        QVERIFY(SimFixture::Reset(kOneCard));
        SimFixture::Libs().busInitializeLibrary();
        QVERIFY(!SimFixture::Reset(text));
        QVERIFY2(SimFixture::LastError().startsWith(error) || SimFixture::LastError().contains(error),
                 qPrintable(SimFixture::LastError()));
        // The world stays as it was.
        QCOMPARE(Rebuild(), QList<int>{7});
        // A scenario that loads also clears the error left by the rejected one.
        QVERIFY(SimFixture::Reset(kOneCard));
        QVERIFY(SimFixture::LastError().isEmpty());
    }

    void traceRecordsEveryCall()
    {
        // Two layers of escapes: C++ leaves \xe9 and \" in the text, and the scenario parser turns
        // them into one byte and a quote. This later name replaces the one in kOneCard.
        QVERIFY(SimFixture::Reset(kOneCard + "name = \"Caf\\xe9 \\\"x\\\"\"\n"));
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        const TDeviceLibs& libs = SimFixture::Libs();
        int32_t count = 0;
        libs.busGetNumberOfChannels(&count); // before initialisation: fails, writes nothing
        libs.busInitializeLibrary();
        libs.busGetNumberOfChannels(&count);
        char name[65];
        // Only four bytes are asked for, so the call gives -4 and the trace shows just the bytes
        // written: 43 61 66 e9.
        libs.busGetChannelData(0, ciDeviceName, name, 4);
        int32_t id1 = 0, id2 = 0;
        libs.GetEanZentu("zmely", 7, &id1, &id2);
        // The temporary folder has no sub folder, so the file can't be found and the result is 2
        // instead of 0 for a match.
        libs.matchIniZentu("sub/zentuflash.ini", id1, id2);
        libs.register_printf_callback_zentu(nullptr);
        libs.cleanup_and_reset_zentu("zmel\xe9", 7);

        const QList<TSimCall> calls = SimFixture::Trace();
        QStringList lines;
        for (const TSimCall& call : calls) {
            lines << call.function + '(' + call.args.join(QStringLiteral("|")) + ") = " + QString::number(call.result);
            QCOMPARE(call.thread, SimFixture::CurrentThreadId());
            QCOMPARE(call.cwd, dir.path());
        }
        // Output arguments appear with the value they hold after the call, a ? where a failed call
        // wrote nothing, and null for a null pointer. The name with byte e9 is built by
        // fromLocal8Bit, because how that byte decodes depends on the system's encoding.
        const QStringList expected = {
            "busGetNumberOfChannels(?) = -1",
            "busInitializeLibrary() = 0",
            "busGetNumberOfChannels(1) = 0",
            "busGetChannelData(0|26|43 61 66 e9|4) = -4",
            "GetEanZentu(zmely|7|1|2) = 0",
            "matchIniZentu(sub/zentuflash.ini|1|2) = 2",
            "register_printf_callback_zentu(null) = 0",
            "cleanup_and_reset_zentu(" + QString::fromLocal8Bit("zmel\xe9") + "|7) = 0",
        };
        QCOMPARE(lines, expected);
        // Calls may share a millisecond, so equal times are allowed; only going backwards is an
        // error.
        for (int i = 1; i < calls.size(); ++i)
            QVERIFY(calls[i].timeMs >= calls[i - 1].timeMs);

        SimFixture::ClearTrace();
        QVERIFY(SimFixture::Trace().isEmpty());
        libs.busUnloadLibrary();
        // Recording goes on after the trace is cleared, so just the unload is in it. Reset()
        // empties the trace as well and adds no entry of its own.
        QCOMPARE(SimFixture::Trace().size(), 1);
        QVERIFY(SimFixture::Reset(kOneCard));
        QVERIFY(SimFixture::Trace().isEmpty());
    }

    void traceTakesCallsFromSeveralThreads()
    {
        QVERIFY(SimFixture::Reset(kOneCard));
        const TDeviceLibs& libs = SimFixture::Libs();
        libs.busInitializeLibrary();
        std::vector<std::thread> threads;
        threads.reserve(4);
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&libs] {
                for (int i = 0; i < 200; ++i) {
                    int32_t serial = 0;
                    libs.busGetChannelData(0, ciSerialNumber, &serial, sizeof serial);
                }
            });
        }
        // The trace is read only after all threads have ended, so the count is final: 4 threads
        // with 200 calls each make 800.
        for (std::thread& thread : threads)
            thread.join();
        const QList<TSimCall> calls = SimFixture::Calls(QStringLiteral("busGetChannelData"));
        QCOMPARE(calls.size(), 800);
        // Serial 70 is 0x46, low byte first. All calls are alike, so the order in which the
        // threads got in doesn't matter, while a torn or mixed entry would differ.
        for (const TSimCall& call : calls)
            QCOMPARE(call.args, (QStringList{"0", "7", "46 00 00 00", "4"}));
    }

    void secondSetAfterInitialisations()
    {
        // With second_after_init = 3 the first three initialisations show the first set and the
        // fourth shows the second.
        QVERIFY(SimFixture::Reset("[world]\nsecond_after_init = 3\n"
                                  "[card]\ncard_number = 1\n[card]\ncard_number = 2\n"
                                  "[second card]\ncard_number = 2\n[second card]\ncard_number = 3\nchannels = 2\n"));
        const TDeviceLibs& libs = SimFixture::Libs();
        QCOMPARE(Rebuild(), (QList<int>{1, 2})); // initialisation 1
        // This call changes no list but still counts; without it the switch would come one
        // Rebuild() later.
        libs.busInitializeLibrary();             // 2, while initialised: keeps the list
        QCOMPARE(Rebuild(), (QList<int>{1, 2})); // 3
        int32_t ids[3] = {};
        QCOMPARE(libs.GetEanZentu("zmely", 1, &ids[0], &ids[1]), 0);
        // Card 3 has two channels and so appears twice.
        QCOMPARE(Rebuild(), (QList<int>{2, 3, 3})); // 4: the second set
        // Card 1 is not in the second set, so looking it up by number now fails with -10.
        QCOMPARE(libs.GetEanZentu("zmely", 1, &ids[0], &ids[1]), -10);
        QCOMPARE(libs.GetEanZentu("zmely", 3, &ids[0], &ids[1]), 0);
    }

    void secondSetWhileAFileExists()
    {
        QTemporaryDir dir;
        const QString flag = dir.filePath("plugged");
        QVERIFY(SimFixture::Reset("[world]\nsecond_when_file = " + flag +
                                  "\n[card]\ncard_number = 1\n"
                                  "[second card]\ncard_number = 1\n[second card]\ncard_number = 5\n"));
        QCOMPARE(Rebuild(), QList<int>{1});
        // An empty file is enough: its existence decides, not its content.
        WriteFile(flag, "");
        QCOMPARE(ChannelCount(), 1); // seen only at the next initialisation
        QCOMPARE(Rebuild(), (QList<int>{1, 5}));
        QFile::remove(flag);
        // Removing the file brings the first set back at the next initialisation, so a device can
        // be unplugged again.
        QCOMPARE(Rebuild(), QList<int>{1});
    }

    void programmedVersionIsKeptInTheStateFile()
    {
        QTemporaryDir dir;
        const QString state = dir.filePath("state");
        // The order matters: kOneCard ends inside its card section, so firmware_words belongs to
        // that card, while state_file must stand under [world].
        const QString scenario = "[world]\nstate_file = " + state + "\n" + kOneCard + "firmware_words = 1 9 2 3\n";
        // The version fields take several notations: 0x10 is 16 and $1f is 31. Identities=1:2
        // matches the card's identity = 1 2, and Image names the file written next.
        WriteFile(
            dir.filePath("zentuflash.ini"),
            "[default]\nMajorVersion=0x10\nMinorVersion=$1f\nBuildNumber=0\n[sim]\nIdentities=1:2\nImage=a.bin\n");
        WriteFile(dir.filePath("a.bin"), "x");
        QVERIFY(QDir::setCurrent(dir.path()));

        QVERIFY(SimFixture::Reset(scenario));
        QCOMPARE(FirmwareOfChannel0(), QStringLiteral("3.2.9.1"));
        // The name is relative, so the current directory must already be the package folder, and
        // the name must be set before programming starts.
        SimFixture::Libs().SetFilenameZentu("zentuflash.ini");
        QCOMPARE(SimFixture::Libs().DoProgramZentu("zmely", 7), 0);
        // Major, minor and build go into words 3, 2 and 0. Word 1 has no field in the package and
        // keeps its 9.
        QCOMPARE(FirmwareOfChannel0(), QStringLiteral("16.31.9.0")); // w1 unchanged
        QVERIFY(QFile::exists(state));

        // A new process reads it back; a scenario without the file starts from its own versions.
        QVERIFY(SimFixture::Reset(scenario));
        QCOMPARE(FirmwareOfChannel0(), QStringLiteral("16.31.9.0"));
        // This text has no state_file, so the version programmed above must not leak in through
        // the process.
        QVERIFY(SimFixture::Reset(kOneCard + "firmware_words = 1 9 2 3\n"));
        QCOMPARE(FirmwareOfChannel0(), QStringLiteral("3.2.9.1"));
        // A damaged state file is ignored line by line.
        WriteFile(state, "garbage\n70 5 6 7\n70 1 2 3 4\n");
        // The first line is no entry and the second has only three words, so both are skipped. The
        // third starts with the card's serial, 70, and its words 1 2 3 4 win over those in the
        // scenario.
        QVERIFY(SimFixture::Reset(scenario));
        QCOMPARE(FirmwareOfChannel0(), QStringLiteral("4.3.2.1"));
    }

    void unwritableStateFileKeepsTheVersionForTheProcess()
    {
        QTemporaryDir dir;
        WriteFile(dir.filePath("zentuflash.ini"),
                  "[default]\nMajorVersion=2\nMinorVersion=1\nBuildNumber=5\n[sim]\nIdentities=1:2\nImage=a.bin\n");
        WriteFile(dir.filePath("a.bin"), "x");
        QVERIFY(QDir::setCurrent(dir.path()));
        // The folder "missing" is not created, so the state can't be written there. Programming
        // must still succeed and the new version must show in this process.
        QVERIFY(SimFixture::Reset("[world]\nstate_file = " + dir.filePath("missing/state") + "\n" + kOneCard));
        SimFixture::Libs().SetFilenameZentu("zentuflash.ini");
        QCOMPARE(SimFixture::Libs().DoProgramZentu("zmely", 7), 0);
        QCOMPARE(FirmwareOfChannel0(), QStringLiteral("2.1.0.5"));
        // The two files are the package and its image. Hidden files are counted too, so a leftover
        // with a leading dot would be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no stray temporary file
    }

    void deviceRemovedWhileProgrammed()
    {
        QTemporaryDir dir;
        WriteFile(dir.filePath("zentuflash.ini"),
                  "[default]\nMajorVersion=1\nMinorVersion=0\nBuildNumber=0\n[sim]\nIdentities=1:2\nImage=a.bin\n");
        WriteFile(dir.filePath("a.bin"), "x");
        QVERIFY(QDir::setCurrent(dir.path()));
        // The added line still belongs to card 7, because the next [card] header comes after it.
        // Card 7 is programmed in five blocks and goes after two, so it vanishes midway.
        QVERIFY(SimFixture::Reset(kOneCard + "vanish_after_blocks = 2\n[card]\ncard_number = 8\n"));
        const TDeviceLibs& libs = SimFixture::Libs();
        QCOMPARE(Rebuild(), (QList<int>{7, 8}));
        libs.SetFilenameZentu("zentuflash.ini");
        QCOMPARE(libs.DoProgramZentu("zmely", 7), -24);
        // No Rebuild() is needed here: unlike a switch to the second set, the loss shows in the
        // list already built.
        QCOMPARE(ChannelCount(), 1); // gone at once
        QCOMPARE(Rebuild(), QList<int>{8});
        int32_t ids[2] = {};
        // The removed card is answered like a number that was never in the scenario.
        QCOMPARE(libs.GetEanZentu("zmely", 7, &ids[0], &ids[1]), -10);
    }

    void demoFolderFitsItsScenario_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("folder"); // where the fitting package lies, "" for none

        QTest::newRow("zmely in mzentu") << 0 << "zmely"
                                         << "mzentu";
        QTest::newRow("zmelf in pcie") << 1 << "zmelf"
                                       << "pcie";
        QTest::newRow("zmell in tarn") << 2 << "zmell"
                                       << "tarn";
        // The upper-case driver checks that the tag is compared without regard to case.
        QTest::newRow("zmell in tarnv2") << 3 << "ZMELL"
                                         << "tarnv2";
        QTest::newRow("zmelyr in the folder itself") << 4 << "zmelyr"
                                                     << ".";
        QTest::newRow("no fitting package") << 7 << "zmely"
                                            << "";
    }

    void demoFolderFitsItsScenario()
    {
        QFETCH(int, card);
        QFETCH(QString, driver);
        QFETCH(QString, folder);
        QString text = DemoScenario();
        QVERIFY2(SimFixture::Reset(text), qPrintable(SimFixture::LastError()));
        // The candidate paths below are relative to the demo folder.
        QVERIFY(QDir::setCurrent(QStringLiteral(ZF_SOURCE_DIR "/demo")));
        const TDeviceLibs& libs = SimFixture::Libs();
        // The two families have separate functions: this one reads three ids and matches
        // vaxoflash.ini, the other reads two and matches zentuflash.ini.
        const bool vaxo = driver.startsWith(QStringLiteral("zmell"), Qt::CaseInsensitive);
        int32_t ids[3] = {};
        QCOMPARE(
            vaxo ? libs.GetEan(card, &ids[0], &ids[1], &ids[2]) : libs.GetEanZentu("zmely", card, &ids[0], &ids[1]), 0);
        QStringList fits;
        for (const QString& candidate : QStringList{".", "mzentu", "pcie", "tarn", "tarnv2"}) {
            const QByteArray path = (candidate + '/' + (vaxo ? "vaxoflash.ini" : "zentuflash.ini")).toLocal8Bit();
            if ((vaxo ? libs.matchIni(path.constData(), ids[0], ids[1], ids[2])
                      : libs.matchIniZentu(path.constData(), ids[0], ids[1])) == 0)
                fits << candidate;
        }
        // Comparing the whole list means that a second fitting folder fails the test just as a
        // missing one does.
        QCOMPARE(fits, folder.isEmpty() ? QStringList() : QStringList{folder});
        if (folder.isEmpty())
            return;
        // The package there can really be programmed (with no wait, to keep the test short).
        QVERIFY(QFile::exists(QStringLiteral(ZF_SOURCE_DIR "/demo/") + folder + "/ReleaseNotes.txt"));
        // The package is named without a path below, so its own folder has to be the current one.
        QVERIFY(QDir::setCurrent(QStringLiteral(ZF_SOURCE_DIR "/demo/") + folder));
        text.replace(QRegularExpression(QStringLiteral("program_ms = \\d+")), QStringLiteral("program_ms = 0"));
        // Without this, programming would store versions in the demo's state file and alter later
        // runs. The pattern stops before the line end, which leaves a harmless blank line.
        text.replace(QRegularExpression(QStringLiteral("state_file = [^\\n]*")), QString());
        // The edits above touch only the text; loading it again puts them into effect.
        QVERIFY(SimFixture::Reset(text));
        if (vaxo) {
            libs.SetFilename("vaxoflash.ini");
            QCOMPARE(libs.DoProgram(card), 0);
        } else {
            libs.SetFilenameZentu("zentuflash.ini");
            QCOMPARE(libs.DoProgramZentu(driver.toLatin1().constData(), card), 0);
        }
    }

    void demoWorldHasEveryKindOfDevice()
    {
        QVERIFY(SimFixture::Reset(DemoScenario()));
        const TDeviceLibs& libs = SimFixture::Libs();
        libs.busInitializeLibrary();
        QStringList drivers;
        int fourChannelCards = 0;
        bool leftOutProduct = false;
        for (int c = 0; c < ChannelCount(); ++c) {
            // One byte more than is asked for: an item of 65 bytes may come without a closing
            // zero, and the last byte here then ends the string.
            char name[66] = {};
            libs.busGetChannelData(c, ciDriverName, name, 65);
            // Six characters keep the underscore, which tells zmely_ from zmelyr.
            drivers << QString::fromLatin1(name).left(6).toLower();
            int32_t onCard = 0;
            libs.busGetChannelData(c, ciChannelOnCard, &onCard, 4);
            // Positions on a card count from 0, so only a fourth channel has 3 and each such card
            // is counted once.
            fourChannelCards += onCard == 3 ? 1 : 0;
            uint32_t product[2] = {};
            libs.busGetChannelData(c, ciProductNumber, product, 8);
            // Compares the first four of the eight product bytes, read as one number; a single
            // channel with this value is enough.
            leftOutProduct = leftOutProduct || product[0] == 0x30005679u;
        }
        for (const QString& tag : QStringList{"zmely_", "zmelyr", "zmelf_", "zmell_", "canope"})
            QVERIFY2(drivers.contains(tag), qPrintable(tag));
        QCOMPARE(fourChannelCards, 1);
        QVERIFY(leftOutProduct);
    }

private:
    QString m_startDir;
};

} // namespace

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// the class because the class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TstSimWorld)
#include "tst_sim_world.moc"
