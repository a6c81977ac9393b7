#pragma once
// The modal information box of the update run, behind a seam: tests replace
// it with a recorder, so that no box waits for a click.

#include <QString>

#include <functional>

class QWidget;

using TInformationFn = std::function<void(QWidget* parent, const QString& title, const QString& text)>;

// Shows an information box with one OK button and waits until it is closed.
void ShowInformation(QWidget* parent, const QString& title, const QString& text);
// An empty function shows the box again.
void SetInformationHandler(TInformationFn handler);
