#pragma once
// The user at work in another program and back again: what a run shows
// outside its window (taskbar, launcher, a call for attention) depends on it.

#include "tests/support/update_run_world.h"

#include <QApplication>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace run_world {

class TUserElsewhere {
public:
    explicit TUserElsewhere(TWorld& world) : m_world(world) {}

    // Another program's window takes the focus: no window of this one is active.
    bool Leaves()
    {
        m_otherProgram = std::make_unique<QWindow>();
        m_otherProgram->show();
        m_otherProgram->requestActivate();
        return QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; });
    }

    bool ComesBack()
    {
        m_world.form->activateWindow();
        return QTest::qWaitFor([this] { return m_world.form->isActiveWindow(); });
    }

    void Reset() { m_otherProgram.reset(); }

    // The world started, every row ticked, on the Update Firmware page, the window active.
    void StartWithAllTicked(const QString& cards, const QStringList& packages)
    {
        QString error;
        QVERIFY2(m_world.Start(cards, packages, error), qPrintable(error));
        QList<int> all;
        for (int i = 0; i < m_world.form->ListView->topLevelItemCount(); ++i)
            all << i;
        m_world.TickAndGoToUpdatePage(all);
        QVERIFY(ComesBack());
    }

private:
    TWorld& m_world;
    std::unique_ptr<QWindow> m_otherProgram; // stands for the window of another program
};

} // namespace run_world
