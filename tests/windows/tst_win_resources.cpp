// The program file as Windows reads it: one manifest with the settings the
// program relies on, the version information of the project's version, and an
// icon for every size that Explorer and the taskbar ask for.

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>
#include <QtTest>

#include <windows.h>

#include <memory>

namespace {

// Lets a unique_ptr own a module handle. HMODULE is itself a pointer type, so TModule strips the
// pointer to name the pointee, and get() hands back a plain HMODULE. The deleter is not called for
// a null handle, so a failed load needs no special case.
struct ModuleCloser {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using TModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleCloser>;

const wchar_t* ProgramPath()
{
    // Static, because callers get a bare pointer into this string; a local one would be gone on
    // return.
    static const std::wstring path = QStringLiteral(ZF_PROGRAM).toStdWString();
    return path.c_str();
}

// The program's version as Windows shows it: four numbers, missing ones 0.
QString VersionQuad()
{
    QStringList parts = QStringLiteral(ZF_PROJECT_VERSION).split(u'.');
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    return parts.join(u'.');
}

// Returns the resource's bytes, or an empty array when finding, loading or locking fails. Callers
// test for empty instead of handling errors of each step.
QByteArray Resource(HMODULE module, const wchar_t* type, const wchar_t* name)
{
    // FindResourceW takes the name before the type, the reverse of this function's parameters.
    HRSRC found = FindResourceW(module, name, type);
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr)
        return {};
    // The array copies the bytes, so the result does not depend on the module staying loaded.
    // Resource memory needs no release of its own.
    return {static_cast<const char*>(data), static_cast<qsizetype>(SizeofResource(module, found))};
}

// Every entry of a resource type as "name/language"; a number n as name is
// spelt "#n", as FindResource takes it.
QStringList ResourceEntries(HMODULE module, const wchar_t* type)
{
    // The callbacks must convert to plain function pointers and so cannot capture; what they
    // collect travels through the single context argument.
    struct TNames {
        HMODULE module;
        const wchar_t* type;
        QStringList entries;
    } names{module, type, {}};
    // The result is not looked at: a type without resources leaves the list empty, and the
    // callers' checks on the count then fail.
    EnumResourceNamesW(
        module, type,
        [](HMODULE m, LPCWSTR t, LPWSTR name, LONG_PTR context) -> BOOL {
            auto* out = reinterpret_cast<TNames*>(context);
            // A numbered resource carries its number in the pointer itself, which must not be read
            // as text. Number 1 in language 1033 ends up as "#1/1033".
            const QString shown = IS_INTRESOURCE(name) ? u'#' + QString::number(reinterpret_cast<quintptr>(name))
                                                       : QString::fromWCharArray(name);
            QStringList languages;
            // A name stored in two languages gives two entries, so a check for exactly one entry
            // catches a duplicate that differs in language alone.
            EnumResourceLanguagesW(
                m, t, name,
                [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR list) -> BOOL {
                    *reinterpret_cast<QStringList*>(list) << QString::number(language);
                    return TRUE;
                },
                reinterpret_cast<LONG_PTR>(&languages));
            for (const QString& language : languages)
                out->entries << shown + u'/' + language;
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&names));
    return names.entries;
}

// The values of an attribute (or, for an empty name, the texts) of every
// element of that name in the program's manifest.
QStringList ManifestValues(HMODULE module, const QString& element, const QString& attribute)
{
    QStringList values;
    QXmlStreamReader xml(Resource(module, RT_MANIFEST, MAKEINTRESOURCEW(1)));
    while (!xml.atEnd()) {
        // The name is compared without its namespace prefix. Values of all matching elements are
        // gathered, since an element such as assemblyIdentity can occur both for the program and
        // for a dependency.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == element)
            values << (attribute.isEmpty() ? xml.readElementText() : xml.attributes().value(attribute).toString());
    }
    // A parse error adds an entry of its own, so a broken manifest cannot pass for one that lacks
    // the element.
    if (xml.hasError())
        values << QStringLiteral("(unreadable: %1)").arg(xml.errorString());
    return values;
}

QString VersionString(const QByteArray& info, const QString& key)
{
    void* value = nullptr;
    UINT length = 0;
    // The string table is chosen by this fixed language and code page key; texts under another key
    // are not found and give an empty string.
    const std::wstring path = (QStringLiteral("\\StringFileInfo\\040904B0\\") + key).toStdWString();
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0)
        return {};
    // The value points into info, so it is copied into a QString before it is returned.
    return QString::fromWCharArray(static_cast<const wchar_t*>(value));
}

} // namespace

// Checks the resources of the built program file. One module handle, opened before the first test,
// serves the manifest and icon tests, while the version test reads the file by its path.
class TstWinResources : public QObject {
    Q_OBJECT

    TModule program_;

private slots:
    void initTestCase()
    {
        // Mapped as data, the program's code does not run and its imports are not resolved. If
        // this fails, Qt Test runs none of the test functions, so they can use the handle without
        // checking it.
        program_.reset(
            LoadLibraryExW(ProgramPath(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
        QVERIFY2(program_ != nullptr, ZF_PROGRAM);
    }

    // Two manifests (one from the toolchain, one of ours) would leave it to the
    // loader which one counts.
    void exactlyOneManifest()
    {
        const QStringList manifests = ResourceEntries(program_.get(), RT_MANIFEST);
        QCOMPARE(manifests.size(), 1);
        // The slash ends the number, so "#10/1033" would not match; the language after it is left
        // open.
        QVERIFY2(manifests.first().startsWith(QStringLiteral("#1/")), qPrintable(manifests.first()));
    }

    void manifestAsks_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("attribute"); // empty: the element's text
        QTest::addColumn<QString>("value");
        const QString identity = QStringLiteral("assemblyIdentity");
        QTest::newRow("themed common controls")
            << identity << QStringLiteral("name") << QStringLiteral("Microsoft.Windows.Common-Controls");
        QTest::newRow("of version 6") << identity << QStringLiteral("version") << QStringLiteral("6.0.0.0");
        QTest::newRow("the program's version") << identity << QStringLiteral("version") << VersionQuad();
        QTest::newRow("no elevation") << QStringLiteral("requestedExecutionLevel") << QStringLiteral("level")
                                      << QStringLiteral("asInvoker");
        QTest::newRow("per-monitor DPI, v2")
            << QStringLiteral("dpiAwareness") << QString() << QStringLiteral("PerMonitorV2");
        QTest::newRow("per-monitor DPI, before v2")
            << QStringLiteral("dpiAware") << QString() << QStringLiteral("true/pm");
    }

    void manifestAsks()
    {
        QFETCH(QString, element);
        QFETCH(QString, attribute);
        QFETCH(QString, value);
        const QStringList seen = ManifestValues(program_.get(), element, attribute);
        // One match among the gathered values is enough; on failure the message lists what the
        // manifest really holds.
        QVERIFY2(seen.contains(value), qPrintable(seen.join(u',')));
    }

    // The device libraries speak the system's ANSI code page, so the program
    // must not switch its own to UTF-8.
    void manifestLeavesTheCodePage()
    {
        QVERIFY(!Resource(program_.get(), RT_MANIFEST, MAKEINTRESOURCEW(1)).isEmpty());
        QCOMPARE(ManifestValues(program_.get(), QStringLiteral("activeCodePage"), {}), QStringList{});
    }

    void versionInformation_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("file version") << "FileVersion" << VersionQuad();
        // The product version keeps the project's own spelling, while the file version is padded
        // to four numbers: 1.2 against 1.2.0.0.
        QTest::newRow("product version") << "ProductVersion" << QStringLiteral(ZF_PROJECT_VERSION);
        QTest::newRow("product name") << "ProductName"
                                      << "Quorin Firmware update";
        QTest::newRow("file name") << "OriginalFilename"
                                   << "zentuflash_gui.exe";
    }

    void versionInformation()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        DWORD ignored = 0;
        // The size is 0 when the file has no version information, which leaves the buffer empty
        // and fails the next check.
        QByteArray info(static_cast<qsizetype>(GetFileVersionInfoSizeW(ProgramPath(), &ignored)), '\0');
        QVERIFY(!info.isEmpty());
        QVERIFY(GetFileVersionInfoW(ProgramPath(), 0, static_cast<DWORD>(info.size()), info.data()));
        QCOMPARE(VersionString(info, key), value);

        // The numbers that Explorer compares agree with the texts.
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        QVERIFY(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        const QString numbers = QStringLiteral("%1.%2.%3.%4")
                                    .arg(HIWORD(fixed->dwFileVersionMS))
                                    .arg(LOWORD(fixed->dwFileVersionMS))
                                    .arg(HIWORD(fixed->dwFileVersionLS))
                                    .arg(LOWORD(fixed->dwFileVersionLS));
        QCOMPARE(numbers, VersionQuad());
        QCOMPARE(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
        QCOMPARE(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    }

    // Explorer picks the program's first icon group, and from it the size it
    // needs; each must be drawn at that size, not scaled from another.
    void iconAtEverySize_data()
    {
        QTest::addColumn<int>("size");
        for (const int size : {16, 20, 24, 32, 40, 48, 64, 256})
            QTest::addRow("%dx%d", size, size) << size;
    }

    void iconAtEverySize()
    {
        QFETCH(int, size);
        const QStringList groups = ResourceEntries(program_.get(), RT_GROUP_ICON);
        QCOMPARE(groups.size(), 1);
        // Cuts off the language: "#1/1033" becomes "#1", a spelling that FindResourceW accepts for
        // a numbered resource.
        const std::wstring groupName = groups.first().section(u'/', 0, 0).toStdWString();
        const QByteArray group = Resource(program_.get(), RT_GROUP_ICON, groupName.c_str());
        QVERIFY(!group.isEmpty());
        auto* directory = reinterpret_cast<BYTE*>(const_cast<char*>(group.data()));
        // This picks the closest image, so an id comes back even when the exact size is absent.
        // With just 32 and 48 present, a request for 40 still succeeds; the bitmap's size is
        // therefore compared at the end.
        const int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
        QVERIFY(id != 0);
        QByteArray image = Resource(program_.get(), RT_ICON, MAKEINTRESOURCEW(id));
        QVERIFY(!image.isEmpty());
        // Width and height of 0 without LR_DEFAULTSIZE keep the size stored in the resource.
        // Passing the wanted size would scale the image and make the comparison below meaningless.
        HICON icon = CreateIconFromResourceEx(reinterpret_cast<BYTE*>(image.data()), static_cast<DWORD>(image.size()),
                                              TRUE, 0x00030000, 0, 0, LR_DEFAULTCOLOR);
        QVERIFY(icon != nullptr);
        ICONINFO parts{};
        const bool got = GetIconInfo(icon, &parts);
        BITMAP colour{};
        // Without a colour bitmap the structure stays zeroed, and the width comparison fails with
        // 0.
        if (got && parts.hbmColor != nullptr)
            GetObjectW(parts.hbmColor, sizeof colour, &colour);
        // GetIconInfo creates copies of both bitmaps that the caller must delete. All handles go
        // before the checks, because a failing QVERIFY or QCOMPARE returns from the function at
        // once.
        DeleteObject(parts.hbmColor);
        DeleteObject(parts.hbmMask);
        DestroyIcon(icon);
        QVERIFY(got);
        QCOMPARE(colour.bmWidth, size);
        QCOMPARE(colour.bmHeight, size);
    }
};

// Reading resources needs no Qt GUI application, so the test runs without a display platform.
QTEST_GUILESS_MAIN(TstWinResources)
#include "tst_win_resources.moc"
