#pragma once
// What the screen reader's test does through libatspi: read names, texts,
// values and states of the program's objects, find them, press them, and wait
// for what it reads to change.

// libatspi first: GLib's headers use names that Qt defines as macros.
#include <atspi/atspi.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QtTest>

#include <functional>
#include <memory>

// How long a read may wait for the window to change.
constexpr int kPatienceMs = 30000;

struct TUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using TAccessible = std::unique_ptr<AtspiAccessible, TUnref>;

// A text that libatspi hands over, freed here; a failed call reads as "<error: ...>".
inline QString Take(gchar* text, GError* error)
{
    if (error != nullptr) {
        QString message = QStringLiteral("<error: %1>").arg(QString::fromUtf8(error->message));
        g_error_free(error);
        g_free(text);
        return message;
    }
    QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

inline QString Name(AtspiAccessible* object)
{
    GError* error = nullptr;
    gchar* name = atspi_accessible_get_name(object, &error);
    return Take(name, error);
}

inline QString Description(AtspiAccessible* object)
{
    GError* error = nullptr;
    gchar* description = atspi_accessible_get_description(object, &error);
    return Take(description, error);
}

// The whole text of an object with a text interface.
inline QString TextOf(AtspiAccessible* object)
{
    std::unique_ptr<AtspiText, TUnref> text(atspi_accessible_get_text_iface(object));
    if (!text)
        return QStringLiteral("<no text>");
    GError* error = nullptr;
    const gint count = atspi_text_get_character_count(text.get(), &error);
    if (error != nullptr)
        return Take(nullptr, error);
    gchar* all = atspi_text_get_text(text.get(), 0, count, &error);
    return Take(all, error);
}

// "value/maximum description" of a progress bar.
inline QString BarOf(AtspiAccessible* object)
{
    std::unique_ptr<AtspiValue, TUnref> value(atspi_accessible_get_value_iface(object));
    if (!value)
        return QStringLiteral("<no value>");
    GError* error = nullptr;
    const double current = atspi_value_get_current_value(value.get(), &error);
    const double maximum = error == nullptr ? atspi_value_get_maximum_value(value.get(), &error) : 0;
    if (error != nullptr)
        return Take(nullptr, error);
    return QStringLiteral("%1/%2 %3").arg(current).arg(maximum).arg(Description(object)).trimmed();
}

inline bool HasState(AtspiAccessible* object, AtspiStateType state)
{
    std::unique_ptr<AtspiStateSet, TUnref> states(atspi_accessible_get_state_set(object));
    return states && atspi_state_set_contains(states.get(), state);
}

// The first object below root (depth first, root included) that has the role and the name.
inline TAccessible Find(AtspiAccessible* root, AtspiRole role, const QString& name)
{
    GError* error = nullptr;
    if (atspi_accessible_get_role(root, &error) == role && error == nullptr && Name(root) == name)
        return TAccessible(ATSPI_ACCESSIBLE(g_object_ref(root)));
    g_clear_error(&error);
    const gint count = atspi_accessible_get_child_count(root, &error);
    g_clear_error(&error);
    for (gint i = 0; i < count; ++i) {
        TAccessible child(atspi_accessible_get_child_at_index(root, i, &error));
        g_clear_error(&error);
        if (!child)
            continue;
        if (TAccessible found = Find(child.get(), role, name))
            return found;
    }
    return nullptr;
}

// The first target of the object's relation of that type.
inline TAccessible Related(AtspiAccessible* object, AtspiRelationType type)
{
    GError* error = nullptr;
    GArray* relations = atspi_accessible_get_relation_set(object, &error);
    g_clear_error(&error);
    TAccessible target;
    for (guint i = 0; relations != nullptr && i < relations->len; ++i) {
        AtspiRelation* relation = g_array_index(relations, AtspiRelation*, i);
        if (!target && atspi_relation_get_relation_type(relation) == type && atspi_relation_get_n_targets(relation) > 0)
            target.reset(atspi_relation_get_target(relation, 0));
        g_object_unref(relation);
    }
    if (relations != nullptr)
        g_array_free(relations, TRUE);
    return target;
}

// Gives the object's "Press" action, as a reader's user does; false when it has none.
inline bool Press(AtspiAccessible* object)
{
    std::unique_ptr<AtspiAction, TUnref> action(atspi_accessible_get_action_iface(object));
    GError* error = nullptr;
    const gint count = action ? atspi_action_get_n_actions(action.get(), &error) : 0;
    g_clear_error(&error);
    for (gint i = 0; i < count; ++i) {
        if (Take(atspi_action_get_action_name(action.get(), i, &error), error) == QLatin1String("Press")) {
            const bool done = atspi_action_do_action(action.get(), i, &error);
            g_clear_error(&error);
            return done;
        }
    }
    return false;
}

// Hands libatspi the events that have come, then waits a little.
inline void Pump()
{
    while (g_main_context_iteration(nullptr, FALSE)) {}
    QTest::qWait(20);
}

// Reads until the text read is accepted or the patience runs out; the last text read.
inline QString ReadUntil(const std::function<QString()>& read, const std::function<bool(const QString&)>& accept)
{
    QElapsedTimer clock;
    clock.start();
    QString text = read();
    while (!accept(text) && clock.elapsed() < kPatienceMs) {
        Pump();
        text = read();
    }
    return text;
}

inline QString ReadUntilIs(const std::function<QString()>& read, const QString& wanted)
{
    return ReadUntil(read, [&wanted](const QString& text) { return text == wanted; });
}

inline bool WaitUntil(const std::function<bool()>& done)
{
    return ReadUntilIs([&done] { return done() ? QStringLiteral("yes") : QStringLiteral("no"); },
                       QStringLiteral("yes")) == QLatin1String("yes");
}

// The program's application on the desktop, once it shows a button named next
// (it has registered and built its first page); none when the program ended.
inline TAccessible FindApplication(const QProcess& gui, const QString& next)
{
    QElapsedTimer clock;
    clock.start();
    TAccessible desktop(atspi_get_desktop(0));
    while (clock.elapsed() < kPatienceMs && gui.state() == QProcess::Running) {
        GError* error = nullptr;
        const gint count = atspi_accessible_get_child_count(desktop.get(), &error);
        g_clear_error(&error);
        for (gint i = 0; i < count; ++i) {
            TAccessible app(atspi_accessible_get_child_at_index(desktop.get(), i, &error));
            g_clear_error(&error);
            if (app && atspi_accessible_get_process_id(app.get(), &error) == guint(gui.processId()) &&
                Find(app.get(), ATSPI_ROLE_PUSH_BUTTON, next))
                return app;
            g_clear_error(&error);
        }
        Pump();
    }
    return nullptr;
}
