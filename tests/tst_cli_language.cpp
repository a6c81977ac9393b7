// zentuflash in the user's language: its help and messages follow the
// system's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), and what scripts
// read (list's rows, JSON, exit codes) is the same in every language.

#include "tests/support/cli_world.h"
#include "tests/support/update_run_world.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using run_world::Card;

namespace {

// The environment that asks for a language, as a user's session sets it.
QProcessEnvironment Asking(const QString& language)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("LC_ALL"), QString());
    env.insert(QStringLiteral("LC_MESSAGES"), QString());
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("LANGUAGE"), language);
    return env;
}

QString Text(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes).remove(QLatin1Char('\r'));
}

} // namespace

class TstCliLanguage : public QObject {
    Q_OBJECT

private slots:
    // The help and a usage error, in German and Japanese; English where the
    // system asks for it or for a language that is not shipped.
    void helpAndErrorInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("helpStart");
        QTest::addColumn<QString>("error");
        QTest::newRow("German") << "de"
                                << "Aufruf: zentuflash <Befehl> [Optionen]\n\nListet und aktualisiert"
                                << "zentuflash: Unbekannter Befehl \"frobnicate\".\n"
                                   "Mehr dazu zeigt 'zentuflash --help'.\n";
        QTest::newRow("Japanese") << "ja"
                                  << QString::fromUtf8("使い方: zentuflash <コマンド> [オプション]\n\nQuorin CAN")
                                  << QString::fromUtf8("zentuflash: 不明なコマンド \"frobnicate\" です。\n"
                                                       "詳しくは 'zentuflash --help' を参照してください。\n");
        QTest::newRow("English") << "en"
                                 << "Usage: zentuflash <command> [options]\n\nLists and updates"
                                 << "zentuflash: Unknown command \"frobnicate\".\n"
                                    "Try 'zentuflash --help' for more information.\n";
        QTest::newRow("French, not shipped")
            << "fr"
            << "Usage: zentuflash <command> [options]\n\nLists and updates"
            << "zentuflash: Unknown command \"frobnicate\".\nTry 'zentuflash --help' for more information.\n";
    }

    void helpAndErrorInTheUsersLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, helpStart);
        QFETCH(QString, error);
        TCliWorld world;
        QString problem;
        QVERIFY2(world.Prepare(Card("zmely_usb", 0, "11 22"), {".:11:22"}, problem), qPrintable(problem));
        world.overrides = Asking(language);

        const TCliResult help = world.Run({QStringLiteral("--help")});
        QVERIFY(help.finished);
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(Text(help.out).startsWith(helpStart), qPrintable(Text(help.out)));
        // The option names stay as they are typed.
        QVERIFY(Text(help.out).contains(QStringLiteral("--version")));

        const TCliResult usage = world.Run({QStringLiteral("frobnicate")});
        QCOMPARE(usage.exitCode, 2);
        QCOMPARE(Text(usage.err), error);
    }

    // A C or POSIX locale is English, whatever LANGUAGE says (as gettext has it).
    void posixLocaleIsEnglish()
    {
        TCliWorld world;
        QString problem;
        QVERIFY2(world.Prepare(Card("zmely_usb", 0, "11 22"), {".:11:22"}, problem), qPrintable(problem));
        world.overrides.insert(QStringLiteral("LC_ALL"), QString());
        world.overrides.insert(QStringLiteral("LC_MESSAGES"), QString());
        world.overrides.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        world.overrides.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
        const TCliResult usage = world.Run({QStringLiteral("frobnicate")});
        QCOMPARE(Text(usage.err), QStringLiteral("zentuflash: Unknown command \"frobnicate\".\n"
                                                 "Try 'zentuflash --help' for more information.\n"));
    }

    // What a script reads is the same in German: list's rows and the JSON of
    // list and update, byte for byte, and the exit codes; the result lines
    // for people are in German.
    void machineOutputIsTheSameInEveryLanguage()
    {
        TCliWorld world;
        QString problem;
        QVERIFY2(world.Prepare(Card("zmely_usb", 0, "11 22"), {".:11:22"}, problem), qPrintable(problem));
        const auto run = [&](const QString& language, const QStringList& arguments) {
            world.overrides = Asking(language);
            return world.Run(arguments);
        };
        for (const QStringList& arguments : {QStringList{"list"}, QStringList{"list", "--json"}}) {
            const TCliResult english = run(QStringLiteral("en"), arguments);
            const TCliResult inGerman = run(QStringLiteral("de"), arguments);
            QCOMPARE(english.exitCode, 0);
            QCOMPARE(inGerman.exitCode, 0);
            QCOMPARE(inGerman.out, english.out);
        }
        const TCliResult json = run(QStringLiteral("de"), {"update", "--all", "--json"});
        QCOMPARE(json.exitCode, 0);
        const QJsonObject document = QJsonDocument::fromJson(json.out).object();
        QCOMPARE(document.value(QStringLiteral("success")), QJsonValue(true));
        QCOMPARE(document.value(QStringLiteral("devices")).toArray().first().toObject().value(QStringLiteral("result")),
                 QJsonValue(QStringLiteral("programmed")));
        const TCliResult update = run(QStringLiteral("de"), {"update", "--all"});
        QCOMPARE(update.exitCode, 0);
        QVERIFY2(
            Text(update.out).contains(QStringLiteral("Simulated CAN interface: programmiert 7.7.7, neu gestartet")),
            qPrintable(Text(update.out)));
    }
};

QTEST_GUILESS_MAIN(TstCliLanguage)
#include "tst_cli_language.moc"
