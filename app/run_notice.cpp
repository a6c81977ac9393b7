/*
 * Passes an information box to the handler if one is set, else to QMessageBox.
 */
#include "app/run_notice.h"

#include <QMessageBox>

#include <utility>

namespace {
TInformationFn& Handler()
{
    // Created on first use and empty until SetInformationHandler fills it.
    static TInformationFn handler;
    return handler;
}
} // namespace

void ShowInformation(QWidget* parent, const QString& title, const QString& text)
{
    if (Handler()) {
        Handler()(parent, title, text);
        return;
    }
    QMessageBox::information(parent, title, text);
}

void SetInformationHandler(TInformationFn handler)
{
    Handler() = std::move(handler);
}
