/*
 * Escapes control characters one UTF-16 unit at a time. The backslash is escaped as well, so a
 * typed backslash followed by t stays distinct from a real tab.
 */
#include "devices/text_field.h"

namespace devices {

QString TextField(const QString& text)
{
    QString field;
    field.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': field += QLatin1String("\\\\"); break;
        case '\t': field += QLatin1String("\\t"); break;
        case '\n': field += QLatin1String("\\n"); break;
        case '\r': field += QLatin1String("\\r"); break;
        default:
            // C0, DEL and C1: every control character is at most U+009F.
            if (c.category() == QChar::Other_Control)
                field += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                field += c;
        }
    }
    return field;
}

} // namespace devices
