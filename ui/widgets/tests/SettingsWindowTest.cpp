// The settings rows, the browser of pages and the settings window.
#include "app/BuildInfo.h"
#include "app/Core_Theme.h"
#include "app/EnvSettings.h"
#include "app/SettingsPrefBinding.h"
#include "app/UiStyle.h"
#include "app/Version.h"
#include "app/widgets/DialogFactory.h"
#include "controls/QNumEntry.h"
#include "net/Core_Docs.h"
#include "ui/widgets/UiWidgetsResources.h"
#include "ui/widgets/fonts/QKXFontComboBox.h"
#include "ui/widgets/settings/AppSettingsDialog.h"
#include "ui/widgets/settings/RestExtensionsWidget.h"
#include "ui/widgets/settings/SettingRow.h"
#include "ui/widgets/settings/SettingsBrowser.h"
#include "ui/widgets/settings/SettingsHost.h"
#include "ui/widgets/settings/SettingsTable.h"

#include "FontTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Takes the place of the main program behind the settings window and notes what it is asked to do
// instead of doing it. SetUp registers it, so previews, reloads and restart requests from rows and
// dialogs end up here.
class RecordingHost : public SettingsHost
{
public:
    void ApplyFontScale(float size) override { fontSizes << size; }
    void ApplyToolButtonSize(int size) override { buttonSizes << size; }
    void ReloadShxFonts() override { ++shxReloads; }
    void RestartRestServers() override { ++restRestarts; }
    void RequestRestart() override { ++restarts; }

    // The sizes are kept as lists and not as a last value, so that a preview and its undoing are
    // both visible: 4 followed by 2 means that the icon size was tried and then put back.
    QList<float> fontSizes;
    QList<int> buttonSizes;
    int shxReloads = 0;
    int restRestarts = 0;
    int restarts = 0;
};

// Records the addresses the desktop would open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public slots:
    // QDesktopServices calls this by the name passed to setUrlHandler, so it has to remain a slot
    // called open that takes one QUrl. A rename would still compile and would fail only at run
    // time.
    void open(const QUrl& url) { opened << url; }

public:
    QList<QUrl> opened;
};

// Answers the dialogs run through DialogFactory instead of showing them, and
// notes each one while it runs.
class ModalRecorder
{
public:
    // Copied out while the dialog runs, since the dialog may be gone when the test looks. The
    // parent is kept only to be compared with a known pointer and is not followed.
    struct Shown
    {
        QString className;
        QString title;
        QObject* parent = nullptr;
        bool modal = false;
    };

    // Replaces the program-wide hook and keeps the old one for the destructor. The new hook
    // captures this object's address, so the recorder has to stay where it was created until it is
    // destroyed. Each dialog is noted before answer is asked, so it is on record whatever the
    // answer does.
    ModalRecorder()
        : saved(DialogFactory::instance().runModal)
    {
        DialogFactory::instance().runModal = [this](QDialog& dialog) {
            shown.append({ QString::fromLatin1(dialog.metaObject()->className()), dialog.windowTitle(),
                dialog.parent(), dialog.isModal() });
            return answer(dialog);
        };
    }
    // Puts the earlier hook back even when a failed ASSERT leaves the test early; otherwise later
    // dialogs would call into a destroyed object.
    ~ModalRecorder() { DialogFactory::instance().runModal = saved; }

    // Cancels each dialog unless a test supplies something else. A replacement gets the live
    // dialog, so it can inspect it or make a selection before returning the result.
    std::function<int(QDialog&)> answer = [](QDialog&) { return int(QDialog::Rejected); };
    QList<Shown> shown;

private:
    std::function<int(QDialog&)> saved;
};

// Fixture for rows, browser and window. On top of the sandbox it gives the program a recording
// host and fixes the unit type, because the distance rows convert through the global design units
// and the expected numbers depend on them.
class SettingsWindow : public WidgetsSandbox
{
protected:
    void SetUp() override
    {
        WidgetsSandbox::SetUp();
        InitUiWidgetsResources();
        savedSettingsDir = theApp.settingsDir;
        theApp.settingsDir = dir.path();
        // The whole unit record is saved, since tests and previews change it globally. The
        // program's units and the preference are then both set to type 1, so that they agree when
        // a dialog is opened.
        savedUnits = theApp.designUnits;
        theApp.designUnits.SetType(1);
        prefs.SetUnits(1);
        SettingsHost::setCurrent(&host);
    }
    void TearDown() override
    {
        // The host is withdrawn first: it is a member of this fixture, and the global pointer to
        // it must not outlast the test.
        SettingsHost::setCurrent(nullptr);
        theApp.designUnits = savedUnits;
        theApp.settingsDir = savedSettingsDir;
        WidgetsSandbox::TearDown();
    }

    // A row over a plain variable, so the tests see what the row stores.
    SettingEntry over(SettingKind kind, QVariant& store)
    {
        // The callables hold a reference to the caller's variable, so that variable has to outlive
        // the entry and each row made from it. The key is the same for each entry made here; tests
        // that look rows up by key assign their own.
        SettingEntry entry = SettingEntry::Make(kind, QStringLiteral("Probe"));
        entry.Bind([&store] { return store; }, [&store](const QVariant& v) { store = v; });
        return entry;
    }

    // Collects the rows page by page in display order. It asks isHidden and not isVisible because
    // most of these browsers are not shown: without a visible window isVisible would be false for
    // each row, whereas isHidden tells whether the filter hid it.
    static QList<SettingRow*> visibleRows(const SettingsBrowser& browser)
    {
        QList<SettingRow*> rows;
        for (const auto& view : browser.sections) {
            for (SettingRow* row : view.rows) {
                if (!row->isHidden()) rows << row;
            }
        }
        return rows;
    }

    RecordingHost host;
    QString savedSettingsDir;
    UnitInfo savedUnits;
};

// Two questions are kept apart here. isChanged compares the editor with the value read when the
// row was built and decides what OK stores. isModified compares it with the default and decides
// whether the reset button is shown.
TEST_F(SettingsWindow, RowReadsOnceAndMarksValuesThatDifferFromTheDefault)
{
    QVariant stored = true;
    SettingEntry entry = over(SettingKind::Bool, stored);
    SettingRow noDefault(entry, nullptr);
    auto* box = qobject_cast<QCheckBox*>(noDefault.editor);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(noDefault.originalValue, QVariant(true));
    box->setChecked(false);
    // Without a default a row is never modified, and reset does nothing.
    EXPECT_FALSE(noDefault.isModified());
    EXPECT_TRUE(noDefault.resetButton->isHidden());
    noDefault.reset();
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(noDefault.isChanged());
    EXPECT_EQ(stored, QVariant(true)); // nothing stored before OK

    entry.defaultValue = true;
    // The same variable with a default of true. Unchecking makes the row differ from both the
    // stored value and the default; the reset brings back both agreements at once, because here
    // they are the same value.
    SettingRow withDefault(entry, nullptr);
    auto* second = qobject_cast<QCheckBox*>(withDefault.editor);
    QSignalSpy changed(&withDefault, &SettingRow::changed);
    second->setChecked(false);
    EXPECT_TRUE(withDefault.isModified());
    EXPECT_FALSE(withDefault.resetButton->isHidden());
    EXPECT_EQ(changed.count(), 1);
    QTest::mouseClick(withDefault.resetButton, Qt::LeftButton);
    EXPECT_TRUE(second->isChecked());
    EXPECT_FALSE(withDefault.isModified());
    EXPECT_FALSE(withDefault.isChanged());
    // The edit and the reset each signal once. A reset therefore counts as an edit for whoever
    // listens, such as rows that depend on this one.
    EXPECT_EQ(changed.count(), 2);
}

// A value passed into an editor and read back must come out equal, or merely opening the window
// would make the row look changed. Distance and Length are compared in the stored unit, not in the
// displayed one.
TEST_F(SettingsWindow, RowEditorsShowAndReadTheirKinds)
{
    struct Case
    {
        SettingKind kind;
        QVariant shown;
        QVariant read;
    };
    const Case cases[] = {
        { SettingKind::Int, 12, 12 },
        { SettingKind::Double, 2.25, 2.25 },
        { SettingKind::Text, QStringLiteral("abc"), QStringLiteral("abc") },
        { SettingKind::Slider, 3, 3 },
        { SettingKind::Distance, 12.5f, 12.5f },
        { SettingKind::Length, 30.0f, 30.0f },
    };
    for (const Case& c : cases) {
        QVariant stored = c.shown;
        SettingRow row(over(c.kind, stored), nullptr);
        EXPECT_TRUE(SettingValuesEqual(row.currentValue(), c.read))
            << int(c.kind) << " " << row.currentValue().toString().toStdString();
        EXPECT_FALSE(row.isChanged()) << int(c.kind);
    }
    QVariant nothing;
    // A button has no value: it reads as invalid and cannot be modified. A custom row whose
    // factory returns no widget behaves in the same way, and it has to accept a setValue call
    // without an editor behind it.
    SettingRow button(
        SettingEntry::Action(QStringLiteral("B"), QStringLiteral("Go"), [](SettingRow&) {}), nullptr);
    EXPECT_FALSE(button.currentValue().isValid());
    EXPECT_FALSE(button.isModified());
    SettingRow empty(SettingEntry::Custom(QStringLiteral("C"), [](SettingRow&) { return nullptr; }), nullptr);
    EXPECT_EQ(empty.editor, nullptr);
    empty.setValue(3); // no editor: ignored
    EXPECT_FALSE(empty.currentValue().isValid());
}

// A slider can preview its value while the window is open. With liveOnRelease the preview waits
// until the handle is let go, so that a costly effect such as rescaling the fonts does not run for
// each position passed on the way.
TEST_F(SettingsWindow, SliderLabelsAndReleasePreview)
{
    QVariant stored = 7;
    SettingEntry entry = over(SettingKind::Slider, stored);
    entry.min = 7;
    entry.max = 24;
    // The labels are counted from the minimum. With one label and a minimum of 7, position 7 shows
    // "Default" and 8 already shows its number.
    entry.valueLabels = { QStringLiteral("Default") };
    entry.liveOnRelease = true;
    QList<int> previews;
    entry.OnChange([&previews](const QVariant& v) { previews << v.toInt(); });
    SettingRow row(entry, nullptr);
    auto* slider = row.findChild<QSlider*>(QStringLiteral("SettingSlider"));
    ASSERT_TRUE(slider);
    EXPECT_EQ(row.valueLabel->text(), QStringLiteral("Default"));
    EXPECT_TRUE(previews.isEmpty()); // the first display is not an edit

    // Keyboard steps preview once each.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(row.valueLabel->text(), QStringLiteral("8"));
    EXPECT_EQ(previews, QList<int> { 8 });

    // A drag previews once, when the handle is released.
    slider->setSliderDown(true);
    // While the handle is held down the values 10 and 11 pass without a preview. The release then
    // previews 11 once, and 10 is not previewed at all.
    slider->setValue(10);
    slider->setValue(11);
    EXPECT_EQ(previews, QList<int> { 8 });
    slider->setSliderDown(false); // releases the handle
    EXPECT_EQ(previews, (QList<int> { 8, 11 }));
}

// The display converts to design units while the value stays in millimetres. The entry asks for
// two decimals, but the editor shows four, since two would be too coarse after the conversion: 1
// mm divided by 25.4 is 0.03937, shown as 0.0394.
TEST_F(SettingsWindow, DistanceRowShowsDesignUnitsAndReadsMillimetres)
{
    theApp.designUnits.SetType(3);
    QVariant stored = 1.0f;
    SettingEntry entry = SettingEntry::Distance(QStringLiteral("GridSnap"), 0, 100, 1, 2);
    entry.Bind([&stored] { return stored; }, [&stored](const QVariant& v) { stored = v; });
    SettingRow row(entry, nullptr);
    auto* spin = qobject_cast<QDoubleSpinBox*>(row.editor);
    ASSERT_TRUE(spin);
    EXPECT_EQ(spin->decimals(), 4);
    EXPECT_NEAR(spin->value(), 0.0394, 1e-9);
    EXPECT_TRUE(spin->suffix().contains(QStringLiteral("in")));
    // Untouched, it reads back exactly the millimetres it was given.
    EXPECT_EQ(row.currentValue().toFloat(), 1.0f);
    EXPECT_FALSE(row.isChanged());
    // Only an actual edit is converted back: 0.5 times 25.4 is 12.7. Before it, the row returns
    // the millimetres it was given, because reading the rounded 0.0394 back would give about
    // 1.0008 and mark an untouched row as changed.
    spin->setValue(0.5);
    EXPECT_NEAR(row.currentValue().toFloat(), 12.7f, 1e-4);
    EXPECT_TRUE(row.isChanged());
}

// 99 matches no option, so the box falls back to its first one. The row then reads 1 while 99 is
// stored, which counts as a change although nobody touched it.
TEST_F(SettingsWindow, ChoiceRowWithAnUnknownValueShowsItsFirstOption)
{
    QVariant stored = 99;
    SettingEntry entry = over(SettingKind::Choice, stored);
    entry.Option(QStringLiteral("One"), 1)
        .Option(QStringLiteral("Two"), 2)
        .Option(QStringLiteral("Again"), 2);
    SettingRow row(entry, nullptr);
    auto* combo = qobject_cast<QComboBox*>(row.editor);
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(row.isChanged());
    row.setValue(2.0); // numbers compare as floats; equal options select the first
    EXPECT_EQ(combo->currentIndex(), 1);
    QVariant flag = true;
    SettingEntry boolChoice = over(SettingKind::Choice, flag);
    // Boolean option data is matched like any other. The default is given as the number 1 on
    // purpose, since defaults and option data need not share a type.
    boolChoice.Option(QStringLiteral("Yes"), true).Option(QStringLiteral("No"), false);
    boolChoice.defaultValue = 1;
    SettingRow second(boolChoice, nullptr);
    EXPECT_EQ(qobject_cast<QComboBox*>(second.editor)->currentIndex(), 0);
    EXPECT_FALSE(second.isModified()); // true equals 1
}

// Both limits apply while the user types. Of "axb.c]b" the x and the c are refused as foreign
// characters, and the last b is refused because four characters are already there.
TEST_F(SettingsWindow, TextRowLimitsLengthAndCharacters)
{
    QVariant stored = QString();
    SettingEntry entry = over(SettingKind::Text, stored);
    entry.maxLength = 4;
    // The closing bracket and the dot are included because they have a meaning of their own in a
    // regular expression. They have to be treated as plain characters here.
    entry.allowedChars = QStringLiteral("ab.]");
    SettingRow row(entry, nullptr);
    auto* line = qobject_cast<QLineEdit*>(row.editor);
    ASSERT_TRUE(line);
    line->setFocus();
    QTest::keyClicks(line, QStringLiteral("axb.c]b"));
    EXPECT_EQ(line->text(), QStringLiteral("ab.]"));
}

// The editors sit inside a scrolling page, so turning the wheel over one would change a setting by
// accident. An editor without focus has to leave its value alone and let the page scroll instead.
TEST_F(SettingsWindow, WheelScrollsThePageUntilAnEditorIsClicked)
{
    SettingsBrowser browser;
    browser.resize(800, 300);
    browser.addSections(SettingsTable::AllSections());
    browser.show();
    QApplication::processEvents();
    SettingRow* row = browser.findRow(QStringLiteral("AutoSave"));
    ASSERT_TRUE(row);
    auto* spin = qobject_cast<QSpinBox*>(row->editor);
    ASSERT_TRUE(spin);
    // StrongFocus accepts focus by click and by tab but not by wheel. With WheelFocus, the first
    // turn of the wheel would already give the editor the focus.
    EXPECT_EQ(spin->focusPolicy(), Qt::StrongFocus);
    const int before = spin->value();
    QScrollBar* bar = browser.scrollArea->verticalScrollBar();
    // Without room to scroll, the final comparison could not succeed for any reason that matters
    // here. The fixed window size and the processed events make sure that the layout is done and
    // the bar has its range.
    ASSERT_GT(bar->maximum(), 0);
    const int scrolled = bar->value();
    const QPoint centre = spin->rect().center();
    // An angle of -120 is one notch of an ordinary wheel, turned towards the user. The event is
    // sent straight to the editor, as if the pointer were over its centre.
    QWheelEvent down(centre, spin->mapToGlobal(centre), {}, { 0, -120 }, Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(spin, &down);
    EXPECT_EQ(spin->value(), before);
    EXPECT_GT(bar->value(), scrolled);
}

// IncludeIf is evaluated while the pages are added. A refused row is not built at all, and a page
// left without rows gets neither a card nor a sidebar entry.
TEST_F(SettingsWindow, BrowserBuildsOneCardPerPageAndSkipsExcludedRows)
{
    QList<SettingsSection> pages = SettingsTable::AllSections();
    SettingsSection hidden { QStringLiteral("Hidden"), QString(), {} };
    hidden.entries << SettingEntry::Bool(QStringLiteral("Never")).IncludeIf([] { return false; });
    // Eight pages go in and seven come out. The inserted page has one row, which is excluded;
    // since it stands second, the Editor page has to move up into its place in the sidebar. On the
    // first page only the second row, SimpleMode, is left out.
    pages.insert(1, hidden);
    pages[0].entries[1].IncludeIf([] { return false; });

    SettingsBrowser browser;
    browser.addSections(pages);
    ASSERT_EQ(browser.sections.size(), 7);
    EXPECT_EQ(browser.sidebar->count(), 7);
    EXPECT_EQ(browser.sidebar->currentRow(), 0);
    EXPECT_EQ(browser.sidebar->item(1)->text(), QStringLiteral("Editor"));
    EXPECT_EQ(browser.sections[0].rows.size(), pages[0].entries.size() - 1);
    EXPECT_EQ(browser.findRow(QStringLiteral("SimpleMode")), nullptr);
    // The "last" property marks the bottom row of each card. The second check allows for a page
    // with a single row, where the first row is also the last.
    for (const auto& view : browser.sections) {
        EXPECT_TRUE(view.rows.last()->property("last").toBool());
        EXPECT_FALSE(view.rows.first()->property("last").toBool() && view.rows.size() > 1);
    }
    // Row texts are shown with the key names.
    const SettingRow* control = browser.findRow(QStringLiteral("ControlMoveIncrement"));
    ASSERT_TRUE(control);
    EXPECT_FALSE(control->titleLabel->text().contains(QStringLiteral("{ctrl}")));
    EXPECT_TRUE(control->searchText.contains(QStringLiteral("editor")));
}

// The search text is split at white space, and a row is shown when each term occurs somewhere in
// its texts, in any order and in either case. Those texts include the page title, the description
// and the words on widgets inside the row.
TEST_F(SettingsWindow, SearchShowsRowsHoldingEveryTerm)
{
    SettingsBrowser browser;
    browser.addSections(SettingsTable::AllSections());

    struct Search
    {
        const char* text;
        QStringList keys; // the rows shown, in order
    };
    // In "grid snap distance" the page title supplies "grid", so ObjSnap stays although its own
    // title lacks the word. ObjSnapEnabled drops out because nothing in its texts matches
    // "distance". "inkscape" occurs in no title of the table, so those two rows are found by their
    // other texts.
    const Search searches[] = {
        // "grid" also matches the page title "Units and Grid".
        { "grid snap", { "GridSnapEnabled", "GridSnap", "ObjSnapEnabled", "ObjSnap" } },
        { "snap grid", { "GridSnapEnabled", "GridSnap", "ObjSnapEnabled", "ObjSnap" } },
        { "  GRID   SNAP ", { "GridSnapEnabled", "GridSnap", "ObjSnapEnabled", "ObjSnap" } },
        { "grid snap distance", { "GridSnapEnabled", "GridSnap", "ObjSnap" } },
        { "inkscape", { "Svg96dpi", "SvgAutoDpi" } },
        { "allow api access", { "RestExtensions" } }, // texts inside a custom row
        { "browse...", { "SHXPath" } },
        { "job and output", { "IgnoreStartIfMonitorOff", "OutputTolerance" } }, // a page title
    };
    // The filter is not cleared between searches: each call has to start from all rows and not
    // narrow down what the previous one left.
    for (const Search& s : searches) {
        browser.filter(QString::fromLatin1(s.text));
        QStringList shown;
        for (SettingRow* row : visibleRows(browser))
            shown << row->entry.key;
        EXPECT_EQ(shown, s.keys) << s.text;
        EXPECT_TRUE(browser.emptyLabel->isHidden());
    }

    // Beyond the rows, a search also affects headers, sidebar and the mark for the last row. The
    // sidebar selection moves to the page that still has matches. ObjSnap takes over as the last
    // row because ClickSelTolerance, which stood below it, is now hidden.
    browser.filter(QStringLiteral("grid snap"));
    const auto& units = browser.sections[2];
    EXPECT_FALSE(units.header->isHidden());
    EXPECT_FALSE(units.sidebarItem->isHidden());
    EXPECT_TRUE(browser.sections[0].header->isHidden());
    EXPECT_TRUE(browser.sections[0].sidebarItem->isHidden());
    EXPECT_EQ(browser.sidebar->currentRow(), 2);
    EXPECT_TRUE(browser.findRow(QStringLiteral("ObjSnap"))->property("last").toBool());
    EXPECT_FALSE(browser.findRow(QStringLiteral("ClickSelTolerance"))->property("last").toBool());

    browser.filter(QStringLiteral("no such setting anywhere"));
    EXPECT_FALSE(browser.emptyLabel->isHidden());
    EXPECT_EQ(browser.emptyLabel->text(), QStringLiteral("No matching settings"));
    for (const auto& view : browser.sections) {
        EXPECT_TRUE(view.header->isHidden());
        EXPECT_TRUE(view.card->isHidden());
        EXPECT_TRUE(view.sidebarItem->isHidden());
    }

    // An empty text brings back each row that was built, so the count is compared with the rows in
    // the views and not with a fixed number.
    browser.filter(QString());
    int total = 0;
    for (const auto& view : browser.sections)
        total += view.rows.size();
    EXPECT_EQ(visibleRows(browser).size(), total);
    EXPECT_TRUE(browser.emptyLabel->isHidden());
}

// Choosing a page scrolls to it and scrolling chooses a page, so each side has to follow the other
// without setting off a loop that moves the position again. The browser must be shown, since the
// header positions exist only after layout.
TEST_F(SettingsWindow, SidebarAndScrollPositionFollowEachOther)
{
    SettingsBrowser browser;
    browser.resize(900, 500);
    browser.addSections(SettingsTable::AllSections());
    browser.show();
    QApplication::processEvents();
    QScrollBar* bar = browser.scrollArea->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    browser.sidebar->setCurrentRow(3);
    // The page is placed with its header 4 pixels below the top edge. A page near the end may not
    // get that far, so the target is limited to the bar's maximum.
    EXPECT_EQ(bar->value(), std::min(bar->maximum(), browser.sections[3].header->y() - 4));
    EXPECT_EQ(browser.sidebar->currentRow(), 3);

    // Ten pixels past the second header, that page covers the top of the view, so the sidebar
    // shows index 1.
    bar->setValue(browser.sections[1].header->y() + 10);
    EXPECT_EQ(browser.sidebar->currentRow(), 1);

    // At the very bottom the last page is chosen even though its header is
    // below the top of the view.
    bar->setValue(bar->maximum());
    EXPECT_EQ(browser.sidebar->currentRow(), 6);
}

// A row can name another row as its controller. The four cases are the controller itself, an
// ordinary dependent row, one that is disabled in its own right and one whose controller does not
// exist.
TEST_F(SettingsWindow, DependentRowsFollowTheirController)
{
    SettingsSection page { QStringLiteral("P"), QString(), {} };
    QVariant master = false;
    QVariant slave = true;
    QVariant fixed = true;
    page.entries << over(SettingKind::Bool, master);
    // The keys are assigned by hand because the helper gives each entry the same one, and both
    // findRow and the link to the controller go by key.
    page.entries[0].key = QStringLiteral("Master");
    page.entries << over(SettingKind::Bool, slave);
    page.entries[1].key = QStringLiteral("Slave");
    page.entries[1].EnabledWhen(QStringLiteral("Master"));
    page.entries << over(SettingKind::Bool, fixed);
    page.entries[2].key = QStringLiteral("Fixed");
    // Disabled by the entry itself. The controller can only add a restriction, so this row has to
    // stay disabled when Master is switched on.
    page.entries[2].enabled = false;
    page.entries[2].EnabledWhen(QStringLiteral("Master"));
    page.entries << over(SettingKind::Bool, fixed);
    page.entries[3].key = QStringLiteral("Orphan");
    // No row has this key. The dependency is then ignored and the row stays usable; otherwise a
    // page shown without its controller would have a row that can never be enabled.
    page.entries[3].EnabledWhen(QStringLiteral("Missing"));

    SettingsBrowser browser;
    browser.addSections({ page });
    SettingRow* controller = browser.findRow(QStringLiteral("Master"));
    EXPECT_FALSE(browser.findRow(QStringLiteral("Slave"))->editor->isEnabled());
    EXPECT_TRUE(browser.findRow(QStringLiteral("Orphan"))->editor->isEnabled());
    controller->setValue(true);
    EXPECT_TRUE(browser.findRow(QStringLiteral("Slave"))->editor->isEnabled());
    EXPECT_FALSE(browser.findRow(QStringLiteral("Fixed"))->editor->isEnabled());
    controller->setValue(false);
    EXPECT_FALSE(browser.findRow(QStringLiteral("Slave"))->editor->isEnabled());
}

// Joins the pieces tested separately: the environment file decides whether the drawing row is
// usable, and the controller takes effect while the window is open, before anything is stored.
TEST_F(SettingsWindow, HighDpiDrawingIsDisabledUntilScalingIsChecked)
{
    QFile::remove(EnvSettings::FilePath());
    prefs.DPIDrawScaleEnabled = true;
    SettingsBrowser browser;
    browser.addSections({ SettingsTable::DisplaySection() });
    SettingRow* draw = browser.findRow(QStringLiteral("DPIDrawScaleEnabled"));
    EXPECT_EQ(draw->currentValue(), QVariant(false));
    EXPECT_FALSE(draw->editor->isEnabled());
    EXPECT_FALSE(draw->isModified()); // a disabled row is never modified
    browser.findRow(QStringLiteral("HighDpiScaling"))->setValue(true);
    EXPECT_TRUE(draw->editor->isEnabled());
    // The default of this row is true and its editor still shows false. That difference was there
    // all along, but it counts only once the row can be edited.
    EXPECT_TRUE(draw->isModified());
}

// OK goes through the rows and writes only those whose value differs from the one read at opening.
// The test mixes an edited row, one that was moved and put back, a row with another stored key and
// two rows that need a restart.
TEST_F(SettingsWindow, OkStoresOnlyChangedRowsAndAsksForOneRestart)
{
    QFile::remove(EnvSettings::FilePath());
    prefs.Antialiasing = true;
    prefs.OutputTolerance = 0.1f;
    prefs.DXFAutoDetectUnits = true;
    AppSettingsDialog dialog(SettingsTable::AllSections());
    SettingsBrowser* browser = dialog.browser;

    browser->findRow(QStringLiteral("Antialiasing"))->setValue(false);
    // Moved and moved back: not stored.
    SettingRow* tolerance = browser->findRow(QStringLiteral("OutputTolerance"));
    tolerance->setValue(0.3);
    // 0.1 as a double is not the stored 0.1f, but the comparison treats them as equal, so the row
    // counts as untouched again. The preference is then changed behind the dialog, and the 0.2
    // that survives proves that nothing was written.
    tolerance->setValue(0.1);
    prefs.OutputTolerance = 0.2f; // would be overwritten if the row were stored
    browser->findRow(QStringLiteral("DxfAutoDetectUnits"))->setValue(false);
    browser->findRow(QStringLiteral("HighDpiScaling"))->setValue(true);
    browser->findRow(QStringLiteral("HighDpiRounding"))->setValue(true);

    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(prefs.Antialiasing);
    EXPECT_FLOAT_EQ(prefs.OutputTolerance, 0.2f);
    EXPECT_FALSE(prefs.ToJson().value(QStringLiteral("DXFAutoDetectUnits")).toBool());
    EXPECT_TRUE(EnvSettings::Load().HighDpiScalingEnabled());
    // Two rows that need a restart were changed, but the host is asked once, after the rows have
    // been stored.
    EXPECT_EQ(host.restarts, 1);
}

// The counterpart of the test before: an ordinary change must neither ask for a restart nor send
// the window event 1035. That event is expected only when the camera preview quality was stored.
TEST_F(SettingsWindow, OkWithoutRestartRowsAsksNothingAndTellsCameraChanges)
{
    AppSettingsDialog dialog(SettingsTable::AllSections());
    // The theme row left at the current theme applies nothing.
    dialog.browser->findRow(QStringLiteral("Antialiasing"))->setValue(!prefs.Antialiasing);
    dialog.accept();
    EXPECT_EQ(host.restarts, 0);
    EXPECT_FALSE(window.events.contains(1035));

    SettingsSection camera { QStringLiteral("Camera"), QString(), {} };
    // The row is built by hand because none of the seven pages has it. The dialog accepts any list
    // of sections, and here it reacts to the row's key and not to the page it sits on.
    camera.entries << SettingEntry::Make(SettingKind::Int, QStringLiteral("CameraPreviewQuality"))
                          .Bind(SettingsTable::Pref(&Preferences::CameraPreviewQuality));
    AppSettingsDialog second({ camera });
    second.browser->findRow(QStringLiteral("CameraPreviewQuality"))->setValue(prefs.CameraPreviewQuality + 1);
    second.accept();
    EXPECT_TRUE(window.events.contains(1035));
}

// Choosing other units takes effect at once in the whole program, so that the distances in the
// open window can be shown again. Since it is only a preview, Cancel has to take it back.
TEST_F(SettingsWindow, DesignUnitsPreviewReshowsDistancesAndCancelUndoesIt)
{
    prefs.SetGridSnap(1.0f);
    AppSettingsDialog dialog(SettingsTable::AllSections());
    SettingRow* snap = dialog.browser->findRow(QStringLiteral("GridSnap"));
    SettingRow* height = dialog.browser->findRow(QStringLiteral("DefaultFontHeight"));
    auto* spin = qobject_cast<QDoubleSpinBox*>(snap->editor);
    auto* field = qobject_cast<QNumEntry*>(height->editor);
    ASSERT_TRUE(spin && field);
    EXPECT_NEAR(spin->value(), 1.0, 1e-9);
    const float heightMm = height->currentValue().toFloat();

    auto* units = qobject_cast<QComboBox*>(dialog.browser->findRow(QStringLiteral("DesignUnits"))->editor);
    // The second option stands for unit type 3, and the spin box changes from 1.0 to 0.0394. The
    // grid row still does not count as changed: the same millimetres are displayed differently.
    units->setCurrentIndex(1);
    EXPECT_EQ(theApp.designUnits.type, 3);
    EXPECT_NEAR(spin->value(), 0.0394, 1e-9);
    EXPECT_FALSE(snap->isChanged());
    EXPECT_EQ(field->unitMode(), 1);
    // The height is read back from a field that has been converted, so a small rounding difference
    // is allowed here. The grid row is held to its exact value.
    EXPECT_NEAR(height->currentValue().toFloat(), heightMm, 0.01f);

    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(theApp.designUnits.type, 1);
    EXPECT_EQ(prefs.GetUnits(), 1); // nothing stored
}

// A preview can reach the host, as the two sliders do, or write the preference directly, as the
// cursor size does. Cancel has to undo both sorts, so the starting values are fixed first and
// compared at the end.
TEST_F(SettingsWindow, PreviewsGoToTheHostAndCancelRestoresThem)
{
    prefs.envHighDpiScaling = false;
    prefs.DisplayFontHeight = 9.0f;
    prefs.ToolButtonSize = 2;
    prefs.NodeCursorSize = 0;
    AppSettingsDialog dialog(SettingsTable::AllSections());
    auto* iconSlider = dialog.browser->findRow(QStringLiteral("IconSize"))
                           ->findChild<QSlider*>(QStringLiteral("SettingSlider"));
    iconSlider->setValue(4);
    EXPECT_EQ(host.buttonSizes, QList<int> { 4 });
    auto* fontSlider = dialog.browser->findRow(QStringLiteral("FontSize"))
                           ->findChild<QSlider*>(QStringLiteral("SettingSlider"));
    fontSlider->setValue(12);
    EXPECT_EQ(host.fontSizes, QList<float> { 12.0f });
    // This preview changes the preference itself and tells the window with event 1001, because the
    // drawing reads the size from there. The preference therefore holds an unconfirmed value while
    // the dialog is open.
    dialog.browser->findRow(QStringLiteral("NodeCursorSize"))->setValue(2);
    EXPECT_EQ(prefs.NodeCursorSize, 2);
    EXPECT_TRUE(window.events.contains(1001));

    dialog.reject();
    // Cancel sends the original sizes through the same host calls, so each list ends with the
    // value from before the dialog. The two size preferences were not written by the previews and
    // must still hold 2 and 9.
    EXPECT_EQ(host.buttonSizes, (QList<int> { 4, 2 }));
    EXPECT_EQ(host.fontSizes, (QList<float> { 12.0f, 9.0f }));
    EXPECT_EQ(prefs.NodeCursorSize, 0);
    EXPECT_EQ(prefs.ToolButtonSize, 2);
    EXPECT_FLOAT_EQ(prefs.DisplayFontHeight, 9.0f);
}

// Reset goes to the program's default, not to the value the window was opened with: the tolerance
// goes from 0.3 to 0.05. It only changes the editor, and the preferences follow on OK.
TEST_F(SettingsWindow, ResetShowsTheFreshDefaultNotTheLoadedValue)
{
    prefs.OutputTolerance = 0.3f;
    // The opposite of the default, whatever that is, so the row is certain to start as modified
    // and to have a reset button to click.
    prefs.Antialiasing = !Preferences().Antialiasing;
    AppSettingsDialog dialog(SettingsTable::AllSections());
    SettingRow* tolerance = dialog.browser->findRow(QStringLiteral("OutputTolerance"));
    EXPECT_TRUE(tolerance->isModified());
    tolerance->reset();
    EXPECT_TRUE(SettingValuesEqual(tolerance->currentValue(), Preferences().OutputTolerance));
    EXPECT_FALSE(tolerance->isModified());
    SettingRow* antialias = dialog.browser->findRow(QStringLiteral("Antialiasing"));
    QTest::mouseClick(antialias->resetButton, Qt::LeftButton);
    dialog.accept();
    EXPECT_FLOAT_EQ(prefs.OutputTolerance, 0.05f);
    EXPECT_EQ(prefs.Antialiasing, Preferences().Antialiasing);
}

// A custom row has no getter or setter for the dialog to use. Instead its factory leaves an
// applyStep on the row, which OK runs, and the step itself decides whether there is anything to
// store.
TEST_F(SettingsWindow, CustomRowsApplyThemselves)
{
    prefs.RestAllowNetwork = false;
    AppSettingsDialog dialog(SettingsTable::AllSections());
    SettingRow* rest = dialog.browser->findRow(QStringLiteral("RestExtensions"));
    ASSERT_TRUE(rest && rest->applyStep);
    auto* allow = rest->findChild<QCheckBox*>(QStringLiteral("cbAllowNetwork"));
    ASSERT_TRUE(allow);
    allow->setChecked(true);
    EXPECT_FALSE(prefs.RestAllowNetwork); // only on OK
    dialog.accept();
    EXPECT_TRUE(prefs.RestAllowNetwork);
    EXPECT_EQ(host.restRestarts, 1);
    EXPECT_EQ(host.restarts, 0);

    // A second dialog accepted without an edit still runs the step. The count stays at 1, so the
    // servers are restarted only when the stored value really changes.
    AppSettingsDialog unchanged(SettingsTable::AllSections());
    unchanged.accept();
    EXPECT_EQ(host.restRestarts, 1);
}

// The button of this row chooses a directory on a plain click and clears the path on a
// shift-click. Clearing asks first, and both actions take effect at once instead of waiting for
// OK.
TEST_F(SettingsWindow, ShiftClickOnShxBrowseAsksBeforeClearing)
{
    prefs.SHXPath = file(QStringLiteral("shx"));
    AppSettingsDialog dialog(SettingsTable::AllSections());
    SettingRow* shx = dialog.browser->findRow(QStringLiteral("SHXPath"));
    ASSERT_TRUE(shx);
    EXPECT_TRUE(shx->descriptionLabel->text().startsWith(prefs.SHXPath));
    auto* button = qobject_cast<QPushButton*>(shx->editor);
    ASSERT_TRUE(button);

    // Should the click not count as a shift-click, the directory chooser
    // would open: close it so that the test fails instead of waiting.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    // The timer keeps firing every 200 ms until the test ends, so it would also catch a dialog
    // that opens late.
    closer.start(200);

    messages.reply = 1; // No
    // Answered with No: the question was asked once, the path is still there and the host has
    // reloaded nothing. The same click answered with Yes clears the path and reloads once.
    QTest::mouseClick(button, Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(messages.asked.size(), 1);
    EXPECT_EQ(messages.asked[0].title, QStringLiteral("Confirm Clear SHX Fonts"));
    EXPECT_FALSE(prefs.SHXPath.isEmpty());
    EXPECT_EQ(host.shxReloads, 0);

    messages.reply = 0; // Yes
    QTest::mouseClick(button, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(prefs.SHXPath.isEmpty());
    EXPECT_EQ(host.shxReloads, 1);
    EXPECT_TRUE(shx->descriptionLabel->text().startsWith(QStringLiteral("No SHX Font Path Configured")));
    // Stored at once: Cancel does not bring it back.
    dialog.reject();
    EXPECT_TRUE(prefs.SHXPath.isEmpty());
}

// Checks the fixed parts of the window under a real theme and draws it in three states: as opened,
// on the Display page and with a search.
TEST_F(SettingsWindow, WindowLook)
{
    // The themed look: the browser's sheets resolve against the light theme.
    const QPalette savedPalette = QGuiApplication::palette();
    // The theme is a local object that two globals point to while the test runs. Both pointers are
    // cleared at the end, after the inner block has destroyed the dialog that draws with it. The
    // palette is put back as well, because applying the theme affects the whole application.
    Core_Theme theme;
    ASSERT_TRUE(theme.loadBuiltIn(false));
    theme.apply();
    theApp.theme = &theme;
    UiStyle::global().setTheme(&theme);
    {
        prefs.OutputTolerance = 0.2f; // one modified row
        AppSettingsDialog dialog(SettingsTable::AllSections());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Settings"));
        EXPECT_EQ(dialog.size(), QSize(980, 680));
        EXPECT_TRUE(dialog.findChild<QDialogButtonBox*>(QStringLiteral("SettingsButtons")));
        EXPECT_EQ(dialog.browser->searchEdit->placeholderText(), QStringLiteral("Search settings"));
        EXPECT_TRUE(dialog.browser->styleSheet().contains(QStringLiteral("QFrame#SettingsSectionCard")));
        // A dollar sign left in the sheet would be a theme variable that was not replaced with a
        // colour.
        EXPECT_FALSE(dialog.browser->styleSheet().contains(QLatin1Char('$')));
        dialog.show();
        QApplication::processEvents();
        savePicture(&dialog, "settings-window.png");
        dialog.browser->sidebar->setCurrentRow(3);
        QApplication::processEvents();
        savePicture(&dialog, "settings-window-display.png");
        dialog.browser->searchEdit->setText(QStringLiteral("tolerance"));
        QApplication::processEvents();
        savePicture(&dialog, "settings-window-search.png");
    }
    UiStyle::global().setTheme(nullptr);
    theApp.theme = nullptr;
    QGuiApplication::setPalette(savedPalette);
}

// Tests the widget without a dialog. refresh copies the preference into the box and apply copies
// the box into the preference, returning true only if the stored value changed. The caller uses
// that answer to decide whether the servers need a restart.
TEST_F(SettingsWindow, RestExtensionsWidgetShowsItsFormAndStoresNetworkAccess)
{
    RestExtensionsWidget widget;
    // Rows and tests find these parts by object name, so the names are as binding as a function
    // signature.
    for (const char* name : { "pbManageAuth", "cbAllowNetwork", "pbViewDocs", "label" })
        EXPECT_TRUE(widget.findChild<QWidget*>(QString::fromLatin1(name))) << name;
    auto* allow = widget.findChild<QCheckBox*>(QStringLiteral("cbAllowNetwork"));
    ASSERT_TRUE(allow);
    EXPECT_EQ(allow->text(), QStringLiteral("Allow API Access From Network"));
    EXPECT_EQ(widget.findChild<QPushButton*>(QStringLiteral("pbManageAuth"))->text(),
        QStringLiteral("Manage API Authorizations"));
    EXPECT_EQ(widget.findChild<QPushButton*>(QStringLiteral("pbViewDocs"))->text(),
        QStringLiteral("View API Documentaion"));
    EXPECT_TRUE(
        widget.findChild<QLabel*>(QStringLiteral("label"))->text().contains(QStringLiteral("Labs feature")));

    // Before the preferences exist the box shows unchecked and nothing is stored.
    theApp.preferences = nullptr;
    allow->setChecked(true);
    // The box was checked just before, so the unchecked state has to come from refresh and not
    // from the initial state. Without a record apply returns false as well, although the box is
    // checked again.
    widget.refresh();
    EXPECT_FALSE(allow->isChecked());
    allow->setChecked(true);
    EXPECT_FALSE(widget.apply());
    theApp.preferences = &prefs;

    prefs.RestAllowNetwork = true;
    widget.refresh();
    EXPECT_TRUE(allow->isChecked());
    EXPECT_FALSE(widget.apply());
    allow->setChecked(false);
    // The first call stores the difference and reports it; the second finds box and preference
    // equal and reports nothing.
    EXPECT_TRUE(widget.apply());
    EXPECT_FALSE(prefs.RestAllowNetwork);
    EXPECT_FALSE(widget.apply()); // stored already
}

// The two buttons only open something else. Neither may touch the check box, store a value or
// cause a server restart, even when the dialog is accepted afterwards.
TEST_F(SettingsWindow, ExtensionsPageButtonsOpenTheirWindowsAndChangeNothing)
{
    prefs.RestAllowNetwork = false;
    AppSettingsDialog dialog({ SettingsTable::ExtensionsSection() });
    SettingRow* rest = dialog.browser->findRow(QStringLiteral("RestExtensions"));
    ASSERT_TRUE(rest);
    auto* widget = qobject_cast<RestExtensionsWidget*>(rest->editor);
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->parent(), rest);
    EXPECT_TRUE(rest->resetButton->isHidden());

    // Installed before the click, since clicking would otherwise run a real modal dialog and the
    // test would wait for somebody to close it.
    ModalRecorder modals;
    widget->findChild<QPushButton*>(QStringLiteral("pbManageAuth"))->click();
    ASSERT_EQ(modals.shown.size(), 1);
    EXPECT_EQ(modals.shown[0].className, QStringLiteral("RestSecurityDialog"));
    EXPECT_EQ(modals.shown[0].parent, widget);
    EXPECT_TRUE(modals.shown[0].modal);
    // Closed and gone again: the page is back.
    EXPECT_EQ(widget->findChild<QDialog*>(), nullptr);

    // The build names no documentation site by default; this one has one.
    Core_Docs docs(GetAppVersion(), QString(), QStringLiteral("https://docs.quenmark.app"));
    Core_Docs* savedDocs = TheDocs;
    // The global pointer is aimed at a local object and has to be put back before that object goes
    // out of scope.
    TheDocs = &docs;
    UrlRecorder desktop;
    // Both web schemes are redirected so that the click cannot start a browser on the machine
    // running the tests. The handlers are removed right after the click, because they point to a
    // local object.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &desktop, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &desktop, "open");
    widget->findChild<QPushButton*>(QStringLiteral("pbViewDocs"))->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    TheDocs = savedDocs;
    ASSERT_EQ(desktop.opened.size(), 1);
    // The expected address is asked of the same documentation object, so the test checks which
    // topic is opened and not how an address is put together.
    EXPECT_EQ(desktop.opened[0], QUrl(docs.Url(QStringLiteral("RestAPI"))));

    EXPECT_FALSE(widget->findChild<QCheckBox*>(QStringLiteral("cbAllowNetwork"))->isChecked());
    dialog.accept();
    EXPECT_FALSE(prefs.RestAllowNetwork);
    EXPECT_EQ(host.restRestarts, 0);
}

// With no path set there is nothing to clear, so a shift-click falls through to the directory
// chooser. The first round cancels it, the second accepts a folder.
TEST_F(SettingsWindow, ShiftClickOnShxBrowseWithoutAPathOpensTheChooser)
{
    prefs.SHXPath.clear();
    prefs.LastImportPath = dir.path();
    // Makes the chooser Qt's own dialog instead of the system's, which the test confirms through
    // DontUseNativeDialog. Only then can the test select a folder in it.
    prefs.BypassSystemDialogs = true;
    const QString fonts = file(QStringLiteral("fonts"));
    // The folder has to exist, because the chooser picks from real directories.
    ASSERT_TRUE(QDir().mkpath(fonts));
    AppSettingsDialog dialog({ SettingsTable::EditorSection() });
    SettingRow* shx = dialog.browser->findRow(QStringLiteral("SHXPath"));
    ASSERT_TRUE(shx);
    auto* button = qobject_cast<QPushButton*>(shx->editor);
    ASSERT_TRUE(button);

    struct Seen
    {
        QString folder;
        bool directories = false;
        bool ownDialog = false;
    };
    QList<Seen> seen;
    ModalRecorder modals;
    int answer = QDialog::Rejected;
    // The lambda refers to the local answer variable, so changing that variable later alters the
    // result of the next dialog without installing a new function. The chooser's state is copied
    // here because this is the only moment at which the test can reach it.
    modals.answer = [&](QDialog& shown) {
        auto* chooser = qobject_cast<QFileDialog*>(&shown);
        if (!chooser) return int(QDialog::Rejected);
        seen.append({ chooser->directory().absolutePath(), chooser->fileMode() == QFileDialog::Directory,
            chooser->testOption(QFileDialog::DontUseNativeDialog) });
        if (answer == QDialog::Accepted) chooser->selectFile(fonts);
        return answer;
    };

    QTest::mouseClick(button, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(messages.asked.isEmpty()); // nothing to clear: no question
    ASSERT_EQ(modals.shown.size(), 1);
    EXPECT_EQ(modals.shown[0].title, QStringLiteral("Select SHX Font Directory"));
    EXPECT_EQ(modals.shown[0].parent, shx);
    ASSERT_EQ(seen.size(), 1);
    // Both sides pass through absolutePath, so two spellings of the same folder do not count as
    // different.
    EXPECT_EQ(seen[0].folder, QDir(dir.path()).absolutePath()); // the last import folder
    EXPECT_TRUE(seen[0].directories);
    EXPECT_TRUE(seen[0].ownDialog);
    // Cancelled: nothing changes and nothing reloads.
    EXPECT_TRUE(prefs.SHXPath.isEmpty());
    EXPECT_EQ(host.shxReloads, 0);

    answer = QDialog::Accepted;
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(seen.size(), 2);
    // Accepting stores the folder immediately, reloads the fonts once and rewrites the
    // description, which now also mentions how to clear the path.
    EXPECT_EQ(QDir(prefs.SHXPath).absolutePath(), QDir(fonts).absolutePath());
    EXPECT_EQ(host.shxReloads, 1);
    EXPECT_TRUE(shx->descriptionLabel->text().startsWith(prefs.SHXPath));
    EXPECT_TRUE(shx->descriptionLabel->text().contains(QStringLiteral("Shift+Click")));
}

// A theme change is stored on OK and needs a restart. The first dialog shows the other half of the
// rule: accepting with the box untouched must neither store a name nor ask for a restart.
TEST_F(SettingsWindow, ThemeRowAppliesOnlyAChangedTheme)
{
    AppSettingsDialog unchanged({ SettingsTable::DisplaySection() });
    const QString before = prefs.GetThemeName();
    unchanged.accept();
    EXPECT_EQ(prefs.GetThemeName(), before);
    EXPECT_EQ(host.restarts, 0);

    AppSettingsDialog dialog({ SettingsTable::DisplaySection() });
    SettingRow* theme = dialog.browser->findRow(QStringLiteral("Theme"));
    ASSERT_TRUE(theme);
    auto* combo = qobject_cast<QComboBox*>(theme->editor);
    ASSERT_TRUE(combo);
    ASSERT_GE(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), before);
    // Picks an entry other than the current one, whichever position that has; this is why at least
    // two themes are required above.
    const int other = combo->currentIndex() == 0 ? 1 : 0;
    combo->setCurrentIndex(other);
    EXPECT_EQ(prefs.GetThemeName(), before); // nothing while the box changes
    dialog.accept();
    EXPECT_EQ(prefs.GetThemeName(), combo->itemText(other));
    EXPECT_EQ(host.restarts, 1);
}

// Both entries are given a default on purpose. There is no value to compare it with, so the
// default must have no effect: the rows are not modified and show no reset button, even after a
// click and an explicit update.
TEST_F(SettingsWindow, RowsWithoutAValueNeverShowReset)
{
    int runs = 0;
    SettingEntry button
        = SettingEntry::Action(QStringLiteral("B"), QStringLiteral("Go"), [&runs](SettingRow&) { ++runs; });
    button.defaultValue = true;
    SettingEntry custom
        = SettingEntry::Custom(QStringLiteral("C"), [](SettingRow&) { return new QCheckBox; });
    custom.defaultValue = true;
    for (const SettingEntry& entry : { button, custom }) {
        SettingRow row(entry, nullptr);
        row.show();
        if (auto* push = qobject_cast<QPushButton*>(row.editor)) push->click();
        row.updateModified();
        EXPECT_FALSE(row.isModified()) << entry.key.toStdString();
        EXPECT_TRUE(row.resetButton->isHidden()) << entry.key.toStdString();
    }
    EXPECT_EQ(runs, 1);
}

// A custom row may consist of texts alone. It has to be built, found by the search and applied on
// OK, with each of these steps coping with a missing editor.
TEST_F(SettingsWindow, CustomRowWithoutAWidgetIsFoundAndAppliesItsStep)
{
    int applied = 0;
    SettingsSection page { QStringLiteral("Page"), QString(), {} };
    page.entries << SettingEntry::Custom(QStringLiteral("Bare"), [&applied](SettingRow& row) -> QWidget* {
        // The step is set while the row is being built, and the dialog runs it on OK. It refers to
        // the counter in the test, which is declared before the dialog and so outlives it.
        row.applyStep = [&applied] { ++applied; };
        return nullptr;
    });
    page.entries.last().Label(QStringLiteral("Lonely Row")).Description(QStringLiteral("<b>Only</b> texts"));
    AppSettingsDialog dialog({ page });
    SettingRow* bare = dialog.browser->findRow(QStringLiteral("Bare"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->editor, nullptr);
    dialog.browser->filter(QStringLiteral("lonely only texts"));
    EXPECT_FALSE(bare->isHidden());
    EXPECT_TRUE(dialog.browser->emptyLabel->isHidden());
    EXPECT_FALSE(bare->isModified());
    dialog.accept();
    EXPECT_EQ(applied, 1);
}

TEST_F(SettingsWindow, ModifiedStateAndSliderLabelFollowTheirRules)
{
    // Numbers compare as single-precision floats, after the editor's rounding;
    // other types by QVariant equality, which reads a numeric string as a number.
    struct Case
    {
        const char* name;
        SettingKind kind;
        int decimals;
        QVariant stored;
        QVariant fallback;
        bool modified;
    };
    // The editor rounds first: 0.1000001 at two decimals becomes 0.10 and equals its default. At
    // nine decimals 0.1f stays at 0.100000001, which only the comparison as floats makes equal to
    // 0.1. The number 1 equals the text "1" because the text converts to a number, whereas "one"
    // does not.
    const Case cases[] = {
        { "double rounded to its default", SettingKind::Double, 2, 0.1000001, 0.1, false },
        { "double equal as a float", SettingKind::Double, 9, double(0.1f), 0.1, false },
        { "double off its default", SettingKind::Double, 2, 0.2, 0.1, true },
        { "int against a bool default", SettingKind::Int, 2, 1, true, false },
        { "choice data against a numeric string", SettingKind::Choice, 2, 1, QStringLiteral("1"), false },
        { "choice data against a word", SettingKind::Choice, 2, 1, QStringLiteral("one"), true },
    };
    for (const Case& c : cases) {
        QVariant stored = c.stored;
        SettingEntry entry = over(c.kind, stored);
        entry.decimals = c.decimals;
        // Added to each entry for simplicity; only the choice rows use the options, and their
        // stored 1 selects the first.
        entry.Option(QStringLiteral("One"), 1).Option(QStringLiteral("Two"), 2);
        entry.defaultValue = c.fallback;
        SettingRow row(entry, nullptr);
        EXPECT_EQ(row.isModified(), c.modified) << c.name;
        // The button has to follow the state from the start, without an edit to trigger it.
        EXPECT_EQ(row.resetButton->isHidden(), !c.modified) << c.name;
    }

    QVariant level = 2;
    SettingEntry slider = over(SettingKind::Slider, level);
    slider.min = 2;
    slider.max = 6;
    // Labels count up from the minimum of 2: index 0 belongs to 2 and index 1 to 3. From 4 on
    // there is no label left, and the number itself is shown.
    slider.valueLabels = { QStringLiteral("Low"), QStringLiteral("High") };
    SettingRow sliderRow(slider, nullptr);
    struct Label
    {
        int value;
        const char* text;
    };
    for (const Label l : { Label { 2, "Low" }, Label { 3, "High" }, Label { 4, "4" }, Label { 6, "6" } }) {
        sliderRow.setValue(l.value);
        EXPECT_EQ(sliderRow.valueLabel->text(), QString::fromLatin1(l.text)) << l.value;
    }
}

// The "Default Font" row over the program's font list.
class SettingsFontRow : public FontSandbox
{
protected:
    // The texts in list order, headings included, so that two boxes can be compared as a whole.
    static QStringList rows(const QComboBox& box)
    {
        QStringList out;
        for (int i = 0; i < box.count(); ++i)
            out << box.itemText(i);
        return out;
    }
};

// The row must offer the same list as the program's own font box and store the family name. It is
// compared with a second box filled from the same fonts, because the list depends on the machine.
TEST_F(SettingsFontRow, DefaultFontRowListsTheFontsAndStoresTheChosenFamily)
{
    prefs.FontFavorites = { Pref(QStringLiteral("Liberation Mono")) };
    // Runs after the favourite has been set, so that the rebuilt list can take it into account.
    // The first item below is then the heading "Favorite" and not a font.
    rebuild();
    prefs.DefaultFontName = QStringLiteral("DejaVu Serif");
    AppSettingsDialog dialog({ SettingsTable::EditorSection() });
    SettingRow* row = dialog.browser->findRow(QStringLiteral("DefaultFontName"));
    ASSERT_TRUE(row);
    auto* box = qobject_cast<QKXFontComboBox*>(row->editor);
    ASSERT_TRUE(box);
    QKXFontComboBox reference;
    reference._q_updateModel();
    EXPECT_EQ(rows(*box), rows(reference));
    EXPECT_EQ(box->itemText(0), QStringLiteral("Favorite"));
    EXPECT_EQ(box->currentFont().name, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(row->currentValue(), QVariant(QStringLiteral("DejaVu Serif")));
    EXPECT_FALSE(row->isChanged());

    // Chosen from the list, and stepped with the arrow keys.
    box->setCurrentIndex(box->findText(QStringLiteral("Liberation Mono")));
    EXPECT_EQ(row->currentValue(), QVariant(QStringLiteral("Liberation Mono")));
    EXPECT_TRUE(row->isChanged());
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    // Which family comes next depends on the fonts installed, so the name is read from the box. It
    // must differ from the one before, agree with the row and end up in the preferences.
    const QString stepped = box->currentFont().name;
    EXPECT_NE(stepped, QStringLiteral("Liberation Mono"));
    EXPECT_EQ(row->currentValue(), QVariant(stepped));
    dialog.accept();
    EXPECT_EQ(prefs.DefaultFontName, stepped);
}

TEST_F(SettingsFontRow, ResetShowsTheFreshDefaultAndAMissingFamilyIsKept)
{
    prefs.DefaultFontName = QStringLiteral("DejaVu Serif");
    AppSettingsDialog dialog({ SettingsTable::EditorSection() });
    SettingRow* row = dialog.browser->findRow(QStringLiteral("DefaultFontName"));
    ASSERT_TRUE(row);
    const QString fresh = SettingsTable::DefaultPrefs().DefaultFontName;
    // The default family may happen to be the one chosen above, depending on the platform. The
    // expectation is therefore computed and not fixed to true.
    EXPECT_EQ(row->isModified(), fresh != QStringLiteral("DejaVu Serif"));
    row->reset();
    EXPECT_EQ(row->currentValue(), QVariant(fresh));
    EXPECT_FALSE(row->isModified());
    EXPECT_TRUE(row->resetButton->isHidden());

    // A family this machine lacks shows a stand-in, but OK without a touch
    // does not put the stand-in in its place.
    prefs.DefaultFontName = QStringLiteral("No Such Family 7");
    AppSettingsDialog again({ SettingsTable::EditorSection() });
    SettingRow* missing = again.browser->findRow(QStringLiteral("DefaultFontName"));
    ASSERT_TRUE(missing);
    // The change is judged by the family the row was given and not by the font the box can
    // display, so opening and accepting the window on a machine without that font keeps the user's
    // choice.
    EXPECT_FALSE(missing->isChanged());
    again.accept();
    EXPECT_EQ(prefs.DefaultFontName, QStringLiteral("No Such Family 7"));
}

} // namespace

#include "SettingsWindowTest.moc"
