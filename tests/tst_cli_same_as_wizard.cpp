// zentuflash shows what the wizard shows, for the same devices and packages:
// the rows of the wizard's list, and the progress lines of its log memo.

#include "devices/device_row.h"
#include "tests/support/cli_world.h"
#include "tests/support/update_run_world.h"
#include "update/update_run.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using run_world::Card;

namespace {

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TstCliSameAsWizard : public QObject {
    Q_OBJECT
    run_world::TWorld m_wizard;
    QTemporaryDir m_runtimeDir; // a demo state file of its own

private slots:
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir.path())); }
    void cleanup() { m_wizard.Stop(); }

    // The demo's rows, with every rule of the list (dropped product, no
    // family, one row per card), in the wizard's order.
    void listHasTheWizardsRows()
    {
        const QString scenario = ReadText(QStringLiteral(ZF_SOURCE_DIR "/demo/scenario.txt"));
        QString error;
        QVERIFY2(m_wizard.Start(scenario, {}, error), qPrintable(error));
        QVERIFY(QDir::setCurrent(QStringLiteral(ZF_SOURCE_DIR "/demo")));
        m_wizard.form->RefreshDeviceList();
        QStringList wizardRows;
        for (int i = 0; i < m_wizard.form->ListView->topLevelItemCount(); ++i) {
            const QTreeWidgetItem& row = m_wizard.Row(i);
            wizardRows << QStringList{row.text(0),
                                      DeviceRow::SubItem(row, DeviceRow::kCardNumber),
                                      DeviceRow::SubItem(row, DeviceRow::kSerial),
                                      DeviceRow::SubItem(row, DeviceRow::kFirmwareVersion),
                                      DeviceRow::SubItem(row, DeviceRow::kNewFirmwareVersion),
                                      DeviceRow::SubItem(row, DeviceRow::kDriverTag)}
                              .join(QLatin1Char('|'));
        }
        TCliWorld cli;
        QVERIFY2(cli.Prepare(scenario, {}, error), qPrintable(error));

        const TCliResult result = cli.Run({"list", "--json", "--packages", QStringLiteral(ZF_SOURCE_DIR "/demo")});

        QCOMPARE(result.exitCode, 0);
        QStringList cliRows;
        for (const auto& value : QJsonDocument::fromJson(result.out).array()) {
            const QJsonObject device = value.toObject();
            cliRows << QStringList{device["device"].toString(),
                                   QString::number(device["card"].toInteger()),
                                   QString::number(device["serial"].toInteger()),
                                   device["firmware"].toString(),
                                   device["package_version"].toString(),
                                   device["driver"].toString()}
                           .join(QLatin1Char('|'));
        }
        QCOMPARE(cliRows.size(), 6);
        QCOMPARE(cliRows, wizardRows);
    }

    void progressLinesAreTheMemos_data()
    {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<QStringList>("packages");
        const QStringList packages = {".:11:22", "tarn:5:6:7"};
        QTest::newRow("both programmed") << Card("zmely_usb", 0, "11 22") + Card("zmell_usb", 1, "5 6 7") << packages;
        QTest::newRow("first fails in the middle")
            << Card("zmely_usb", 0, "11 22", "fail_after_blocks = 1\nprogram_result = 9") +
                   Card("zmell_usb", 1, "5 6 7")
            << packages;
        QTest::newRow("power cycle from pcie")
            << Card("zmelf_pcie", 0, "11 22", "program_blocks = 3") << QStringList{"pcie:11:22"};
    }

    // The lines the memo holds after the run are the lines zentuflash writes
    // before its result lines, one for one.
    void progressLinesAreTheMemos()
    {
        QFETCH(QString, cards);
        QFETCH(QStringList, packages);
        QString error;
        QVERIFY2(m_wizard.Start(cards, packages, error), qPrintable(error));
        const int rows = m_wizard.form->ListView->topLevelItemCount();
        QList<int> all;
        for (int i = 0; i < rows; ++i)
            all << i;
        m_wizard.TickAndGoToUpdatePage(all);
        const int before = int(m_wizard.LogLines().size());
        m_wizard.form->ProgramBtnClick();
        QStringList memo = m_wizard.LogLines().mid(before);
        // Less the lines of the check after the run, which zentuflash says in its result lines.
        memo.removeIf([](const QString& line) {
            return line.contains(QRegularExpression(QStringLiteral("^Device 1000\\d\\d (now )?runs firmware .*\\.$")));
        });
        TCliWorld cli;
        QVERIFY2(cli.Prepare(cards, packages, error), qPrintable(error));

        const TCliResult result = cli.Run({"update", "--all"});

        QVERIFY(result.finished);
        QStringList lines = result.OutLines();
        // Less the power-cycle notice, which the wizard shows in a box, and the result lines.
        lines.removeAll(update::PowerCycleNotice());
        lines = lines.mid(0, lines.size() - rows);
        QVERIFY(memo.size() > 4);
        QCOMPARE(lines, memo);
    }
};

QTEST_MAIN(TstCliSameAsWizard)
#include "tst_cli_same_as_wizard.moc"
