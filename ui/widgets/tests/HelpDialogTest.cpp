// The help window: its pages, the About page's credits and links, and the
// language selector that switches the program.

#include "WidgetsTestSupport.h"

#include "app/BuildInfo.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "ui/widgets/HelpDialog.h"
#include "ui/widgets/HelpDialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTranslator>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

// Takes what the desktop would open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public slots:
    // QDesktopServices calls this slot by the name given to setUrlHandler(), so it must stay a
    // slot called "open" that takes one QUrl.
    void open(const QUrl& url) { opened << url; }

public:
    QList<QUrl> opened;
};

// A language of a handful of words, as a translation file would give them.
class Pseudo : public QTranslator
{
public:
    // Joins context and source with "|" to form the lookup key and ignores the disambiguation
    // text. A miss returns a null QString, which Qt takes as "not translated here", so texts
    // outside the table keep their source wording.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // The selector's label is looked up in the MainWindow context, not in HelpDialog; under
        // another context the label would stay "Language".
        static const QHash<QString, QString> words = {
            { "HelpDialog|Help and Notes", "Hilfe und Hinweise" },
            { "HelpDialog|Hotkeys", "Tastenk\u00fcrzel" },
            { "HelpDialog|Usage", "Bedienung" },
            { "HelpDialog|About", "\u00dcber" },
            { "HelpDialog|<b>Built on: </b>", "<b>Erstellt am: </b>" },
            { "HelpDialog|license", "Lizenz" },
            { "MainWindow|Language", "Sprache" },
        };
        return words.value(QLatin1String(context) + QLatin1Char('|') + QLatin1String(source));
    }
    // A QTranslator with no loaded file reports itself empty, and installTranslator() then sends
    // no LanguageChange event. Without this override the open window would not be told to
    // retranslate.
    bool isEmpty() const override { return false; }
};

// Returns null if the form has no widget of that name; the callers below use the result unchecked,
// so renaming the tab widget in the form crashes these tests rather than failing them.
QTabWidget* tabs(const QWidget& help)
{
    return help.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
}
QTextBrowser* page(const QWidget& help, const char* name)
{
    return help.findChild<QTextBrowser*>(QLatin1String(name));
}

// Shared setting for the help tests: a known program title, recorded links, and three language
// actions owned by the group. The tests keep their dialogs local, so a dialog is gone before
// TearDown() takes the handlers and the title away.
class Help : public WidgetsSandbox
{
protected:
    void SetUp() override
    {
        WidgetsSandbox::SetUp();
        // ProgramTitle is global to the test program, so the old value is kept for TearDown() to
        // put back.
        savedTitle = ProgramTitle;
        // The angle brackets are deliberate: put into the About page's HTML unescaped, "<test>"
        // would be read as a tag and vanish from the plain text that a test below compares.
        ProgramTitle = QStringLiteral("Quenmark 1.0.00 <test>");
        // Links with these two schemes now go to the recorder instead of starting a browser or
        // viewer on the machine that runs the tests.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls, "open");
        group.setExclusive(true);
        for (const char* name : { "English", "Deutsch", "Esperanto" }) {
            // An action whose parent is a QActionGroup joins that group by itself, so no
            // addAction() call is needed.
            auto* action = new QAction(QLatin1String(name), &group);
            action->setCheckable(true);
            actions << action;
        }
        actions[0]->setChecked(true);
    }
    void TearDown() override
    {
        // Does nothing when the translator was not installed, so it can run after every test.
        QCoreApplication::removeTranslator(&pseudo);
        // Delivers what the removal queued while the fixture still stands, so that it does not
        // reach the next test.
        QCoreApplication::processEvents();
        // The handlers point at the member urls, so they have to be unset before the fixture is
        // destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        ProgramTitle = savedTitle;
        WidgetsSandbox::TearDown();
    }
    // Gives the HTML that Qt writes back from the loaded document, not the source text that
    // HelpDialog::AboutPageHtml() returns.
    static QString aboutHtml(const HelpDialog& help) { return page(help, "textBrowser_3")->toHtml(); }
    static QStringList tabTitles(const HelpDialog& help)
    {
        QStringList titles;
        for (int i = 0; i < tabs(help)->count(); ++i)
            titles << tabs(help)->tabText(i);
        return titles;
    }
    // The licence links of the About page in order.
    static QStringList licenceLinks(const HelpDialog& help)
    {
        QStringList links;
        // Captures the address without its quotes, and only if it has a "/Licenses/" part, so
        // links to the libraries' home pages are left out.
        const QRegularExpression href(QStringLiteral("href=\"([^\"]*/Licenses/[^\"]*)\""));
        for (const QRegularExpressionMatch& m : href.globalMatch(aboutHtml(help)))
            links << m.captured(1);
        return links;
    }

    UrlRecorder urls;
    Pseudo pseudo;
    QActionGroup group { nullptr };
    QList<QAction*> actions;
    QString savedTitle;
};

TEST_F(Help, TheFormHasItsThreePagesAndOpensOnTheUsageNotesNamingTheProgram)
{
    HelpDialog help;
    EXPECT_EQ(help.objectName(), QStringLiteral("HelpDialog"));
    EXPECT_EQ(help.windowTitle(), QStringLiteral("Help and Notes"));
    EXPECT_EQ(help.size(), QSize(700, 674));
    EXPECT_FALSE(help.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(tabTitles(help), QStringList({ "Hotkeys", "Usage", "About" }));
    for (const char* name :
        { "tb_Hotkeys", "tb_Notes", "tb_About", "textBrowser_1", "textBrowser_2", "textBrowser_3" })
        EXPECT_TRUE(help.findChild<QWidget*>(QLatin1String(name))) << name;
    // The window opens on the second tab, Usage, although Hotkeys comes first.
    EXPECT_EQ(tabs(help)->currentIndex(), 1);
    EXPECT_TRUE(page(help, "textBrowser_1")->toPlainText().contains(QStringLiteral("Hotkeys and Gestures:")));
    const QString notes = page(help, "textBrowser_2")->toHtml();
    EXPECT_TRUE(notes.contains(QStringLiteral("General Usage Notes")));
    // The form's notes carry this other name; the dialog has to swap it for the program's own,
    // which must then appear exactly twice.
    EXPECT_FALSE(notes.contains(QStringLiteral("Kestrix")));
    EXPECT_EQ(page(help, "textBrowser_2")->toPlainText().count(QStringLiteral("Quenmark")), 2);
    // No selector without the window's language actions.
    help.setLanguageActions({});
    // An empty list must build neither box, label nor corner widget, rather than an empty
    // selector.
    EXPECT_FALSE(help.findChild<QComboBox*>(QStringLiteral("cmbLanguage")));
    EXPECT_FALSE(help.findChild<QLabel*>(QStringLiteral("lblLanguage")));
    EXPECT_EQ(tabs(help)->cornerWidget(Qt::TopRightCorner), nullptr);
}

TEST_F(Help, EachCommandOpensItsPage)
{
    // The factory is shared by the whole program and can make the help window only once it is
    // registered, so this comes before make() and is undone at the end.
    RegisterHelpDialogs();
    const struct
    {
        int page;
        // Page 2 leads to tab 2 (About) and page 1 to tab 1 (Usage), while page 0 also lands on
        // tab 1 and not on the Hotkeys tab.
        int tab;
    } cases[] = { { 2, 2 }, { 1, 1 }, { 0, 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        std::unique_ptr<QDialog> made
            = DialogFactory::instance().make(QLatin1String(DialogNames::HelpAndNotes), nullptr);
        auto* help = qobject_cast<HelpDialog*>(made.get());
        ASSERT_TRUE(help);
        PrepareHelpDialog(*help, c.page, actions);
        EXPECT_EQ(tabs(*help)->currentIndex(), c.tab);
        EXPECT_TRUE(help->findChild<QComboBox*>(QStringLiteral("cmbLanguage")));
    }
    // Any other dialog is left as it is.
    QDialog other;
    PrepareHelpDialog(other, 2, actions);
    // Having no children shows that no layout or language selector was put into the foreign
    // dialog.
    EXPECT_TRUE(other.children().isEmpty());
    UnregisterHelpDialogs();
}

TEST_F(Help, TheAboutPageCreditsTheBuildInUtcAndLinksTheInstalledLicences)
{
    // The build time is the same wherever the program runs.
    const QByteArray savedZone = qgetenv("TZ");
    // Chatham is 13 h 45 min ahead of UTC in November, so a local time would read 01:48:30 on the
    // 12th instead of 12:03:30 on the 11th: hour, minutes and date would all differ.
    qputenv("TZ", "Pacific/Chatham");
    // The C library reads TZ again only on this call, so it follows both the change and the
    // restore. The dialog is made afterwards because its page holds the formatted time.
    tzset();
    HelpDialog help;
    const QString about = page(help, "textBrowser_3")->toPlainText();
    EXPECT_TRUE(about.contains(QStringLiteral("Quenmark 1.0.00 <test>\n\nMade by the Quenmark developers.")))
        << about.toStdString();
    EXPECT_TRUE(about.contains(QStringLiteral("Built on: 2026-11-11 @ 12:03:30 UTC"))) << about.toStdString();
    // The same moment in seconds since 1970: 1794355200 is midnight UTC on 2026-11-11, and
    // 12:03:30 adds 43410.
    EXPECT_EQ(BuildTimestamp(), 1794398610);
    // A null array means that TZ was not set at all, which differs from set but empty. The checks
    // above are EXPECTs, so a failing one still reaches this restore.
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    tzset();

    // Every credited library but image tracing links its licence, in the
    // "Licenses" folder beside the program, where the build put it.
    const QString raw = HelpDialog::AboutPageHtml();
    EXPECT_TRUE(raw.contains(
        QStringLiteral("\u2022 <a href=\"https://potrace.sourceforge.net\"><b>Potrace</b></a>")));
    // The search is case-sensitive, so it passes over the lower-case host name in the link and
    // finds the visible name.
    const qsizetype potrace = raw.indexOf(QStringLiteral("Potrace"));
    const qsizetype openCv = raw.indexOf(QStringLiteral("<b>OpenCV</b>"));
    EXPECT_FALSE(raw.mid(potrace, openCv - potrace).contains(QStringLiteral("Licenses")));
    // Also guards the slice above: if OpenCV were missing, its index would be -1 and this check
    // would fail.
    EXPECT_LT(potrace, openCv);
    EXPECT_LT(openCv, raw.indexOf(QStringLiteral("<b>Zstandard</b>")));
    EXPECT_LT(
        raw.indexOf(QStringLiteral("<b>Zstandard</b>")), raw.indexOf(QStringLiteral("<b>liblouis</b>")));
    // The page links by URL, so the folder is converted the same way before the comparison; a
    // plain path would not match.
    const QString folder = QUrl::fromLocalFile(QCoreApplication::applicationDirPath()).toString()
        + QStringLiteral("/Licenses/");
    QStringList expected;
    for (const QString& name : HelpDialog::LicenceFileNames())
        expected << folder + name;
    // Compares whole lists, so LicenceFileNames() must keep the order in which the page shows its
    // links, and an extra or missing link fails too.
    EXPECT_EQ(licenceLinks(help), expected);
    EXPECT_EQ(expected.first(), folder + QStringLiteral("OpenCV_License.txt"));
    for (const QString& link : expected) {
        QFile licence(QUrl(link).toLocalFile());
        ASSERT_TRUE(licence.open(QIODevice::ReadOnly)) << link.toStdString();
        // Looking for a word inside the file catches an empty file, which opening alone would let
        // through.
        EXPECT_TRUE(licence.readAll().contains("Copyright")) << link.toStdString();
    }
    // Potrace's licence is installed even though the page does not link it.
    EXPECT_TRUE(QFile::exists(
        QCoreApplication::applicationDirPath() + QStringLiteral("/Licenses/potrace_License.txt")));
}

TEST_F(Help, ALicenceLinkOpensOnTheDesktopAndTheAboutPageStaysPut)
{
    HelpDialog help;
    help.showAboutPage();
    help.show();
    // The click below needs real coordinates, and those exist only once the window is laid out and
    // on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    QTextBrowser* browser = page(help, "textBrowser_3");
    const QString before = browser->toHtml();

    // Find the first licence link in the laid-out page and click it.
    QTextCursor cursor;
    QString href;
    // The break further down leaves just the inner loop; the test on href is what stops the walk
    // over the blocks.
    for (QTextBlock block = browser->document()->begin(); block.isValid() && href.isEmpty();
         block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref().contains(QStringLiteral("/Licenses/"))) {
                href = fragment.charFormat().anchorHref();
                cursor = QTextCursor(browser->document());
                // One character past the start puts the cursor inside the link. At the start
                // itself the click could fall on its edge.
                cursor.setPosition(fragment.position() + 1);
                break;
            }
        }
    ASSERT_FALSE(href.isEmpty());
    browser->setTextCursor(cursor);
    // Scrolls first, because cursorRect() answers in viewport coordinates and would otherwise lie
    // outside the visible part.
    browser->ensureCursorVisible();
    const QPoint spot = browser->cursorRect(cursor).center();
    // The click goes to the viewport, the child that receives a scroll area's mouse events.
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, spot);
    ASSERT_EQ(urls.opened, QList<QUrl> { QUrl(href) });
    // The page was set as text and has no source; a browser that had followed the link itself
    // would have one now.
    EXPECT_TRUE(browser->source().isEmpty());
    EXPECT_EQ(browser->toHtml(), before);
    EXPECT_EQ(tabs(help)->currentIndex(), 2);
}

TEST_F(Help, TheSelectorShowsTheCheckedLanguageAndOnlyAnotherOneTriggers)
{
    HelpDialog help;
    int triggered[3] = { 0, 0, 0 };
    for (int i = 0; i < 3; ++i)
        QObject::connect(actions[i], &QAction::triggered, [&triggered, i] { ++triggered[i]; });
    // Checks Deutsch before the selector is built. setChecked() emits toggled but not triggered,
    // so the counters stay at zero.
    actions[1]->setChecked(true);
    help.setLanguageActions(actions);
    help.setLanguageActions(actions); // once only
    auto* box = help.findChild<QComboBox*>(QStringLiteral("cmbLanguage"));
    ASSERT_TRUE(box);
    EXPECT_EQ(help.findChildren<QComboBox*>().size(), 1);
    EXPECT_EQ(tabs(help)->cornerWidget(Qt::TopRightCorner)->objectName(), QStringLiteral("wLanguage"));
    EXPECT_TRUE(help.findChild<QHBoxLayout*>(QStringLiteral("hloLanguage")));
    auto* icon = help.findChild<QLabel*>(QStringLiteral("icoLanguage"));
    ASSERT_TRUE(icon);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(icon->height(), box->sizeHint().height());
    EXPECT_EQ(help.findChild<QLabel*>(QStringLiteral("lblLanguage"))->text(), QStringLiteral("Language"));
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(2), QStringLiteral("Esperanto"));
    // The row carries its action as item data, which ties a choice to the action without relying
    // on the text.
    EXPECT_EQ(box->itemData(2).value<QAction*>(), actions[2]);
    EXPECT_EQ(box->currentIndex(), 1);

    // Reaching the checked language through another one's row.
    box->setCurrentIndex(1);
    // Row 1 is already current, so the box reports no change; building the selector must not have
    // triggered the action either.
    EXPECT_EQ(triggered[1], 0);
    box->setCurrentIndex(2);
    EXPECT_EQ(triggered[2], 1);
    // Triggering the checkable action also checks it, and the exclusive group unchecks the one
    // before.
    EXPECT_TRUE(actions[2]->isChecked());
    box->setCurrentIndex(1);
    EXPECT_EQ(triggered[1], 1);
    EXPECT_EQ(triggered[0], 0);
}

TEST_F(Help, TheSelectorStartsOnTheLastCheckedLanguageOrNone)
{
    // An exclusive group would allow neither two checked actions nor none, and both cases below
    // need that.
    group.setExclusive(false);
    const struct
    {
        QList<bool> checked;
        int current;
    } cases[] = {
        { { true, false, true }, 2 },
        { { false, false, false }, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        for (int i = 0; i < 3; ++i)
            actions[i]->setChecked(c.checked[i]);
        // A new dialog for each case, since setLanguageActions() builds the selector just once per
        // dialog. With rows 0 and 2 checked the later one wins, giving 2; with none checked the
        // index is -1.
        HelpDialog help;
        help.setLanguageActions(actions);
        EXPECT_EQ(help.findChild<QComboBox*>(QStringLiteral("cmbLanguage"))->currentIndex(), c.current);
    }
}

TEST_F(Help, ChoosingAnotherLanguageRetitlesTheWindowItsTabsLabelAndAboutPage)
{
    // Choosing row 1 triggers this action, which installs the translator as a language command
    // would.
    QObject::connect(
        actions[1], &QAction::triggered, [this] { QCoreApplication::installTranslator(&pseudo); });
    HelpDialog help;
    help.setLanguageActions(actions);
    help.showAboutPage();
    help.findChild<QComboBox*>(QStringLiteral("cmbLanguage"))->setCurrentIndex(1);
    // QApplication posts the language change to its windows, so nothing is retitled until the
    // events are processed.
    QCoreApplication::processEvents();

    EXPECT_EQ(help.windowTitle(), QStringLiteral("Hilfe und Hinweise"));
    EXPECT_EQ(tabTitles(help), QStringList({ "Tastenk\u00fcrzel", "Bedienung", "\u00dcber" }));
    EXPECT_EQ(help.findChild<QLabel*>(QStringLiteral("lblLanguage"))->text(), QStringLiteral("Sprache"));
    const QString about = page(help, "textBrowser_3")->toPlainText();
    EXPECT_TRUE(about.contains(QStringLiteral("Erstellt am: 2026-11-11 @ 12:03:30 UTC")))
        << about.toStdString();
    EXPECT_TRUE(about.contains(QStringLiteral("(Lizenz)")));
    EXPECT_FALSE(about.contains(QStringLiteral("(license)")));
    // The notes come back from the form, and the name is replaced again.
    EXPECT_FALSE(page(help, "textBrowser_2")->toHtml().contains(QStringLiteral("Kestrix")));
    EXPECT_TRUE(page(help, "textBrowser_2")->toPlainText().contains(QStringLiteral("Quenmark")));
    // Setting the form's texts again must not throw the reader back to the Usage tab.
    EXPECT_EQ(tabs(help)->currentIndex(), 2);
}

// Saves a picture to look at; apart from the window appearing, nothing about the result is
// checked.
TEST_F(Help, OpensAsTheAboutPageForThePicture)
{
    HelpDialog help;
    help.setLanguageActions(actions);
    help.showAboutPage();
    help.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    savePicture(&help, "help-about.png");
}

} // namespace

#include "HelpDialogTest.moc"
