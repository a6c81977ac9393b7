#include "packages/version_order.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace packages {

namespace {

// The parts as numbers, or nothing. Parts are compared as numbers of any
// length: leading zeros are dropped and the longer number is the greater.
std::optional<QStringList> Parts(const QString& version)
{
    if (version.isEmpty())
        return std::nullopt;
    QStringList parts = version.split(QLatin1Char('.'));
    for (QString& part : parts) {
        if (part.isEmpty())
            return std::nullopt;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        while (part.size() > 1 && part.startsWith(QLatin1Char('0')))
            part.remove(0, 1);
    }
    return parts;
}

int CompareNumbers(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

std::optional<int> CompareVersions(const QString& a, const QString& b)
{
    const std::optional<QStringList> left = Parts(a);
    const std::optional<QStringList> right = Parts(b);
    if (!left || !right)
        return std::nullopt;
    const qsizetype count = std::max(left->size(), right->size());
    const QString zero = QStringLiteral("0");
    for (qsizetype i = 0; i < count; ++i) {
        const int order = CompareNumbers(left->value(i, zero), right->value(i, zero));
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

} // namespace packages
