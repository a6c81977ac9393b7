// The loader: finds the libraries beside the program, names what is missing,
// and never loads a library planted in the working directory.

#include "devlibs/loader.h"
#include "platform/dynamic_library.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QStringList kLibraries = {BusLibraryFileName(), VaxoLibraryFileName(), ZentuLibraryFileName()};

// Copies the named fake libraries from fakeSet (full or partial) into folder.
void CopyFakes(const QString& fakeSet, const QStringList& files, const QString& folder)
{
    for (const QString& file : files)
        QVERIFY(QFile::copy(QStringLiteral(ZF_FAKES_DIR "/") + fakeSet + QLatin1Char('/') + file,
                            QDir(folder).filePath(file)));
}

class TstLoader : public QObject {
    Q_OBJECT
private slots:
    void loadsEveryFunctionFromTheProgramFolder()
    {
        QTemporaryDir programDir;
        CopyFakes(QStringLiteral("full"), kLibraries, programDir.path());
        TLoadResult result = LoadDeviceLibraries(programDir.path());
        QVERIFY2(result.ok, qPrintable(result.message));
        QVERIFY(result.libs.busInitializeLibrary != nullptr);
        QVERIFY(result.libs.cleanup_and_reset_zentu != nullptr);
        int32_t count = -1;
        result.libs.busGetNumberOfChannels(&count);
        QCOMPARE(count, 0);
        UnloadDeviceLibraries(result);
    }

    void missingLibraryIsNamed_data()
    {
        QTest::addColumn<int>("missing");
        for (int i = 0; i < kLibraries.size(); ++i)
            QTest::newRow(qPrintable(kLibraries[i])) << i;
    }

    void missingLibraryIsNamed()
    {
        QFETCH(int, missing);
        QTemporaryDir programDir;
        QStringList present = kLibraries;
        present.removeAt(missing);
        CopyFakes(QStringLiteral("full"), present, programDir.path());
        const TLoadResult result = LoadDeviceLibraries(programDir.path());
        QVERIFY(!result.ok);
        QCOMPARE(result.library, kLibraries[missing]);
        QVERIFY(result.function.isEmpty());
        QVERIFY(result.message.contains(kLibraries[missing]));
        QVERIFY(result.message.contains(QStringLiteral("drivers must be installed")));
    }

    void missingFunctionIsNamed()
    {
        QTemporaryDir programDir;
        CopyFakes(QStringLiteral("full"), {BusLibraryFileName(), VaxoLibraryFileName()}, programDir.path());
        CopyFakes(QStringLiteral("partial"), {ZentuLibraryFileName()}, programDir.path());
        const TLoadResult result = LoadDeviceLibraries(programDir.path());
        QVERIFY(!result.ok);
        QCOMPARE(result.library, ZentuLibraryFileName());
        QCOMPARE(result.function, QStringLiteral("matchIniZentu"));
        QVERIFY(result.message.contains(QStringLiteral("matchIniZentu")));
        QVERIFY(result.message.contains(ZentuLibraryFileName()));
        QVERIFY(result.message.contains(QStringLiteral("drivers must be installed")));
    }

    void libraryPlantedInWorkingDirectoryIsNotLoaded()
    {
        QTemporaryDir programDir;
        QTemporaryDir packageDir;
        CopyFakes(QStringLiteral("full"), kLibraries, packageDir.path());
        const QString saved = QDir::currentPath();
        QVERIFY(QDir::setCurrent(packageDir.path()));
        const TLoadResult result = LoadDeviceLibraries(programDir.path());
        QVERIFY(QDir::setCurrent(saved));
        QVERIFY(!result.ok);
        QCOMPARE(result.library, BusLibraryFileName());
    }
};

} // namespace

QTEST_GUILESS_MAIN(TstLoader)
#include "tst_loader.moc"
