// The wizard started on a folder: the first argument becomes the working
// directory before anything else; a folder that cannot be entered gives one box
// naming it, and the start goes no further.

#include "app/startup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstStartupFolder : public QObject {
    Q_OBJECT
    QStringList m_boxes; // "title|message"
    QString m_savedDir;

private slots:
    void init()
    {
        m_savedDir = QDir::currentPath();
        m_boxes.clear();
        SetStartupErrorHandler(
            [this](const QString& title, const QString& message) { m_boxes << title + QLatin1Char('|') + message; });
    }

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
        QVERIFY(QDir::setCurrent(base.path()));
        QStringList arguments{QStringLiteral("zentuflash_gui")};
        if (argument.startsWith(QLatin1String("<full>")))
            argument = base.filePath(argument.mid(6));
        if (argument != QLatin1String("<none>"))
            arguments << argument;

        QCOMPARE(EnterStartFolder(arguments), entered);

        QCOMPARE(QDir(QDir::currentPath()).canonicalPath(), QDir(base.filePath(workingDir)).canonicalPath());
        if (entered) {
            QVERIFY(m_boxes.isEmpty());
        } else {
            QCOMPARE(m_boxes, QStringList{QStringLiteral("Quorin Firmware update|The folder %1 cannot be opened.")
                                              .arg(QDir::toNativeSeparators(argument))});
        }
    }
};

QTEST_MAIN(TstStartupFolder)
#include "tst_startup_folder.moc"
