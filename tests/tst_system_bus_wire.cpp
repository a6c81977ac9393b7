// The few messages the sleep inhibitor exchanges with the system bus: where
// it looks for the bus, and how it reads what comes back, whole, cut short or
// broken, never past its end.

#include "platform/dbus_wire_linux.h"

#include <QtTest>

using platform::dbus_wire::TIncoming;
using platform::dbus_wire::TMessageType;
using platform::dbus_wire::TParse;

class TstSystemBusWire : public QObject {
    Q_OBJECT

private slots:
    // Where the inhibitor looks for the system bus.
    void busAddresses_data()
    {
        QTest::addColumn<QByteArray>("addresses");
        QTest::addColumn<QList<QByteArray>>("sockets");
        QTest::newRow("path") << QByteArray("unix:path=/run/dbus/system_bus_socket")
                              << QList<QByteArray>{"/run/dbus/system_bus_socket"};
        QTest::newRow("path with a guid and escapes")
            << QByteArray("unix:guid=0123abcd,path=/tmp/a%20b%2cc") << QList<QByteArray>{"/tmp/a b,c"};
        QTest::newRow("abstract") << QByteArray("unix:abstract=/tmp/dbus-x") << QList<QByteArray>{"@/tmp/dbus-x"};
        QTest::newRow("several, tcp left out")
            << QByteArray("tcp:host=localhost,port=1;unix:path=/a;unix:path=/b") << QList<QByteArray>{"/a", "/b"};
        QTest::newRow("broken escape") << QByteArray("unix:path=/a%2") << QList<QByteArray>{};
        QTest::newRow("nothing usable") << QByteArray("unix:tmpdir=/tmp;garbage") << QList<QByteArray>{};
    }

    void busAddresses()
    {
        QFETCH(QByteArray, addresses);
        QFETCH(QList<QByteArray>, sockets);
        QList<QByteArray> expected; // "@" stands for the abstract namespace's leading NUL
        for (const QByteArray& socket : sockets)
            expected << (socket.startsWith('@') ? QByteArray(1, '\0') + socket.mid(1) : socket);
        QCOMPARE(platform::dbus_wire::UnixSocketPaths(addresses), expected);
    }

    // What the bus sends back, whole, cut short or broken: read as far as it
    // is sound, never past its end.
    void incomingMessages_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("parse");
        QTest::addColumn<uint>("replySerial");
        QTest::addColumn<uint>("fds");
        QTest::addColumn<uint>("firstWord");
        QTest::addColumn<QByteArray>("signature");
        // A method return to serial 2 with one descriptor, index 0, in either byte order.
        const QByteArray little = QByteArray::fromHex("6c020001040000000700000018000000" // fixed header
                                                      "0501750002000000"                 // reply serial 2
                                                      "0801670001680000"                 // signature "h"
                                                      "0901750001000000"                 // one descriptor
                                                      "00000000");                       // its index
        const QByteArray big = QByteArray::fromHex("42020001000000040000000700000018"
                                                   "0501750000000002"
                                                   "0801670001680000"
                                                   "0901750000000001"
                                                   "00000000");
        QTest::newRow("reply, little-endian") << little << int(TParse::Complete) << 2U << 1U << 0U << QByteArray("h");
        QTest::newRow("reply, big-endian") << big << int(TParse::Complete) << 2U << 1U << 0U << QByteArray("h");
        // As dbus-daemon sends it: its header fields end between two multiples of 8.
        const QByteArray hello = QByteArray::fromHex("6c02010109000000010000003d000000"
                                                     "06017300040000003a312e3200000000" // destination ":1.2"
                                                     "0501750001000000"                 // reply serial 1
                                                     "0801670001730000"                 // signature "s"
                                                     "07017300140000006f72672e66726565" // sender
                                                     "6465736b746f702e4442757300000000"
                                                     "040000003a312e3200"); // ":1.2"
        QTest::newRow("the bus's answer to Hello")
            << hello << int(TParse::Complete) << 1U << 0U << 4U << QByteArray("s");
        QTest::newRow("header cut short")
            << little.left(10) << int(TParse::Incomplete) << 0U << 0U << 0U << QByteArray();
        QTest::newRow("body cut short") << little.left(little.size() - 2) << int(TParse::Incomplete) << 0U << 0U << 0U
                                        << QByteArray();
        QByteArray badOrder = little;
        badOrder[0] = 'x';
        QTest::newRow("unknown byte order") << badOrder << int(TParse::Malformed) << 0U << 0U << 0U << QByteArray();
        QByteArray badType = little;
        badType[18] = 'v'; // the first field's type: not one header fields use
        QTest::newRow("field of another type") << badType << int(TParse::Malformed) << 0U << 0U << 0U << QByteArray();
        QByteArray longField = little;
        longField[17] = 5; // a signature of five letters where one is
        QTest::newRow("field's type too long") << longField << int(TParse::Malformed) << 0U << 0U << 0U << QByteArray();
        QByteArray huge = little;
        huge[7] = char(0x7f); // a body of two gigabytes
        QTest::newRow("body past the bus's limit") << huge << int(TParse::Malformed) << 0U << 0U << 0U << QByteArray();
    }

    void incomingMessages()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, parse);
        QFETCH(uint, replySerial);
        QFETCH(uint, fds);
        QFETCH(uint, firstWord);
        QFETCH(QByteArray, signature);
        TIncoming message;
        QCOMPARE(int(platform::dbus_wire::Parse(bytes, message)), parse);
        if (parse != int(TParse::Complete))
            return;
        QCOMPARE(message.type, TMessageType::MethodReturn);
        QCOMPARE(message.replySerial, replySerial);
        QCOMPARE(message.unixFds, fds);
        QCOMPARE(message.signature, signature);
        QCOMPARE(message.firstWord, firstWord);
        QCOMPARE(message.length, bytes.size());
    }
};

QTEST_MAIN(TstSystemBusWire)
#include "tst_system_bus_wire.moc"
