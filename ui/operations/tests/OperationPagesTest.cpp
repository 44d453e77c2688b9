/*
 * Operations are loaded into the editor dialog, fields are changed as a user would change them,
 * and the checks look at enabled rows, warnings, pictures and stored values. Many tests store into
 * a second, fresh operation, so that a loaded value can reach it only by way of the form. The
 * drill, texturing and flute fixtures keep the dialog as a member, and the page returned by their
 * open method belongs to that dialog, so opening again makes the earlier page pointer invalid.
 * Units and project are set before the dialog opens.
 */
#include "OperationEditorTestSupport.h"

#include "cnc/Cut_Chamfer.h"
#include "cnc/Cut_Drill.h"
#include "cnc/Cut_Flute.h"
#include "cnc/Cut_Texturing.h"
#include "cnc/Cut_VCarve.h"
#include "cnc/Cut_VCarveInlayPlug.h"
#include "cnc/Cut_VCarveInlayPocket.h"
#include "cnc/OperationType.h"
#include "controls/FieldWarning.h"
#include "controls/SmartDoubleSpinBox.h"
#include "ui/operations/CreateOperation.h"
#include "ui/operations/widgets/CNCOpWidget_Chamfer.h"
#include "ui/operations/widgets/CNCOpWidget_Drill.h"
#include "ui/operations/widgets/CNCOpWidget_Flute.h"
#include "ui/operations/widgets/CNCOpWidget_Texturing.h"
#include "ui/operations/widgets/CNCOpWidget_VCarve.h"
#include "ui/operations/widgets/FlutingPatternWidget.h"
#include "ui/operations/widgets/OperationPictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QResizeEvent>
#include <QTest>

#include <memory>

namespace {

// Diameter and length are in millimetres, the angle in degrees. The cone is the radius divided by
// the tangent of half the angle: 6 mm at 90 degrees gives 3 / tan 45 = 3 mm. UpdateHash comes
// last, once the fields are filled.
cncToolDef vBit(float diameter, float angle)
{
    cncToolDef tool;
    tool.name = QStringLiteral("V");
    tool.type = ToolKind_VBit;
    tool.diameter = diameter;
    tool.includedAngle = angle;
    tool.length = 20.0f;
    tool.UpdateHash();
    return tool;
}

// Compares pixels, loading the expected picture at the label's own pixel ratio so that both are
// scaled alike. A label without a picture counts as different, so two missing pictures do not pass
// as equal.
bool samePicture(const QLabel* label, const QString& key)
{
    const QImage shown = label->pixmap().toImage();
    const QImage expected = loadOperationPicture(key, label->devicePixelRatioF()).toImage();
    return !shown.isNull() && shown == expected;
}

// Selects by the stored code and not by position, so the order of the items does not matter. A
// code that is not in the list gives index -1, which clears the selection.
void selectData(QComboBox* combo, int data)
{
    combo->setCurrentIndex(combo->findData(data));
}

// Does what typeInto does and then emits editingFinished, which programmatic text does not cause
// by itself. In a group of related fields it is used on the last one, so that the page's checks
// run with the whole group filled in.
void finishEditing(QNumEntry* entry, const QString& text)
{
    entry->lineEdit()->setText(text);
    entry->lineEdit_updateValueAfterEdit();
    emit entry->editingFinished();
}

// Expected lengths are compared in millimetres, whatever unit the field displays.
float mm(QNumEntry* entry)
{
    return entry->value(UnitMillimetres, false);
}

} // namespace

// Each kind with fields of its own opens on its own page.
TEST_F(OperationEditorTest, KindsOpenTheirOwnPages)
{
    const struct
    {
        int kind;
        const char* className;
    } cases[] = {
        { OpType_Drill, "CNCOpWidget_Drill" },
        { OpType_Chamfer, "CNCOpWidget_Chamfer" },
        { OpType_Flute, "CNCOpWidget_Flute" },
        { OpType_Texturing, "CNCOpWidget_Texturing" },
        { OpType_VCarve, "CNCOpWidget_VCarve" },
        { OpType_VCarveInlayPlug, "CNCOpWidget_VCarveInlayPlug" },
        { OpType_VCarveInlayPocket, "CNCOpWidget_VCarveInlayPocket" },
        { OpType_Pocket, "CNCOperationWidget" },
        { OpType_VCarveClear, "CNCOperationWidget" },
    };
    // The last two kinds in the table have no page of their own and must get the plain base
    // widget.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Declared before the dialog, so the dialog that refers to this operation is destroyed
        // first.
        std::unique_ptr<CutSetting> operation(CreateOperation(c.kind));
        auto dialog = openDialog(operation.get());
        // The class name is compared exactly, because a cast to the base widget would also accept
        // the specialised pages.
        EXPECT_STREQ(dialog->page->metaObject()->className(), c.className);
    }
}

class DrillPageTest : public OperationEditorTest
{
protected:
    // Returns null if the dialog chose a page of another class. Each call replaces the previous
    // dialog and its page.
    CNCOpWidget_Drill* open(Cut_Drill& drill)
    {
        dialog = openDialog(&drill);
        return qobject_cast<CNCOpWidget_Drill*>(dialog->page);
    }
    std::unique_ptr<CNCOperationDialog> dialog;
};

TEST_F(DrillPageTest, DrillTypeEnablesItsRows)
{
    const struct
    {
        // A spot drill has a fixed depth, so its depth row is off. A countersink is set by hole
        // diameter instead of depth and has no use for the bit tip option. The peck rows belong to
        // type 1 alone.
        int type;
        bool finalDepth, holeDiameter, peckRows, bitTip;
        const char* picture;
    } cases[] = {
        { 0, true, false, false, true, "Drill_Plunge" },
        { 1, true, false, true, true, "Drill_Peck" },
        { 2, false, false, false, true, "Drill_Spot" },
        { 3, false, true, false, false, "Drill_Countersink" },
    };
    Cut_Drill drill;
    CNCOpWidget_Drill* page = open(drill);
    ASSERT_TRUE(page);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The same page goes through all the types, so each case also proves that rows switched by
        // the previous type are switched back. Type 3, for instance, must turn off the bit tip row
        // that type 2 had on.
        selectData(page->cbDrillType, c.type);
        EXPECT_EQ(page->neFinalDepth->isEnabled(), c.finalDepth);
        EXPECT_EQ(page->rowInfo(page->neFinalDepth)->label->isEnabled(), c.finalDepth);
        EXPECT_EQ(page->neHoleDiameter->isEnabled(), c.holeDiameter);
        // These five rows describe the peck cycle and are switched as a group. The object name in
        // the message tells which one failed.
        for (QWidget* row : std::initializer_list<QWidget*> { page->nePeckDepth, page->cbRetractType,
                 page->sbDwellTime, page->sbRetractRate, page->neRetractDistance })
            EXPECT_EQ(row->isEnabled(), c.peckRows) << row->objectName().toStdString();
        EXPECT_EQ(page->cbUseBitTip->isEnabled(), c.bitTip);
        EXPECT_TRUE(samePicture(page->lblPatternPicture, QLatin1String(c.picture)));
    }
}

TEST_F(DrillPageTest, SpotDrillStoresItsFixedDepths)
{
    Cut_Drill drill;
    CNCOpWidget_Drill* page = open(drill);
    // These three values stay in the fields while the spot type is selected. Storing must replace
    // them with 0, 0.5 and 0.5 in the operation without overwriting the fields, which the second
    // half of the test proves by getting 2, 9 and 3 back.
    typeInto(page->neStartDepth, QStringLiteral("2"));
    typeInto(page->neFinalDepth, QStringLiteral("9"));
    typeInto(page->nePeckDepth, QStringLiteral("3"));
    selectData(page->cbDrillType, 2);
    Cut_Drill stored;
    dialog->storeToOperation(&stored);
    EXPECT_EQ(stored.drillEntryType, 2);
    EXPECT_FLOAT_EQ(stored.startDepth, 0.0f);
    EXPECT_FLOAT_EQ(stored.finalDepth, 0.5f);
    EXPECT_FLOAT_EQ(stored.passDepth, 0.5f);

    // Any other type keeps what the fields hold, the peck depth as pass depth.
    selectData(page->cbDrillType, 1);
    dialog->storeToOperation(&stored);
    EXPECT_FLOAT_EQ(stored.startDepth, 2.0f);
    EXPECT_FLOAT_EQ(stored.finalDepth, 9.0f);
    EXPECT_FLOAT_EQ(stored.passDepth, 3.0f);
}

TEST_F(DrillPageTest, PeckIndicatorShowsOnlyForAZeroPeck)
{
    const struct
    {
        // Only a peck drill with a zero peck is a mistake. The second case must hide the indicator
        // that the first one showed, and the last two keep the zero but select types that do not
        // peck.
        int type;
        const char* peck;
        bool shown;
    } cases[] = { { 1, "0", true }, { 1, "1.5", false }, { 0, "0", false }, { 2, "0", false } };
    Cut_Drill drill;
    CNCOpWidget_Drill* page = open(drill);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peck);
        selectData(page->cbDrillType, c.type);
        finishEditing(page->nePeckDepth, QLatin1String(c.peck));
        EXPECT_EQ(page->fwPeckDepth->isShown(), c.shown);
    }
}

TEST_F(DrillPageTest, FeedPerRevolutionFollowsTheSpeedUnit)
{
    const struct
    {
        // Unit type 0 takes the plunge rate per second and type 1 per minute: 10 * 60 / 12000 and
        // 600 / 12000 both give 0.05 mm per revolution. A spindle speed of zero has no such
        // quotient, so the label must say so and the warning must show.
        int unitType;
        double plunge, spindle;
        const char* expected;
    } cases[] = {
        { 0, 10.0, 12000.0, "0.05 mm/rev" },
        { 1, 600.0, 12000.0, "0.05 mm/rev" },
        { 0, 10.0, 0.0, "Invalid" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unitType);
        // Set before opening, so that the page is built in these units. TearDown restores the
        // saved ones.
        theApp.controlUnits.SetType(c.unitType);
        Cut_Drill drill;
        CNCOpWidget_Drill* page = open(drill);
        page->sbPlunge->setValue(c.plunge);
        page->sbSpindleSpeed->setValue(c.spindle);
        EXPECT_EQ(page->lblFeedPerRev->text(), QLatin1String(c.expected));
        EXPECT_EQ(page->fwSpindleSpeed->isShown(), c.spindle == 0.0);
    }
}

TEST_F(DrillPageTest, ConeOfTheBitCountsUnlessDepthIsFromTheTip)
{
    openProject(18.0f);
    Cut_Drill drill;
    drill.ToolDef = vBit(6.0f, 90.0f); // a cone 3 mm high
    drill.startDepth = 0.0f;
    // With the depth not measured from the tip, the cone adds 3 mm: 16 + 3 = 19 reaches through
    // the 18 mm stock. Measured from the tip the bit stops at 16 and the warning stays hidden.
    drill.finalDepth = 16.0f;
    drill.startDepth_pcnt = -1.0f;
    drill.finalDepth_pcnt = -1.0f;
    for (bool tip : { false, true }) {
        SCOPED_TRACE(tip);
        drill.useBitTip = tip;
        CNCOpWidget_Drill* page = open(drill);
        EXPECT_EQ(page->fwFinalDepth->isShown(), !tip);
        // The message is in place even while the indicator is hidden, so it is checked in both
        // cases.
        EXPECT_EQ(page->fwFinalDepth->message(),
            QStringLiteral("The bit is set to reach below the bottom of your workpiece"));
    }
}

TEST_F(DrillPageTest, UnknownDrillTypeLoadsAsPlunge)
{
    Cut_Drill drill;
    // The known codes are 0 to 3. Any other, such as one from a damaged operation, must still give
    // a valid selection.
    drill.drillEntryType = 7;
    CNCOpWidget_Drill* page = open(drill);
    EXPECT_EQ(page->cbDrillType->currentText(), QStringLiteral("Plunge"));
}

TEST_F(OperationEditorTest, ChamferLoadsItsSideAndEdge)
{
    const struct
    {
        int side;
        bool fromEdge;
        const char *sideText, *edgeText, *picture;
    } cases[] = {
        { 1, true, "Inside", "Contact Edge", "Chamfer_Inside" },
        { 2, false, "Outside", "Bit Tip", "Chamfer_Outside" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        Cut_Chamfer chamfer;
        chamfer.whichSide = c.side;
        chamfer.startFromEdge = c.fromEdge;
        auto dialog = openDialog(&chamfer);
        auto* page = qobject_cast<CNCOpWidget_Chamfer*>(dialog->page);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->cbSide->currentText(), QLatin1String(c.sideText));
        EXPECT_EQ(page->cbMeasuredFrom->currentText(), QLatin1String(c.edgeText));
        EXPECT_TRUE(samePicture(page->lblPatternPicture, QLatin1String(c.picture)));
        Cut_Chamfer stored;
        // Starts out as the opposite of the expected value, so the check passes only if storing
        // really writes it.
        stored.startFromEdge = !c.fromEdge;
        dialog->storeToOperation(&stored);
        EXPECT_EQ(stored.whichSide, c.side);
        EXPECT_EQ(stored.startFromEdge, c.fromEdge);
    }
}

TEST_F(OperationEditorTest, ChamferWidthIsHeldToItsRange)
{
    const struct
    {
        // The limit is a round number in the displayed unit: 60 typed in millimetres is held to
        // 50, while 3 typed in inches is held to 2, which is 50.8 mm.
        int unitType;
        const char* typed;
        float millimetres;
    } cases[] = { { 0, "60", 50.0f }, { 2, "3", 50.8f } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unitType);
        theApp.controlUnits.SetType(c.unitType);
        Cut_Chamfer chamfer;
        auto dialog = openDialog(&chamfer);
        auto* page = qobject_cast<CNCOpWidget_Chamfer*>(dialog->page);
        typeInto(page->neChamferWidth, QLatin1String(c.typed));
        Cut_Chamfer stored;
        dialog->storeToOperation(&stored);
        EXPECT_NEAR(stored.chamferWidth, c.millimetres, 0.001f);
    }
}

class TexturingPageTest : public OperationEditorTest
{
protected:
    CNCOpWidget_Texturing* open(Cut_Texturing& texture)
    {
        dialog = openDialog(&texture);
        return qobject_cast<CNCOpWidget_Texturing*>(dialog->page);
    }
    std::unique_ptr<CNCOperationDialog> dialog;
};

TEST_F(TexturingPageTest, DepthAndLengthChecks)
{
    const struct
    {
        // A maximum below the minimum is critical and marks both fields, but equal depths are
        // accepted. The stock check adds the start depth: 1 + 18 = 19 passes the bottom of the 18
        // mm stock and warns without being critical, while 0 + 18 just reaches it and is fine.
        const char *start, *minDepth, *maxDepth;
        bool minShown, maxShown, critical;
        const char* maxMessage;
    } cases[] = {
        { "0", "3", "2", true, true, true, "The Max Depth is less than the Min Depth" },
        { "0", "3", "3", false, false, false, "The Max Depth reaches below the bottom of your workpiece" },
        { "1", "2", "18", false, true, false, "The Max Depth reaches below the bottom of your workpiece" },
        { "0", "2", "18", false, false, false, "The Max Depth reaches below the bottom of your workpiece" },
    };
    openProject(18.0f);
    Cut_Texturing texture;
    CNCOpWidget_Texturing* page = open(texture);
    ASSERT_TRUE(page);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.minDepth + " " + c.maxDepth);
        // The first two fields are filled without editingFinished, and the last one emits it when
        // all three values of the case are in place.
        typeInto(page->neStartDepth, QLatin1String(c.start));
        typeInto(page->neMinDepth, QLatin1String(c.minDepth));
        finishEditing(page->neMaxDepth, QLatin1String(c.maxDepth));
        EXPECT_EQ(page->fwMinDepth->isShown(), c.minShown);
        EXPECT_EQ(page->fwMaxDepth->isShown(), c.maxShown);
        EXPECT_EQ(page->fwMaxDepth->isCritical(), c.critical);
        EXPECT_EQ(page->fwMinDepth->isCritical(), c.critical);
        EXPECT_EQ(page->fwMaxDepth->message(), QLatin1String(c.maxMessage));
    }

    // With both lengths at zero the maximum is not below the minimum, so the separate rule against
    // a zero maximum has to catch it.
    typeInto(page->neMinLength, QStringLiteral("0"));
    finishEditing(page->neMaxLength, QStringLiteral("0"));
    EXPECT_TRUE(page->fwMaxLength->isShown());
    EXPECT_EQ(page->fwMaxLength->message(), QStringLiteral("The Max Length must be greater than zero"));
    typeInto(page->neMinLength, QStringLiteral("20"));
    finishEditing(page->neMaxLength, QStringLiteral("10"));
    EXPECT_EQ(page->fwMaxLength->message(), QStringLiteral("The Max Length is less than the Min Length"));
    // Raising the maximum above the minimum of 20 must clear the warning left by the step before.
    finishEditing(page->neMaxLength, QStringLiteral("30"));
    EXPECT_FALSE(page->fwMaxLength->isShown());
}

TEST_F(TexturingPageTest, VariationsAreHeldToTheirRanges)
{
    Cut_Texturing texture;
    // Both values lie outside what the page accepts: 150 is held to 100 and -120 to -95. The
    // stored operation gets the held values, so opening and storing an out-of-range operation
    // changes it.
    texture.stepOverVariation = 150.0f;
    texture.overlapVariation = -120.0f;
    CNCOpWidget_Texturing* page = open(texture);
    EXPECT_DOUBLE_EQ(page->sbStepoverVariance->value(), 100.0);
    EXPECT_DOUBLE_EQ(page->sbLineOverlap->value(), -95.0);
    Cut_Texturing stored;
    dialog->storeToOperation(&stored);
    EXPECT_FLOAT_EQ(stored.stepOverVariation, 100.0f);
    EXPECT_FLOAT_EQ(stored.overlapVariation, -95.0f);
}

TEST_F(TexturingPageTest, DepthPercentageIsOfTheStock)
{
    openProject(18.0f);
    Cut_Texturing texture;
    CNCOpWidget_Texturing* page = open(texture);
    // The percentage is taken of the stock thickness: 10% of 18 mm is 1.8 mm, and that length is
    // what gets stored.
    typeInto(page->neMinDepth, QStringLiteral("10%"));
    Cut_Texturing stored;
    dialog->storeToOperation(&stored);
    EXPECT_NEAR(stored.minDepth, 1.8f, 0.001f);
}

TEST_F(TexturingPageTest, FieldsSurviveTheForm)
{
    // Minimums are below maximums and the values lie within the page's ranges, so nothing is
    // adjusted on the way. Each comparison below therefore covers loading and storing together.
    Cut_Texturing texture;
    texture.minDepth = 0.5f;
    texture.maxDepth = 2.5f;
    texture.minLength = 4.0f;
    texture.maxLength = 40.0f;
    texture.discardBelow = 3.0f;
    texture.depthShape = 4;
    texture.entryExitPercent = 33.0f;
    texture.offsetAlternating = true;
    texture.rasterAngle = 30.0f;
    texture.stepOver = 1.25f;
    texture.stockToLeave = 0.5f;
    open(texture);
    Cut_Texturing stored;
    dialog->storeToOperation(&stored);
    EXPECT_FLOAT_EQ(stored.minDepth, 0.5f);
    EXPECT_FLOAT_EQ(stored.maxDepth, 2.5f);
    EXPECT_FLOAT_EQ(stored.minLength, 4.0f);
    EXPECT_FLOAT_EQ(stored.maxLength, 40.0f);
    EXPECT_FLOAT_EQ(stored.discardBelow, 3.0f);
    EXPECT_EQ(stored.depthShape, 4);
    EXPECT_FLOAT_EQ(stored.entryExitPercent, 33.0f);
    EXPECT_TRUE(stored.offsetAlternating);
    EXPECT_FLOAT_EQ(stored.rasterAngle, 30.0f);
    EXPECT_FLOAT_EQ(stored.stepOver, 1.25f);
    EXPECT_FLOAT_EQ(stored.stockToLeave, 0.5f);
}

TEST_F(OperationEditorTest, VCarveDepthLimitGatesItsRows)
{
    Cut_VCarve carve;
    carve.ToolDef = vBit(6.0f, 90.0f);
    carve.useMaxDepth = false;
    // The finish option is on in the operation, yet its rows must be disabled, because they depend
    // on the depth limit first. For the same reason a maximum depth of zero gives no warning while
    // the limit is off.
    carve.useFinishStepover = true;
    carve.maxDepth = 0.0f;
    auto dialog = openDialog(&carve);
    auto* page = qobject_cast<CNCOpWidget_VCarve*>(dialog->page);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->neMaxDepth->isEnabled());
    EXPECT_FALSE(page->cbUseFinishStepover->isEnabled());
    EXPECT_FALSE(page->neFinishDistance->isEnabled());
    EXPECT_FALSE(page->sbFinishPercent->isEnabled());
    EXPECT_FALSE(page->fwMaxDepth->isShown());

    // Turning on the limit enables the depth row, and the finish distance with it, since the
    // finish option was loaded as checked. The zero depth now matters and is reported.
    page->cbLimitMaxDepth->setChecked(true);
    EXPECT_TRUE(page->neMaxDepth->isEnabled());
    EXPECT_TRUE(page->neFinishDistance->isEnabled());
    EXPECT_TRUE(page->fwMaxDepth->isShown());
    EXPECT_EQ(page->fwMaxDepth->message(), QStringLiteral("The Max Depth must be greater than zero."));
}

TEST_F(OperationEditorTest, VCarveFinishStepoverDistanceAndPercent)
{
    Cut_VCarve carve;
    carve.ToolDef = vBit(6.0f, 90.0f);
    // A quarter of the 6 mm tool diameter, hence the 25 percent expected below.
    carve.finishStepOver = 1.5f;
    auto dialog = openDialog(&carve);
    auto* page = qobject_cast<CNCOpWidget_VCarve*>(dialog->page);
    // Loading derives the percentage from the stored distance.
    EXPECT_DOUBLE_EQ(page->sbFinishPercent->value(), 25.0);

    // Offset clearing: at most the radius.
    finishEditing(page->neFinishDistance, QStringLiteral("5"));
    // The typed 5 mm is cut to the 3 mm radius, and the percentage follows to 3 / 6 = 50.
    EXPECT_FLOAT_EQ(mm(page->neFinishDistance), 3.0f);
    EXPECT_DOUBLE_EQ(page->sbFinishPercent->value(), 50.0);

    page->sbFinishPercent->setValue(0.1); // 0.006 mm
    // The percentage would give less than the smallest distance allowed, so the distance is raised
    // to 0.01 mm, which is also what gets stored.
    EXPECT_FLOAT_EQ(mm(page->neFinishDistance), 0.01f);

    Cut_VCarve stored;
    dialog->storeToOperation(&stored);
    EXPECT_FLOAT_EQ(stored.finishStepOver, 0.01f);
}

TEST_F(OperationEditorTest, InlayChecks)
{
    const struct
    {
        // The glue gap has to be above zero and smaller than the inlay depth: 0.5 fits in 6, while
        // 6 and 0 do not. A depth of zero leaves no room for any gap, so the last case raises both
        // warnings.
        const char *depth, *glue;
        bool glueShown, depthShown;
    } cases[] = {
        { "6", "6", true, false },
        { "6", "0.5", false, false },
        { "6", "0", true, false },
        { "0", "0.5", true, true },
    };
    Cut_VCarveInlayPlug plug;
    auto dialog = openDialog(&plug);
    auto* page = qobject_cast<CNCOpWidget_VCarveInlayPlug*>(dialog->page);
    ASSERT_TRUE(page);
    // An inlay has its own depth field, so the checkbox that limits the depth of a plain V-carve
    // must be absent here.
    EXPECT_FALSE(page->findChild<QCheckBox*>(QStringLiteral("cbLimitMaxDepth")));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.depth) + " " + c.glue);
        typeInto(page->neInlayDepth, QLatin1String(c.depth));
        finishEditing(page->neGlueGap, QLatin1String(c.glue));
        EXPECT_EQ(page->fwGlueGap->isShown(), c.glueShown);
        EXPECT_EQ(page->fwInlayDepth->isShown(), c.depthShown);
    }

    Cut_VCarveInlayPocket pocket;
    pocket.inlayDepth = 0.0f;
    auto pocketDialog = openDialog(&pocket);
    auto* pocketPage = qobject_cast<CNCOpWidget_VCarveInlayPocket*>(pocketDialog->page);
    ASSERT_TRUE(pocketPage);
    // Nothing has been edited yet, so the check must also run on loading.
    EXPECT_TRUE(pocketPage->fwInlayDepth->isShown());
    // Unlike on the V-carve page, no depth limit has to be switched on first.
    EXPECT_TRUE(pocketPage->cbUseFinishStepover->isEnabled());
}

TEST_F(OperationEditorTest, InlayValuesSurviveTheForm)
{
    Cut_VCarveInlayPlug plug;
    // The three lengths differ from one another, so two fields swapped while loading or storing
    // would be noticed.
    plug.inlayDepth = 5.0f;
    plug.surfaceGap = 0.75f;
    plug.glueGap = 0.25f;
    plug.useFinishStepover = true;
    auto dialog = openDialog(&plug);
    Cut_VCarveInlayPlug stored;
    dialog->storeToOperation(&stored);
    EXPECT_FLOAT_EQ(stored.inlayDepth, 5.0f);
    EXPECT_FLOAT_EQ(stored.surfaceGap, 0.75f);
    EXPECT_FLOAT_EQ(stored.glueGap, 0.25f);
    EXPECT_TRUE(stored.useFinishStepover);
}

class FlutePageTest : public OperationEditorTest
{
protected:
    CNCOpWidget_Flute* open(Cut_Flute& flute)
    {
        dialog = openDialog(&flute);
        auto* page = qobject_cast<CNCOpWidget_Flute*>(dialog->page);
        return page;
    }
    // Length type 0 makes the ramp lengths percentages, and type 1 makes them distances. The depth
    // of 2 mm is less than the 3 mm cone of the bit, so the cut stays within the V-shaped part.
    static Cut_Flute percentFlute(float entry, float exit)
    {
        Cut_Flute flute;
        flute.ToolDef = vBit(6.0f, 90.0f);
        flute.finalDepth = 2.0f;
        flute.finalDepth_pcnt = -1.0f;
        flute.entry = RampSettings { RampShape_Linear, 0, entry, 0.0f };
        flute.exit = RampSettings { RampShape_Linear, 0, exit, 0.0f };
        return flute;
    }
    std::unique_ptr<CNCOperationDialog> dialog;
};

TEST_F(FlutePageTest, SwitchingRampUnits)
{
    Cut_Flute flute = percentFlute(25.0f, 25.0f);
    CNCOpWidget_Flute* page = open(flute);
    FlutingPatternWidget* pattern = page->pattern;
    // The run length that percentages refer to. It is read from the widget so that the test does
    // not depend on its actual value.
    const float reference = pattern->referenceLength;
    pattern->cbEntryUnit->setCurrentIndex(1);
    EXPECT_NEAR(mm(pattern->neEntryValue), 0.25f * reference, 0.01f);
    // Only the switch to a distance converts the value. Going back to percent starts the field
    // again at 0 and does not return to 25.
    pattern->cbEntryUnit->setCurrentIndex(0);
    EXPECT_FLOAT_EQ(pattern->neEntryValue->valueAsEntered(false), 0.0f);
}

TEST_F(FlutePageTest, EditedRampShortensTheOther)
{
    Cut_Flute flute = percentFlute(25.0f, 50.0f);
    CNCOpWidget_Flute* page = open(flute);
    FlutingPatternWidget* pattern = page->pattern;
    // 60 and 50 together exceed the whole run, so the ramp that was not edited gives way: the exit
    // drops to 100 - 60 = 40 and nothing is left flat.
    finishEditing(pattern->neEntryValue, QStringLiteral("60"));
    EXPECT_NEAR(pattern->neExitValue->valueAsEntered(false), 40.0f, 0.01f);
    EXPECT_EQ(pattern->lblFlatPercent->text(), QStringLiteral("0%"));

    // A distance ramp keeps at least a tenth of a millimetre.
    pattern->cbExitUnit->setCurrentIndex(1);
    pattern->cbEntryUnit->setCurrentIndex(1);
    const float whole = pattern->referenceLength;
    // An entry as long as the whole run would leave the exit nothing, which is where the minimum
    // applies. The text has two decimals, so the stored entry is compared with a tolerance of
    // 0.01.
    finishEditing(pattern->neEntryValue, QString::number(whole, 'f', 2));
    EXPECT_NEAR(pattern->exit.length, 0.1f, 0.001f);
    EXPECT_NEAR(mm(pattern->neExitValue), 0.1f, 0.001f);

    Cut_Flute stored;
    dialog->storeToOperation(&stored);
    EXPECT_EQ(stored.entry.lengthType, 1);
    EXPECT_NEAR(stored.entry.length, whole, 0.01f);
    EXPECT_EQ(stored.exit.lengthType, 1);
    EXPECT_NEAR(stored.exit.length, 0.1f, 0.001f);
}

TEST_F(FlutePageTest, TwoDistanceRampsLeaveTheWholeRunFlat)
{
    Cut_Flute flute = percentFlute(25.0f, 25.0f);
    // Both ramps are changed from percentages to distances, and the flat percentage does not count
    // distances. It therefore reads 100% although ramps of 10 and 12 mm are set.
    flute.entry.lengthType = 1;
    flute.entry.length = 10.0f;
    flute.exit.lengthType = 1;
    flute.exit.length = 12.0f;
    CNCOpWidget_Flute* page = open(flute);
    EXPECT_EQ(page->pattern->lblFlatPercent->text(), QStringLiteral("100%"));
    EXPECT_FLOAT_EQ(mm(page->pattern->neExitValue), 12.0f);
}

TEST_F(FlutePageTest, WidthAndDepthFollowEachOther)
{
    Cut_Flute flute = percentFlute(25.0f, 25.0f);
    CNCOpWidget_Flute* page = open(flute);
    // A 90 degree V-bit is twice as wide as it is deep.
    EXPECT_NEAR(page->sbFinalWidth->value(), 4.0, 0.01);
    // The width may go from nothing up to the 6 mm diameter of the tool.
    EXPECT_NEAR(page->sbFinalWidth->minimum(), 0.0, 0.01);
    EXPECT_NEAR(page->sbFinalWidth->maximum(), 6.0, 0.01);
    // Editing the width must write the depth back: 3 mm wide on a 90 degree bit is 1.5 mm deep.
    page->sbFinalWidth->setValue(3.0);
    EXPECT_NEAR(mm(page->neFinalDepth), 1.5f, 0.01f);
    // A width beyond the tool's profile leaves the depth.
    page->onMaxFinalWidthChanged(50.0);
    EXPECT_NEAR(mm(page->neFinalDepth), 1.5f, 0.01f);
}

TEST_F(FlutePageTest, IdenticalRefreshesDrawOnce)
{
    Cut_Flute flute = percentFlute(25.0f, 25.0f);
    CNCOpWidget_Flute* page = open(flute);
    dialog->show();
    QApplication::processEvents();
    // Brings the picture up to date for the shown size, so that the key taken below belongs to a
    // settled state.
    page->refresh();
    const QLabel* picture = page->pattern->lblPicture;
    ASSERT_FALSE(picture->pixmap().isNull());
    // Setting a newly drawn pixmap changes this key, so an unchanged key proves that the refresh
    // did not draw again.
    const qint64 drawn = picture->pixmap().cacheKey();
    page->refresh();
    EXPECT_EQ(picture->pixmap().cacheKey(), drawn);

    // Resizes to the same size coalesce into one pending refresh, which draws
    // nothing new.
    QResizeEvent resize(page->size(), page->size());
    // sendEvent delivers at once, so the pending state can be checked on the next line. The second
    // event arrives while that refresh is still waiting.
    QApplication::sendEvent(page, &resize);
    EXPECT_TRUE(page->refreshPending());
    QApplication::sendEvent(page, &resize);
    // The refresh runs later from the event loop, so the test keeps the loop going, for at most
    // ten seconds, until it is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->refreshPending(); }, 10000));
    EXPECT_EQ(picture->pixmap().cacheKey(), drawn);

    // A changed depth changes the shape, so this refresh must draw. Without this step the test
    // would also pass if the picture were never updated.
    typeInto(page->neFinalDepth, QStringLiteral("1"));
    page->refresh();
    EXPECT_NE(picture->pixmap().cacheKey(), drawn);

    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        dialog->resize(1300, 700);
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog->grab().save(QDir(folder).filePath(QStringLiteral("flute-operation.png"))));
    }
}

TEST_F(FlutePageTest, ZeroDepthShowsNoPicture)
{
    Cut_Flute flute = percentFlute(25.0f, 25.0f);
    // A flute without depth has no shape to draw, so the label must be left without a pixmap.
    flute.finalDepth = 0.0f;
    CNCOpWidget_Flute* page = open(flute);
    page->refresh();
    EXPECT_TRUE(page->pattern->lblPicture->pixmap().isNull());
}

TEST_F(FlutePageTest, ActivatingTheDialogSchedulesOneRefresh)
{
    Cut_Flute flute = percentFlute(25.0f, 25.0f);
    CNCOpWidget_Flute* page = open(flute);
    dialog->show();
    dialog->activateWindow();
    // Makes the dialog the active window as far as Qt is concerned, since the window system may
    // ignore or delay the request above.
    QApplication::setActiveWindow(dialog.get());
    // Showing and activating can schedule a refresh of their own. It has to finish first, or the
    // check after the event below would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->refreshPending(); }, 10000));
    ASSERT_EQ(QApplication::activeWindow(), dialog.get());

    // The event itself does not say whether a window became active or inactive, so the handler has
    // to look at which window is active now.
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(dialog.get(), &activation);
    EXPECT_TRUE(page->refreshPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->refreshPending(); }, 10000));

    // Another window being active schedules nothing.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    // The same event as before, but now the other window is active. Nothing may be pending
    // afterwards, and because delivery is immediate no waiting is needed.
    QApplication::sendEvent(dialog.get(), &activation);
    EXPECT_FALSE(page->refreshPending());
}
