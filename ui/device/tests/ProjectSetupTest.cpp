/*
 * Drives the project set-up dialogs the way a user does, by typing into fields, choosing rows and
 * pressing buttons, and then checks the project, the defaults remembered per machine, the undo
 * history and the events sent. In the page list row 0 is the project defaults and row n is page
 * index n - 1. An edit stays in the form until another row is chosen or OK is pressed, so tests
 * change rows before they read ProjectDefaults() or PageEntries(). Tests that need a page with its
 * own stock change the project first and then build the dialog they examine.
 */
#include "ui/device/widgets/ProjectSetup.h"

#include "SetupTestSupport.h"

#include "app/Core_Theme.h"
#include "app/ThemeColorRole.h"
#include "controls/QDeviceComboBox.h"
#include "controls/QNumEntry.h"
#include "core/LaserEventType.h"
#include "core/StartupTables.h"
#include "ui/device/widgets/StackedProjectSetup.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaType>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// Adds shortcuts to the sandbox fixture for the widgets that many tests use. Widgets are looked up
// by object name, so renaming one in a dialog breaks the lookup here and not the build.
class ProjectSetupTest : public SetupSandbox
{
protected:
    // An edit dialog on a project of four pages.
    std::unique_ptr<ProjectSetup> EditFourPages()
    {
        MakeProject(4);
        return std::make_unique<ProjectSetup>(nullptr, true);
    }
    static QListWidget* Pages(ProjectSetup& d) { return child<QListWidget>(&d, "lwPages"); }
    static QNumEntry* Width(ProjectSetup& d) { return child<QNumEntry>(&d, "sbStockWidth"); }
    static void ClickOk(QDialog& d)
    {
        child<QDialogButtonBox>(&d, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    }
    // Finds a menu action by its exact text and runs it. The enabled check comes first because
    // triggering a disabled action does nothing, and the test would then fail later for a less
    // obvious reason. A failed assertion leaves only this helper; the calling test carries on.
    static void Trigger(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions())
            if (action->text() == text) {
                ASSERT_TRUE(action->isEnabled()) << text.toStdString();
                action->trigger();
                return;
            }
        FAIL() << "no action " << text.toStdString();
    }
};

TEST_F(ProjectSetupTest, CancelAsksOnlyBeforeAnyProjectWasSetUp)
{
    const struct
    {
        // The question needs both new project mode and a stock width of 0. In the first case it is
        // asked and answered with 1, No, so the dialog stays open; in the third a width of 100
        // lets it close unasked.
        bool editMode;
        float stockWidth;
        int reply; // 0 Yes, 1 No
        bool asks;
        bool closes;
    } cases[] = {
        { false, 0.0f, 1, true, false },
        { false, 0.0f, 0, true, true },
        { false, 100.0f, 1, false, true },
        { true, 0.0f, 1, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "edit " << c.editMode << " stock " << c.stockWidth << " reply " << c.reply);
        // The sandbox outlives each case, so questions left from the case before would spoil the
        // count below.
        messages.asked.clear();
        messages.reply = c.reply;
        // Set before the dialog is built and cancelled, as a width of 0 here is what makes a new
        // project dialog ask.
        theApp.workArea.stockSize = { c.stockWidth, c.stockWidth };
        ProjectSetup dialog(nullptr, c.editMode);
        dialog.show();
        dialog.reject();
        ASSERT_EQ(messages.asked.size(), c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(messages.asked.first().title, QStringLiteral("Confirm cancel?"));
            EXPECT_EQ(messages.asked.first().defaultIndex, 1) << "No is the default";
            EXPECT_EQ(messages.asked.first().text,
                QStringLiteral("Are you sure you want to cancel project setup? This will close ")
                    + ProductName);
        }
        EXPECT_EQ(dialog.isVisible(), !c.closes);
        if (c.closes) {
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
        }
    }
}

TEST_F(ProjectSetupTest, NewProjectModeOffersOnlyCreateAndTheRecentFiles)
{
    ProjectSetup dialog(nullptr, false);
    const QList<QAbstractButton*> buttons = child<QDialogButtonBox>(&dialog, "buttonBox")->buttons();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.first()->text(), QStringLiteral("Create New Project"));
    // Neither dialog is shown, so isVisible() would be false for all their children. isVisibleTo()
    // tells whether the group would appear once its dialog is shown.
    EXPECT_FALSE(child<QGroupBox>(&dialog, "grpPages")->isVisibleTo(&dialog));
    EXPECT_TRUE(child<QGroupBox>(&dialog, "grpRecents")->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.CurrentPageIndex(), -1);

    ProjectSetup edit(nullptr, true);
    EXPECT_EQ(child<QDialogButtonBox>(&edit, "buttonBox")->buttons().size(), 2);
    EXPECT_FALSE(child<QGroupBox>(&edit, "grpRecents")->isVisibleTo(&edit));
    EXPECT_TRUE(child<QGroupBox>(&edit, "grpPages")->isVisibleTo(&edit));
}

TEST_F(ProjectSetupTest, CreateMakesTheProjectAndTheMachineRemembersIt)
{
    // Kept for comparison only: OK puts another project in its place, so nothing may be read
    // through this pointer afterwards.
    Project* old = project.get();
    ProjectSetup dialog(nullptr, false);
    dialog.show();
    Enter(Width(dialog), QStringLiteral("420"));
    Enter(child<QNumEntry>(&dialog, "sbMaterialThickness"), QStringLiteral("19"));
    Enter(child<QNumEntry>(&dialog, "sbSafeZ"), QStringLiteral("33"));
    child<QComboBox>(&dialog, "cbProjectOrigin")->setCurrentIndex(2);
    child<QComboBox>(&dialog, "cbZZero")->setCurrentIndex(1);
    ClickOk(dialog);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(host.closes, 1);
    EXPECT_EQ(host.newProjects, 1);
    ASSERT_NE(project.get(), old);
    const PageSetup base = project->GetBaseSetup();
    EXPECT_FLOAT_EQ(base.width, 420);
    EXPECT_FLOAT_EQ(base.thickness, 19);
    EXPECT_EQ(base.origin, 2);
    EXPECT_EQ(base.device, shop->DisplayName);
    // The clearances and the Z zero are checked in the binding's machine setup, while stock size,
    // origin and device are checked in the project's base setup.
    EXPECT_FLOAT_EQ(binding->cncSetup.SafeZ, 33);
    EXPECT_FLOAT_EQ(binding->cncSetup.StockBottomZ, 0) << "Z zero at the bottom of the stock";
    EXPECT_FLOAT_EQ(theApp.workArea.stockSize.width, 420);
    EXPECT_TRUE(Sent(LE_PROJECT_REPLACED));
    EXPECT_FALSE(Sent(LE_PORT_CHANGED)) << "the machine stayed the current one";

    // The values must also reach the machine's own defaults, because the next new project starts
    // from them.
    const CNCProjectSetup remembered = DefaultsOf(shop);
    EXPECT_FLOAT_EQ(remembered.StockWidth, 420);
    EXPECT_FLOAT_EQ(remembered.SafeZ, 33);
    EXPECT_EQ(remembered.Z_Zero, 1);

    // A second dialog, given no input, has to open with the 420, 33 and Z zero choice that were
    // entered in the first.
    ProjectSetup next(nullptr, false);
    EXPECT_FLOAT_EQ(Mm(Width(next)), 420);
    EXPECT_FLOAT_EQ(Mm(child<QNumEntry>(&next, "sbSafeZ")), 33);
    EXPECT_EQ(child<QComboBox>(&next, "cbZZero")->currentIndex(), 1);
}

TEST_F(ProjectSetupTest, CancelledSaveQuestionLeavesEverythingAsItWas)
{
    // Makes the host refuse to close the old project. The dialog is accepted before that answer
    // counts, so its result is Accepted although no project is made, no defaults are stored and no
    // replacement is announced.
    host.closeAnswer = false;
    Project* old = project.get();
    // A copy of the values, so the later comparison would show a change made to the project in
    // place.
    const PageSetup before = project->GetBaseSetup();
    ProjectSetup dialog(nullptr, false);
    dialog.show();
    Enter(Width(dialog), QStringLiteral("420"));
    ClickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << "the dialog has closed all the same";
    EXPECT_EQ(host.newProjects, 0);
    EXPECT_EQ(project.get(), old);
    EXPECT_EQ(project->GetBaseSetup(), before);
    EXPECT_TRUE(shop->Settings.isEmpty());
    EXPECT_FALSE(Sent(LE_PROJECT_REPLACED));
}

TEST_F(ProjectSetupTest, AnotherMachineBringsItsClearancesButKeepsTheStock)
{
    CNCProjectSetup millDefaults;
    millDefaults.SafeZ = 44;
    millDefaults.PocketLift = 2;
    millDefaults.ProjectOrigin = 4;
    millDefaults.Z_Zero = 1;
    // A decoy: the stock typed into the form must survive the change of machine, so 999 may not
    // show up in the width field.
    millDefaults.StockWidth = 999;
    millDefaults.MaxDepth = 50;
    StoreDefaults(mill, millDefaults);

    ProjectSetup dialog(nullptr, false);
    dialog.show();
    Enter(Width(dialog), QStringLiteral("250"));
    child<QDeviceComboBox>(&dialog, "cbDevice")->setCurrentDevice(mill);
    EXPECT_FLOAT_EQ(Mm(child<QNumEntry>(&dialog, "sbSafeZ")), 44);
    EXPECT_FLOAT_EQ(Mm(child<QNumEntry>(&dialog, "sbPocketLift")), 2);
    EXPECT_EQ(child<QComboBox>(&dialog, "cbProjectOrigin")->currentIndex(), 4);
    EXPECT_EQ(child<QComboBox>(&dialog, "cbZZero")->currentIndex(), 1);
    EXPECT_FLOAT_EQ(Mm(Width(dialog)), 250);
    EXPECT_FLOAT_EQ(Mm(child<QNumEntry>(&dialog, "sbMaterialThickness")), 10);

    // Made for the mill, which is not the current machine: the window is
    // told to switch to it.
    ClickOk(dialog);
    // The units event has to come before the port event. indexOf() gives -1 for an event that was
    // not sent, so the first assertion shows that units were announced, and the second then proves
    // both that the port event exists and that it came later.
    const qsizetype units = events.types.indexOf(LE_UNITS_CHANGED);
    const qsizetype port = events.types.indexOf(LE_PORT_CHANGED);
    ASSERT_GE(units, 0);
    ASSERT_GT(port, units);
    EXPECT_EQ(events.args.at(port), mill);
    EXPECT_EQ(host.panelStores, 1);
    EXPECT_EQ(project->deviceName, mill->DisplayName);
    // OK writes the form back to the chosen machine, so the 999 stored above becomes the 250 that
    // was typed.
    EXPECT_FLOAT_EQ(DefaultsOf(mill).StockWidth, 250);
}

TEST_F(ProjectSetupTest, WithoutMachinesNoDefaultsAreReadOrWritten)
{
    prefs.ClearDevices();
    // Cleared together with the device list, so that no machine is left to be taken as the current
    // one.
    theApp.currentDevice = nullptr;
    // The project made on OK must name no machine either, or the check for an empty device below
    // would meet the name of one.
    host.makeProject = [this] { MakeProject(1, QString()); };
    ProjectSetup dialog(nullptr, false);
    EXPECT_EQ(dialog.SelectedDevice(), nullptr);
    EXPECT_TRUE(dialog.ReadForm().device.isEmpty());
    dialog.show();
    ClickOk(dialog);
    EXPECT_EQ(host.newProjects, 1);
    EXPECT_TRUE(project->GetBaseSetup().device.isEmpty());
    EXPECT_FALSE(Sent(LE_PORT_CHANGED));
}

TEST_F(ProjectSetupTest, RecentFilesOpenOnlyWhenTheyStillExist)
{
    Core_Theme theme;
    // The row of a missing file is recoloured with a theme colour, so a theme has to be in place
    // before the double click.
    theApp.theme = &theme;
    QTemporaryDir dir;
    const QString present = QDir(dir.path()).filePath(QStringLiteral("Sign.qnpj"));
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The path is listed but the file is never created. Its upper-case extension also serves the
    // text check below, where "Gone.QNPJ" stays whole and "Sign.qnpj" becomes "Sign".
    const QString gone = QDir(dir.path()).filePath(QStringLiteral("Gone.QNPJ"));
    prefs.RecentFiles = { gone, present };
    prefs.RecentTemplates = { QDir(dir.path()).filePath(QStringLiteral("Box.qnt")) };

    ProjectSetup dialog(nullptr, false);
    dialog.show();
    QListWidget* recents = child<QListWidget>(&dialog, "lwRecents");
    ASSERT_EQ(recents->count(), 2);
    EXPECT_EQ(recents->item(0)->text(), QStringLiteral("Gone.QNPJ"))
        << "the extension is cut case-sensitively";
    EXPECT_EQ(recents->item(1)->text(), QStringLiteral("Sign"));
    EXPECT_EQ(recents->item(1)->toolTip(), present);
    QListWidget* templates = child<QListWidget>(&dialog, "lwTemplates");
    ASSERT_EQ(templates->count(), 1);
    EXPECT_EQ(templates->item(0)->text(), QStringLiteral("Box"));

    // Emitting the signal stands in for a real double click. The missing file is marked by its
    // colour and the dialog stays open, so the user can choose something else.
    emit recents->itemDoubleClicked(recents->item(0));
    EXPECT_EQ(recents->item(0)->foreground().color(), theme.color(SuccessLine));
    EXPECT_TRUE(host.loaded.isEmpty());
    EXPECT_TRUE(dialog.isVisible());

    emit recents->itemDoubleClicked(recents->item(1));
    EXPECT_EQ(host.loaded, QStringList { present });
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Opened instead: OK makes no project.
    dialog.on_buttonBox_accepted();
    EXPECT_EQ(host.newProjects, 0);
    // The theme is local to this test, so the global pointer must not outlast it.
    theApp.theme = nullptr;
}

TEST_F(ProjectSetupTest, SwitchButtonsCloseWithTwo)
{
    ProjectSetup advanced(nullptr, false);
    advanced.show();
    child<QPushButton>(&advanced, "simpleModeButton")->click();
    // 2 is neither Rejected, 0, nor Accepted, 1, so whoever opened the dialog can tell a switch to
    // the other one from cancel and OK.
    EXPECT_EQ(advanced.result(), 2);

    StackedProjectSetup simple(nullptr, false);
    simple.show();
    child<QPushButton>(&simple, "advanceModeButton")->click();
    EXPECT_EQ(simple.result(), 2);
}

TEST_F(ProjectSetupTest, InchesShowTheStockWithTheirOwnDecimalsAndStoreMillimetres)
{
    auto dialog = EditFourPages();
    ProjectSetup& d = *dialog;
    // Index 0 is inches and index 1 millimetres.
    child<QComboBox>(&d, "cbUnits")->setCurrentIndex(0);
    // 100 mm / 25.4 is 3.937 in and 10 mm is 0.3937 in, so the thickness needs a fourth decimal to
    // keep the same precision.
    EXPECT_EQ(Width(d)->lineEdit()->text(), QStringLiteral("3.937 in"));
    EXPECT_EQ(child<QNumEntry>(&d, "sbMaterialThickness")->lineEdit()->text(), QStringLiteral("0.3937 in"));
    // Leaving row 0 stores the form in the defaults, and coming back loads it again.
    Pages(d)->setCurrentRow(1);
    Pages(d)->setCurrentRow(0);
    EXPECT_EQ(d.ProjectDefaults().units, 0);
    // The tolerance covers a value read back from its rounded text: 3.937 in is 99.9998 mm.
    EXPECT_NEAR(d.ProjectDefaults().width, 100.0f, 0.001f);
    EXPECT_NEAR(d.ProjectDefaults().thickness, 10.0f, 0.001f);
}

TEST_F(ProjectSetupTest, DefaultsReachPagesWithoutAnOverride)
{
    auto dialog = EditFourPages();
    GivePageStock(1, 300);
    // The first dialog was built before page 2 got its stock; a new one lists the override.
    dialog = std::make_unique<ProjectSetup>(nullptr, true);
    ProjectSetup& d = *dialog;
    // One row for the project defaults and four for the pages.
    ASSERT_EQ(Pages(d)->count(), 5);
    EXPECT_EQ(Pages(d)->item(2)->text(), QStringLiteral("Page 2  (Override)"));

    // Another machine puts the project's clearances back into the form, so
    // it is chosen first.
    child<QDeviceComboBox>(&d, "cbDevice")->setCurrentDevice(mill);
    Enter(Width(d), QStringLiteral("200"));
    Enter(child<QNumEntry>(&d, "sbSafeZ"), QStringLiteral("30"));
    // The order of the rows matters. Going to row 1 stores the 200 and 30 typed on row 0, the
    // pages then show what they inherit, and the return to row 0 shows that the defaults were
    // kept.
    const struct
    {
        int row;
        float width;
        bool machineEditable;
    } views[] = {
        { 1, 200, false }, // page 1 follows the defaults
        { 2, 300, false }, // page 2 keeps its own stock
        { 3, 300, false }, // page 3 follows page 2
        { 0, 200, true }, // the defaults were stored
    };
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << "row " << v.row);
        Pages(d)->setCurrentRow(v.row);
        EXPECT_FLOAT_EQ(Mm(Width(d)), v.width);
        EXPECT_FLOAT_EQ(Mm(child<QNumEntry>(&d, "sbSafeZ")), 30) << "the clearances are the project's";
        EXPECT_EQ(child<QDeviceComboBox>(&d, "cbDevice")->currentText(), mill->DisplayName);
        EXPECT_EQ(child<QGroupBox>(&d, "groupBox_4")->isEnabled(), v.machineEditable);
    }
    // Looking at a page and leaving it must not give it an override; page 2 alone has one, as
    // before.
    EXPECT_FALSE(d.PageEntries().at(0).Override);
    EXPECT_TRUE(d.PageEntries().at(1).Override);
    EXPECT_FALSE(d.PageEntries().at(2).Override);
}

TEST_F(ProjectSetupTest, LeavingAPageStoresAnOverrideOnlyWhereItDiffers)
{
    const struct
    {
        const char* name;
        int page; // the page edited (row page + 1)
        // In the third case page index 1 has a stock of 300 and would inherit 100 from the
        // defaults. Typing 100 makes it equal to what it inherits, so its override goes. Typing
        // 120 on page index 0 differs from the inherited 100 and creates one.
        const char* text; // typed into the width, null for no edit
        bool overrideAfter;
    } cases[] = {
        { "unchanged page with an override keeps it", 1, nullptr, true },
        { "unchanged page without one stays without", 0, nullptr, false },
        { "edited back to the inherited width", 1, "100", false },
        { "edited to a new width", 0, "120", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new project, so an override cannot carry over from the case
        // before.
        auto dialog = EditFourPages();
        GivePageStock(1, 300);
        dialog = std::make_unique<ProjectSetup>(nullptr, true);
        ProjectSetup& d = *dialog;
        Pages(d)->setCurrentRow(c.page + 1);
        if (c.text) Enter(Width(d), QString::fromLatin1(c.text));
        // The move to row 0 is what stores the page; until then the typed width exists only in the
        // form.
        Pages(d)->setCurrentRow(0);
        EXPECT_EQ(d.PageEntries().at(c.page).Override, c.overrideAfter);
        EXPECT_EQ(Pages(d)->item(c.page + 1)->text().endsWith(QStringLiteral("(Override)")), c.overrideAfter);
        if (!c.overrideAfter) {
            EXPECT_EQ(d.PageEntries().at(c.page).Setup, PageSetup()) << "placeholders";
        }
    }
}

TEST_F(ProjectSetupTest, ResetToDefaultsGivesThePageTheDefaultsForLaterPagesToFollow)
{
    auto dialog = EditFourPages();
    GivePageStock(1, 300);
    dialog = std::make_unique<ProjectSetup>(nullptr, true);
    ProjectSetup& d = *dialog;
    // Page indexes 2 and 3 have no stock of their own and follow index 1, the nearest earlier
    // override.
    EXPECT_FLOAT_EQ(d.EffectiveSetup(2).width, 300);
    EXPECT_FLOAT_EQ(d.EffectiveSetup(3).width, 300);

    // MakePageMenu() takes a list row, so 3 is page index 2. The caller owns the menu, hence the
    // unique_ptr.
    const std::unique_ptr<QMenu> menu(d.MakePageMenu(3));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_TRUE(menu->actions().at(0)->isEnabled());
    EXPECT_FALSE(menu->actions().at(1)->isEnabled()) << "page 3 has no override to clear";
    Trigger(menu.get(), QStringLiteral("Reset to Project Defaults"));

    // Dropping the entry would not be enough, since the page would then follow page 2 and get 300.
    // It needs an override that holds a copy of the defaults, and that also brings the later page
    // to 100.
    EXPECT_TRUE(d.PageEntries().at(2).Override);
    EXPECT_EQ(d.PageEntries().at(2).Setup, d.ProjectDefaults());
    EXPECT_FLOAT_EQ(d.EffectiveSetup(3).width, 100) << "page 4 follows page 3";
    EXPECT_FLOAT_EQ(d.EffectiveSetup(1).width, 300);
    // The reset also selects the page it was made for, so the form shows the new values.
    EXPECT_EQ(Pages(d)->currentRow(), 3);
    EXPECT_FLOAT_EQ(Mm(Width(d)), 100);

    child<QDialogButtonBox>(&d, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(project->PageHasOwnSetup(2));
    EXPECT_FLOAT_EQ(project->GetPageSetup(3).width, 100);
    EXPECT_FLOAT_EQ(project->GetPageSetup(1).width, 300);
}

TEST_F(ProjectSetupTest, ThePageMenuOpensOnlyWhereThereIsSomethingToReset)
{
    auto dialog = EditFourPages();
    GivePageStock(1, 300);
    // 100 is already the default width, so this override changes nothing, yet it can still be
    // cleared.
    GivePageStock(3, 100);
    dialog = std::make_unique<ProjectSetup>(nullptr, true);
    const struct
    {
        int row;
        bool opens;
        // Reset is offered where the page's effective setup differs from the defaults, and clear
        // where the page has an override. With neither there is no menu at all: row 3 can be reset
        // because it inherits 300, but it has nothing to clear.
        bool resetEnabled;
        bool clearEnabled;
    } rows[] = {
        { 0, false, false, false }, // "Project Defaults"
        { 1, false, false, false }, // no override, equal to the defaults
        { 2, true, true, true }, // its own stock
        { 3, true, true, false }, // follows page 2
        { 4, true, false, true }, // an override equal to the defaults
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "row " << r.row);
        const std::unique_ptr<QMenu> menu(dialog->MakePageMenu(r.row));
        ASSERT_EQ(menu != nullptr, r.opens);
        // Without a menu there are no actions to look at.
        if (!menu) continue;
        EXPECT_EQ(menu->actions().at(0)->isEnabled(), r.resetEnabled);
        EXPECT_EQ(menu->actions().at(1)->isEnabled(), r.clearEnabled);
    }
}

TEST_F(ProjectSetupTest, MenuActionsAndResetAllDropTheUnsavedView)
{
    const struct
    {
        const char* action;
        int row;
    } cases[] = {
        { "Clear Overrides", 2 },
        { "Reset to Project Defaults", 3 },
        { "Reset All to Defaults", 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        auto dialog = EditFourPages();
        GivePageStock(1, 300);
        dialog = std::make_unique<ProjectSetup>(nullptr, true);
        ProjectSetup& d = *dialog;
        Pages(d)->setCurrentRow(c.row);
        // Typed but not stored. If the action left this value in the form, the later change of row
        // would save it over the result of the reset.
        Enter(Width(d), QStringLiteral("555"));
        // Resetting all pages is a button of the dialog, while the other two actions come from the
        // menu of a page.
        if (QByteArray(c.action) == "Reset All to Defaults") {
            child<QPushButton>(&d, "pbResetAllPages")->click();
        } else {
            const std::unique_ptr<QMenu> menu(d.MakePageMenu(c.row));
            ASSERT_NE(menu, nullptr);
            Trigger(menu.get(), QString::fromLatin1(c.action));
        }
        // Forces a store of whatever the form now holds, so a leftover 555 would reach the entries
        // or the defaults checked next.
        Pages(d)->setCurrentRow(0);
        for (const PageSetupEntry& entry : d.PageEntries())
            EXPECT_NE(entry.Setup.width, 555);
        EXPECT_NE(d.ProjectDefaults().width, 555);
    }
}

TEST_F(ProjectSetupTest, OkInEditModeIsOneUndoStep)
{
    auto dialog = EditFourPages();
    ProjectSetup& d = *dialog;
    Enter(Width(d), QStringLiteral("250"));
    // The change of row stores the 250 in the defaults. The 80 typed next has no further change of
    // row after it, so OK itself must store it.
    Pages(d)->setCurrentRow(3);
    Enter(Width(d), QStringLiteral("80"));
    child<QDialogButtonBox>(&d, "buttonBox")->button(QDialogButtonBox::Ok)->click();

    EXPECT_FLOAT_EQ(project->GetBaseSetup().width, 250);
    EXPECT_TRUE(project->PageHasOwnSetup(2));
    EXPECT_FLOAT_EQ(project->GetPageSetup(2).width, 80);
    EXPECT_FLOAT_EQ(theApp.workArea.stockSize.width, 250) << "the current page's stock";
    // The new defaults and the page's override share one step, so a single undo takes both back.
    ASSERT_EQ(history.undoList.count, 1);
    EXPECT_EQ(history.UndoText(), QStringLiteral("Project Setup"));
    history.Undo();
    EXPECT_FLOAT_EQ(project->GetBaseSetup().width, 100);
    EXPECT_FALSE(project->PageHasOwnSetup(2));

    // Built after the undo, so it starts from the restored values. The undone step is no longer
    // undoable, and OK without an edit must not add another.
    ProjectSetup unchanged(nullptr, true);
    child<QDialogButtonBox>(&unchanged, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(history.CanUndo()) << "nothing changed, no step";
}

TEST_F(ProjectSetupTest, EditingForAnotherMachineSwitchesToItAndUndoesWithTheRest)
{
    ProjectSetup dialog(nullptr, true);
    child<QDeviceComboBox>(&dialog, "cbDevice")->setCurrentDevice(mill);
    // Typed after the machine is chosen, because choosing a machine loads its clearances into the
    // form and would replace the 12.
    Enter(child<QNumEntry>(&dialog, "sbSafeZ"), QStringLiteral("12"));
    child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();

    const qsizetype units = events.types.indexOf(LE_UNITS_CHANGED);
    const qsizetype port = events.types.indexOf(LE_PORT_CHANGED);
    ASSERT_GE(units, 0);
    ASSERT_GT(port, units);
    EXPECT_EQ(events.args.at(port), mill);
    EXPECT_EQ(project->deviceName, mill->DisplayName);
    EXPECT_FLOAT_EQ(DefaultsOf(mill).SafeZ, 12);
    // The defaults go to the chosen machine alone; the one used before keeps its empty settings.
    EXPECT_TRUE(shop->Settings.isEmpty());

    // One undo brings back both the former machine and the safe height of 20, and no second step
    // remains.
    history.Undo();
    EXPECT_EQ(project->deviceName, shop->DisplayName);
    EXPECT_FLOAT_EQ(binding->cncSetup.SafeZ, 20);
    EXPECT_FALSE(history.CanUndo());
}

TEST_F(ProjectSetupTest, PageModeShowsTheCurrentPage)
{
    MakeProject(3);
    // Page indexes start at 0, so this is the last of the three pages.
    GivePageStock(2, 321);
    project->SetCurrentPage(2);
    ProjectSetup dialog(nullptr, true);
    // Shows the project's current page in place of the defaults; the button for the simple dialog
    // is then hidden.
    dialog.ShowPageSetup();
    EXPECT_EQ(dialog.CurrentPageIndex(), 2);
    EXPECT_FLOAT_EQ(Mm(Width(dialog)), 321);
    EXPECT_FALSE(child<QPushButton>(&dialog, "simpleModeButton")->isVisibleTo(&dialog));
}

TEST_F(ProjectSetupTest, WithoutAProjectThePagesAndApplyDoNothing)
{
    // Taken away before the dialog is built, so the list, the menu, the reset button,
    // StoreValues() and ApplyWithUndo() all have to cope with having no project.
    binding.reset();
    project.reset();
    ProjectSetup dialog(nullptr, true);
    EXPECT_EQ(Pages(dialog)->count(), 0);
    EXPECT_EQ(dialog.MakePageMenu(0), nullptr);
    child<QPushButton>(&dialog, "pbResetAllPages")->click();
    // Index -1 means the project defaults, as in CurrentPageIndex().
    dialog.StoreValues(-1);
    dialog.ApplyWithUndo();
    EXPECT_FALSE(history.CanUndo());
    EXPECT_TRUE(events.types.isEmpty());
}

TEST_F(ProjectSetupTest, FastRetractionOffKeepsItsHeightDisabled)
{
    CNCProjectSetup defaults;
    // The setting arrives through the machine's defaults, so both dialogs have to disable the
    // height field while loading, before anyone has toggled the box.
    defaults.UseRetractZ = false;
    StoreDefaults(shop, defaults);
    ProjectSetup advanced(nullptr, false);
    EXPECT_FALSE(child<QCheckBox>(&advanced, "cbFastRetract")->isChecked());
    EXPECT_FALSE(child<QNumEntry>(&advanced, "sbRetract")->isEnabled());
    child<QCheckBox>(&advanced, "cbFastRetract")->setChecked(true);
    EXPECT_TRUE(child<QNumEntry>(&advanced, "sbRetract")->isEnabled());

    StackedProjectSetup simple(nullptr, false);
    EXPECT_FALSE(child<QCheckBox>(&simple, "chkFastRetractEnable")->isChecked());
    EXPECT_FALSE(child<QNumEntry>(&simple, "sbRetract")->isEnabled());
    child<QCheckBox>(&simple, "chkFastRetractEnable")->setChecked(true);
    EXPECT_TRUE(child<QNumEntry>(&simple, "sbRetract")->isEnabled());
}

TEST_F(ProjectSetupTest, BothDialogsCanBeMadeByTypeName)
{
    for (const char* name : { "ProjectSetup", "StackedProjectSetup" }) {
        SCOPED_TRACE(name);
        // A lookup by name succeeds only for a type already registered with Qt's meta-type system,
        // and create() also needs a default constructor.
        const QMetaType type = QMetaType::fromName(name);
        ASSERT_TRUE(type.isValid());
        void* dialog = type.create();
        ASSERT_NE(dialog, nullptr);
        // The pointer from create() is untyped, so this cast holds only while the QDialog part
        // lies at the start of both classes.
        EXPECT_EQ(static_cast<QDialog*>(dialog)->parent(), nullptr);
        // create() allocates on the heap, and destroy() is its counterpart, which runs the right
        // destructor from the type alone.
        type.destroy(dialog);
    }
}

TEST_F(ProjectSetupTest, Screenshot)
{
    MakeProject(3);
    // Gives one page its own stock, so the edit picture includes an override in the list.
    GivePageStock(1, 300);
    ProjectSetup edit(nullptr, true);
    edit.show();
    savePicture(&edit, "project-setup-edit.png");
    ProjectSetup fresh(nullptr, false);
    fresh.show();
    savePicture(&fresh, "project-setup-new.png");
}

TEST_F(ProjectSetupTest, AFieldDiffersOnlyBeyondHalfItsLastShownDigit)
{
    const struct
    {
        // Half of the last digit is 0.0005 in at three decimals, about 0.0127 mm, so 100.012 still
        // counts as equal in inches. At two decimals in millimetres it is 0.005, so the same value
        // differs. 99.994 lies 0.006 below and shows that the sign does not matter.
        int mode, decimals;
        float value;
        bool differs;
    } cases[] = {
        { UnitInches, 3, 100.012f, false }, // within 0.0128 mm
        { UnitInches, 3, 100.013f, true },
        { UnitMillimetres, 2, 100.012f, true }, // beyond 0.0051 mm
        { UnitMillimetres, 2, 100.005f, false },
        { UnitMillimetres, 2, 99.994f, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.decimals << " decimals");
        QNumEntry field;
        field.setUnits(c.mode);
        field.setDecimals(c.decimals, c.mode);
        // The value is given in millimetres whatever unit the field shows, and so is the length it
        // is compared with.
        field.setValue(100.0f, UnitMillimetres);
        EXPECT_EQ(ProjectSetup::DiffersFromField(&field, c.value, c.mode == UnitInches), c.differs);
    }
}

TEST_F(ProjectSetupTest, TheUnitChoiceConvertsTheSixLengthFields)
{
    ProjectSetup d(nullptr, false);
    QComboBox* units = child<QComboBox>(&d, "cbUnits");
    units->setCurrentIndex(0);
    const char* names[]
        = { "sbStockWidth", "sbStockHeight", "sbMaterialThickness", "sbRetract", "sbSafeZ", "sbPocketLift" };
    // 25.4 mm is exactly one inch, so a converted field starts with "1" at any number of decimals,
    // while one left in millimetres would start with "2".
    for (const char* name : names)
        child<QNumEntry>(&d, name)->setValue(25.4f, UnitMillimetres);
    for (const char* name : names)
        EXPECT_TRUE(child<QNumEntry>(&d, name)->lineEdit()->text().startsWith("1")) << name;

    // Counts the signals of the combo box. The slot has to move the box without one, or the change
    // would call the slot again from within itself.
    QSignalSpy changes(units, &QComboBox::currentIndexChanged);
    d.on_cbUnits_currentIndexChanged(1); // as if chosen elsewhere: the combo follows quietly
    EXPECT_EQ(units->currentIndex(), 1);
    EXPECT_EQ(changes.count(), 0);
    for (const char* name : names) {
        QNumEntry* field = child<QNumEntry>(&d, name);
        EXPECT_TRUE(field->lineEdit()->text().startsWith("25.4")) << name;
        EXPECT_TRUE(field->lineEdit()->text().endsWith("mm")) << name;
        // The switch of unit changes what is shown, not the length itself.
        EXPECT_NEAR(field->value(UnitMillimetres, false), 25.4f, 0.001f) << name;
    }
    // Choosing the unit already in use must leave the box as it is and stay just as quiet.
    d.on_cbUnits_currentIndexChanged(1);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(units->currentIndex(), 1);
}

} // namespace
