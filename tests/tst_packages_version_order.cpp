// The order of firmware versions that "update --all" decides by: part by part
// as numbers, never as text, and no order at all for what is not a version.

#include "packages/version_order.h"

#include <QtTest>

#include <optional>

using packages::CompareVersions;

// QtTest keeps column values by metatype, so the optional in the order column has to be a declared
// metatype before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(std::optional<int>)

class TstPackagesVersionOrder : public QObject {
    Q_OBJECT
private slots:
    void compare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<std::optional<int>>("order");
        // An empty optional means "no order", which is a different answer from 0, "equal".
        const std::optional<int> none;
        QTest::newRow("same") << "3.12.415"
                              << "3.12.415" << std::optional<int>(0);
        QTest::newRow("build newer") << "3.12.416"
                                     << "3.12.415" << std::optional<int>(1);
        // As text 3.10.2 would sort before 3.9.15, since '1' is below '9'. As numbers 10 is above
        // 9, and the last parts 2 and 15 no longer matter.
        QTest::newRow("minor as number, not text") << "3.10.2"
                                                   << "3.9.15" << std::optional<int>(1);
        QTest::newRow("major as number, not text") << "9.0.0"
                                                   << "10.0.0" << std::optional<int>(-1);
        QTest::newRow("earlier part decides") << "2.99.99"
                                              << "3.0.0" << std::optional<int>(-1);
        QTest::newRow("leading zeros") << "3.010.7"
                                       << "3.10.7" << std::optional<int>(0);
        QTest::newRow("missing part is 0") << "3.1"
                                           << "3.1.0" << std::optional<int>(0);
        QTest::newRow("extra part counts") << "3.1.0.1"
                                           << "3.1.0" << std::optional<int>(1);
        // 4294967296 is 2 to the power of 32. Cut to 32 bits it would become 0 and the answer
        // would turn to -1.
        QTest::newRow("beyond 32 bits") << "4294967296.0"
                                        << "4294967295.9" << std::optional<int>(1);
        QTest::newRow("empty: no package") << ""
                                           << "3.1.0" << none;
        QTest::newRow("empty firmware") << "3.1.0"
                                        << "" << none;
        // Skipping the gap or reading it as 0 would make this pair equal, so it must be refused
        // before any comparing.
        QTest::newRow("empty part") << "3..1"
                                    << "3.0.1" << none;
        QTest::newRow("letter") << "3.1b.0"
                                << "3.1.0" << none;
        QTest::newRow("sign") << "3.-1.0"
                              << "3.1.0" << none;
        QTest::newRow("space") << "3. 1.0"
                               << "3.1.0" << none;
    }

    void compare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(std::optional<int>, order);
        // The exact value is compared, so a result of 2 would fail where 1 is expected.
        QCOMPARE(CompareVersions(a, b), order);
        // The order turned round when the two swap places.
        const std::optional<int> swapped = CompareVersions(b, a);
        QCOMPARE(swapped.has_value(), order.has_value());
        // With no order there is nothing to dereference; for equal versions the negated 0 is still
        // 0.
        if (order)
            QCOMPARE(*swapped, -*order);
    }
};

QTEST_GUILESS_MAIN(TstPackagesVersionOrder)
#include "tst_packages_version_order.moc"
