#include "ui/device/widgets/StackedProjectSetup.h"

#include "SetupTestSupport.h"

#include "controls/QDeviceComboBox.h"
#include "core/LaserEventType.h"
#include "core/StartupTables.h"

#include <QCheckBox>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QStackedWidget>

namespace {

class StackedProjectSetupTest : public SetupSandbox
{
protected:
    // The slots run inside click(), so results can be checked on the next line. A disabled button
    // ignores the call, while a hidden one still takes it.
    static void Click(QWidget* dialog, const char* button) { child<QPushButton>(dialog, button)->click(); }
};

TEST_F(StackedProjectSetupTest, BackAndNextWalkThePages)
{
    StackedProjectSetup dialog(nullptr, false);
    // A child widget reports itself as visible only while its window is shown, so the button
    // checks below need this.
    dialog.show();
    QStackedWidget* pages = child<QStackedWidget>(&dialog, "stkWizardPages");
    QPushButton* back = child<QPushButton>(&dialog, "pbBack");
    QPushButton* next = child<QPushButton>(&dialog, "pbNext");
    QPushButton* ok = child<QPushButton>(&dialog, "pbOk");
    ASSERT_EQ(pages->count(), 8);
    // Each row carries on from the page the row before it reached: 0, 1, 0, 6, 7, 6, 1, 0. The
    // expected page is therefore right only in this order.
    const struct
    {
        const char* press; // null: as opened
        int times;
        int page;
        bool back, next, ok;
    } steps[] = {
        { nullptr, 0, 0, false, true, false },
        { "pbNext", 1, 1, true, true, false },
        { "pbBack", 1, 0, false, true, false },
        { "pbNext", 6, 6, true, true, false },
        { "pbNext", 1, 7, true, false, true },
        { "pbBack", 1, 6, true, true, false },
        { "pbBack", 5, 1, true, true, false },
        { "pbBack", 1, 0, false, true, false },
    };
    for (const auto& s : steps) {
        // With times at 0 the first row presses nothing, so its null name never reaches Click.
        for (int i = 0; i < s.times; ++i)
            Click(&dialog, s.press);
        SCOPED_TRACE(testing::Message() << "page " << s.page);
        EXPECT_EQ(pages->currentIndex(), s.page);
        EXPECT_EQ(back->isVisible(), s.back);
        EXPECT_EQ(next->isVisible(), s.next);
        EXPECT_EQ(ok->isVisible(), s.ok);
        // The default button moves with the page: Next up to page 6, OK on page 7, where Next is
        // hidden.
        EXPECT_EQ(ok->isDefault(), s.ok);
        EXPECT_EQ(next->isDefault(), s.next);
    }
}

TEST_F(StackedProjectSetupTest, LengthsInInchesAreStoredInMillimetres)
{
    StackedProjectSetup dialog(nullptr, true);
    // Index 0 is inches, as the suffix check below confirms. It has to be chosen before the
    // entries, because a typed number is read in the unit on show.
    child<QComboBox>(&dialog, "cbUnits")->setCurrentIndex(0);
    EXPECT_TRUE(
        child<QNumEntry>(&dialog, "sbPocketLift")->lineEdit()->text().endsWith(QStringLiteral(" in")));
    Enter(child<QNumEntry>(&dialog, "sbPocketLift"), QStringLiteral("0.25"));
    Enter(child<QNumEntry>(&dialog, "sbSafeZ"), QStringLiteral("1"));
    Click(&dialog, "pbOk");
    // 0.25 in x 25.4 is 6.35 mm and 1 in is 25.4 mm. The unit choice changes only how lengths are
    // typed and shown.
    EXPECT_NEAR(binding->cncSetup.PocketLift, 6.35f, 1e-4f);
    EXPECT_NEAR(binding->cncSetup.SafeZ, 25.4f, 1e-4f);
    EXPECT_EQ(binding->cncSetup.ProjUnits, 0);
    // The same lift has to reach the project's base setup as well as the operations binding.
    EXPECT_NEAR(project->GetBaseSetup().pocketLift, 6.35f, 1e-4f);
}

TEST_F(StackedProjectSetupTest, CancelAlwaysAsks)
{
    const QString plain = QStringLiteral("Are you sure you want to cancel project setup?");
    // Before any project was set up, the program ends on Yes: the question says so.
    const QString closing = plain + QStringLiteral(" This will close ") + ProductName;
    // A stock size of 0 outside edit mode stands for the state before the first project and gets
    // the longer question. In edit mode a size of 0 makes no difference.
    const struct
    {
        bool editMode;
        float stock;
        int reply; // 0 Yes, 1 No
        // Refers to one of the two strings above, which outlive the table.
        const QString& text;
    } cases[] = {
        { false, 0.0f, 1, closing },
        { false, 0.0f, 0, closing },
        { false, 100.0f, 0, plain },
        { true, 0.0f, 1, plain },
        { true, 100.0f, 0, plain },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "edit " << c.editMode << " stock " << c.stock << " reply " << c.reply);
        messages.asked.clear();
        messages.reply = c.reply;
        theApp.workArea.stockSize = { c.stock, c.stock };
        StackedProjectSetup dialog(nullptr, c.editMode);
        dialog.show();
        dialog.reject();
        // Stops here on a wrong count, since first() needs at least one entry.
        ASSERT_EQ(messages.asked.size(), 1);
        EXPECT_EQ(messages.asked.first().title, QStringLiteral("Confirm cancel?"));
        EXPECT_EQ(messages.asked.first().text, c.text);
        EXPECT_EQ(messages.asked.first().defaultIndex, 1) << "No is the default";
        // Yes lets the dialog close, No leaves it open as if nothing had been pressed.
        EXPECT_EQ(dialog.isVisible(), c.reply == 1);
    }
}

TEST_F(StackedProjectSetupTest, EditingLeavesPagesWithTheirOwnStock)
{
    MakeProject(3);
    const auto givePage = [this](int page, float width) {
        PageSetup own = project->GetBaseSetup();
        own.width = width;
        project->SetPageSetupAt(page, own);
    };
    // Page 1 gets a setup of its own, 300 wide; pages 0 and 2 keep following the base setup, which
    // is 100 wide.
    givePage(1, 300);
    // With this page current, a wizard that read the page instead of the project would show 300.
    project->SetCurrentPage(1);
    StackedProjectSetup dialog(nullptr, true);
    EXPECT_FLOAT_EQ(Mm(child<QNumEntry>(&dialog, "sbStockWidth")), 100)
        << "the project's stock, not the page's";
    Enter(child<QNumEntry>(&dialog, "sbStockWidth"), QStringLiteral("222"));
    Enter(child<QNumEntry>(&dialog, "sbSafeZ"), QStringLiteral("40"));
    Click(&dialog, "pbOk");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(project->GetBaseSetup().width, 222);
    // Page 0 has no setup of its own, so it reads the new base width.
    EXPECT_FLOAT_EQ(project->GetPageSetup(0).width, 222);
    EXPECT_TRUE(project->PageHasOwnSetup(1));
    EXPECT_FLOAT_EQ(project->GetPageSetup(1).width, 300);
    // Only the stock stays with the page: the safe height entered for the project reaches it too.
    EXPECT_FLOAT_EQ(project->GetPageSetup(1).safeZ, 40);
    EXPECT_FLOAT_EQ(theApp.workArea.stockSize.width, 300) << "the current page keeps showing its stock";
    EXPECT_FALSE(history.CanUndo()) << "the wizard writes without an undo step";
    EXPECT_EQ(host.newProjects, 0);
}

TEST_F(StackedProjectSetupTest, NewProjectWaitsForTheSaveQuestion)
{
    StackedProjectSetup dialog(nullptr, false);
    dialog.show();
    // Seven presses lead from page 0 to page 7, the one that shows OK.
    for (int i = 0; i < 7; ++i)
        Click(&dialog, "pbNext");
    Enter(child<QNumEntry>(&dialog, "sbStockWidth"), QStringLiteral("640"));
    // Stands for a user who backs out of the save question.
    host.closeAnswer = false;
    Click(&dialog, "pbOk");
    EXPECT_TRUE(dialog.isVisible()) << "the wizard stays on its last page";
    EXPECT_EQ(child<QStackedWidget>(&dialog, "stkWizardPages")->currentIndex(), 7);
    EXPECT_EQ(host.newProjects, 0);
    // A refused close must come before any writing, so the device has no stored defaults yet.
    EXPECT_TRUE(shop->Settings.isEmpty());

    host.closeAnswer = true;
    // The same dialog is used again, so the 640 typed before the refusal has to survive it.
    Click(&dialog, "pbOk");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(host.newProjects, 1);
    // NewProject runs MakeProject, which replaces the fixture's project, so this reads the new
    // project and not the one the wizard opened on.
    EXPECT_FLOAT_EQ(project->GetBaseSetup().width, 640);
    EXPECT_FLOAT_EQ(DefaultsOf(shop).StockWidth, 640);
    EXPECT_FLOAT_EQ(theApp.workArea.stockSize.width, 640);
    EXPECT_TRUE(events.types.contains(LE_PROJECT_REPLACED));
    // The machine was not changed, so the port event must stay away.
    EXPECT_FALSE(events.types.contains(LE_PORT_CHANGED));
}

TEST_F(StackedProjectSetupTest, AnotherMachineBringsItsClearancesButKeepsTheStock)
{
    CNCProjectSetup millDefaults;
    millDefaults.SafeZ = 44;
    millDefaults.ProjectOrigin = 3;
    millDefaults.Z_Zero = 1;
    millDefaults.ProjUnits = 0;
    // This width must not appear in the wizard: the 250 typed below has to win over the machine's
    // stored stock.
    millDefaults.StockWidth = 999;
    StoreDefaults(mill, millDefaults);
    StackedProjectSetup dialog(nullptr, false);
    Enter(child<QNumEntry>(&dialog, "sbStockWidth"), QStringLiteral("250"));
    child<QDeviceComboBox>(&dialog, "cbDevice")->setCurrentDevice(mill);
    EXPECT_NEAR(Mm(child<QNumEntry>(&dialog, "sbSafeZ")), 44, 0.01);
    EXPECT_EQ(child<QComboBox>(&dialog, "cbProjectOrigin")->currentIndex(), 3);
    EXPECT_EQ(child<QComboBox>(&dialog, "cbZZero")->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>(&dialog, "cbUnits")->currentIndex(), 0);
    // The machine's defaults switched the field to inches, so the tolerance leaves room for 250 mm
    // being converted and rounded.
    EXPECT_NEAR(Mm(child<QNumEntry>(&dialog, "sbStockWidth")), 250, 0.05);

    Click(&dialog, "pbOk");
    // The order matters: units first, then the machine, and a project replacement after both.
    // indexOf gives -1 for a missing event, which the first ASSERT catches.
    const qsizetype units = events.types.indexOf(LE_UNITS_CHANGED);
    const qsizetype port = events.types.indexOf(LE_PORT_CHANGED);
    ASSERT_GE(units, 0);
    ASSERT_GT(port, units);
    // SetupEvents adds to args and types together, so one index fits both lists.
    EXPECT_EQ(events.args.at(port), mill);
    EXPECT_LT(port, events.types.lastIndexOf(LE_PROJECT_REPLACED));
    EXPECT_EQ(host.panelStores, 1);
}

TEST_F(StackedProjectSetupTest, TheAnimationsPlayWhereTheirFilesCanBeRead)
{
    StackedProjectSetup dialog(nullptr, false);
    for (const char* name : { "lblAnimSafeClearance", "lblAnimFastRetract", "lblAnimPocketLift" }) {
        SCOPED_TRACE(name);
        const QLabel* label = child<QLabel>(&dialog, name);
        // WebP comes from an optional Qt image plugin, so both outcomes are accepted: text without
        // it, a running movie with it.
        if (!QMovie::supportedFormats().contains("webp")) {
            EXPECT_FALSE(label->text().isEmpty()) << "the label keeps its text";
            continue;
        }
        ASSERT_NE(label->movie(), nullptr);
        EXPECT_EQ(label->movie()->state(), QMovie::Running);
    }
}

TEST_F(StackedProjectSetupTest, Screenshot)
{
    StackedProjectSetup dialog(nullptr, false);
    dialog.show();
    savePicture(&dialog, "stacked-setup-machine.png");
    for (int i = 0; i < 5; ++i)
        Click(&dialog, "pbNext");
    savePicture(&dialog, "stacked-setup-safe.png");
}

} // namespace
