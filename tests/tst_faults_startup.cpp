// A device library or one of its functions missing at start: one error box
// naming what is missing and asking for the drivers, and no window.

#include "app/main_form.h"
#include "app/startup.h"
#include "devlibs/loader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QStringList kLibraries = {BusLibraryFileName(), VaxoLibraryFileName(), ZentuLibraryFileName()};

bool CopyFakes(const QString& fakeSet, const QStringList& files, const QString& folder)
{
    for (const QString& file : files) {
        if (!QFile::copy(QStringLiteral(ZF_FAKES_DIR "/") + fakeSet + QLatin1Char('/') + file,
                         QDir(folder).filePath(file)))
            return false;
    }
    return true;
}

} // namespace

class TstFaultsStartup : public QObject {
    Q_OBJECT
    QStringList m_boxes; // "title|message"

private slots:
    void init()
    {
        m_boxes.clear();
        SetStartupErrorHandler(
            [this](const QString& title, const QString& message) { m_boxes << title + QLatin1Char('|') + message; });
    }

    void cleanup()
    {
        SetStartupErrorHandler({});
        MainForm = nullptr;
    }

    // full: libraries copied from the complete fakes; partial: the zentu library lacks matchIniZentu.
    void libraryOrFunctionMissing_showsOneBoxNamingItAndNoWindow_data()
    {
        QTest::addColumn<QStringList>("full");
        QTest::addColumn<QStringList>("partial");
        QTest::addColumn<QString>("named");
        QTest::newRow("no library") << QStringList() << QStringList() << BusLibraryFileName();
        QTest::newRow("bus library missing")
            << QStringList{VaxoLibraryFileName(), ZentuLibraryFileName()} << QStringList() << BusLibraryFileName();
        QTest::newRow("vaxo library missing")
            << QStringList{BusLibraryFileName(), ZentuLibraryFileName()} << QStringList() << VaxoLibraryFileName();
        QTest::newRow("zentu library missing")
            << QStringList{BusLibraryFileName(), VaxoLibraryFileName()} << QStringList() << ZentuLibraryFileName();
        QTest::newRow("matchIniZentu missing")
            << QStringList{BusLibraryFileName(), VaxoLibraryFileName()} << QStringList{ZentuLibraryFileName()}
            << ZentuLibraryFileName() + QStringLiteral("|matchIniZentu");
    }

    void libraryOrFunctionMissing_showsOneBoxNamingItAndNoWindow()
    {
        QFETCH(QStringList, full);
        QFETCH(QStringList, partial);
        QFETCH(QString, named);
        QTemporaryDir programDir;
        QVERIFY(CopyFakes(QStringLiteral("full"), full, programDir.path()));
        QVERIFY(CopyFakes(QStringLiteral("partial"), partial, programDir.path()));

        const std::unique_ptr<TMainForm> form = ShowMainForm(programDir.path());

        QVERIFY(!form);
        QCOMPARE(MainForm, nullptr);
        QCOMPARE(m_boxes.size(), 1);
        const QString title = m_boxes.first().section(QLatin1Char('|'), 0, 0);
        const QString message = m_boxes.first().section(QLatin1Char('|'), 1);
        QCOMPARE(title, QStringLiteral("Quorin Firmware update"));
        for (const QString& part : named.split(QLatin1Char('|')))
            QVERIFY2(message.contains(part), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("drivers must be installed")), qPrintable(message));
        QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                             [](QWidget* w) { return w->isVisible(); }));
    }

    // With every library complete the window is shown and no box appears.
    void librariesComplete_showsTheWindowWithoutABox()
    {
        QTemporaryDir programDir;
        QVERIFY(CopyFakes(QStringLiteral("full"), kLibraries, programDir.path()));
        const std::unique_ptr<TMainForm> form = ShowMainForm(programDir.path());
        QVERIFY(form);
        QCOMPARE(MainForm, form.get());
        QVERIFY(form->isVisible());
        QVERIFY(m_boxes.isEmpty());
    }
};

QTEST_MAIN(TstFaultsStartup)
#include "tst_faults_startup.moc"
