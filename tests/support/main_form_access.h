#pragma once
// Tests reach the window's private state through this one friend of TMainForm.

#include "app/main_form.h"

#include <QGuiApplication>

class TMainFormTestAccess {
public:
    static bool& DoNotUpdateList(TMainForm& form) { return form.DoNotUpdateList; }
    static bool& Finished(TMainForm& form) { return form.Finished; }
    static int32_t& iDrvIndex(TMainForm& form) { return form.iDrvIndex; }
    static int32_t& iRelNotesIndex(TMainForm& form) { return form.iRelNotesIndex; }
    static bool& RunActive(TMainForm& form) { return form.m_runActive; }
    static bool& CloseRequested(TMainForm& form) { return form.m_closeRequested; }
    static int& ConfirmTimeoutMs(TMainForm& form) { return form.m_confirmTimeoutMs; }

    static void UpdateNextButton(TMainForm& form) { form.UpdateNextButton(); }
    static QString FindFirmwareFolder(const TMainForm& form, QTreeWidgetItem* row)
    {
        return form.FindFirmwareFolder(row);
    }
    static QString ReadPackageVersion(const TMainForm& form, const QString& folder)
    {
        return form.ReadPackageVersion(folder);
    }
    static void OpenReleaseNotes(const TMainForm& form, const QString& folder) { form.OpenReleaseNotes(folder); }
    static bool ReleaseNotesItemAtCursor(const TMainForm& form, QTreeWidgetItem*& row)
    {
        return form.ReleaseNotesItemAtCursor(row);
    }
    static void FlashSelectedLeds(TMainForm& form) { form.FlashSelectedLeds(); }
#if QT_CONFIG(sessionmanager)
    // Whether the application's commit-data requests reach the window: a
    // unique connection is refused when it is there already.
    static bool AnswersSessionManager(TMainForm& form)
    {
        const QMetaObject::Connection added =
            QObject::connect(qApp, &QGuiApplication::commitDataRequest, &form, &TMainForm::CommitDataRequest,
                             Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
        if (!added)
            return true;
        QObject::disconnect(added);
        return false;
    }
#endif
    // The window's answer to the session manager, given a manager double.
    template <typename Manager> static void AnswerSessionEnd(TMainForm& form, Manager& manager)
    {
        ::AnswerSessionEnd(form.m_runActive, manager);
    }
};
