// Faults during the update run on the simulated libraries: a device unplugged
// while it is programmed, a package folder removed between its match and the
// directory change, and odd texts from the flashing library (null, 1 MiB,
// 8-bit bytes, a text from a foreign thread while no device is programmed).

#include "tests/support/update_run_world.h"

#include <thread>

using run_world::Card;

namespace {

// Stand-ins for single library functions; the rest stays the simulator.
QString g_removeOnMatch; // the folder the next matching mzentu call removes
PrintfCallbackFn g_zentuCallback = nullptr;
QList<QByteArray> g_printed; // texts (or null) the fake programming call prints
bool g_printFromForeignThread = false;

int32_t ZEL_API MatchAndRemoveTheFolder(const char* path, int32_t, int32_t)
{
    if (!QByteArray(path).startsWith("mzentu"))
        return 1;
    if (!g_removeOnMatch.isEmpty())
        QDir(g_removeOnMatch).removeRecursively();
    return 0;
}

int32_t ZEL_API RegisterZentuCallback(PrintfCallbackFn callback)
{
    g_zentuCallback = callback;
    return SimFixture::Libs().register_printf_callback_zentu(callback);
}

int32_t ZEL_API IdentityWithForeignPrint(const char* tag, int32_t card, int32_t* id1, int32_t* id2)
{
    if (g_printFromForeignThread && g_zentuCallback != nullptr) {
        std::thread printer([] { g_zentuCallback("stray text from a library thread\r\n"); });
        printer.join();
    }
    return SimFixture::Libs().GetEanZentu(tag, card, id1, id2);
}

int32_t ZEL_API ProgramPrinting(const char*, int32_t)
{
    for (const QByteArray& text : std::as_const(g_printed))
        g_zentuCallback(text.isNull() ? nullptr : text.constData());
    return 0;
}

} // namespace

class TstFaultsRun : public QObject {
    Q_OBJECT
    run_world::TWorld m_world;

    TMainForm& Form() { return *m_world.form; }

    void VerifyClosingState(int rows)
    {
        QVERIFY(Form().CloseBtn->isEnabled());
        QVERIFY(!TMainFormTestAccess::RunActive(Form()));
        QVERIFY(!TMainFormTestAccess::DoNotUpdateList(Form()));
        QCOMPARE(QDir::currentPath(), m_world.dir->path());
        QCOMPARE(Form().ListView->topLevelItemCount(), rows);
        for (int i = 0; i < rows; ++i)
            QVERIFY(!DeviceRow::IsChecked(m_world.Row(i)));
    }

private slots:
    void cleanup()
    {
        m_world.Stop();
        g_removeOnMatch.clear();
        g_zentuCallback = nullptr;
        g_printed.clear();
        g_printFromForeignThread = false;
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // The second device is unplugged after its first block: the simulator drops
    // its channel and the programming call fails.
    void deviceRemovedWhileProgrammed_showsFailureAndRestartsAll()
    {
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22") +
                                   Card("zmely_usb", 1, "11 23", "serial = 4242\nvanish_after_blocks = 1"),
                               {".:11:22, 11:23"}, error),
                 qPrintable(error));
        QCOMPARE(Form().ListView->topLevelItemCount(), 2);
        m_world.TickAndGoToUpdatePage({0, 1});

        Form().ProgramBtnClick();

        QCOMPARE(Form().StatusText->text(), QStringLiteral("Failure!"));
        QCOMPARE(m_world.tones.join(' '), QStringLiteral("262/100 262/400"));
        QVERIFY(m_world.notices.isEmpty());
        QCOMPARE(m_world.FlashCallsOf("DoProgramZentu"),
                 (QStringList{"DoProgramZentu(zmely, 0) in .", "DoProgramZentu(zmely, 1) in ."}));
        // The log has the library's progress up to the removal, then its error.
        const QString log = m_world.LogLines().join('\n');
        const qsizetype lastBlock = log.lastIndexOf(QLatin1String("Writing block 1/2"));
        const qsizetype errorLine = log.lastIndexOf(QLatin1String("Error"));
        QVERIFY2(lastBlock >= 0 && errorLine > lastBlock, qPrintable(log));
        QVERIFY2(!log.mid(lastBlock).contains(QLatin1String("Writing block 2/2")), qPrintable(log));
        // Every ticked device is restarted, the removed one too.
        QCOMPARE(m_world.FlashCallsOf("cleanup_and_reset"),
                 (QStringList{"cleanup_and_reset_zentu(zmely, 0) in .", "cleanup_and_reset_zentu(zmely, 1) in ."}));
        // The rebuilt list no longer has the removed device; the first one shows its new version.
        VerifyClosingState(1);
        QCOMPARE(DeviceRow::SubItem(m_world.Row(0), DeviceRow::kFirmwareVersion), QStringLiteral("7.7.7"));
        QVERIFY(Form().ProgramBtn->isVisible());
        QVERIFY(!TMainFormTestAccess::Finished(Form()));
    }

    // The package folder is removed right after the library matched it.
    void packageFolderRemovedAfterItsMatch_showsFailureAndStaysInTheWorkingDirectory()
    {
        TDeviceLibs libs = SimFixture::Libs();
        libs.matchIniZentu = &MatchAndRemoveTheFolder;
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22"), {"mzentu:11:22"}, error, &libs), qPrintable(error));
        m_world.TickAndGoToUpdatePage({0});
        g_removeOnMatch = QDir(m_world.dir->path()).filePath(QStringLiteral("mzentu"));

        Form().ProgramBtnClick();

        QVERIFY(!QDir(g_removeOnMatch).exists());
        QCOMPARE(Form().StatusText->text(), QStringLiteral("Failure!"));
        const QStringList log = m_world.LogLines();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().startsWith(QLatin1String("Cannot enter the package folder mzentu")),
                 qPrintable(log.first()));
        QCOMPARE(m_world.tones.join(' '), QStringLiteral("262/400"));
        QVERIFY(m_world.FlashCallsOf("DoProgramZentu").isEmpty());
        VerifyClosingState(1);
    }

    // Texts the library prints while a device is programmed: null changes
    // nothing, 1 MiB arrives whole, 8-bit bytes are decoded as the local 8-bit
    // encoding; a text printed from a foreign thread before any device is
    // programmed shows nowhere and leaves the later lines alone. A run whose
    // last text left its line open does not pass that line on to the next run.
    void oddLibraryTexts_showWholeAndDecodedAndStrayTextNowhere()
    {
        const QByteArray huge = QByteArray("progress 012345 ").repeated(qsizetype(64) * 1024); // 1 MiB of words
        const QByteArray unbroken(qsizetype(1024) * 1024, 'x'); // 1 MiB without a place to break the line
        const QByteArray latin1("caf\xe9 na\xefve");
        const QByteArray invalidUtf8("a\xff\xfe"
                                     "b\xc3");
        g_printed = {QByteArray("start\r\n"), QByteArray(),           huge + "\r\n",
                     unbroken + "\n",         QByteArray(),           latin1 + "\r\n",
                     invalidUtf8 + "\r\n",    QByteArray("done\r\n"), QByteArray("open")};
        g_printFromForeignThread = true;
        TDeviceLibs libs = SimFixture::Libs();
        libs.register_printf_callback_zentu = &RegisterZentuCallback;
        libs.GetEanZentu = &IdentityWithForeignPrint;
        libs.DoProgramZentu = &ProgramPrinting;
        QString error;
        // The stand-in programming call leaves the version alone: the device runs
        // the package's already, so the check after the run confirms it.
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22", "firmware = 7.7.7"), {".:11:22"}, error, &libs),
                 qPrintable(error));
        m_world.TickAndGoToUpdatePage({0});

        Form().ProgramBtnClick();

        QCOMPARE(Form().StatusText->text(), QStringLiteral("Success!"));
        const QStringList log = m_world.LogLines();
        QVERIFY(!log.join('\n').contains(QLatin1String("stray")));
        const QStringList expected{
            QStringLiteral("start"),        QString::fromLocal8Bit(huge),        QString::fromLatin1(unbroken),
            QString::fromLocal8Bit(latin1), QString::fromLocal8Bit(invalidUtf8), QStringLiteral("done"),
            QStringLiteral("open")};
        const qsizetype start = log.indexOf(QStringLiteral("start"));
        QVERIFY2(start >= 0, qPrintable(log.join('\n').left(2000)));
        QCOMPARE(log.mid(start, expected.size()), expected);
        QCOMPARE(log.at(start + 1).size(), huge.size());
        QCOMPARE(log.at(start + 2).size(), unbroken.size());
        VerifyClosingState(1);

        g_printed = {QByteArray("next run\r\n")};
        DeviceRow::SetChecked(m_world.Row(0), true);
        Form().ProgramBtnClick();
        // Less the check's line after each run.
        QStringList next = m_world.LogLines().mid(start + expected.size());
        QCOMPARE(next.removeAll(QStringLiteral("Device 100000 now runs firmware 7.7.7.")), 2);
        QCOMPARE(next, QStringList{QStringLiteral("next run")});
    }
};

QTEST_MAIN(TstFaultsRun)
#include "tst_faults_run.moc"
