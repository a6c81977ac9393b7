// Rebuilding the device list from the CAN interface library.

#include "app/main_form.h"

#include "devices/channel_decode.h"
#include "devices/device_row.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTreeWidget>

namespace {

// Wait cursor and suspended repainting for the time of a rebuild. Undone in
// the order cursor first, then repainting, also when an error escapes.
class TRebuildBracket {
public:
    explicit TRebuildBracket(QWidget* list) : m_list(list), m_wasEnabled(list->updatesEnabled())
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_list->setUpdatesEnabled(false);
    }
    ~TRebuildBracket()
    {
        QApplication::restoreOverrideCursor();
        m_list->setUpdatesEnabled(m_wasEnabled);
    }
    TRebuildBracket(const TRebuildBracket&) = delete;
    TRebuildBracket& operator=(const TRebuildBracket&) = delete;

private:
    QWidget* m_list;
    bool m_wasEnabled;
};

} // namespace

void TMainForm::RefreshDeviceList()
{
    if (DoNotUpdateList)
        return;

    m_libs.busUnloadLibrary();
    m_libs.busInitializeLibrary();
    int32_t channelCount = 0;
    m_libs.busGetNumberOfChannels(&channelCount);

    ListView->clear();
    {
        const TRebuildBracket bracket(ListView);
        // Rows are added in one go, so the list lays out and repaints once; the
        // guard adds the rows built so far also when an error escapes the loop.
        QList<QTreeWidgetItem*> rows;
        const auto addRows = qScopeGuard([&] {
            ListView->addTopLevelItems(rows);
            ListView->doItemsLayout();
        });
        for (int channel = 0; channel < channelCount; ++channel) {
            const std::optional<TDeviceRowData> data = ReadDeviceChannel(m_libs, channel);
            if (!data)
                continue;
            auto* row = new QTreeWidgetItem;
            rows.append(row);
            row->setText(0, data->caption);
            row->setIcon(0, ImageListDevList.value(data->imageIndex));
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            DeviceRow::SetChecked(*row, false);
            DeviceRow::SetSubItem(*row, DeviceRow::kCardNumber, data->cardNumber);
            DeviceRow::SetSubItem(*row, DeviceRow::kSerial, data->serialNumber);
            DeviceRow::SetSubItem(*row, DeviceRow::kFirmwareVersion, data->firmwareVersion);
            DeviceRow::SetSubItem(*row, DeviceRow::kReleaseNotes, QStringLiteral("View"));
            iRelNotesIndex = DeviceRow::kReleaseNotes;
            DeviceRow::SetSubItem(*row, DeviceRow::kDriverTag, data->driverTag);
            iDrvIndex = DeviceRow::kDriverTag;
            // The lookup reads the card number and the tag back from the row. In the
            // working directory itself the family decides which package applies.
            const QString folder = FindFirmwareFolder(row);
            DeviceRow::SetSubItem(*row, DeviceRow::kNewFirmwareVersion, ReadPackageVersion(folder, data->driverTag));
            DeviceRow::SetChannel(*row, channel);
        }
    }
    // The old rows, ticked or not, are gone: let Next follow the new ones.
    ListViewChange();
}

int TMainForm::HardwareTypeToImageIndex(uint32_t hardwareType) const
{
    return ::HardwareTypeToImageIndex(hardwareType);
}

void TMainForm::RefreshBtnClick()
{
    RefreshDeviceList();
}
