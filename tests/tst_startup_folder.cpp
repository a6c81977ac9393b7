// The wizard started on a folder: the first argument becomes the working
// directory before anything else; a folder that cannot be entered gives one box
// naming it, and the start goes no further. --record FILE (or the environment's
// file) is taken out of the arguments and named from where the wizard started.

#include "app/startup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Runs EnterStartFolder and ReadWizardArguments inside the test process and checks their result,
// the argument list or working directory they leave, and the boxes they raise. A handler installed
// before each row turns every box into a "title|message" string in m_boxes, so the tests compare
// texts. The rows work in temporary folders made current, and cleanup puts the process-wide state
// back for the next row.
class TstStartupFolder : public QObject {
    Q_OBJECT
    QStringList m_boxes; // "title|message"
    QString m_savedDir;

private slots:
    void init()
    {
        m_savedDir = QDir::currentPath();
        m_boxes.clear();
        // The handler captures this, so it must not outlive the test object; cleanup replaces it
        // with an empty one.
        SetStartupErrorHandler(
            [this](const QString& title, const QString& message) { m_boxes << title + QLatin1Char('|') + message; });
    }

    // QtTest also calls this when a failed check has returned early from the test function, which
    // is why the restoring is done here and not at the end of each test.
    void cleanup()
    {
        SetStartupErrorHandler({});
        QDir::setCurrent(m_savedDir);
    }

    // argument: the first argument, relative to a fresh folder that holds the
    // folder "packages" and the file "notes.txt"; "<none>" for no argument.
    void startFolder_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("entered");
        QTest::addColumn<QString>("workingDir"); // relative to the fresh folder
        QTest::newRow("no argument") << "<none>" << true << ".";
        QTest::newRow("a folder") << "packages" << true << "packages";
        // The temporary folder's path is not known while the table is built, so "<full>" marks
        // where startFolder puts it.
        QTest::newRow("a folder by its full path") << "<full>packages" << true << "packages";
        QTest::newRow("a folder with a space") << "with space" << true << "with space";
        QTest::newRow("a folder that does not exist") << "missing" << false << ".";
        QTest::newRow("a file") << "notes.txt" << false << ".";
        QTest::newRow("an empty argument") << "" << false << ".";
    }

    void startFolder()
    {
        QFETCH(QString, argument);
        QFETCH(bool, entered);
        QFETCH(QString, workingDir);
        QTemporaryDir base;
        QVERIFY(QDir(base.path()).mkdir(QStringLiteral("packages")));
        QVERIFY(QDir(base.path()).mkdir(QStringLiteral("with space")));
        QFile notes(base.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        // Relative arguments resolve from here, and the refused rows expect to be still here
        // afterwards.
        QVERIFY(QDir::setCurrent(base.path()));
        QStringList arguments{QStringLiteral("zentuflash_gui")};
        // Cuts the six characters of "<full>", so "<full>packages" becomes the absolute path of
        // packages; the message check below uses the replaced text too.
        if (argument.startsWith(QLatin1String("<full>")))
            argument = base.filePath(argument.mid(6));
        if (argument != QLatin1String("<none>"))
            arguments << argument;

        QCOMPARE(EnterStartFolder(arguments), entered);

        // Both sides are made canonical because the temporary path may run through a symbolic link
        // that the current directory shows resolved.
        QCOMPARE(QDir(QDir::currentPath()).canonicalPath(), QDir(base.filePath(workingDir)).canonicalPath());
        if (entered) {
            QVERIFY(m_boxes.isEmpty());
        } else {
            // Comparing the whole list also demands exactly one box. It names the folder as it was
            // given: "missing" stays "missing", not a full path.
            QCOMPARE(m_boxes, QStringList{QStringLiteral("Quorin Firmware update|The folder %1 cannot be opened.")
                                              .arg(QDir::toNativeSeparators(argument))});
        }
    }

    void recordOption_data()
    {
        QTest::addColumn<QStringList>("arguments"); // after the program's name
        QTest::addColumn<QString>("variable");      // ZENTUFLASH_RECORD
        QTest::addColumn<QString>("record");        // relative to where the wizard started; "" for none
        QTest::addColumn<QStringList>("remaining"); // what EnterStartFolder gets after the program's name
        QTest::newRow("none") << QStringList{"packages"} << ""
                              << "" << QStringList{"packages"};
        QTest::newRow("before the folder") << QStringList{"--record", "run.jsonl", "packages"} << ""
                                           << "run.jsonl" << QStringList{"packages"};
        QTest::newRow("after the folder, with =") << QStringList{"packages", "--record=run.jsonl"} << ""
                                                  << "run.jsonl" << QStringList{"packages"};
        QTest::newRow("from the environment") << QStringList{"packages"} << "env.jsonl"
                                              << "env.jsonl" << QStringList{"packages"};
        // Both the option and its value leave the list, so only the program's name remains.
        QTest::newRow("the option before the environment") << QStringList{"--record", "run.jsonl"} << "env.jsonl"
                                                           << "run.jsonl" << QStringList{};
        // The value has to be taken out by position: removing every argument equal to "packages"
        // would lose the folder as well.
        QTest::newRow("a folder named like the option's value") << QStringList{"--record", "packages", "packages"} << ""
                                                                << "packages" << QStringList{"packages"};
    }

    void recordOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, variable);
        QFETCH(QString, record);
        QFETCH(QStringList, remaining);
        QTemporaryDir base;
        QVERIFY(QDir::setCurrent(base.path()));

        const std::optional<TWizardStart> start =
            ReadWizardArguments(QStringList{QStringLiteral("zentuflash_gui")} + arguments, variable);

        QVERIFY(start.has_value());
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(start->arguments, QStringList{QStringLiteral("zentuflash_gui")} + remaining);
        // The empty case is kept apart because absoluteFilePath of an empty name gives the
        // folder's own path, not an empty string.
        QCOMPARE(start->recordFile, record.isEmpty() ? QString() : QDir(base.path()).absoluteFilePath(record));
    }

    void recordOptionWithoutAFile_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("last") << QStringList{"packages", "--record"};
        QTest::newRow("an empty name") << QStringList{"--record", "", "packages"};
        QTest::newRow("an empty name after =") << QStringList{"--record=", "packages"};
    }

    void recordOptionWithoutAFile()
    {
        QFETCH(QStringList, arguments);

        // A usable environment name is supplied on purpose: an incomplete --record must be
        // refused, not quietly replaced by env.jsonl.
        const std::optional<TWizardStart> start =
            ReadWizardArguments(QStringList{QStringLiteral("zentuflash_gui")} + arguments, QStringLiteral("env.jsonl"));

        QVERIFY(!start.has_value());
        QCOMPARE(m_boxes, QStringList{QStringLiteral(
                              "Quorin Firmware update|--record needs the name of the file to record into.")});
    }
};

QTEST_MAIN(TstStartupFolder)
#include "tst_startup_folder.moc"
