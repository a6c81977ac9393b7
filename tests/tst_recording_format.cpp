// Reading and writing recordings: what a line that does not read is told
// as, a last line cut by a crash, which call a printed text belongs to, and
// library text of any bytes kept as it was.

#include "devlibs/recording_format.h"

#include <QtTest>

using namespace recording;

namespace {

const QByteArray kHeader = "{\"recording\":\"zentuflash recording\",\"version\":1,\"program\":\"zentuflash 1.0\"}\n";
// The third argument, 4, is the size of the buffer, and "out" holds its bytes in hexadecimal: "07"
// is a single byte, fewer than the size allows.
const QByteArray kCall = "{\"t\":1.5,\"thread\":1,\"call\":\"busGetChannelData\",\"args\":[0,6,4],\"out\":[\"07\"],"
                         "\"result\":0,\"ms\":0.01}\n";

// The view given to the reader points into text and makes no copy. The reason is fresh for each
// call, so error is overwritten even when reading succeeds.
bool Read(const QByteArray& text, TRecording& recording, QString& error)
{
    std::string reason;
    const bool read = ReadRecording(std::string_view(text.constData(), size_t(text.size())), recording, reason);
    error = QString::fromStdString(reason);
    return read;
}

} // namespace

// The tests feed the reader in two ways: with lines written out by hand, which pin the format and
// its error texts, and with lines made by the program's own writer, which must read back as equal
// calls.
class TstRecordingFormat : public QObject {
    Q_OBJECT

private slots:
    void unreadable_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QByteArray() << "the recording is empty: it has no header line";
        QTest::newRow("another file") << QByteArray("[default]\nMajorVersion=1\n")
                                      << "line 1: this is not a recording of zentuflash (not a JSON value at column 2)";
        // This is valid JSON, so it gets past the parser and is refused for what it does not say.
        // The error therefore differs from that of the row above.
        QTest::newRow("another program's JSON")
            << QByteArray("{\"version\":1}\n")
            << "line 1: this is not a recording of zentuflash (its first line does not say "
               "\"recording\":\"zentuflash recording\")";
        // The call line after the header is a good one, so the version alone is the reason to
        // refuse.
        QTest::newRow("a later format version")
            << QByteArray("{\"recording\":\"zentuflash recording\",\"version\":2}\n" + kCall)
            << "line 1: the recording is of format version 2; this program reads version 1";
        // The broken line has seven characters, so the key is expected at column 8. Another line
        // follows it, so it cannot pass for a last line cut by a crash.
        QTest::newRow("a broken line between")
            << kHeader + "{\"t\":1,\n" + kCall << "line 2: a key is missing at column 8";
        QTest::newRow("a function of no device library")
            << kHeader + "{\"t\":1,\"thread\":1,\"call\":\"system\",\"args\":[],\"result\":0,\"ms\":1}\n"
            << "line 2: not a function of the device libraries";
        // The number of arguments is checked against the named function, so the error can tell how
        // many it takes.
        QTest::newRow("too few arguments")
            << kHeader + "{\"t\":1,\"thread\":1,\"call\":\"busClose\",\"args\":[],\"result\":0,\"ms\":1}\n"
            << "line 2: busClose takes 1 arguments in \"args\"";
        QTest::newRow("a text for a number")
            << kHeader + "{\"t\":1,\"thread\":1,\"call\":\"busClose\",\"args\":[\"1\"],\"result\":0,\"ms\":1}\n"
            << "line 2: argument 1 of busClose is not a 32-bit integer";
        // The size argument is 1, while "0102" stands for two bytes.
        QTest::newRow("a buffer longer than its size")
            << kHeader + "{\"t\":1,\"thread\":1,\"call\":\"busGetChannelData\",\"args\":[0,6,1],\"out\":[\"0102\"],"
                         "\"result\":0,\"ms\":1}\n"
            << "line 2: value 1 of \"out\" holds more bytes than the buffer's size";
        // The escape names character 0x20AC, which is above 255 and so cannot have been one byte
        // of library text.
        QTest::newRow("a text beyond 8 bits")
            << kHeader + "{\"t\":1,\"thread\":1,\"print\":\"\\u20ac\",\"library\":\"vaxo_flash\"}\n"
            << "line 2: \"print\" is not a text of 8-bit characters";
        // A good call line is refused too once the end line has been read.
        QTest::newRow("a line after the end")
            << kHeader + "{\"t\":1,\"end\":true}\n" + kCall << "line 3: a line after the end line";
    }

    void unreadable()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        TRecording recording;
        QString reason;

        QVERIFY(!Read(text, recording, reason));

        QCOMPARE(reason, error);
    }

    // A line written in one piece can only be cut at the end of the file.
    void cutLastLineIsDropped()
    {
        // The last line stops inside a string and has no newline, as when the program dies while
        // writing it.
        const QByteArray text = kHeader + kCall + "{\"t\":2,\"thread\":2,\"print\":\"Writing bl";
        TRecording recording;
        QString error;

        QVERIFY2(Read(text, recording, error), qPrintable(error));

        QVERIFY(recording.lastLineCut);
        QCOMPARE(recording.calls.size(), size_t(1));
        // The cut print is dropped as a whole; the part of its text that can be read is not kept.
        QVERIFY(recording.trailingPrints.empty());
        QVERIFY(!recording.ended);
    }

    // A call's line comes when it returns: the texts before it were printed
    // during it, and a programming call whose end never came is the one the
    // recording stops in.
    void printsBelongToTheCallAfterThem()
    {
        // The finished DoProgram line repeats the t of its begin line, 3, and stands after a print
        // with a t of 4. So t does not rise from line to line, and prints go to a call by their
        // place in the file.
        const QByteArray text = kHeader + kCall +
                                "{\"t\":3,\"thread\":2,\"begin\":\"DoProgram\",\"args\":[2],\"cwd\":\"tarn\"}\n"
                                "{\"t\":4,\"thread\":3,\"print\":\"Erasing\",\"library\":\"vaxo_flash\"}\n"
                                "{\"t\":3,\"thread\":2,\"call\":\"DoProgram\",\"args\":[2],\"result\":-24,\"ms\":9,"
                                "\"cwd\":\"tarn\"}\n"
                                "{\"t\":13,\"thread\":2,\"begin\":\"DoProgramZentu\",\"args\":[\"zmely\",0]}\n"
                                "{\"t\":14,\"thread\":2,\"print\":\"Writing\",\"library\":\"zentu_flash\"}\n";
        TRecording recording;
        QString error;

        QVERIFY2(Read(text, recording, error), qPrintable(error));

        // The begin lines add no calls: DoProgram counts once, by its finished line, and
        // DoProgramZentu not at all.
        QCOMPARE(recording.calls.size(), size_t(2));
        QVERIFY(recording.calls[0].prints.empty());
        QCOMPARE(recording.calls[1].prints.size(), size_t(1));
        QCOMPARE(recording.calls[1].prints[0].text, std::string("Erasing"));
        // The print came from thread 3 and the call from thread 2, so a different thread does not
        // keep a print from its call.
        QCOMPARE(recording.calls[1].prints[0].thread, 3);
        QCOMPARE(recording.calls[1].cwd.value_or(""), std::string("tarn"));
        // QVERIFY leaves the test if there is no unfinished call, so the next line may dereference
        // it.
        QVERIFY(recording.unfinished.has_value());
        QCOMPARE(recording.unfinished->function->name, std::string_view("DoProgramZentu"));
        // No finished call follows "Writing", so it stays among the trailing prints.
        QCOMPARE(recording.trailingPrints.size(), size_t(1));
    }

    // What the libraries took and gave comes back byte for byte: control
    // characters, quotes, backslashes, bytes above 127 (a code page's letters)
    // and bytes of a buffer with zeros inside.
    void libraryBytesAreKept()
    {
        // Byte 0 is left out because this text stands for a C string, which would end there. The
        // buffer further down brings the zeros.
        std::string text;
        for (int byte = 1; byte < 256; ++byte)
            text += char(byte);
        TCall call;
        call.function = FindFunction("matchIniZentu");
        call.thread = 1;
        // The two numbers are the ends of the 32-bit range, which must be accepted and come back
        // unchanged.
        call.args = {TValue::Text(text), TValue::Int(-2147483648LL), TValue::Int(2147483647)};
        call.result = 3;
        call.cwd = "tarn\\v2";
        TCall buffer;
        buffer.function = FindFunction("busGetChannelData");
        buffer.thread = 1;
        buffer.args = {TValue::Int(0), TValue::Int(26), TValue::Int(65)};
        // The length has to be given: without it the string would end at the zero after the first
        // byte. Five bytes in a buffer of size 65 are allowed.
        buffer.out = {TValue::Text(std::string("\x51\0\xff\x00\x7f", 5))};
        TPrint print;
        print.thread = 2;
        print.text = text;
        // The same print is written between the two call lines below, so the reader has to give it
        // to the second call, and the comparison at the end needs it there.
        buffer.prints = {print};
        THeader header;
        header.folder = "F\u00f6rderband";
        const std::string calls = CallLine(call) + PrintLine(print) + CallLine(buffer);
        // Library text is written in ASCII whatever its code page.
        QVERIFY(std::all_of(calls.begin(), calls.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7f); }));
        // The header is joined after the ASCII check, so that check covers the library lines and
        // not the folder name with its letter above 127.
        const std::string written = HeaderLine(header) + calls;
        TRecording recording;
        QString error;

        QVERIFY2(Read(QByteArray::fromStdString(written), recording, error), qPrintable(error));

        QCOMPARE(recording.header.folder, header.folder);
        QCOMPARE(recording.calls.size(), size_t(2));
        // Whole calls are compared, which covers arguments, result, buffers, prints and the
        // working directory at once.
        QVERIFY(recording.calls[0] == call);
        QVERIFY(recording.calls[1] == buffer);
    }
};

QTEST_MAIN(TstRecordingFormat)
#include "tst_recording_format.moc"
