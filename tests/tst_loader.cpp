// The loader: finds the libraries beside the program or on the system's search
// path, names what is missing, lets a broken copy beside the program give way
// to a working one on the search path (naming the copy and why it failed when
// there is none), and never loads a library planted in the working directory
// or a package folder.

#include "devlibs/loader.h"
#include "platform/dynamic_library.h"
#include "tests/support/fake_libraries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>

namespace {

const QStringList kLibraries = {BusLibraryFileName(), VaxoLibraryFileName(), ZentuLibraryFileName()};

// The variable that names the system's library search path; it is read when a
// process starts, so the loads that depend on it run in a child process.
#if defined(Q_OS_WIN)
constexpr const char* kSearchPathVariable = "PATH";
#else
constexpr const char* kSearchPathVariable = "LD_LIBRARY_PATH";
#endif
constexpr const char* kChildArgument = "--load-from";

// In the child: loads with programDir as the program's folder; exit code 0 when all loaded.
int LoadInChild(const QString& programDir)
{
    TLoadResult result = LoadDeviceLibraries(programDir);
    if (!result.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(result.message));
        return 1;
    }
    UnloadDeviceLibraries(result);
    return 0;
}

// Copies a set of fakes into folder: "full", or "partial" with the zentu
// library lacking matchIniZentu.
void CopySet(const QString& set, const QString& folder)
{
    QVERIFY(CopyFakes(QStringLiteral("full"), {BusLibraryFileName(), VaxoLibraryFileName()}, folder));
    QVERIFY(CopyFakes(set, {ZentuLibraryFileName()}, folder));
}

// A copy of a stand-in library made unusable: "other architecture" (a 32-bit
// machine in its header), "corrupt" (cut off after its headers) or "missing a
// function" (the zentu library without matchIniZentu).
bool PlantBrokenCopy(const QString& kind, const QString& file, const QString& folder)
{
    if (kind == QLatin1String("missing a function"))
        return CopyFakes(QStringLiteral("partial"), {file}, folder);
    QFile source(QStringLiteral(ZF_FAKES_DIR "/full/") + file);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = source.readAll();
    if (kind == QLatin1String("corrupt")) {
        bytes.truncate(1024);
    } else {
#if defined(Q_OS_WIN)
        // The PE header's machine field: i386.
        quint32 peOffset = 0;
        std::memcpy(&peOffset, bytes.constData() + 0x3c, sizeof(peOffset));
        bytes[peOffset + 4] = char(0x4c);
        bytes[peOffset + 5] = char(0x01);
#else
        bytes[4] = 1; // the ELF class: 32-bit
#endif
    }
    QFile copy(QDir(folder).filePath(file));
    return copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size();
}

struct TChildRun {
    bool finished = false;
    int exitCode = -1;
    QString error;
};

// A copy of this program, in a folder of its own, loads the libraries with
// programDir as the program's folder, searchDir (when not empty) first on the
// search path and workingDir as its working directory. On Windows the program's
// folder is searched first, and the build's folder holds the simulated libraries.
TChildRun LoadInChildProcess(const QString& programDir, const QString& searchDir, const QString& workingDir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString variable = QString::fromLatin1(kSearchPathVariable);
    const QString before = environment.value(variable);
    if (!searchDir.isEmpty()) {
        environment.insert(variable, QDir::toNativeSeparators(searchDir) +
                                         (before.isEmpty() ? QString() : QDir::listSeparator() + before));
    }
    TChildRun run;
    QTemporaryDir childDir;
    const QString child = childDir.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    if (!QFile::copy(QCoreApplication::applicationFilePath(), child))
        return run;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDir);
    process.start(child, {QString::fromLatin1(kChildArgument), programDir});
    run.finished = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.error = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// One row per library: "missing" is its index in kLibraries.
void AddRowPerLibrary()
{
    QTest::addColumn<int>("missing");
    for (int i = 0; i < kLibraries.size(); ++i)
        QTest::newRow(qPrintable(kLibraries[i])) << i;
}

class TstLoader : public QObject {
    Q_OBJECT
private slots:
    void loadsEveryFunctionFromTheProgramFolder()
    {
        QTemporaryDir programDir;
        QVERIFY(CopyFakes(QStringLiteral("full"), kLibraries, programDir.path()));
        TLoadResult result = LoadDeviceLibraries(programDir.path());
        QVERIFY2(result.ok, qPrintable(result.message));
        QVERIFY(result.libs.busInitializeLibrary != nullptr);
        QVERIFY(result.libs.cleanup_and_reset_zentu != nullptr);
        int32_t count = -1;
        result.libs.busGetNumberOfChannels(&count);
        QCOMPARE(count, 0);
        UnloadDeviceLibraries(result);
    }

    void missingLibraryIsNamed_data() { AddRowPerLibrary(); }

    void missingLibraryIsNamed()
    {
        QFETCH(int, missing);
        QTemporaryDir programDir;
        QStringList present = kLibraries;
        present.removeAt(missing);
        QVERIFY(CopyFakes(QStringLiteral("full"), present, programDir.path()));
        const TLoadResult result = LoadDeviceLibraries(programDir.path());
        QVERIFY(!result.ok);
        QCOMPARE(result.library, kLibraries[missing]);
        QVERIFY(result.function.isEmpty());
        QVERIFY(result.message.contains(kLibraries[missing]));
        QVERIFY(result.message.contains(QStringLiteral("drivers must be installed")));
    }

    // Every library that cannot be used has a line of its own, in load order,
    // whatever became of the others; the box's text holds the same lines.
    void everyMissingLibraryIsNamed_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("none") << QStringList() << kLibraries;
        QTest::newRow("both flashing libraries") << QStringList{kLibraries[0]} << kLibraries.mid(1);
        QTest::newRow("the first and the last")
            << QStringList{kLibraries[1]} << QStringList{kLibraries[0], kLibraries[2]};
    }

    void everyMissingLibraryIsNamed()
    {
        QFETCH(QStringList, present);
        QFETCH(QStringList, named);
        QTemporaryDir programDir;
        QVERIFY(CopyFakes(QStringLiteral("full"), present, programDir.path()));
        const TLoadResult result = LoadDeviceLibraries(programDir.path());
        QVERIFY(!result.ok);
        QCOMPARE(result.library, named.first());
        QCOMPARE(result.problems.size(), named.size());
        for (qsizetype i = 0; i < named.size(); ++i) {
            QVERIFY2(result.problems[i].startsWith(
                         QStringLiteral("The device library %1 could not be loaded: ").arg(named[i])),
                     qPrintable(result.problems[i]));
            QVERIFY(!result.problems[i].contains(QLatin1Char('\n')));
            QVERIFY2(result.message.contains(result.problems[i]), qPrintable(result.message));
        }
        QVERIFY(result.advice.contains(QStringLiteral("drivers must be installed")));
        QVERIFY(result.message.endsWith(QStringLiteral("\n\n") + result.advice));
        for (void* handle : result.handles)
            QCOMPARE(handle, nullptr);
    }

    void missingFunctionIsNamed()
    {
        QTemporaryDir programDir;
        QVERIFY(CopyFakes(QStringLiteral("full"), {BusLibraryFileName(), VaxoLibraryFileName()}, programDir.path()));
        QVERIFY(CopyFakes(QStringLiteral("partial"), {ZentuLibraryFileName()}, programDir.path()));
        const TLoadResult result = LoadDeviceLibraries(programDir.path());
        QVERIFY(!result.ok);
        QCOMPARE(result.library, ZentuLibraryFileName());
        QCOMPARE(result.function, QStringLiteral("matchIniZentu"));
        QVERIFY(result.message.contains(QStringLiteral("matchIniZentu")));
        QVERIFY(result.message.contains(ZentuLibraryFileName()));
        QVERIFY(result.message.contains(QStringLiteral("drivers must be installed")));
    }

    // One library lies only in the working directory, the other two beside the
    // program: the planted one is reported missing, whichever it is.
    void libraryPlantedInWorkingDirectoryIsNotLoaded_data() { AddRowPerLibrary(); }

    void libraryPlantedInWorkingDirectoryIsNotLoaded()
    {
        QFETCH(int, missing);
        QTemporaryDir programDir;
        QTemporaryDir packageDir;
        QStringList beside = kLibraries;
        beside.removeAt(missing);
        QVERIFY(CopyFakes(QStringLiteral("full"), beside, programDir.path()));
        QVERIFY(CopyFakes(QStringLiteral("full"), {kLibraries[missing]}, packageDir.path()));
        const QString saved = QDir::currentPath();
        QVERIFY(QDir::setCurrent(packageDir.path()));
        const TLoadResult result = LoadDeviceLibraries(programDir.path());
        QVERIFY(QDir::setCurrent(saved));
        QVERIFY(!result.ok);
        QCOMPARE(result.library, kLibraries[missing]);
        QVERIFY(result.function.isEmpty());
    }

    // The program folder's libraries are the ones loaded: a complete set in the
    // working directory neither stands in for one lacking a function nor is
    // preferred to a complete one.
    // set: "full" or "partial" (the zentu library lacks matchIniZentu).
    void workingDirectoryNeverServesALibrary_data()
    {
        QTest::addColumn<QString>("programSet");
        QTest::addColumn<QString>("workingSet");
        QTest::addColumn<QString>("failedLibrary");
        QTest::newRow("program folder lacks a function") << "partial"
                                                         << "full" << ZentuLibraryFileName();
        QTest::newRow("program folder complete") << "full"
                                                 << "partial"
                                                 << "";
    }

    void workingDirectoryNeverServesALibrary()
    {
        QFETCH(QString, programSet);
        QFETCH(QString, workingSet);
        QFETCH(QString, failedLibrary);
        QTemporaryDir programDir;
        QTemporaryDir packageDir;
        CopySet(programSet, programDir.path());
        CopySet(workingSet, packageDir.path());
        const QString saved = QDir::currentPath();
        QVERIFY(QDir::setCurrent(packageDir.path()));
        TLoadResult result = LoadDeviceLibraries(programDir.path());
        QVERIFY(QDir::setCurrent(saved));
        QCOMPARE(result.ok, failedLibrary.isEmpty());
        QCOMPARE(result.library, failedLibrary);
        UnloadDeviceLibraries(result);
    }

    // A library that the run looks for by bare name while a package folder is
    // the working directory is not taken from there.
    void libraryPlantedInAPackageFolderIsNotLoaded()
    {
        QTemporaryDir programDir;
        QTemporaryDir packageDir;
        CopySet(QStringLiteral("full"), programDir.path());
        const QString planted = QStringLiteral("planted_") + BusLibraryFileName();
        QVERIFY(
            QFile::copy(QStringLiteral(ZF_FAKES_DIR "/full/") + BusLibraryFileName(), packageDir.filePath(planted)));
        TLoadResult result = LoadDeviceLibraries(programDir.path());
        QVERIFY2(result.ok, qPrintable(result.message));
        const QString saved = QDir::currentPath();
        QVERIFY(QDir::setCurrent(packageDir.path()));
        platform::LibraryHandle library = platform::LoadLibraryFrom(programDir.path(), planted);
        QVERIFY(QDir::setCurrent(saved));
        platform::UnloadLibrary(library);
        UnloadDeviceLibraries(result);
        QCOMPARE(library, nullptr);
    }

    // Driver installers put their libraries in a folder on the search path;
    // a folder that is only the working directory is never searched.
    void searchPathIsSearchedWorkingDirectoryIsNot_data()
    {
        QTest::addColumn<bool>("onSearchPath");
        QTest::addColumn<bool>("inWorkingDirectory");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("on the search path") << true << false << true;
        QTest::newRow("in the working directory") << false << true << false;
        QTest::newRow("in the working directory, on the search path") << true << true << true;
    }

    void searchPathIsSearchedWorkingDirectoryIsNot()
    {
        QFETCH(bool, onSearchPath);
        QFETCH(bool, inWorkingDirectory);
        QFETCH(bool, loaded);
        QTemporaryDir programDir;
        QTemporaryDir libraryDir;
        QTemporaryDir workingDir;
        if (onSearchPath)
            QVERIFY(CopyFakes(QStringLiteral("full"), kLibraries, libraryDir.path()));
        if (inWorkingDirectory)
            QVERIFY(CopyFakes(QStringLiteral("full"), kLibraries, workingDir.path()));

        const TChildRun run =
            LoadInChildProcess(programDir.path(), onSearchPath ? libraryDir.path() : QString(), workingDir.path());
        QVERIFY(run.finished);
        QVERIFY2((run.exitCode == 0) == loaded, qPrintable(run.error));
    }

    // A copy beside the program that cannot be used does not hide a working
    // one on the search path; without one, the message names the copy and why
    // it failed, and still asks for the drivers.
    void brokenCopyBesideTheProgram_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("onSearchPath");
        QTest::addColumn<QString>("reason");
#if defined(Q_OS_WIN)
        const QString otherArchitecture = QStringLiteral("not a 64-bit library");
        const QString corrupt = QStringLiteral("not a 64-bit library");
#else
        const QString otherArchitecture = QStringLiteral("wrong ELF class: ELFCLASS32");
        const QString corrupt = QStringLiteral("the file is cut short");
#endif
        const QString noFunction = QStringLiteral("the function matchIniZentu is missing");
        for (const bool onSearchPath : {true, false}) {
            const char* where = onSearchPath ? ", a working one on the search path" : ", no other";
            QTest::addRow("other architecture%s", where)
                << "other architecture" << BusLibraryFileName() << onSearchPath << otherArchitecture;
            QTest::addRow("corrupt%s", where) << "corrupt" << BusLibraryFileName() << onSearchPath << corrupt;
            QTest::addRow("missing a function%s", where)
                << "missing a function" << ZentuLibraryFileName() << onSearchPath << noFunction;
        }
    }

    void brokenCopyBesideTheProgram()
    {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QFETCH(bool, onSearchPath);
        QFETCH(QString, reason);
        QTemporaryDir programDir;
        QTemporaryDir libraryDir;
        QTemporaryDir workingDir;
        QStringList others = kLibraries;
        others.removeAll(file);
        QVERIFY(CopyFakes(QStringLiteral("full"), others, programDir.path()));
        QVERIFY(PlantBrokenCopy(kind, file, programDir.path()));
        if (onSearchPath)
            QVERIFY(CopyFakes(QStringLiteral("full"), kLibraries, libraryDir.path()));

        const TChildRun run =
            LoadInChildProcess(programDir.path(), onSearchPath ? libraryDir.path() : QString(), workingDir.path());
        QVERIFY(run.finished);
        if (onSearchPath) {
            QVERIFY2(run.exitCode == 0, qPrintable(run.error));
            return;
        }
        QCOMPARE(run.exitCode, 1);
        const QString copy = QDir::toNativeSeparators(programDir.filePath(file)) + QStringLiteral(": ") + reason;
        QVERIFY2(run.error.contains(copy), qPrintable(run.error));
        QVERIFY2(run.error.contains(QStringLiteral("drivers must be installed")), qPrintable(run.error));
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], kChildArgument) == 0)
        return LoadInChild(QString::fromLocal8Bit(argv[2]));
    TstLoader test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_loader.moc"
