// Reading package description files as the Windows profile functions read them,
// and the integer conversion of their values.

#include "packages/profile.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace packages;

namespace {

// A byte string literal that may hold NUL bytes.
template <std::size_t N> QByteArray Bytes(const char (&text)[N])
{
    // N counts the literal's closing zero, which is left off: "a\x00b" has N = 4 and gives 3
    // bytes. The explicit length keeps the inner NUL, where a conversion from a plain pointer
    // would stop.
    return QByteArray(text, qsizetype(N) - 1);
}

// Encodes by hand so that the byte order is the one asked for, whatever the machine's own is. For
// U+20AC the little-endian form is AC 20 and the big-endian form 20 AC, after the matching byte
// order mark.
QByteArray Utf16(const QString& text, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    // Walks UTF-16 code units, so a character outside the basic plane would come out as its two
    // surrogates, each in the chosen byte order.
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low);
        bytes.append(bigEndian ? low : high);
    }
    return bytes;
}

QByteArray Utf8Bom(const QString& text)
{
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// Does not create folders, so the parent of the path must exist.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Stands for "no value" in the expected column, because an empty string there already means a key
// that was found with nothing after the equals sign.
const QString kMissing = QStringLiteral("<missing>");

// The cases go from the inside out: text lookup in bytes held in memory, conversion of a text to
// an integer, both together, and then the same through a file on disk. Most are table rows, so a
// new reading rule usually needs a row and no new code.
class TstPackagesProfile : public QObject {
    Q_OBJECT
private slots:
    void readString_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // kMissing: the key is not found

        const QString d = QStringLiteral("default");
        const QString k = QStringLiteral("Key");
        // The euro sign lies outside Latin-1 and the umlauts outside ASCII, so a decoder that
        // takes the wrong encoding cannot produce this text.
        const QString umlauts = QStringLiteral("Gr\u00FC\u00DFe \u20AC");

        QTest::newRow("plain") << QByteArray("[default]\nKey=3\n") << d << k << "3";
        QTest::newRow("no final line break") << QByteArray("[default]\nKey=3") << d << k << "3";
        QTest::newRow("names without case") << QByteArray("[DeFaUlT]\nkEY=3") << d << k << "3";
        // Blanks are trimmed around the section name, the key and the value, but the one inside "3
        // 4" stays.
        QTest::newRow("spaces around names and values")
            << QByteArray("  [  default  ]  \n   Key   =   3 4   \n") << d << k << "3 4";
        QTest::newRow("tabs around names and values") << QByteArray("\t[default]\t\n\tKey\t=\t5\t\n") << d << k << "5";
        QTest::newRow("space inside key name") << QByteArray("[default]\nMajor Version = 1") << d << "major version"
                                               << "1";
        QTest::newRow("first key wins") << QByteArray("[default]\nKey=1\nKey=2") << d << k << "1";
        QTest::newRow("first key wins whatever its case") << QByteArray("[default]\nkey=1\nKEY=2") << d << k << "1";
        // An empty value counts as found: the search stops at the first Key and does not go on to
        // Key=2.
        QTest::newRow("empty first key still wins") << QByteArray("[default]\nKey=\nKey=2") << d << k << "";
        // The names match without case, so [Default] is a second section of the same name and is
        // ignored, even though the first one lacks the key.
        QTest::newRow("only the first section of a name")
            << QByteArray("[default]\nA=1\n[other]\nKey=2\n[Default]\nKey=3") << d << k << kMissing;
        QTest::newRow("first section's key over a later one")
            << QByteArray("[default]\nKey=1\n[default]\nKey=2") << d << k << "1";
        QTest::newRow("key of another section") << QByteArray("[other]\nKey=1\n[default]\nA=2") << d << k << kMissing;
        QTest::newRow("key before any section") << QByteArray("Key=1\n[default]\nA=2") << d << k << kMissing;
        QTest::newRow("missing section") << QByteArray("[other]\nKey=1") << d << k << kMissing;
        QTest::newRow("missing key") << QByteArray("[default]\nOther=1") << d << k << kMissing;
        QTest::newRow("empty value") << QByteArray("[default]\nKey=") << d << k << "";
        // A semicolon starts a comment only at the beginning of a line; after a value it belongs
        // to the value.
        QTest::newRow("no inline comment") << QByteArray("[default]\nKey=3 ; three") << d << k << "3 ; three";
        QTest::newRow("hash is no comment") << QByteArray("[default]\nKey=3 # three") << d << k << "3 # three";
        // The line is split at its first equals sign, which leaves "a=b" as the value.
        QTest::newRow("equals sign in value") << QByteArray("[default]\nKey=a=b") << d << k << "a=b";
        QTest::newRow("comment line") << QByteArray("[default]\n;Key=1\nKey=2") << d << k << "2";
        QTest::newRow("indented comment line") << QByteArray("[default]\n   ;Key=1\nKey=2") << d << k << "2";
        // The commented header opens no section, so Key=1 belongs to none and the later section
        // supplies the 2.
        QTest::newRow("commented section header") << QByteArray(";[default]\nKey=1\n[default]\nKey=2") << d << k << "2";
        // A line without an equals sign is no key at all, so it does not count as the first Key.
        QTest::newRow("line without equals sign") << QByteArray("[default]\nKey\nKey=5") << d << k << "5";
        QTest::newRow("text after section header") << QByteArray("[default] ; x\nKey=1") << d << k << "1";
        // Without the closing bracket no section is opened, and the key below has nothing to
        // belong to.
        QTest::newRow("header without closing bracket") << QByteArray("[default\nKey=1") << d << k << kMissing;
        QTest::newRow("double quotes") << QByteArray("[default]\nKey=\"a b\"") << d << k << "a b";
        QTest::newRow("single quotes") << QByteArray("[default]\nKey='a b'") << d << k << "a b";
        // Trimming comes before the quotes are taken off, so the outer blanks go and the inner
        // ones stay.
        QTest::newRow("spaces inside quotes kept") << QByteArray("[default]\nKey=  \" a \"  ") << d << k << " a ";
        QTest::newRow("mismatched quotes kept") << QByteArray("[default]\nKey=\"a'") << d << k << "\"a'";
        QTest::newRow("opening quote only") << QByteArray("[default]\nKey=\"a") << d << k << "\"a";
        // One character cannot be both the opening and the closing quote, so it is kept.
        QTest::newRow("lone quote") << QByteArray("[default]\nKey=\"") << d << k << "\"";
        QTest::newRow("empty quotes") << QByteArray("[default]\nKey=\"\"") << d << k << "";
        // Only the outer pair goes: ""a"" becomes "a" with its inner quotes still there.
        QTest::newRow("one pair of quotes removed") << QByteArray("[default]\nKey=\"\"a\"\"") << d << k << "\"a\"";
        QTest::newRow("CRLF line ends") << QByteArray("[default]\r\nKey=5\r\nNext=6\r\n") << d << k << "5";
        QTest::newRow("CR line ends") << QByteArray("[default]\rKey=5\rNext=6\r") << d << k << "5";
        QTest::newRow("UTF-8 with BOM") << Utf8Bom(QStringLiteral("[default]\r\nKey=") + umlauts) << d << k << umlauts;
        // Case is ignored beyond ASCII too: the capital and the small accented letter match in the
        // section and in the key.
        QTest::newRow("UTF-8 names without case")
            << Utf8Bom(QStringLiteral("[\u00C9T\u00C9]\nCL\u00C9=1")) << QStringLiteral("\u00E9t\u00E9")
            << QStringLiteral("cl\u00E9") << "1";
        QTest::newRow("UTF-16 LE with BOM")
            << Utf16(QStringLiteral("[default]\r\nKey=") + umlauts + "\r\n", false) << d << k << umlauts;
        QTest::newRow("UTF-16 BE with BOM")
            << Utf16(QStringLiteral("[default]\r\nKey=") + umlauts + "\r\n", true) << d << k << umlauts;
        // The stray byte cannot form a UTF-16 unit and must not change the value before it.
        QTest::newRow("UTF-16 LE odd last byte")
            << Utf16(QStringLiteral("[default]\nKey=7"), false) + '\x01' << d << k << "7";
        QTest::newRow("UTF-16 LE names without case")
            << Utf16(QStringLiteral(" [DEFAULT] \n KEY = 7 "), false) << d << k << "7";
        // Without a byte order mark the file is the local 8-bit encoding.
        QTest::newRow("8-bit") << QByteArray("[default]\nKey=caf\xC3\xA9 \xE4") << d << k
                               << QString::fromLocal8Bit("caf\xC3\xA9 \xE4");
        // A BOM-less UTF-16 file is not recognised, so nothing in it is found.
        QTest::newRow("UTF-16 without BOM")
            << Utf16(QStringLiteral("[default]\nKey=7"), false).mid(2) << d << k << kMissing;
        QTest::newRow("empty file") << QByteArray() << d << k << kMissing;
        QTest::newRow("BOM only") << QByteArray("\xFF\xFE") << d << k << kMissing;
        QTest::newRow("binary") << Bytes("\x00\x01\xFF[\x00]=\n\x80\x81=\x7F") << d << k << kMissing;
        // The first line's name begins with a NUL, which is not trimmed like a blank, so it is not
        // Key and the second line is found.
        QTest::newRow("NUL bytes around key") << Bytes("[default]\n\x00Key=1\nKey=2") << d << k << "2";
        // A NUL inside a value ends it, as a zero-terminated text ends; the line goes on.
        QTest::newRow("NUL ends the value") << Bytes("[default]\nKey=41\x00"
                                                     "5\n")
                                            << d << k << "41";
        // The literal is in two parts because a hex escape takes all hex digits that follow:
        // "\x0041" would be the one character 0x41 and not a NUL and "41".
        QTest::newRow("NUL first in the value") << Bytes("[default]\nKey=\x00"
                                                         "41\n")
                                                << d << k << "";
        // Shows that trimming comes before the cut at the NUL: " 41 \0 5 " is trimmed to "41 \0 5"
        // and then cut to "41 ", whose blank is no longer removed.
        QTest::newRow("blank before the NUL stays") << Bytes("[default]\nKey= 41 \x00 5 \n") << d << k << "41 ";
        // The cut at the NUL comes before the quotes are looked at: "41" followed by NUL and x is
        // cut to a properly quoted text and loses its quotes.
        QTest::newRow("quotes closed before the NUL") << Bytes("[default]\nKey=\"41\"\x00x\n") << d << k << "41";
        // Here the closing quote lies behind the NUL and is cut away, so the opening one has no
        // partner and stays.
        QTest::newRow("quotes closed after the NUL") << Bytes("[default]\nKey=\"41\x00\"\n") << d << k << "\"41";
        // A NUL ends only the value it is in: the next line is still read, and the text behind the
        // second NUL is dropped.
        QTest::newRow("line after a NUL read") << Bytes("[default]\nA=1\x00\nKey=2\x00[x]\n") << d << k << "2";
        QTest::newRow("NUL in a UTF-8 value")
            << Utf8Bom(QStringLiteral("[default]\nKey=") + umlauts + QChar(u'\0') + "5") << d << k << umlauts;
        QTest::newRow("NUL in a UTF-16 LE value")
            << Utf16(QStringLiteral("[default]\nKey=41") + QChar(u'\0') + "5\n", false) << d << k << "41";
        QTest::newRow("NUL in a UTF-16 BE value")
            << Utf16(QStringLiteral("[default]\nKey=41") + QChar(u'\0') + "5\n", true) << d << k << "41";

        // The longest value returned, 2047 characters; the rows below go just past this limit and
        // far beyond it.
        const QString max(kProfileValueMaxLength, QLatin1Char('a'));
        const auto withValue = [](const QString& value) {
            return QStringLiteral("[default]\nKey=%1\n").arg(value).toLatin1();
        };
        QTest::newRow("value of 2047 characters") << withValue(max) << d << k << max;
        // The one different character at the end shows which part is kept: the first 2047, with
        // the b dropped.
        QTest::newRow("value of 2048 characters cut") << withValue(max + "b") << d << k << max;
        QTest::newRow("value of 5000 characters cut") << withValue(QString(5000, QLatin1Char('a'))) << d << k << max;
        // With its quotes the text has 2049 characters. Cutting first would lose the closing
        // quote, leave the opening one in the value and drop the last characters.
        QTest::newRow("quotes removed before the cut") << withValue('"' + max + '"') << d << k << max;
        QTest::newRow("long quoted value cut") << withValue('"' + max + "bc\"") << d << k << max;
        // The limit counts characters and not bytes: the 2050 characters here take 4100 bytes and
        // are still cut to 2047.
        QTest::newRow("long value in UTF-16 cut")
            << Utf16(QStringLiteral("[default]\nKey=") + max + "xyz", false) << d << k << max;
    }

    void readString()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const std::optional<QString> value = ReadProfileString(file, section, key);
        if (expected == kMissing) {
            // The message shows the value that was found by mistake.
            QVERIFY2(!value, qPrintable(value.value_or(QString())));
        } else {
            // Must come before the dereference below; on failure it leaves the function.
            QVERIFY(value.has_value());
            QCOMPARE(*value, expected);
        }
    }

    // An expected -1 means "no integer" in every row but "-1", where it is the value itself;
    // parseInt() tells the two apart.
    void parseInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1 for no integer

        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("decimal") << "415" << 415;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("plus sign") << "+12" << 12;
        QTest::newRow("minus sign") << "-12" << -12;
        QTest::newRow("minus one") << "-1" << -1;
        QTest::newRow("largest") << "2147483647" << std::numeric_limits<int32_t>::max();
        QTest::newRow("smallest") << "-2147483648" << std::numeric_limits<int32_t>::min();
        // A number out of range is rejected and neither wrapped nor clamped to the nearest limit.
        QTest::newRow("one above largest") << "2147483648" << -1;
        QTest::newRow("one below smallest") << "-2147483649" << -1;
        QTest::newRow("far out of range") << "99999999999999999999999999" << -1;
        QTest::newRow("hex 0x") << "0x1f" << 31;
        QTest::newRow("hex 0X") << "0X1F" << 31;
        QTest::newRow("hex dollar") << "$fF" << 255;
        // The sign stands before the prefix, so -0x10 is -16.
        QTest::newRow("hex with sign") << "-0x10" << -16;
        QTest::newRow("hex dollar with sign") << "+$10" << 16;
        QTest::newRow("hex largest") << "0x7FFFFFFF" << std::numeric_limits<int32_t>::max();
        QTest::newRow("hex above largest") << "0x80000000" << -1;
        // Read as the number 4294967295, which is out of range, and not as the bit pattern of -1;
        // the second check in parseInt() proves it by expecting the default.
        QTest::newRow("hex all ones") << "$FFFFFFFF" << -1;
        // The range applies to the signed result: 0x80000000 is one too large without the minus
        // and exactly the minimum with it.
        QTest::newRow("hex smallest") << "-0x80000000" << std::numeric_limits<int32_t>::min();
        // Leading zeros do not count against the range, however many digits there are.
        QTest::newRow("hex leading zeros") << "0x000000000000000A" << 10;
        QTest::newRow("hex prefix only") << "0x" << -1;
        QTest::newRow("dollar only") << "$" << -1;
        QTest::newRow("bad hex digit") << "0x1G" << -1;
        QTest::newRow("hex letters without prefix") << "1F" << -1;
        QTest::newRow("x without zero") << "x10" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("sign only") << "-" << -1;
        QTest::newRow("two signs") << "--5" << -1;
        QTest::newRow("garbage") << "abc" << -1;
        QTest::newRow("trailing garbage") << "12abc" << -1;
        QTest::newRow("decimal point") << "1.5" << -1;
        QTest::newRow("exponent") << "1e3" << -1;
        QTest::newRow("inner space") << "1 2" << -1;
        // The conversion does not trim; blanks around a value are already gone when the text comes
        // from the profile reader.
        QTest::newRow("leading space") << " 5" << -1;
        // Only ASCII digits count, although Unicode gives this character a digit value of 3 and
        // the next row's a value of 1.
        QTest::newRow("non-ASCII digit") << QStringLiteral("\u0663") << -1;
        QTest::newRow("fullwidth digit") << QStringLiteral("\uFF11") << -1;
    }

    void parseInt()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(ProfileInt(text), expected);
        // A second default separates failure from a real -1: "abc" must now give 77, "-1" must
        // stay -1 and "415" must stay 415.
        QCOMPARE(ProfileInt(text, 77), expected == -1 && text != "-1" ? 77 : expected);
    }

    void readIntUsesDefaultForAbsentOrInvalid_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("expected");
        QTest::newRow("present") << QByteArray("[default]\nKey = 0x20 ") << 32;
        QTest::newRow("quoted") << QByteArray("[default]\nKey=\"12\"") << 12;
        QTest::newRow("absent") << QByteArray("[default]\n") << 99;
        QTest::newRow("empty") << QByteArray("[default]\nKey=") << 99;
        QTest::newRow("invalid") << QByteArray("[default]\nKey=twelve") << 99;
        // The whole text "12 ; build" is the value, and the conversion does not accept a number
        // with something behind it.
        QTest::newRow("inline comment makes it invalid") << QByteArray("[default]\nKey=12 ; build") << 99;
        QTest::newRow("NUL ends the number") << Bytes("[default]\nKey=41\x00"
                                                      "5\r\n")
                                             << 41;
        // The value is "41 " with the blank that stood before the NUL, and the conversion refuses
        // trailing blanks.
        QTest::newRow("blank before the NUL makes it invalid") << Bytes("[default]\nKey=41 \x00"
                                                                        "5")
                                                               << 99;
    }

    void readIntUsesDefaultForAbsentOrInvalid()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, expected);
        // The lower-case key finds the file's "Key", so this also covers names without case
        // through the integer function.
        QCOMPARE(ReadProfileInt(file, u"default", u"key", 99), expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zentuflash.ini"));
        QVERIFY(WriteFile(path, file));
        // The same bytes read from disk must give the same number as from memory.
        QCOMPARE(ReadProfileIntFromFile(path, u"default", u"key", 99), expected);
    }

    void unreadableFilesGiveNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << "absent.ini";
        QTest::newRow("missing folder") << "absent/zentuflash.ini";
        QTest::newRow("directory") << "folder.ini";
        QTest::newRow("empty path") << "";
        // The row exists only where the helper can name such a file; the empty name would
        // otherwise repeat the row above.
        if (!FileWhoseReadFails().isEmpty())
            QTest::newRow("read fails") << FileWhoseReadFails();
    }

    void unreadableFilesGiveNothing()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.ini")));
        // An empty name stays empty to test just that, and an absolute one is used as it is,
        // because QTemporaryDir::filePath() takes relative names only.
        const QString path = name.isEmpty() || QDir::isAbsolutePath(name) ? name : dir.filePath(name);
        QVERIFY(!ReadProfileFile(path));
        QVERIFY(!ReadProfileStringFromFile(path, u"default", u"Key"));
        // Two different defaults show that the caller's value comes back and not a fixed -1.
        QCOMPARE(ReadProfileIntFromFile(path, u"default", u"Key", -1), -1);
        QCOMPARE(ReadProfileIntFromFile(path, u"default", u"Key", 5), 5);
    }

    // A large file whose lines are far longer than any buffer: found at its end,
    // and a single line of garbage neither crashes nor hangs.
    void largeFile()
    {
        constexpr qsizetype kSize = qsizetype(4) * 1024 * 1024;
        QByteArray bytes(kSize, 'x');
        // Splits the filler into two lines of about 2 MiB, neither of which has a section header
        // or an equals sign.
        bytes[kSize / 2] = '\n';
        bytes += "\n[default]\nKey=end\n";
        QCOMPARE(ReadProfileString(bytes, u"default", u"Key").value_or(QString()), QStringLiteral("end"));

        QByteArray section = "[default]\nKey=" + QByteArray(kSize, '7');
        // The value is cut to the limit, and its 2047 sevens are still far out of int32_t range,
        // so the next line expects the default.
        QCOMPARE(ReadProfileString(section, u"default", u"Key").value_or(QString()).size(), kProfileValueMaxLength);
        QCOMPARE(ReadProfileInt(section, u"default", u"Key", -1), -1);

        // An opening bracket with neither a closing one nor a line end after it: the search has to
        // reach the end of the data and report no section.
        QByteArray header = '[' + QByteArray(kSize, 'd');
        QVERIFY(!ReadProfileString(header, u"default", u"Key"));
    }
};

} // namespace

// Creates a QCoreApplication only, which is enough for reading files and text conversion.
QTEST_GUILESS_MAIN(TstPackagesProfile)
#include "tst_packages_profile.moc"
