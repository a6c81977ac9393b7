// The simulated bus library: channel lists, items into buffers of the given
// size, handles and LED calls, and switching to the second channel set.

#include "tests/support/sim_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// Exercises the simulated bus library through the function table from SimFixture::Libs(), against
// one scenario text with two cards. The init() slot loads that text and initialises the library
// before each test, so a test may unload it or open handles without upsetting the next. The
// table-driven test reads items through Item(), whose buffer is prefilled and longer than the size
// passed on, so wrong bytes and stray writes both show. The remaining tests cover the channel
// count, the initialised state and the life of handles.
const char* const kTwoCards = R"(
[card]
name = Quorin USB/2 Talvex
driver = zmely_usb
hardware_type = 48
card_number = 3
serial = 123456
firmware_words = 1234 7 5 3
product = 0x30005680

[card]
channels = 4
name = "  Quorin PCIe/4  "
ch3.name = A device name of exactly sixty-five bytes, with no zero byte.....
driver = zmell_pci
ch2.driver = \xe9t\x01
hardware_type = 76
card_number = 9
serial = -5
product = 00 00 00 00 79 56 00 30
ch1.fail_items = 9 26
)";

// A byte the library leaves alone keeps the fill value. The array returned is size + 4 bytes long
// whatever the status, so callers can check the untouched part too.
QByteArray Item(int32_t channel, int32_t item, uint32_t size, int32_t* result = nullptr, char fill = '\x55')
{
    QByteArray buffer(static_cast<qsizetype>(size) + 4, fill); // four guard bytes past the given size
    const int32_t status = SimFixture::Libs().busGetChannelData(channel, item, buffer.data(), size);
    if (result != nullptr)
        *result = status;
    return buffer;
}

// Takes ints so that rows can list bytes above 127, such as 0xfb, which a list of char would
// reject as narrowing.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

class TstSimItems : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Before any reset the libraries show the demo world that is built into them.
        qunsetenv("ZELSIM_SCENARIO");
        // Fetched only after the variable is gone, so a value inherited from the shell plays no
        // part here. QtTest runs this slot before the first init(), which replaces the built-in
        // world.
        const TDeviceLibs& libs = SimFixture::Libs();
        QCOMPARE(libs.busInitializeLibrary(), 0);
        int32_t count = 0;
        QCOMPARE(libs.busGetNumberOfChannels(&count), 0);
        QCOMPARE(count, 12);
        QVERIFY(SimFixture::LastError().isEmpty());
    }

    void init()
    {
        QVERIFY2(SimFixture::Reset(QString::fromLatin1(kTwoCards)), qPrintable(SimFixture::LastError()));
        const TDeviceLibs& libs = SimFixture::Libs();
        QCOMPARE(libs.busInitializeLibrary(), 0);
    }

    void channelsOfAllCardsAreCounted()
    {
        // The first card names no channel count and gives one channel, the second gives four: 1 +
        // 4 = 5.
        int32_t count = -1;
        QCOMPARE(SimFixture::Libs().busGetNumberOfChannels(&count), 0);
        QCOMPARE(count, 5);
    }

    void itemsFillTheBuffer_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("item");
        QTest::addColumn<uint>("size");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("result");

        // Channel 0 is the first card; channels 1 to 4 are ch0 to ch3 of the second. Integers
        // arrive low byte first.
        QTest::newRow("hardware type") << 0 << int(ciHardwareType) << 4u << Bytes({48, 0, 0, 0}) << 0;
        QTest::newRow("card number") << 1 << int(ciCardNumber) << 4u << Bytes({9, 0, 0, 0}) << 0;
        QTest::newRow("channel on card, first") << 1 << int(ciChannelOnCard) << 4u << Bytes({0, 0, 0, 0}) << 0;
        QTest::newRow("channel on card, fourth") << 4 << int(ciChannelOnCard) << 4u << Bytes({3, 0, 0, 0}) << 0;
        QTest::newRow("negative serial") << 2 << int(ciSerialNumber) << 4u << Bytes({0xfb, 0xff, 0xff, 0xff}) << 0;
        // 1234 is 0x04d2, hence d2 04; each word takes two bytes.
        QTest::newRow("firmware words") << 0 << int(ciFirmwareRevision) << 8u << Bytes({0xd2, 0x04, 7, 0, 5, 0, 3, 0})
                                        << 0;
        QTest::newRow("product as number")
            << 0 << int(ciProductNumber) << 8u << Bytes({0x80, 0x56, 0, 0x30, 0, 0, 0, 0}) << 0;
        QTest::newRow("product as bytes")
            << 1 << int(ciProductNumber) << 8u << Bytes({0, 0, 0, 0, 0x79, 0x56, 0, 0x30}) << 0;
        // The explicit length 20 counts the 19 characters and the closing zero, which belongs to
        // the item.
        QTest::newRow("name ends with zero")
            << 0 << int(ciDeviceName) << 65u << QByteArray("Quorin USB/2 Talvex\0", 20) << 0;
        QTest::newRow("quoted name keeps spaces")
            << 1 << int(ciDeviceName) << 65u << QByteArray("  Quorin PCIe/4  \0", 18) << 0;
        QTest::newRow("65 bytes, no zero")
            << 4 << int(ciDeviceName) << 65u
            << QByteArray("A device name of exactly sixty-five bytes, with no zero byte.....") << 0;
        // The scenario is a raw string, so the escapes reach its parser as text and become single
        // bytes there.
        QTest::newRow("escaped driver bytes") << 3 << int(ciDriverName) << 65u << QByteArray("\xe9t\x01\0", 4) << 0;
        // Too small a buffer still gets the bytes that fit, with -4 as the result.
        QTest::newRow("name cut to small buffer") << 0 << int(ciDeviceName) << 6u << QByteArray("Quorin") << -4;
        QTest::newRow("int cut to two bytes") << 0 << int(ciHardwareType) << 2u << Bytes({48, 0}) << -4;
        QTest::newRow("zero size writes nothing") << 0 << int(ciSerialNumber) << 0u << QByteArray() << -4;
        QTest::newRow("larger buffer, rest untouched") << 0 << int(ciCardNumber) << 8u << Bytes({3, 0, 0, 0}) << 0;
        // Channel 2 is ch1 of the second card, the one with fail_items.
        QTest::newRow("failing item") << 2 << int(ciFirmwareRevision) << 8u << QByteArray() << -6;
        QTest::newRow("unknown item") << 0 << 99 << 8u << QByteArray() << -5;
        QTest::newRow("channel past the end") << 5 << int(ciCardNumber) << 4u << QByteArray() << -2;
        QTest::newRow("negative channel") << -1 << int(ciCardNumber) << 4u << QByteArray() << -2;
    }

    void itemsFillTheBuffer()
    {
        QFETCH(int, channel);
        QFETCH(int, item);
        QFETCH(uint, size);
        QFETCH(QByteArray, expected);
        QFETCH(int, result);
        int32_t status = 0;
        const QByteArray buffer = Item(channel, item, size, &status);
        QCOMPARE(status, result);
        // For a row that expects no bytes this compares nothing, and the next check then demands
        // that the whole buffer is untouched. With "Quorin" and size 6, six bytes must match and
        // the four guard bytes remain.
        QCOMPARE(buffer.left(expected.size()), expected);
        // Nothing past what the item wrote, and never past the given size.
        QCOMPARE(buffer.mid(expected.size()), QByteArray(buffer.size() - expected.size(), '\x55'));
    }

    void callsBeforeInitialisationFail()
    {
        const TDeviceLibs& libs = SimFixture::Libs();
        QCOMPARE(libs.busUnloadLibrary(), 0);
        QCOMPARE(libs.busUnloadLibrary(), 0); // harmless when not initialised
        // An unlikely start value shows that the failing call leaves the count alone.
        int32_t count = -7;
        QCOMPARE(libs.busGetNumberOfChannels(&count), -1);
        QCOMPARE(count, -7);
        int32_t status = 0;
        QCOMPARE(Item(0, ciCardNumber, 4, &status), QByteArray(8, '\x55'));
        QCOMPARE(status, -1);
        QCOMPARE(libs.busOpenChannel(0, 0), -1);
    }

    void secondInitialisationKeepsTheList()
    {
        // init() has already initialised the library, so this is the second call; the five
        // channels must not be listed twice.
        const TDeviceLibs& libs = SimFixture::Libs();
        QCOMPARE(libs.busInitializeLibrary(), 0);
        int32_t count = 0;
        libs.busGetNumberOfChannels(&count);
        QCOMPARE(count, 5);
    }

    void handlesBlinkAndClose()
    {
        const TDeviceLibs& libs = SimFixture::Libs();
        const int32_t first = libs.busOpenChannel(1, 0);
        const int32_t second = libs.busOpenChannel(0, 0);
        QVERIFY(first > 0);
        QVERIFY(second > 0 && second != first);
        QCOMPARE(libs.busFlashLeds(first, 0, 300), 0);
        QCOMPARE(libs.busFlashLeds(first, 1, 300), 0);
        QCOMPARE(libs.busFlashLeds(first, 2, 300), -8);
        QCOMPARE(libs.busClose(first), 0);
        // A closed handle is refused with -3, while a live one with a bad mode gives -8 above and
        // stays open.
        QCOMPARE(libs.busClose(first), -3);
        QCOMPARE(libs.busFlashLeds(first, 0, 300), -3);
        QCOMPARE(libs.busOpenChannel(5, 0), -2);
        // An unload drops every handle.
        libs.busUnloadLibrary();
        libs.busInitializeLibrary();
        // The second handle was not closed by hand, yet initialising again does not revive it.
        QCOMPARE(libs.busFlashLeds(second, 0, 300), -3);
    }
};

} // namespace

QTEST_GUILESS_MAIN(TstSimItems)
#include "tst_sim_items.moc"
