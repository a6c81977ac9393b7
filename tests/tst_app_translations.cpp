// The wizard in each shipped language: the language the system asks for is
// the one installed, and no translated text is clipped by the fixed places
// and sizes of the window's controls.

#include "app/main_form.h"
#include "platform/translators.h"
#include "platform/user_language.h"
#include "tests/support/fake_bus.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyle>
#include <QTranslator>
#include <QTreeWidget>
#include <QtTest>

#include <map>
#include <memory>

namespace {

// An ampersand followed by another one stays and the second goes, so "&Next >>" becomes "Next >>"
// and "A && B" becomes "A & B", as a button draws them.
QString WithoutMnemonic(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

// Measured in the widget's own font, so pass the widget that will draw the text; the marks of
// access keys are taken out first because they take up no room on screen.
int TextWidth(const QWidget& widget, const QString& text)
{
    return widget.fontMetrics().horizontalAdvance(WithoutMnemonic(text));
}

// Where a control is, relative to its window.
QRect InWindow(const QWidget& widget)
{
    return QRect(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
}

// Each status the run shows in the fixed box, in the current language.
QStringList Statuses()
{
    // The texts are looked up at each call, so the translator has to be installed before it. The
    // device number is the largest 32-bit int, ten digits, to get the widest line a number can
    // give.
    return {QCoreApplication::translate("TMainForm", "Ready to start programming..."),
            QCoreApplication::translate("TMainForm", "No devices are selected."),
            QCoreApplication::translate("Run", "Programming..."),
            QCoreApplication::translate("Run", "Programming device %1...").arg(2147483647),
            QCoreApplication::translate("Run", "Restarting device %1...").arg(2147483647),
            QCoreApplication::translate("Run", "Success!"),
            QCoreApplication::translate("Run", "Failure!")};
}

// Deletes the translators that InstallTranslators parented to the application.
void RemoveInstalledTranslators()
{
    // Deleting a QTranslator also removes it from the application. The one in m_translator has no
    // parent, so it is not found here and is not deleted twice.
    qDeleteAll(QCoreApplication::instance()->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly));
}

} // namespace

// Two table tests check the choice of language without a window; the third installs a catalogue
// through Use, builds the whole form and measures it. Installed translators act on the whole
// process, so each row has to leave none behind for the next.
class TestAppTranslations : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTranslator> m_translator;
    std::unique_ptr<TMainForm> m_form;

    // Makes the given language the current one for texts looked up from now on. A failed QVERIFY2
    // leaves this helper but not the test that called it.
    void Use(const QString& language)
    {
        // Destroying the old translator uninstalls it; for English that is all there is to do,
        // since the source texts are English.
        m_translator.reset();
        if (language == QLatin1String("en"))
            return;
        m_translator = std::make_unique<QTranslator>();
        QVERIFY2(m_translator->load(QStringLiteral(":/i18n/zentuflash_") + language), qPrintable(language));
        QCoreApplication::installTranslator(m_translator.get());
    }

private slots:
    void cleanup()
    {
        // The form goes first: removing a translator sends a language change to the windows that
        // still exist.
        m_form.reset();
        m_translator.reset();
        RemoveInstalledTranslators();
    }

    // Linux's rule for the language of messages, as gettext keeps it.
    void languagesFromTheEnvironment_data()
    {
        QTest::addColumn<QStringList>("variables"); // NAME=value
        QTest::addColumn<QStringList>("languages");
        QTest::newRow("LANG alone") << QStringList{"LANG=de_DE.UTF-8"} << QStringList{"de_DE"};
        QTest::newRow("Japanese") << QStringList{"LANG=ja_JP.UTF-8"} << QStringList{"ja_JP"};
        // LANGUAGE gives the preferred languages, and the language of LANG follows as the last
        // choice, with its encoding ".UTF-8" cut off.
        QTest::newRow("LANGUAGE before LANG")
            << QStringList{"LANGUAGE=de", "LANG=en_US.UTF-8"} << QStringList{"de", "en_US"};
        QTest::newRow("LANGUAGE list") << QStringList{"LANGUAGE=fr:ja_JP:de", "LANG=en_GB.UTF-8"}
                                       << QStringList{"fr", "ja_JP", "de", "en_GB"};
        // LC_ALL hides both LC_MESSAGES and LANG, so "de_DE" and "en_US" do not even appear as
        // later choices.
        QTest::newRow("LC_ALL wins") << QStringList{"LC_ALL=ja_JP.UTF-8", "LC_MESSAGES=de_DE", "LANG=en_US"}
                                     << QStringList{"ja_JP"};
        // The modifier after the @ is cut off just as an encoding is.
        QTest::newRow("LC_MESSAGES before LANG")
            << QStringList{"LC_MESSAGES=de_DE@euro", "LANG=en_US"} << QStringList{"de_DE"};
        // A locale of C, with or without an encoding, or POSIX asks for untranslated messages: the
        // list is empty even where LANGUAGE names a language.
        QTest::newRow("C ignores LANGUAGE") << QStringList{"LANGUAGE=de", "LANG=C"} << QStringList{};
        QTest::newRow("C.UTF-8 ignores LANGUAGE") << QStringList{"LANGUAGE=de", "LC_ALL=C.UTF-8"} << QStringList{};
        QTest::newRow("POSIX") << QStringList{"LANG=POSIX"} << QStringList{};
        // LANGUAGE counts only beside a locale that is set; alone it gives nothing.
        QTest::newRow("nothing set") << QStringList{"LANGUAGE=de"} << QStringList{};
    }

    void languagesFromTheEnvironment()
    {
        QFETCH(QStringList, variables);
        QFETCH(QStringList, languages);
        std::map<QString, QString> environment;
        // Split at the first equals sign: "LANG=de_DE.UTF-8" gives the name "LANG" and the value
        // "de_DE.UTF-8".
        for (const QString& variable : variables)
            environment[variable.section('=', 0, 0)] = variable.section('=', 1);
        // The lookup reads the row's map instead of the process environment, so the result does
        // not depend on the machine's settings. A variable that is not in the row gives a null
        // string.
        const QStringList found = platform::UiLanguagesFromEnvironment([&](const char* name) {
            const auto it = environment.find(QString::fromLatin1(name));
            return it == environment.end() ? QString() : it->second;
        });
        QCOMPARE(found, languages);
    }

    // The first language that has a catalogue wins; English needs none.
    void firstShippedLanguageIsInstalled_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("next"); // the Next button's caption then
        // The territory has no catalogue of its own, so "de_AT" is served by "de".
        QTest::newRow("German of Austria") << QStringList{"de_AT"} << "de"
                                           << "&Weiter >>";
        QTest::newRow("Japanese") << QStringList{"ja_JP"} << "ja" << QString::fromUtf8("次へ(&N) >>");
        QTest::newRow("French, then German") << QStringList{"fr", "de"} << "de"
                                             << "&Weiter >>";
        // English ends the search although German, which has a catalogue, comes after it; the
        // empty name stands for no catalogue installed.
        QTest::newRow("English first") << QStringList{"en_US", "de"} << ""
                                       << "&Next >>";
        QTest::newRow("French only") << QStringList{"fr_FR"} << ""
                                     << "&Next >>";
        QTest::newRow("none") << QStringList{} << ""
                              << "&Next >>";
    }

    void firstShippedLanguageIsInstalled()
    {
        QFETCH(QStringList, languages);
        QFETCH(QString, installed);
        QFETCH(QString, next);
        QCOMPARE(platform::InstallTranslators(languages, false), installed);
        // The returned name alone would not show that the catalogue is in use; a looked-up caption
        // does.
        QCOMPARE(QCoreApplication::translate("TMainForm", "&Next >>"), next);
    }

    // Each visible control of each page, in each language: its text within its
    // place. Buttons keep their sizes, labels grow with their text and must
    // neither leave their panel nor run into a neighbour, the list's column
    // headers keep their widths, and the status box its size for every status.
    void textsFitTheirControls_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("de") << "de";
        QTest::newRow("ja") << "ja";
    }

    // Every misfit is collected in one list and reported at the end, so one run shows all the
    // texts to shorten. The language is set before the form is built, so that the form is measured
    // with its translated texts.
    void textsFitTheirControls()
    {
#ifdef Q_OS_WIN
        // Under Wine the offscreen platform draws with Debian's DejaVu fonts,
        // wider than Windows' own: even English would not fit. Linux checks it.
        QSKIP("the fit depends on the system's fonts; checked on Linux");
#endif
        QFETCH(QString, language);
        Use(language);
        FakeBus::Reset();
        m_form = std::make_unique<TMainForm>(FakeBus::Libs());
        MainForm = m_form.get();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Without this check a window left in English would pass as German or Japanese.
        if (language != QLatin1String("en"))
            QVERIFY(m_form->NextBtn->text() != QLatin1String("&Next >>"));
        QStringList clipped;
        // The style's margin inside a button's frame, and the frame.
        const int padding = m_form->style()->pixelMetric(QStyle::PM_ButtonMargin) + 4;
        for (int page = 0; page < m_form->PageControl->count(); ++page) {
            // Changing the page changes which controls are visible; pending events are then
            // handled so that the sizes measured are those of the page now showing.
            m_form->PageControl->setCurrentIndex(page);
            QCoreApplication::processEvents();
            const QString where = m_form->PageControl->currentWidget()->accessibleName() + QStringLiteral(": ");
            for (QAbstractButton* button : m_form->findChildren<QAbstractButton*>()) {
                if (button->isVisible() && !button->text().isEmpty() &&
                    TextWidth(*button, button->text()) + padding > button->width())
                    clipped << where + button->text();
            }
            for (QLabel* label : m_form->findChildren<QLabel*>()) {
                // The status box has a fixed size and shows one text at a time, so it is left out
                // here and measured below against every status.
                if (!label->isVisible() || label == m_form->StatusText || label->text().isEmpty())
                    continue;
                const QWidget* panel = label->parentWidget();
                // A label narrower than its size hint cuts its text. The label's geometry and the
                // panel's rect are both in the panel's coordinates, so they can be compared
                // directly.
                if (label->width() < label->sizeHint().width() || !panel->rect().contains(label->geometry()))
                    clipped << where + label->text() + QStringLiteral(" (leaves its panel)");
                // Only visible siblings within the same panel count as neighbours; a label
                // naturally overlaps the panel it lies in.
                for (const QWidget* other : m_form->findChildren<QWidget*>()) {
                    if (other != label && other->isVisible() && !other->isAncestorOf(label) &&
                        !label->isAncestorOf(other) && other->parentWidget() == panel &&
                        InWindow(*other).intersects(InWindow(*label)))
                        clipped << where + label->text() + QStringLiteral(" (runs into ") + other->objectName() + ')';
                }
            }
        }
        const QHeaderView& header = *m_form->ListView->header();
        // The margin is counted on both sides of a caption: with a margin of 4, a caption 50 wide
        // needs a column of at least 58.
        const int headerMargin = 2 * m_form->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
        for (int column = 0; column < m_form->ListView->columnCount(); ++column) {
            const QString text = m_form->ListView->headerItem()->text(column);
            if (!header.isSectionHidden(column) &&
                header.fontMetrics().horizontalAdvance(text) + headerMargin > header.sectionSize(column))
                clipped << QStringLiteral("column header: ") + text;
        }
        // The room left for text once the frame and the label's margin on both sides are taken
        // off.
        const int statusRoom = m_form->StatusText->contentsRect().width() - 2 * m_form->StatusText->margin();
        for (const QString& status : Statuses()) {
            if (TextWidth(*m_form->StatusText, status) > statusRoom)
                clipped << QStringLiteral("status: ") + status;
        }
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
    }
};

QTEST_MAIN(TestAppTranslations)
#include "tst_app_translations.moc"
