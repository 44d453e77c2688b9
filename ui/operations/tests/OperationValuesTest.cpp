// The values and rules of the operation form: coupled fields, chip load,
// units, percentages, linked depths and warnings.
#include "OperationEditorTestSupport.h"

#include "CoreGui/laser/Protocol.h"
#include "cnc/Cut_Bore.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/Cut_RestPocket.h"
#include "cnc/Cut_Roughing.h"
#include "cnc/Cut_VCarve.h"
#include "cnc/Cut_VCarveClear.h"
#include "cnc/Cut_VCarveInlayPlug.h"
#include "cnc/OperationFieldLimits.h"
#include "cnc/OperationType.h"
#include "controls/FieldWarning.h"
#include "controls/QNumEntry.h"
#include "controls/SmartDoubleSpinBox.h"
#include "ui/operations/CreateOperation.h"
#include "ui/operations/OperationEditorRules.h"
#include "ui/operations/widgets/VacuumAndCoolantWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

namespace {

// The tool gets a name so that it counts as chosen, and a diameter because the stepover and
// trochoidal limits are worked out from it. The other values are the pocket's defaults.
std::unique_ptr<Cut_Pocket> pocketWithTool(float diameter)
{
    auto pocket = std::make_unique<Cut_Pocket>();
    pocket->ToolDef.name = QStringLiteral("Flat");
    pocket->ToolDef.diameter = diameter;
    return pocket;
}

} // namespace

// Calls the rule functions directly, without a dialog. Direct paths may step over by the whole
// width of 8, whatever the pattern; a trochoidal path gets less, because neighbouring loops leave
// scallops between them.
TEST(OperationEditorRules, LargestStepoverByPatternAndPath)
{
    struct Case
    {
        int pattern;
        bool trochoidal;
        float expected;
    };
    // Tool 6, loop 2, step 1: the pass is 8 wide and its chord sqrt(63).
    const Case cases[] = { { 0, true, 7.96f }, { 1, true, 7.93f }, { 0, false, 8.0f }, { 1, false, 8.0f } };
    for (const Case& c : cases) {
        // Puts both inputs into one number: 11 is pattern 1 on a trochoidal path, 10 the same
        // pattern on a direct one.
        SCOPED_TRACE(c.pattern * 10 + c.trochoidal);
        const float width = OperationEditorRules::CuttingWidth(6.0f, true, 2.0f);
        EXPECT_FLOAT_EQ(
            OperationEditorRules::LargestStepover(width, 1.0f, c.pattern, c.trochoidal), c.expected);
    }
    // A step longer than the pass leaves no chord rather than no number.
    EXPECT_FALSE(std::isnan(OperationEditorRules::LargestStepover(4.0f, 9.0f, 0, true)));
}

// The distance and the percentage are two views of one value, so each must update the other. With
// a 6 mm tool a typed 10 is cut to 6, which is 100 percent, and setting 50 percent then gives 3
// mm.
TEST_F(OperationEditorTest, StepoverDistanceIsLimitedToTheToolOnDirectPaths)
{
    auto pocket = pocketWithTool(6.0f);
    auto dialog = openDialog(pocket.get());
    CNCOperationWidget* page = dialog->page;
    typeInto(page->neStepoverDistance, QStringLiteral("10"));
    EXPECT_FLOAT_EQ(page->neStepoverDistance->value(UnitMillimetres, false), 6.0f);
    EXPECT_DOUBLE_EQ(page->sbStepoverPercent->value(), 100.0);

    page->sbStepoverPercent->setValue(50.0);
    EXPECT_FLOAT_EQ(page->neStepoverDistance->value(UnitMillimetres, false), 3.0f);
}

// Here the limit is applied while loading, with nothing typed: a stored stepover of 20 mm is far
// too wide and comes up as the largest allowed one. With a 6 mm tool and a 2 mm loop that is more
// than the tool's diameter, which is the limit on a direct path.
TEST_F(OperationEditorTest, TrochoidalPathWidensTheLargestStepover)
{
    for (int pattern : { 0, 1 }) {
        SCOPED_TRACE(pattern);
        auto pocket = pocketWithTool(6.0f);
        pocket->pocketMethod = pattern;
        pocket->useTrochoidal = true;
        pocket->trochoidDiameter = 2.0f;
        pocket->trochoidStepSize = 1.0f;
        pocket->stepOver = 20.0f;
        auto dialog = openDialog(pocket.get());
        EXPECT_NEAR(dialog->page->neStepoverDistance->value(UnitMillimetres, false),
            pattern == 0 ? 7.96 : 7.93, 1e-4);
    }
}

// Entry type 3 is offered only while the path is trochoidal, so the order of loading matters: the
// path has to be set before the entry type, or the value would not be found in the list and would
// be lost.
TEST_F(OperationEditorTest, HelicalEntryFollowsTheToolPath)
{
    auto pocket = pocketWithTool(6.0f);
    pocket->useTrochoidal = true;
    pocket->trochoidDiameter = 2.0f;
    pocket->trochoidStepSize = 1.0f;
    pocket->cutEntryType = 3;
    auto dialog = openDialog(pocket.get());
    CNCOperationWidget* page = dialog->page;
    // A helical entry survives loading, though "Helical" joins the list only
    // with the trochoidal path.
    EXPECT_EQ(page->cbEntryType->currentData().toInt(), 3);

    // Path 0 is the direct one. Helical leaves the list and the selection moves to another entry,
    // the cut order becomes available and the loop diameter does not apply.
    CNCOperationWidget::setComboByData(page->cbToolPath, 0);
    EXPECT_EQ(page->cbEntryType->findData(3), -1);
    EXPECT_NE(page->cbEntryType->currentData().toInt(), 3);
    EXPECT_TRUE(page->cbCutOrder->isEnabled());
    EXPECT_FALSE(page->neTrochoidDiameter->isEnabled());

    // Path 2 is the trochoidal path with half circles, as the stored flags at the end show.
    // Helical comes back as the last entry, so the positions of the others do not shift.
    CNCOperationWidget::setComboByData(page->cbToolPath, 2);
    EXPECT_EQ(page->cbEntryType->findData(3), page->cbEntryType->count() - 1);
    EXPECT_FALSE(page->cbCutOrder->isEnabled());

    // Starts from defaults, so both flags must come from the one tool path choice: the form has a
    // single list for what the operation keeps in two fields.
    Cut_Pocket stored;
    dialog->storeToOperation(&stored);
    EXPECT_TRUE(stored.useTrochoidal);
    EXPECT_TRUE(stored.halfCircle);
}

// Chip load is the feed divided by spindle speed times flutes, so a zero in either leaves no
// number to show. A scribe does not turn, so it shows "Drag" even then and gets no spindle
// warning.
TEST_F(OperationEditorTest, ChipLoadAndSpindleWarning)
{
    struct Case
    {
        const char* name;
        int units;
        int toolKind;
        float feed; // millimetres per second
        float spindle;
        int flutes;
        QString chipLoad;
        bool spindleWarning;
    };
    // The first row warns and the "no flutes" row does not, though both read "Invalid": the
    // warning depends on the spindle speed, not on the chip load text. The inch row gives 20 /
    // (10000 * 2) = 0.001, and the metric row 50 / (100 * 2) = 0.25.
    const Case cases[] = {
        { "end mill without spindle", 0, ToolKind_EndMill, 10.0f, 0.0f, 2, QStringLiteral("Invalid"), true },
        { "scribe without spindle", 0, ToolKind_Scribe, 10.0f, 0.0f, 2, QStringLiteral("Drag"), false },
        // 20 in/min over 2 flutes at 10000 rpm.
        { "inches per minute", 3, ToolKind_EndMill, 20.0f * 25.4f / 60.0f, 10000.0f, 2,
            QStringLiteral("0.001 in/tooth"), false },
        // Per second: 50 mm/s over 2 flutes at 6000 rpm = 100 rev/s.
        { "millimetres per second", 0, ToolKind_EndMill, 50.0f, 6000.0f, 2, QStringLiteral("0.25 mm/tooth"),
            false },
        { "no flutes", 0, ToolKind_EndMill, 50.0f, 6000.0f, 0, QStringLiteral("Invalid"), false },
        { "scribe without flutes", 0, ToolKind_Scribe, 50.0f, 6000.0f, 0, QStringLiteral("Drag"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the dialog is opened, because the page builds its ranges, suffixes and texts
        // for the units in force at that time.
        theApp.controlUnits.SetType(c.units);
        Cut_Profile profile;
        profile.ToolDef.name = QStringLiteral("Bit");
        profile.ToolDef.type = c.toolKind;
        profile.ToolDef.fluteCount = c.flutes;
        profile.feedRate = c.feed;
        profile.spindleSpeed = c.spindle;
        auto dialog = openDialog(&profile);
        CNCOperationWidget* page = dialog->page;
        EXPECT_EQ(page->lblChipLoad->text(), c.chipLoad);
        EXPECT_EQ(page->fwSpindleSpeed->isShown(), c.spindleWarning);
    }
}

// Operations keep speeds in mm/s, and the fields show them in the control's units. Per minute
// everything is 60 times larger: the stored 10 shows as 600 and the smallest feed of 0.1 as 6. The
// range and the value must be scaled together, or a valid feed would be clamped while loading.
TEST_F(OperationEditorTest, SpeedFieldsFollowTheControlUnits)
{
    theApp.controlUnits.SetType(1); // millimetres per minute
    Cut_Pocket pocket;
    pocket.feedRate = 10.0f;
    auto dialog = openDialog(&pocket);
    CNCOperationWidget* page = dialog->page;
    EXPECT_DOUBLE_EQ(page->sbFeedRate->minimum(), 6.0);
    EXPECT_DOUBLE_EQ(page->sbFeedRate->maximum(), 60000.0);
    EXPECT_DOUBLE_EQ(page->sbFeedRate->singleStep(), 300.0);
    EXPECT_EQ(page->sbFeedRate->decimals(), 0);
    EXPECT_EQ(page->sbPlunge->decimals(), 1);
    EXPECT_EQ(page->sbFeedRate->suffix(), QStringLiteral(" mm/m"));
    EXPECT_DOUBLE_EQ(page->sbFeedRate->value(), 600.0);

    // The way back divides by 60, so 1200 mm/min is stored as 20 mm/s.
    page->sbFeedRate->setValue(1200.0);
    Cut_Pocket stored;
    dialog->storeToOperation(&stored);
    EXPECT_FLOAT_EQ(stored.feedRate, 20.0f);
}

// Only the display is in inches; the operation keeps millimetres, so 25.4 shows as 1 and comes
// back as 25.4. The comparisons allow a small error because the value passes through two float
// conversions.
TEST_F(OperationEditorTest, LengthsShowInInchesAndStoreMillimetres)
{
    theApp.controlUnits.SetType(3);
    Cut_Pocket pocket;
    pocket.finalDepth = 25.4f;
    pocket.passDepth = 2.54f;
    auto dialog = openDialog(&pocket);
    CNCOperationWidget* page = dialog->page;
    EXPECT_EQ(page->neFinalDepth->unitMode(), UnitInches);
    EXPECT_NEAR(page->neFinalDepth->value(UnitInches, false), 1.0, 1e-5);
    EXPECT_EQ(page->neFinalDepth->suffix(), QStringLiteral(" in"));
    Cut_Pocket stored;
    dialog->storeToOperation(&stored);
    EXPECT_NEAR(stored.finalDepth, 25.4f, 1e-4);
    EXPECT_NEAR(stored.passDepth, 2.54f, 1e-4);
}

// A depth can be kept as a share of the stock thickness, and both forms are stored: 50 percent of
// 20 mm is kept as the percentage 50 and as the length 10. A percentage of -1 marks a depth that
// was given as a length, as for the final depth here.
TEST_F(OperationEditorTest, StartDepthTypedAsPercentageIsKept)
{
    // Percentages need a project with a stock thickness, so it must be open before the dialog is.
    openProject(20.0f);
    Cut_Pocket pocket;
    pocket.finalDepth = 15.0f;
    auto dialog = openDialog(&pocket);
    typeInto(dialog->page->neStartDepth, QStringLiteral("50%"));
    Cut_Pocket stored;
    dialog->storeToOperation(&stored);
    EXPECT_FLOAT_EQ(stored.startDepth_pcnt, 50.0f);
    EXPECT_FLOAT_EQ(stored.startDepth, 10.0f);
    EXPECT_FLOAT_EQ(stored.finalDepth_pcnt, -1.0f);
    EXPECT_FLOAT_EQ(stored.finalDepth, 15.0f);

    // The stored percentage decides how the field comes up again: had only the length been kept,
    // the text would read 10 mm and would no longer carry the percentage.
    auto reopened = openDialog(&stored);
    EXPECT_TRUE(reopened->page->neStartDepth->lineEdit()->text().contains(QLatin1Char('%')));
    EXPECT_FLOAT_EQ(reopened->page->neStartDepth->value(UnitPercent, false), 50.0f);

    // A pass depth typed as a percentage becomes a length at once.
    typeInto(reopened->page->nePassDepth, QStringLiteral("10%"));
    EXPECT_FALSE(reopened->page->nePassDepth->lineEdit()->text().contains(QLatin1Char('%')));
    // 10 percent of the 20 mm stock. Unlike the start depth, the pass depth field does not keep
    // the percentage in its text.
    EXPECT_FLOAT_EQ(reopened->page->nePassDepth->value(UnitMillimetres, false), 2.0f);
}

// A clearing linked under a carving does not choose its own depths: the fields show what the
// primary dictates and are locked, and the tooltip says where the value comes from.
TEST_F(OperationEditorTest, ClearingUnderACarvingShowsTheCarvingsDepths)
{
    struct Case
    {
        const char* name;
        bool useMaxDepth;
        float shownFinal;
        const char* tooltip;
    };
    // With a depth limit the final depth is known in advance: start 2 plus limit 3 is 5 mm.
    // Without one it depends on the shapes being carved, so the field shows 1 as a placeholder.
    const Case cases[] = {
        { "depth known when generated", false, 1.0f, "Calculated when the V-Carve operation is generated" },
        { "limited carving", true, 2.0f + 3.0f, "Calculated from V-Carve settings" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        theApp.controlUnits.SetType(3); // the placeholder 1 is shown as it is, even in inches
        Cut_VCarve carve;
        carve.isLinkPrimary = true;
        carve.startDepth = 2.0f;
        carve.useMaxDepth = c.useMaxDepth;
        carve.maxDepth = 3.0f;
        Cut_VCarveClear clear;
        clear.startDepth = 0.5f;
        clear.finalDepth = 4.0f;
        // The link must exist before the dialog opens, since the page is filled from the primary
        // at that point.
        ASSERT_TRUE(carve.LinkTo(&clear));
        auto dialog = openDialog(&clear);
        CNCOperationWidget* page = dialog->page;
        EXPECT_FALSE(page->neStartDepth->isEnabled());
        EXPECT_FALSE(page->neFinalDepth->isEnabled());
        EXPECT_FALSE(page->cbClearingPattern->isEnabled());
        EXPECT_EQ(page->neFinalDepth->toolTip(), QLatin1String(c.tooltip));
        // The limited depth is a real length and is converted, 5 / 25.4 = 0.197 in. The
        // placeholder is compared unconverted.
        const float shown = c.useMaxDepth ? c.shownFinal / 25.4f : c.shownFinal;
        EXPECT_NEAR(page->neFinalDepth->value(UnitInches, false), shown, 1e-4);

        // The dictated depths are not the clearing's own: storing keeps them.
        dialog->storeToOperation(&clear);
        EXPECT_FLOAT_EQ(clear.startDepth, 0.5f);
        EXPECT_FLOAT_EQ(clear.finalDepth, 4.0f);
        // The link is undone while both operations still exist, because each iteration destroys
        // them at its end.
        clear.Unlink();
    }

    // Without a link the clearing edits its depths itself. The clearing pattern stays locked even
    // then, so that lock belongs to the kind of operation and not to the link.
    Cut_VCarveClear alone;
    auto dialog = openDialog(&alone);
    EXPECT_TRUE(dialog->page->neStartDepth->isEnabled());
    EXPECT_TRUE(dialog->page->neFinalDepth->isEnabled());
    EXPECT_FALSE(dialog->page->cbClearingPattern->isEnabled());
}

// The clearing is left at its defaults, so the 6 mm shown comes from the plug's settings. The
// tooltip names the plug, which shows that the text follows the kind of the primary.
TEST_F(OperationEditorTest, PlugPrimaryGivesTheClearingItsDepth)
{
    Cut_VCarveInlayPlug plug;
    plug.isLinkPrimary = true;
    plug.startDepth = 1.0f;
    plug.inlayDepth = 4.0f;
    plug.glueGap = 0.5f;
    plug.surfaceGap = 1.5f;
    Cut_VCarveClear clear;
    ASSERT_TRUE(plug.LinkTo(&clear));
    auto dialog = openDialog(&clear);
    EXPECT_FLOAT_EQ(dialog->page->neFinalDepth->value(UnitMillimetres, false), 6.0f);
    EXPECT_EQ(dialog->page->neFinalDepth->toolTip(),
        QStringLiteral("Calculated from V-Carved Inlay Plug settings"));
    clear.Unlink();
}

// The stock is 10 mm thick, so a final depth of 12 goes through it and a start of 11 lies below
// it. A final depth that is not deeper than the start is the one critical case; a final depth
// below the stock is an ordinary warning.
TEST_F(OperationEditorTest, WarningsBesideTheFields)
{
    openProject(10.0f);
    struct Case
    {
        const char* name;
        float start, final, pass;
        bool startShown, finalShown, finalCritical, passShown;
        const char* finalMessage;
    };
    // Each row names a final depth message, even "sound", where the warning is hidden: the message
    // is set whether or not it is shown. Equal depths (4 and 4) already count as wrong, and a pass
    // depth of 0 brings up its own warning.
    const Case cases[] = {
        { "sound", 0.0f, 5.0f, 1.0f, false, false, false, false,
            "The bit is set to reach below the bottom of your workpiece" },
        { "final above start", 4.0f, 4.0f, 1.0f, false, true, true, false,
            "The final depth is less or the same as the start depth." },
        { "through the stock", 0.0f, 12.0f, 0.0f, false, true, false, true,
            "The bit is set to reach below the bottom of your workpiece" },
        { "start below the stock", 11.0f, 12.0f, 1.0f, true, true, false, false,
            "The bit is set to reach below the bottom of your workpiece" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cut_Pocket pocket;
        // The name keeps the tool from being a reason to disable OK, so the button's state speaks
        // for the warnings alone.
        pocket.ToolDef.name = QStringLiteral("Flat");
        pocket.startDepth = c.start;
        pocket.finalDepth = c.final;
        pocket.passDepth = c.pass;
        pocket.stepOver = 1.0f;
        auto dialog = openDialog(&pocket);
        CNCOperationWidget* page = dialog->page;
        EXPECT_EQ(page->fwStartDepth->isShown(), c.startShown);
        EXPECT_EQ(page->fwStartDepth->message(),
            QStringLiteral("The start depth is below the bottom of your workpiece"));
        EXPECT_EQ(page->fwFinalDepth->isShown(), c.finalShown);
        EXPECT_EQ(page->fwFinalDepth->isCritical(), c.finalCritical);
        EXPECT_EQ(page->fwFinalDepth->message(), QLatin1String(c.finalMessage));
        EXPECT_EQ(page->fwPassDepth->isShown(), c.passShown);
        EXPECT_FALSE(page->fwStepover->isShown());
        // Warnings inform; the dialog still accepts.
        EXPECT_TRUE(okButton(*dialog)->isEnabled());
    }

    Cut_Profile profile;
    auto dialog = openDialog(&profile);
    // Side and stock to leave move together: -1 shows the warning and leaves the stock field
    // editable, while 0 hides the one and locks the other.
    CNCOperationWidget::setComboByData(dialog->page->cbSide, -1);
    EXPECT_TRUE(dialog->page->fwSide->isShown());
    EXPECT_TRUE(dialog->page->neStockToLeave->isEnabled());
    CNCOperationWidget::setComboByData(dialog->page->cbSide, 0);
    EXPECT_FALSE(dialog->page->fwSide->isShown());
    EXPECT_FALSE(dialog->page->neStockToLeave->isEnabled());
}

// Values are chosen so that a field the form forgets would be noticed, and the target starts as a
// new profile. The half-circle flag is cleared on a trochoidal path, the opposite of what path 2
// stores in the helical entry test.
TEST_F(OperationEditorTest, StoringAndLoadingKeepsAProfile)
{
    Cut_Profile profile;
    profile.name = QStringLiteral("Outline");
    profile.ToolDef.name = QStringLiteral("Quarter");
    profile.whichSide = 2;
    profile.stockToLeave = 0.5f;
    profile.useTrochoidal = true;
    profile.halfCircle = false;
    profile.trochoidDiameter = 1.5f;
    profile.trochoidStepSize = 0.5f;
    profile.tabs.enabled = true;
    profile.tabs.size = 4.0f;
    profile.tabs.thickness = 1.25f;
    profile.tabs.tabType = 2;
    profile.cutDirection = 1;
    profile.depthOrder = 1;
    profile.vacuum = true;
    profile.doAutoUseLayer = true;
    profile.autoUseLayer = 7;
    profile.paintColor = QColor(10, 20, 30);
    auto dialog = openDialog(&profile);
    EXPECT_TRUE(dialog->page->neTabHeight->isEnabled());

    Cut_Profile stored;
    dialog->storeToOperation(&stored);
    EXPECT_EQ(stored.name, profile.name);
    EXPECT_EQ(stored.ToolDef.name, profile.ToolDef.name);
    EXPECT_EQ(stored.whichSide, 2);
    EXPECT_FLOAT_EQ(stored.stockToLeave, 0.5f);
    EXPECT_TRUE(stored.useTrochoidal);
    EXPECT_FALSE(stored.halfCircle);
    EXPECT_FLOAT_EQ(stored.trochoidDiameter, 1.5f);
    EXPECT_FLOAT_EQ(stored.trochoidStepSize, 0.5f);
    // Compares the tab settings as a whole, so the enabled flag, size, thickness and type all have
    // to come back.
    EXPECT_EQ(stored.tabs, profile.tabs);
    EXPECT_EQ(stored.cutDirection, 1);
    EXPECT_EQ(stored.depthOrder, 1);
    EXPECT_TRUE(stored.vacuum);
    EXPECT_TRUE(stored.doAutoUseLayer);
    EXPECT_EQ(stored.autoUseLayer, 7);
    EXPECT_EQ(stored.paintColor, QColor(10, 20, 30));
}

namespace {

// A device that names only the commands a test gives it.
class CommandsProtocol : public Protocol
{
public:
    void SetConnection(Connection*) override { }
    bool Init() override { return true; }
    QString GetName() override { return QStringLiteral("Commands"); }
    QString GetOutputFileTypeName() override { return QString(); }
    QStringList GetOutputFileExtensions() override { return {}; }
    int SendJob(const QByteArray&, int, int) override { return 2; }
    bool GenerateCuts(const CutBuilder&, const JobSettings&, QByteArray&, bool) override { return false; }
    QByteArray CoolantOnCommand() override { return coolantOn; }
    QByteArray CoolantOffCommand() override { return coolantOff; }
    QByteArray VacuumOnCommand() override { return vacuumOn; }
    QByteArray VacuumOffCommand() override { return vacuumOff; }

    // An empty array means that the device has no such command. They start empty, so a test sets
    // only the commands its device should have.
    QByteArray coolantOn, coolantOff, vacuumOn, vacuumOff;
};

} // namespace

// A switch is usable only if the device can turn the thing both on and off: coolant has an on
// command but no off command and stays locked. With no device at all both are locked.
TEST_F(OperationEditorTest, VacuumAndCoolantNeedTheDevicesCommands)
{
    // The protocol is shared by the whole program and is put back at the end. The checks in
    // between are EXPECT, which carry on after a failure; an ASSERT would return early and leave
    // the pointer at a local object that is gone.
    Protocol* saved = theApp.protocol;
    theApp.protocol = nullptr;
    Cut_Pocket pocket;
    pocket.coolant = true;
    auto withoutDevice = openDialog(&pocket);
    EXPECT_FALSE(withoutDevice->page->vacuumCoolant->cbVacuum->isEnabled());
    EXPECT_FALSE(withoutDevice->page->vacuumCoolant->cbCoolant->isEnabled());

    CommandsProtocol device;
    device.vacuumOn = "M10";
    device.vacuumOff = "M11";
    device.coolantOn = "M8"; // no command to stop it
    // Changed before the second dialog is opened, since the page looks at the device's commands
    // while it is being filled.
    theApp.protocol = &device;
    auto dialog = openDialog(&pocket);
    EXPECT_TRUE(dialog->page->vacuumCoolant->cbVacuum->isEnabled());
    EXPECT_FALSE(dialog->page->vacuumCoolant->cbCoolant->isEnabled());
    // A locked box still shows the operation's own setting, and storing keeps it. A job prepared
    // without the right device connected would otherwise lose its coolant choice.
    EXPECT_TRUE(dialog->page->vacuumCoolant->cbCoolant->isChecked());
    dialog->page->vacuumCoolant->cbVacuum->setChecked(true);
    Cut_Pocket stored;
    dialog->storeToOperation(&stored);
    EXPECT_TRUE(stored.vacuum);
    EXPECT_TRUE(stored.coolant);
    theApp.protocol = saved;
}

// The primary's values win over the Rest Pocket's own: its tool of 8 replaces the clear diameter
// of 5, and its depths of 1 and 7 replace 0 and 3. The start depth and clear diameter fields are
// locked.
TEST_F(OperationEditorTest, RestPocketUnderAPocketTakesItsDepthsAndTool)
{
    Cut_Pocket pocket;
    pocket.isLinkPrimary = true;
    pocket.ToolDef.diameter = 8.0f;
    pocket.startDepth = 1.0f;
    pocket.finalDepth = 7.0f;
    Cut_RestPocket rest;
    rest.ToolDef.name = QStringLiteral("Small");
    rest.ToolDef.diameter = 2.0f;
    rest.clearDiameter = 5.0f;
    rest.startDepth = 0.0f;
    rest.finalDepth = 3.0f;
    ASSERT_TRUE(pocket.LinkTo(&rest));
    auto dialog = openDialog(&rest);
    CNCOperationWidget* page = dialog->page;
    EXPECT_FALSE(page->neClearToolDiameter->isEnabled());
    EXPECT_FLOAT_EQ(page->neClearToolDiameter->value(UnitMillimetres, false), 8.0f);
    EXPECT_FALSE(page->neStartDepth->isEnabled());
    EXPECT_FLOAT_EQ(page->neStartDepth->value(UnitMillimetres, false), 1.0f);
    EXPECT_FLOAT_EQ(page->neFinalDepth->value(UnitMillimetres, false), 7.0f);
    // What the dialog shows is what the Rest Pocket keeps: the depths it cuts.
    rest.finalDepth_pcnt = 50.0f;
    dialog->storeToOperation(&rest);
    EXPECT_FLOAT_EQ(rest.startDepth, 1.0f);
    EXPECT_FLOAT_EQ(rest.finalDepth, 7.0f);
    EXPECT_FLOAT_EQ(rest.finalDepth_pcnt, -1.0f) << "shown in millimetres";
    rest.Unlink();

    // The primary of a chain edits its own depths.
    Cut_Pocket primary;
    primary.isLinkPrimary = true;
    Cut_RestPocket member;
    ASSERT_TRUE(primary.LinkTo(&member));
    auto primaryDialog = openDialog(&primary);
    EXPECT_TRUE(primaryDialog->page->neStartDepth->isEnabled());
    member.Unlink();
}

// One page serves all kinds, so some rows get a different label for a kind. The row is found
// through its field, and for a bore the label and the field must carry the same tooltip.
TEST_F(OperationEditorTest, KindsRelabelTheirRows)
{
    Cut_Roughing roughing;
    auto roughingDialog = openDialog(&roughing);
    EXPECT_EQ(roughingDialog->page->rowInfo(roughingDialog->page->neStockToLeave)->label->text(),
        QStringLiteral("Depth to Leave"));

    Cut_Bore bore;
    auto boreDialog = openDialog(&bore);
    const CNCWidgetHelper::RowInfo* pass = boreDialog->page->rowInfo(boreDialog->page->nePassDepth);
    EXPECT_EQ(pass->label->text(), QStringLiteral("Depth Per Rev"));
    EXPECT_EQ(pass->label->toolTip(), QStringLiteral("Depth to plunge per helical revolution"));
    EXPECT_EQ(
        boreDialog->page->nePassDepth->toolTip(), QStringLiteral("Depth to plunge per helical revolution"));
}

// With a tool of 6 a pocket allows loops and steps up to 24, four times the diameter, and a
// profile only up to 6. The inch range must be the same limit divided by 25.4, or the allowed size
// would change with the units.
TEST_F(OperationEditorTest, TrochoidalRangesFollowTheTool)
{
    struct Case
    {
        const char* name;
        std::unique_ptr<CutSetting> operation;
        float limit;
    };
    // Each row owns its operation, so the loop takes the rows by reference; a unique_ptr cannot be
    // copied.
    Case cases[] = { { "pocket", std::make_unique<Cut_Pocket>(), 24.0f },
        { "profile", std::make_unique<Cut_Profile>(), 6.0f } };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.operation->ToolDef.diameter = 6.0f;
        // The trochoidal fields belong to the concrete classes, so they are reached by a cast from
        // the common base type.
        if (auto* pocket = dynamic_cast<Cut_Pocket*>(c.operation.get())) {
            pocket->useTrochoidal = true;
            pocket->trochoidDiameter = 2.0f;
        }
        if (auto* profile = dynamic_cast<Cut_Profile*>(c.operation.get())) {
            profile->useTrochoidal = true;
            profile->trochoidDiameter = 2.0f;
        }
        auto dialog = openDialog(c.operation.get());
        CNCOperationWidget* page = dialog->page;
        EXPECT_FLOAT_EQ(page->neTrochoidDiameter->metricMax, c.limit);
        EXPECT_FLOAT_EQ(page->neTrochoidStepSize->metricMax, c.limit);
        EXPECT_NEAR(page->neTrochoidDiameter->inchMax, c.limit / 25.4f, 1e-5);
        // The step may not outrun the tool and its loop, nor its range.
        typeInto(page->neTrochoidStepSize, QStringLiteral("20"));
        // Two limits meet here, and the smaller wins. Tool 6 plus loop 2 is 8, so the pocket turns
        // a typed 20 into 8 although its range goes to 24; the profile stops at its range of 6.
        EXPECT_FLOAT_EQ(page->neTrochoidStepSize->value(UnitMillimetres, false), std::min(c.limit, 8.0f));
    }
}

// The step field is locked on a direct path, so its range has to be right after the switch as well
// as after loading. Both ways, a typed 0.01 must be stored as 0.1, while 0.3 lies in the range and
// is kept.
TEST_F(OperationEditorTest, TheTrochoidalStepKeepsItsRangeWhateverPathTheOperationWasLoadedWith)
{
    struct Case
    {
        const char* name;
        bool loadedTrochoidal;
        const char* typed;
        float stored;
    };
    const Case cases[] = {
        { "switched to trochoidal, a step below the range", false, "0.01", 0.1f },
        { "loaded trochoidal, a step below the range", true, "0.01", 0.1f },
        { "switched to trochoidal, a step in the range", false, "0.3", 0.3f },
    };
    // The expected minimum is taken from the shared table, so the field and the table cannot drift
    // apart unnoticed. The lookup may come back empty, so it is checked before it is used.
    const std::optional<OperationFieldLimits> limits
        = OperationFieldLimitsOf(QStringLiteral("trochoidStepSize"));
    ASSERT_TRUE(limits);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pocket = pocketWithTool(3.0f);
        pocket->useTrochoidal = c.loadedTrochoidal;
        pocket->trochoidDiameter = 1.0f;
        pocket->trochoidStepSize = 0.5f;
        auto dialog = openDialog(pocket.get());
        CNCOperationWidget* page = dialog->page;
        // Switching the path must enable the field and leave it with the same range as a pocket
        // that was loaded trochoidal.
        if (!c.loadedTrochoidal) CNCOperationWidget::setComboByData(page->cbToolPath, 2);
        ASSERT_TRUE(page->neTrochoidStepSize->isEnabled());
        EXPECT_FLOAT_EQ(page->neTrochoidStepSize->metricMin, float(limits->minimum));
        // Four times the tool's diameter of 3, as for the pocket in the previous test.
        EXPECT_FLOAT_EQ(page->neTrochoidStepSize->metricMax, 12.0f);
        typeInto(page->neTrochoidStepSize, QString::fromLatin1(c.typed));
        Cut_Pocket stored;
        dialog->storeToOperation(&stored);
        EXPECT_FLOAT_EQ(stored.trochoidStepSize, c.stored);
    }
}

// Filling the form clamps what the field shows but must not write to the operation, so the pocket
// still holds 0.01 while the field shows 0.1. Opening a dialog and cancelling it therefore changes
// nothing.
TEST_F(OperationEditorTest, AStepBelowTheRangeFromAFileIsShownAtTheRangesStart)
{
    // The file keeps its value until the form stores the operation again.
    auto pocket = pocketWithTool(3.0f);
    pocket->useTrochoidal = true;
    pocket->trochoidStepSize = 0.01f;
    auto dialog = openDialog(pocket.get());
    EXPECT_FLOAT_EQ(pocket->trochoidStepSize, 0.01f);
    EXPECT_FLOAT_EQ(dialog->page->neTrochoidStepSize->value(UnitMillimetres, false), 0.1f);
}

// Sends one set of values through the form for each kind and compares the JSON before and after. A
// field that the page does not load or does not store shows up here under its own key.
TEST_F(OperationEditorTest, EveryKindKeepsItsValuesThroughTheForm)
{
    // One table is offered to all kinds, though not each kind uses every field. Values have to lie
    // within the form's ranges, because a clamped one would come back different and look like a
    // lost field.
    const QMap<QString, QVariant> values {
        { "startDepth", 0.5 },
        { "finalDepth", 4.25 },
        { "passDepth", 0.75 },
        { "rampAngle", 12.5 },
        { "cutDirection", 1 },
        { "cutEntryType", 0 },
        { "depthOrder", 1 },
        { "feedRate", 12.5 },
        { "plungeRate", 3.5 },
        { "rampRate", 4.5 },
        { "spindleSpeed", 12000 },
        { "stepOver", 0.8 },
        { "rasterAngle", 15 },
        { "stockToLeave", 0.25 },
        { "initialFeedScale", 40 },
        { "useInitialFeedScale", true },
        { "pocketMethod", 1 },
        { "outlinePass", 2 },
        { "allowance", 0.3 },
        { "faceClearancePcnt", 30 },
        { "style", 1 },
        { "whichSide", 1 },
        { "clearDiameter", 4.5 },
        { "useClearedPocket", true },
        { "doAutoUseLayer", true },
        { "autoUseLayer", 4 },
    };
    // The kinds whose own fields come with pages of their own: here only the
    // values every operation shares.
    const QStringList shared { "startDepth", "finalDepth", "passDepth", "rampAngle", "cutDirection",
        "depthOrder", "feedRate", "plungeRate", "rampRate", "spindleSpeed", "doAutoUseLayer",
        "autoUseLayer" };
    const QList<int> withPages { OpType_Drill, OpType_Chamfer, OpType_Flute, OpType_Texturing, OpType_VCarve,
        OpType_VCarveInlayPlug, OpType_VCarveInlayPocket };
    // Kinds are numbered without gaps from 0 to 18. A kind added at the end is covered only when
    // this bound is raised too.
    for (int kind = 0; kind <= 18; ++kind) {
        SCOPED_TRACE(kind);
        std::unique_ptr<CutSetting> original(CreateOperation(kind));
        original->ToolDef.name = QStringLiteral("Bit");
        original->SetValues(values);
        auto dialog = openDialog(original.get());
        // A new operation of the same kind, so a value the form does not store keeps its default
        // and differs from the original.
        std::unique_ptr<CutSetting> stored(CreateOperation(kind));
        dialog->storeToOperation(stored.get());
        const QJsonObject before = original->ToJson(false);
        const QJsonObject after = stored->ToJson(false);
        // Walks the keys of the original. One that is absent afterwards reads as undefined, which
        // is not equal to a real value, so it counts as a failure too.
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (withPages.contains(kind) && !shared.contains(it.key())) continue;
            // The path's half-circle choice is one of the trochoidal paths:
            // a direct path stores it cleared.
            if (it.key() == QLatin1String("halfCircle")) continue;
            // The two values are wrapped in an array for the message because a JSON document takes
            // an object or an array at its top, not a bare number.
            EXPECT_TRUE(after.value(it.key()) == it.value())
                << it.key().toStdString() << ": "
                << QJsonDocument(QJsonArray { it.value(), after.value(it.key()) })
                       .toJson(QJsonDocument::Compact)
                       .toStdString();
        }
    }
}

// Changes that do not come through the form (the REST cut update) are held
// to the form's ranges: the table and the form's fields must agree.
TEST_F(OperationEditorTest, TheFieldRangesAreTheOperationFormsOwn)
{
    // The table has one fixed range per field, while some limits in the form follow the tool or
    // the units. The rows compared here are those where both sides must give the same numbers.
    auto pocket = pocketWithTool(6.0f);
    auto dialog = openDialog(pocket.get());
    CNCOperationWidget* page = dialog->page;
    struct Length
    {
        const char* field;
        QNumEntry* entry;
    };
    for (const Length& row :
        { Length { "startDepth", page->neStartDepth }, Length { "finalDepth", page->neFinalDepth },
            Length { "passDepth", page->nePassDepth }, Length { "stockToLeave", page->neStockToLeave } }) {
        SCOPED_TRACE(row.field);
        const std::optional<OperationFieldLimits> limits
            = OperationFieldLimitsOf(QString::fromLatin1(row.field));
        // Stops the test before the limits are read, since an empty optional must not be
        // dereferenced.
        ASSERT_TRUE(limits);
        EXPECT_DOUBLE_EQ(limits->maximum, row.entry->metricMax);
        // The form takes a depth per pass of 0 only to warn about it.
        if (QLatin1String(row.field) == QLatin1String("passDepth"))
            EXPECT_GT(limits->minimum, row.entry->metricMin);
        else
            EXPECT_DOUBLE_EQ(limits->minimum, row.entry->metricMin);
    }
    // Speeds and angles use ordinary spin boxes, which have no separate metric range, so their
    // current limits are compared. They match the table only while the page shows mm/s: per minute
    // the feed limits would be 60 times larger.
    struct Number
    {
        const char* field;
        QDoubleSpinBox* box;
    };
    // In mm/s, the units the operations keep speeds in.
    for (const Number& row :
        { Number { "feedRate", page->sbFeedRate }, Number { "plungeRate", page->sbPlunge },
            Number { "rampRate", page->sbRampFeed }, Number { "spindleSpeed", page->sbSpindleSpeed },
            Number { "rampAngle", page->sbRampAngle }, Number { "rasterAngle", page->sbRasterAngle },
            Number { "initialFeedScale", page->sbInitialFeedScale } }) {
        SCOPED_TRACE(row.field);
        const std::optional<OperationFieldLimits> limits
            = OperationFieldLimitsOf(QString::fromLatin1(row.field));
        ASSERT_TRUE(limits);
        // A small tolerance is enough here: the limits pass through unit conversion and the spin
        // box's rounding to its decimals.
        EXPECT_NEAR(limits->minimum, row.box->minimum(), 1e-6);
        EXPECT_NEAR(limits->maximum, row.box->maximum(), 1e-6);
    }
    // A field that is a choice and not a measured value has no range, and the lookup says so with
    // an empty result. Callers must check for that before they clamp.
    EXPECT_FALSE(OperationFieldLimitsOf(QStringLiteral("cutDirection")));
}
