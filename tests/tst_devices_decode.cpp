// Decoding a channel's data items into the fields of a device row, and the
// order in which a channel's items are read.

#include "devices/channel_decode.h"
#include "tests/support/fake_bus.h"

#include <QtTest>

using namespace devices;

namespace {

// Copies no more than the buffer holds. A shorter name is followed by zeros, while one as long as
// the buffer leaves no terminating zero, which is what the rows of 65 bytes need.
TNameBuffer NameBuffer(const QByteArray& bytes)
{
    TNameBuffer buffer{};
    // The explicit size_t is needed because QByteArray counts in a signed type and the buffer in
    // an unsigned one, so std::min could not deduce a common type.
    std::memcpy(buffer.data(), bytes.constData(), std::min<size_t>(bytes.size(), buffer.size()));
    return buffer;
}

// Same cut and zero fill as NameBuffer, for the product number and firmware revision items.
TEightByteBuffer EightBytes(const QByteArray& bytes)
{
    TEightByteBuffer buffer{};
    std::memcpy(buffer.data(), bytes.constData(), std::min<size_t>(bytes.size(), buffer.size()));
    return buffer;
}

// Lays out four 16-bit words as eight bytes, low byte first whatever the host's byte order: 1234
// is 0x04D2 and becomes D2 04.
QByteArray Words(quint16 w0, quint16 w1, quint16 w2, quint16 w3)
{
    QByteArray bytes;
    for (quint16 w : {w0, w1, w2, w3})
        bytes.append(char(w & 0xff)).append(char(w >> 8));
    return bytes;
}

// The sequence matters, not just the set: readOrder_data takes prefixes of this list, so a
// rejected channel must stop right after the item that rules it out.
const QList<int> kFullOrder = {ciChannelOnCard, ciHardwareType, ciProductNumber, ciDriverName,
                               ciDeviceName,    ciCardNumber,   ciSerialNumber,  ciFirmwareRevision};

} // namespace

// Lets a whole TFakeChannel travel through a QTest data column. The macro specializes a Qt
// template and so has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TFakeChannel)

class TstDevicesDecode : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before every test function and every data row. Later checks compare
    // complete lists of recorded calls, so calls left by an earlier case would make them fail.
    void init() { FakeBus::Reset(); }

    // The rows fix two different rules: the five-letter families match in either ASCII case, but
    // the six-letter one only in exact lower case. So "zmelyr" must be tried before "zmely", and
    // "zmelyR" falls back to the shorter tag.
    void driverFamilyTag_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("tag");
        QTest::newRow("zmelyr_usb") << QByteArray("zmelyr_usb") << "zmelyr";
        QTest::newRow("zmelyr exactly") << QByteArray("zmelyr") << "zmelyr";
        QTest::newRow("ZMELYR is case-folded zmely") << QByteArray("ZMELYR") << "zmely";
        QTest::newRow("zmelyR") << QByteArray("zmelyR") << "zmely";
        QTest::newRow("zmely exactly") << QByteArray("zmely") << "zmely";
        QTest::newRow("ZmElY_pci") << QByteArray("ZmElY_pci") << "zmely";
        QTest::newRow("Zmelf") << QByteArray("Zmelf") << "zmelf";
        QTest::newRow("zmell_isa") << QByteArray("zmell_isa") << "zmell";
        QTest::newRow("ZMELL") << QByteArray("ZMELL") << "zmell";
        QTest::newRow("zmel") << QByteArray("zmel") << "";
        QTest::newRow("zmelq") << QByteArray("zmelq") << "";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("leading blank") << QByteArray(" zmely") << "";
        // The length is passed because QByteArray would otherwise stop at the embedded zero and
        // the bytes after it would never reach the decoder.
        QTest::newRow("zero inside the prefix") << QByteArray("zmel\0y", 6) << "";
        QTest::newRow("zmelyr after a zero byte stays zmely") << QByteArray("zmely\0r", 7) << "zmely";
        // 0xd9 is 'Y' (0x59) with the top bit set, so folding that masks off high bits would
        // wrongly accept this name.
        QTest::newRow("non-ASCII letter is not folded") << QByteArray("zmel\xd9") << "";
        // Five letters and 60 more fill all 65 bytes, so the prefix must be found without relying
        // on a terminating zero.
        QTest::newRow("65 bytes without zero") << QByteArray("zmelf").append(60, 'x') << "zmelf";
        QTest::newRow("65 bytes of no family") << QByteArray(65, 'z') << "";
    }

    void driverFamilyTag()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, tag);
        QCOMPARE(DriverFamilyTag(NameBuffer(name)), tag);
    }

    void firmwareVersionText_data()
    {
        QTest::addColumn<QByteArray>("revision");
        QTest::addColumn<QString>("text");
        QTest::newRow("w3.w2.w0") << Words(1234, 7, 5, 3) << "3.5.1234";
        QTest::newRow("all 65535") << Words(65535, 65535, 65535, 65535) << "65535.65535.65535";
        QTest::newRow("zero") << Words(0, 0, 0, 0) << "0.0.0";
        QTest::newRow("w1 is not shown") << Words(0, 65535, 0, 0) << "0.0.0";
        // 0x0506 is 1286, 0x0304 is 772 and 0x0102 is 258. Swapped bytes would give 1541.1027.513
        // instead.
        QTest::newRow("words are little-endian") << Words(0x0102, 0, 0x0304, 0x0506) << "1286.772.258";
    }

    void firmwareVersionText()
    {
        QFETCH(QByteArray, revision);
        QFETCH(QString, text);
        QCOMPARE(FirmwareVersionText(EightBytes(revision)), text);
    }

    void nameBufferText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ended by zero") << QByteArray("CAN-USB/2") << "CAN-USB/2";
        QTest::newRow("text after the zero is ignored") << QByteArray("abc\0def", 7) << "abc";
        QTest::newRow("empty") << QByteArray() << "";
        // With no zero to stop at, the text must end at the buffer's size and keep the last byte.
        QTest::newRow("65 bytes without zero") << QByteArray(65, 'D') << QString(65, QLatin1Char('D'));
    }

    void nameBufferText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(NameBufferText(NameBuffer(bytes)), text);
    }

    // Only the bytes 79 56 00 30, in that order and at the start, drop a product; the last four
    // bytes have no say.
    void droppedProduct_data()
    {
        QTest::addColumn<QByteArray>("productNumber");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("first four bytes") << QByteArray::fromHex("7956003000000000") << true;
        QTest::newRow("first four, anything after") << QByteArray::fromHex("79560030ffffffff") << true;
        QTest::newRow("last four only") << QByteArray::fromHex("0000000079560030") << false;
        QTest::newRow("big-endian order") << QByteArray::fromHex("3000567900000000") << false;
        QTest::newRow("one bit off") << QByteArray::fromHex("7956003100000000") << false;
        QTest::newRow("zero") << QByteArray(8, '\0') << false;
    }

    void droppedProduct()
    {
        QFETCH(QByteArray, productNumber);
        QFETCH(bool, dropped);
        QCOMPARE(IsDroppedProduct(EightBytes(productNumber)), dropped);
    }

    void pictureIndex_data()
    {
        QTest::addColumn<uint>("hardwareType");
        QTest::addColumn<int>("index");
        // Groups the codes by the picture they share. The last group holds codes without a
        // picture, among them neighbours of valid ones and the largest 32-bit value, which must
        // all give 0.
        const QList<QPair<QList<uint>, int>> table = {
            {{48, 68, 80}, 1}, {{54, 56, 60}, 2}, {{58, 64, 70}, 3},
            {{50}, 4},         {{62}, 5},         {{72, 74, 78, 82, 84}, 6},
            {{76}, 7},         {{86}, 8},         {{0, 1, 47, 49, 52, 85, 87, 1000, 0xffffffffu}, 0},
        };
        // Each code becomes a data row named after its number, so a failure tells which code is
        // mapped wrongly.
        for (const auto& [codes, index] : table) {
            for (uint code : codes)
                QTest::addRow("%u", code) << code << index;
        }
    }

    void pictureIndex()
    {
        QFETCH(uint, hardwareType);
        QFETCH(int, index);
        QCOMPARE(HardwareTypeToImageIndex(hardwareType), index);
    }

    void decodedRowFields()
    {
        // The channel-on-card and product number items keep their defaults here, and those must be
        // accepted for a row to come out.
        TChannelItems items;
        items.hardwareType = 86;
        items.driverName = NameBuffer("zmell");
        items.deviceName = NameBuffer("Box");
        items.cardNumber = -5;
        // The bit pattern 0x80000000 is the lowest signed 32-bit value, so the text must be
        // -2147483648 and not 2147483648.
        items.serialNumber = int32_t(0x80000000u);
        items.firmwareRevision = EightBytes(Words(1234, 7, 5, 3));
        const std::optional<TDeviceRowData> row = DecodeChannelItems(items, 17);
        QVERIFY(row);
        QCOMPARE(row->channel, 17);
        QCOMPARE(row->caption, "Box");
        QCOMPARE(row->imageIndex, 8);
        QCOMPARE(row->cardNumber, "-5"); // signed 32-bit, as the lookup reads it back
        QCOMPARE(row->serialNumber, "-2147483648");
        QCOMPARE(row->firmwareVersion, "3.5.1234");
        QCOMPARE(row->driverTag, "zmell");

        // Nothing else changes from the items accepted above, so the empty result can only come
        // from this field.
        items.channelOnCard = 1;
        QVERIFY(!DecodeChannelItems(items, 17));
    }

    // Which items are read for a channel, in which order, and when reading stops.
    void readOrder_data()
    {
        QTest::addColumn<TFakeChannel>("channel");
        QTest::addColumn<QList<int>>("items");
        QTest::addColumn<bool>("listed");
        const TFakeChannel first;
        TFakeChannel second;
        second.channelOnCard = 1;
        TFakeChannel dropped;
        dropped.productNumber = QByteArray::fromHex("79560030");
        TFakeChannel noFamily;
        noFamily.driverName = "zmelq";
        QTest::newRow("first channel") << first << kFullOrder << true;
        QTest::newRow("not the first channel") << second << kFullOrder.mid(0, 1) << false;
        QTest::newRow("dropped product") << dropped << kFullOrder.mid(0, 3) << false;
        QTest::newRow("no driver family") << noFamily << kFullOrder.mid(0, 4) << false;
    }

    void readOrder()
    {
        QFETCH(TFakeChannel, channel);
        QFETCH(QList<int>, items);
        QFETCH(bool, listed);
        // The channel under test sits at index 1 behind a valid one, so a read that ignored the
        // channel index would show up as items read from channel 0.
        FakeBus::channels = {TFakeChannel{}, channel};
        QCOMPARE(ReadDeviceChannel(FakeBus::Libs(), 1).has_value(), listed);
        QCOMPARE(FakeBus::ItemsRead(1), items);
        QVERIFY(FakeBus::ItemsRead(0).isEmpty());
    }

    void buffersAreZeroedAndSized()
    {
        FakeBus::channels = {TFakeChannel{}};
        QVERIFY(ReadDeviceChannel(FakeBus::Libs(), 0));
        const QMap<int, uint32_t> sizes = {{ciChannelOnCard, 4}, {ciHardwareType, 4},    {ciProductNumber, 8},
                                           {ciDriverName, 65},   {ciDeviceName, 65},     {ciCardNumber, 4},
                                           {ciSerialNumber, 4},  {ciFirmwareRevision, 8}};
        // The count rules out extra reads, and an item not in the map looks up as size 0, which
        // fails the comparison below for any real buffer.
        QCOMPARE(FakeBus::dataCalls.size(), sizes.size());
        for (const TFakeDataCall& call : std::as_const(FakeBus::dataCalls)) {
            QCOMPARE(call.size, sizes.value(call.item));
            QVERIFY2(call.bufferWasZero, qPrintable(QString::number(call.item)));
        }
    }

    // An item the library does not deliver shows as 0 or empty, never as what
    // an earlier item left in a buffer (the description after the driver name).
    void undeliveredItemsReadAsZero()
    {
        TFakeChannel channel;
        // The driver name is still delivered, since without a family the channel would be rejected
        // and there would be no row to look at.
        channel.undelivered = {ciDeviceName, ciCardNumber, ciSerialNumber, ciFirmwareRevision};
        FakeBus::channels = {channel};
        const std::optional<TDeviceRowData> row = ReadDeviceChannel(FakeBus::Libs(), 0);
        QVERIFY(row);
        QCOMPARE(row->caption, "");
        QCOMPARE(row->cardNumber, "0");
        QCOMPARE(row->serialNumber, "0");
        QCOMPARE(row->firmwareVersion, "0.0.0");
        QCOMPARE(row->driverTag, "zmely");
    }
};

QTEST_GUILESS_MAIN(TstDevicesDecode)
#include "tst_devices_decode.moc"
