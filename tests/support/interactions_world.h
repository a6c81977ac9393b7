#pragma once
// The world of the device list interaction tests: four simulated devices in a
// package folder, and the window showing them on the Select Devices page.
//
// Rows and where their release notes lie:
//   0 "A" zmely, channel 0: mzentu/ReleaseNotes.txt
//   1 "B" zmell, channels 1 and 2 (one row, channel 1): tarn/ReleaseNotes.txt
//   2 "C" zmelf, channel 3: no fitting package ("unknown"), nothing to open
//   3 "D" zmely, channel 4: ReleaseNotes.txt of the folder itself

#include "app/main_form.h"
#include "devices/device_row.h"
#include "platform/open_file.h"
#include "tests/support/sim_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace InteractionsWorld {

inline const char* const kScenario = R"(
[card]
name = A
driver = zmely_usb
card_number = 0
identity = 11 22

[card]
name = B
channels = 2
driver = zmell_pci
card_number = 1
identity = 5 6 7

[card]
name = C
driver = zmelf_pci
card_number = 2
identity = 33 44

[card]
name = D
driver = zmely_usb
card_number = 3
identity = 55 66
)";

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray Package(const QByteArray& identities)
{
    return "[default]\nMajorVersion=2\nMinorVersion=1\nBuildNumber=9\n[sim]\nIdentities=" + identities +
           "\nImage=image.bin\n";
}

// The package folder: a temporary folder made the working directory for the
// fixture's life, the old one restored at its end.
class TPackageFolder {
public:
    TPackageFolder() : m_savedDir(QDir::currentPath())
    {
        const QString root = m_dir.path();
        m_ok = m_dir.isValid() && WriteFile(root + "/mzentu/zentuflash.ini", Package("11:22")) &&
               WriteFile(root + "/mzentu/ReleaseNotes.txt", "A notes\n") &&
               WriteFile(root + "/tarn/vaxoflash.ini", Package("5:6:7")) &&
               WriteFile(root + "/tarn/ReleaseNotes.txt", "B notes\n") &&
               WriteFile(root + "/zentuflash.ini", Package("55:66")) &&
               WriteFile(root + "/ReleaseNotes.txt", "D notes\n") && QDir::setCurrent(root);
    }
    ~TPackageFolder() { QDir::setCurrent(m_savedDir); }
    TPackageFolder(const TPackageFolder&) = delete;
    TPackageFolder& operator=(const TPackageFolder&) = delete;

    bool Ok() const { return m_ok; }
    QString Path(const QString& relative) const { return QDir(m_dir.path()).filePath(relative); }

private:
    QString m_savedDir;
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// "1010": one character per row, whether its box is ticked.
inline QString Ticks(const QTreeWidget& list)
{
    QString ticks;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        ticks += DeviceRow::IsChecked(*list.topLevelItem(i)) ? QLatin1Char('1') : QLatin1Char('0');
    return ticks;
}

// "0110": one character per row, whether it is selected.
inline QString Selection(const QTreeWidget& list)
{
    QString selection;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        selection += list.topLevelItem(i)->isSelected() ? QLatin1Char('1') : QLatin1Char('0');
    return selection;
}

// The window on the simulated devices, shown, on the Select Devices page.
inline std::unique_ptr<TMainForm> ShowForm()
{
    auto form = std::make_unique<TMainForm>(SimFixture::Libs());
    MainForm = form.get();
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()))
        return nullptr;
    form->NextBtnClick();
    return form;
}

} // namespace InteractionsWorld
