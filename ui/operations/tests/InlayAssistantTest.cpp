/*
 * Tests the V-carve inlay assistant at three levels: started from the operations view, as a wizard
 * driven page by page, and as InlayAssistantBuild::Build called with ready-made choices. The
 * wizard's pages are 0 for what to make, 1 for the carving and clearing tools, 2 for the plug and
 * 3 for the summary; tools arrive through a toolPicker set before a select button's handler is
 * called. Results are read back from the shapes of the project's pages, the registry's cuts and
 * the undo stack. The fixture swaps in its own preferences and message box responder for the
 * length of a test.
 */
#include "OperationsViewTestSupport.h"

#include "app/Preferences.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/Cut_VCarveInlayPlug.h"
#include "cnc/Cut_VCarveInlayPocket.h"
#include "cnc/ToolKind.h"
#include "project/ProjectPage.h"
#include "ui/operations/InlayAssistantBuild.h"
#include "ui/operations/widgets/VCarveInlayWizard.h"
#include "ui_VCarveInlayWizard.h"

#include <QAbstractButton>
#include <QDir>

#include <cmath>

namespace {

// Answers a message box at once with 0 and keeps the request, so a warning neither blocks the test
// nor goes unnoticed.
class RecordingResponder : public MessageBoxResponder
{
public:
    int answer(const MessageRequest& request) override
    {
        requests.append(request);
        return 0;
    }
    QList<MessageRequest> requests;
};

// At 90 degrees the half angle is 45, so the bit's radius at a depth equals that depth: 2 mm deep
// cuts 2 mm to either side, well within the 6 mm radius of the tool. The tests look for the name
// and the 1.5 mm pass depth again in the created operation.
cncToolDef vBit()
{
    cncToolDef tool;
    tool.name = QStringLiteral("V 90");
    tool.type = ToolKind_VBit;
    tool.includedAngle = 90.0f;
    tool.diameter = 12.0f;
    tool.passDepth = 1.5f;
    return tool;
}

cncToolDef endMill(float diameter)
{
    cncToolDef tool;
    tool.name = QStringLiteral("Flat");
    tool.type = ToolKind_EndMill;
    tool.diameter = diameter;
    tool.passDepth = 2.0f;
    return tool;
}

// Choices whose border lies 5 mm out: the V-bit is 2 mm wide in radius at
// the plug's carve depth of 2 mm, and the gap adds 3.
InlayAssistantChoices plugChoices(int outline)
{
    // The carve depth of 2 mm is inlayDepth 1.5 plus surfaceGap 0.5; glueGap does not enter the
    // margin. Outline 0 gives no border and 2 the bounding box; 1 and 3 are the other border
    // kinds. Flags not set here keep their defaults, and tests add what they need.
    InlayAssistantChoices c;
    c.makePlug = true;
    c.hasVbitTool = true;
    c.vbitTool = vBit();
    c.inlayDepth = 1.5f;
    c.surfaceGap = 0.5f;
    c.glueGap = 0.25f;
    c.borderGap = 3.0f;
    c.outlineType = outline;
    return c;
}

// The lambda captures the tool by value, because callers pass temporaries such as vBit() and the
// picker runs long after those are gone. It accepts without showing anything and marks the tool as
// coming from outside the library.
ToolPicker pickerOf(const cncToolDef& tool)
{
    return [tool](QWidget*, const ToolPickRequest&) {
        ToolPickResult result;
        result.accepted = true;
        result.outsideLibrary = true;
        result.tool = tool;
        return result;
    };
}

QAbstractButton* nextButton(QWizard& wizard)
{
    return wizard.button(QWizard::NextButton);
}

} // namespace

class InlayAssistantTest : public OperationsViewTest
{
protected:
    void SetUp() override
    {
        OperationsViewTest::SetUp();
        // The application's pointer is kept and then aimed at a member of this fixture, so
        // TearDown has to put it back before the fixture is destroyed.
        savedPrefs = theApp.preferences;
        theApp.preferences = &prefs;
        SetMessageBoxResponder(&responder);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order. The responder is a fixture member too, and a pointer to
        // it left behind would dangle in the next test.
        SetMessageBoxResponder(nullptr);
        theApp.preferences = savedPrefs;
        OperationsViewTest::TearDown();
    }

    // Follows the page's linked list from its head, so the result has the page's order. Shapes
    // that Build adds come last, which is why tests find the border at the end.
    QList<Shape*> pageShapes(int page) const
    {
        QList<Shape*> shapes;
        for (MinNode* n = project->Page(page)->shapes.head; n; n = n->next)
            shapes.append(static_cast<Shape*>(n));
        return shapes;
    }

    Preferences prefs;
    RecordingResponder responder;

private:
    Preferences* savedPrefs = nullptr;
};

TEST_F(InlayAssistantTest, WithoutASelectionTheAssistantOnlyWarns)
{
    bool opened = false;
    // Called in place of running a dialog modally, so the flag stays false if the assistant gives
    // up before opening its wizard.
    answer = [&opened](QDialog&) {
        opened = true;
        return int(QDialog::Accepted);
    };
    view->RunInlayAssistant();
    ASSERT_EQ(responder.requests.size(), 1);
    EXPECT_EQ(responder.requests[0].title, "No Shapes Selected");
    EXPECT_EQ(responder.requests[0].text, "You must select a set of shapes to V-carve first.");
    EXPECT_FALSE(opened);
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(InlayAssistantTest, APocketOnlyRunSkipsThePlugPageAndMakesThePocketWork)
{
    RectShape* a = addRect(0, 0, 50, 25);
    host.selection = { a };
    // Plays the user while the assistant waits for its dialog: it walks the wizard through its
    // pages and returns the dialog's result. The picker must be in place before the select handler
    // runs.
    answer = [](QDialog& dialog) {
        auto& wizard = dynamic_cast<VCarveInlayWizard&>(dialog);
        wizard.toolPicker = pickerOf(vBit());
        wizard.show();
        wizard.ui->rb1_Pocket->setChecked(true);
        wizard.next();
        EXPECT_EQ(wizard.currentId(), 1);
        EXPECT_FALSE(nextButton(wizard)->isEnabled());
        wizard.on_pbSelectTool_clicked();
        // Two conditions hold Next back on this page: a carving tool, and a clearing tool as long
        // as the clearing group is checked. Unchecking the group drops the second one.
        EXPECT_FALSE(nextButton(wizard)->isEnabled()) << "clearing checked without a tool";
        wizard.ui->groupBox_clear->setChecked(false);
        EXPECT_TRUE(nextButton(wizard)->isEnabled());
        EXPECT_EQ(wizard.ui->lblToolName->text(), "V 90");
        wizard.next();
        // From page 1 straight to 3: page 2 concerns the plug, which a pocket-only run does not
        // make.
        EXPECT_EQ(wizard.currentId(), 3);
        const QString summary = wizard.SummaryHtml();
        EXPECT_TRUE(summary.contains("V-Carve Inlay Pocket"));
        EXPECT_FALSE(summary.contains("V-Carve Inlay Plug"));
        EXPECT_TRUE(summary.contains("Clearing Pass: None"));
        wizard.accept();
        return int(QDialog::Accepted);
    };
    view->RunInlayAssistant();
    ASSERT_EQ(registry.Cuts().size(), 1);
    auto* pocket = dynamic_cast<Cut_VCarveInlayPocket*>(registry.Cuts()[0]);
    ASSERT_TRUE(pocket);
    // The depth was not touched in the wizard, so this is its millimetre default, while the pass
    // depth of 1.5 comes from the picked V-bit.
    EXPECT_FLOAT_EQ(pocket->inlayDepth, 4.0f);
    EXPECT_TRUE(pocket->useFinishStepover);
    EXPECT_FLOAT_EQ(pocket->passDepth, 1.5f);
    EXPECT_EQ(pocket->ToolDef.name, "V 90");
    EXPECT_EQ(registry.ShapesOf(pocket), QList<Shape*> { a });
    EXPECT_EQ(undoCount(), 1);
    // A pocket carves the selected shape itself, so the page gains no copy and no border.
    EXPECT_EQ(pageShapes(0).size(), 1);
}

TEST_F(InlayAssistantTest, BothChoicesFixMirrorAndOutlineOnThePlugPage)
{
    struct Case
    {
        // A plain function pointer is enough, since the lambdas capture nothing; it lets one loop
        // pick the radio button from each new wizard's form.
        QRadioButton* (*choice)(Ui::VCarveInlayWizard&);
        bool fixed;
    } cases[] = {
        { [](Ui::VCarveInlayWizard& f) { return f.rb3_Both; }, true },
        { [](Ui::VCarveInlayWizard& f) { return f.rb4_BothSamePage; }, true },
        { [](Ui::VCarveInlayWizard& f) { return f.rb2_Plug; }, false },
    };
    for (const Case& c : cases) {
        VCarveInlayWizard wizard;
        wizard.toolPicker = pickerOf(vBit());
        wizard.show();
        c.choice(*wizard.ui)->setChecked(true);
        // Cleared before the plug page is entered, so a check mark found there can only have been
        // set by the wizard. For a plug alone it must stay cleared and remain the user's choice.
        wizard.ui->cbMirrorShapes->setChecked(false);
        wizard.next();
        wizard.on_pbSelectTool_clicked();
        wizard.ui->groupBox_clear->setChecked(false);
        wizard.next();
        ASSERT_EQ(wizard.currentId(), 2);
        EXPECT_EQ(wizard.ui->cbMirrorShapes->isChecked(), c.fixed);
        EXPECT_EQ(wizard.ui->cbMirrorShapes->isEnabled(), !c.fixed);
        EXPECT_TRUE(wizard.ui->cbCreateOutline->isChecked());
        EXPECT_EQ(wizard.ui->cbCreateOutline->isEnabled(), !c.fixed);
    }
}

TEST_F(InlayAssistantTest, WithoutAnOutlineThereIsNoCutOut)
{
    VCarveInlayWizard wizard;
    wizard.toolPicker = pickerOf(endMill(3.0f));
    wizard.show();
    wizard.ui->rb2_Plug->setChecked(true);
    wizard.ui->gbCutout->setChecked(true);
    wizard.next();
    wizard.ui->groupBox_clear->setChecked(false);
    // Set by hand to get past the tool page, because the picker of this test hands out an end mill
    // meant for the cut-out.
    wizard.hasVbitTool = true;
    wizard.next();
    ASSERT_EQ(wizard.currentId(), 2);
    EXPECT_FALSE(nextButton(wizard)->isEnabled()) << "cut-out checked without a tool";
    wizard.on_pbCutout_SelectTool_clicked();
    EXPECT_TRUE(nextButton(wizard)->isEnabled());
    // The cut-out follows the border, so dropping the border must uncheck and disable the cut-out
    // group even though its tool has already been picked. The summary and the accepted choices
    // have to agree with that.
    wizard.ui->cbCreateOutline->setChecked(false);
    EXPECT_FALSE(wizard.ui->gbCutout->isChecked());
    EXPECT_FALSE(wizard.ui->gbCutout->isEnabled());
    EXPECT_FALSE(wizard.ui->frameOutline->isEnabled());
    const QString summary = wizard.SummaryHtml();
    EXPECT_TRUE(summary.contains("Border: None"));
    EXPECT_TRUE(summary.contains("Cut Out: None"));
    wizard.accept();
    EXPECT_EQ(wizard.outlineType, 0);
    EXPECT_FALSE(wizard.cutOutPlug);
}

TEST_F(InlayAssistantTest, TheBoundingBoxBorderLiesTheMarginOutside)
{
    RectShape* a = addRect(50, 25, 50, 25); // 100 x 50 about (50, 25)
    const InlayAssistantChoices choices = plugChoices(2);
    EXPECT_NEAR(InlayAssistantBuild::BorderMargin(choices), 5.0f, 1e-4);
    InlayAssistantBuild::Build(choices, { a }, "V-Carve Inlay Assistant");
    const QList<Shape*> shapes = pageShapes(0);
    ASSERT_EQ(shapes.size(), 2);
    auto* border = dynamic_cast<RectShape*>(shapes[1]);
    ASSERT_TRUE(border);
    // The selection covers 0..100 by 0..50. With 5 mm added on all sides the border runs from -5
    // to 105 and from -5 to 55, hence 110 by 60.
    const Rect2 b = border->GetBounds();
    EXPECT_NEAR(b.width, 110.0f, 1e-3);
    EXPECT_NEAR(b.height, 60.0f, 1e-3);
    EXPECT_NEAR(b.x, -5.0f, 1e-3);
    EXPECT_NEAR(b.y, -5.0f, 1e-3);
    ASSERT_EQ(registry.Cuts().size(), 1);
    // The plug's operation takes the border as well as the selected shape.
    EXPECT_EQ(registry.ShapesOf(registry.Cuts()[0]).size(), 2);
    EXPECT_EQ(undoCount(), 1);
    EXPECT_EQ(newestStep()->DisplayName(), "V-Carve Inlay Assistant");
}

TEST_F(InlayAssistantTest, OutlineKindsGiveBordersAroundThePlug)
{
    for (int outline : { 1, 3 }) {
        RectShape* a = addRect(0, 0, 20, 10);
        // Undo removes the border and the operation but leaves the rectangle added by the test, so
        // the second round starts with one more shape on the page and needs its own count.
        const qsizetype before = pageShapes(0).size();
        InlayAssistantBuild::Build(plugChoices(outline), { a }, "V-Carve Inlay Assistant");
        const QList<Shape*> shapes = pageShapes(0);
        ASSERT_EQ(shapes.size(), before + 1) << outline;
        // The rectangle measures 40 by 20, and 5 mm on either side gives 50 by 30 for both border
        // kinds.
        const Rect2 b = shapes.last()->GetBounds();
        EXPECT_NEAR(b.width, 50.0f, 0.2f) << outline;
        EXPECT_NEAR(b.height, 30.0f, 0.2f) << outline;
        UndoManager::Instance().Undo();
        EXPECT_EQ(pageShapes(0).size(), before) << outline;
        EXPECT_TRUE(registry.Cuts().isEmpty());
        // Empties the undo history so that nothing from this round is left for the next one.
        UndoManager::Instance().Clear();
    }
}

TEST_F(InlayAssistantTest, BothOnANewPageMirrorsDuplicatesAndCutsOutTheBorder)
{
    RectShape* a = addRect(10, 0, 10, 5);
    RectShape* b = addRect(40, 0, 5, 5);
    InlayAssistantChoices c = plugChoices(2);
    c.makePocket = true;
    c.mirrorShapes = true;
    // A pass has two flags, one for being wanted and one for having a tool; both are set, as a
    // finished wizard would leave them.
    c.useClearing = c.hasClearTool = true;
    c.clearTool = endMill(3.0f);
    c.cutOutPlug = c.hasCutoutTool = true;
    c.cutoutTool = endMill(6.0f);
    InlayAssistantBuild::Build(c, { a, b }, "V-Carve Inlay Assistant");

    ASSERT_EQ(project->PageCount(), 2);
    // The plug gets a new page, which also becomes the current one; the pocket keeps using the
    // originals on page 0.
    EXPECT_EQ(project->CurrentPageIndex(), 1);
    const QList<Shape*> plug = pageShapes(1);
    ASSERT_EQ(plug.size(), 3); // two mirrored copies and the border
    // Mirrored about x = 25, the middle of the selection's bounds 0..45.
    EXPECT_NEAR(plug[0]->GetBounds().x, 25.0f, 1e-3);
    // Mirroring takes x to 45 - x, so the first rectangle's 0..20 becomes 25..45 and the second
    // one's 35..45 becomes 0..10.
    EXPECT_NEAR(plug[1]->GetBounds().x, 0.0f, 1e-3);
    EXPECT_EQ(pageShapes(0), (QList<Shape*> { a, b }));

    // Each clearing pass runs before the carving it clears for.
    const QList<CutSetting*> ops = registry.Cuts();
    ASSERT_EQ(ops.size(), 5);
    QList<int> types;
    for (CutSetting* op : ops)
        types.append(op->GetType());
    // In order: clearing and carving of the pocket (16, 18), clearing and carving of the plug (16,
    // 17), and last the profile (0) that cuts the plug out. The indexes into ops below rely on
    // this order.
    ASSERT_EQ(types, (QList<int> { 16, 18, 16, 17, 0 }));
    CutSetting* pocket = ops[1];
    CutSetting* plugOp = ops[3];
    EXPECT_EQ(registry.ShapesOf(pocket).size(), 2);
    EXPECT_TRUE(registry.ShapesOf(pocket).contains(a));
    EXPECT_EQ(registry.ShapesOf(ops[0]).size(), 2);
    EXPECT_EQ(registry.ShapesOf(plugOp).size(), 3);
    // The plug's clearing covers the same three shapes as its carving, border included, while the
    // cut-out takes the border alone.
    EXPECT_EQ(registry.ShapesOf(ops[2]).size(), 3);
    EXPECT_EQ(registry.ShapesOf(ops[4]), QList<Shape*> { plug[2] });
    EXPECT_TRUE(pocket->isLinkPrimary);
    EXPECT_TRUE(plugOp->isLinkPrimary);
    // A clearing pass is linked to the carving it belongs to, which is the primary of the pair;
    // the two pairs must not be crossed.
    EXPECT_EQ(ops[0]->LinkPrimary(), pocket);
    EXPECT_EQ(ops[2]->LinkPrimary(), plugOp);
    auto* cutout = dynamic_cast<Cut_Profile*>(ops[4]);
    ASSERT_TRUE(cutout);
    // The whole stock: the depth follows the thickness as a percentage.
    EXPECT_FLOAT_EQ(cutout->finalDepth_pcnt, 100.0f);
    EXPECT_GT(cutout->finalDepth, 0.0f);
    EXPECT_EQ(cutout->whichSide, 0);
    EXPECT_EQ(cutout->ToolDef.diameter, 6.0f);
    auto* plugKind = dynamic_cast<Cut_VCarveInlayPlug*>(plugOp);
    ASSERT_TRUE(plugKind);
    EXPECT_FLOAT_EQ(plugKind->glueGap, 0.25f);
    EXPECT_FLOAT_EQ(plugKind->surfaceGap, 0.5f);
    EXPECT_FLOAT_EQ(plugKind->inlayDepth, 1.5f);

    // Page, copies, border and all five operations form one undo step, so a single Undo has to
    // remove them together and leave the originals where they were.
    EXPECT_EQ(undoCount(), 1);
    UndoManager::Instance().Undo();
    EXPECT_TRUE(registry.Cuts().isEmpty());
    EXPECT_EQ(project->PageCount(), 1);
    EXPECT_EQ(pageShapes(0), (QList<Shape*> { a, b }));
    EXPECT_FALSE(a->GetBounds().x < 0.0f);
}

TEST_F(InlayAssistantTest, BothOnTheSamePageMovesThePlugRightAndAPlugAloneMirrorsTheSelection)
{
    RectShape* a = addRect(0, 0, 10, 5); // bounds -10..10
    InlayAssistantChoices same = plugChoices(0);
    same.makePocket = true;
    same.plugOnSamePage = true;
    same.mirrorShapes = true;
    InlayAssistantBuild::Build(same, { a }, "V-Carve Inlay Assistant");
    ASSERT_EQ(pageShapes(0).size(), 2);
    // The copy moves right by the selection's width of 20 plus a gap of 25, so its left edge goes
    // from -10 to 15. Mirroring a rectangle about its own middle does not change its bounds.
    EXPECT_NEAR(pageShapes(0)[1]->GetBounds().x, -10.0f + 20.0f + 25.0f, 1e-3);
    EXPECT_NEAR(a->GetBounds().x, -10.0f, 1e-3);
    UndoManager::Instance().Undo();

    RectShape* b = addRect(30, 0, 10, 5);
    InlayAssistantChoices alone = plugChoices(0);
    alone.mirrorShapes = true;
    // A mirrored rectangle has the same bounds as before, so a point off its centre has to show
    // the flip: 35 goes to 25, which is 10 less.
    const Point2 probe(5.0f, 0.0f);
    const Point2 before = b->Transform.Map(probe);
    InlayAssistantBuild::Build(alone, { b }, "V-Carve Inlay Assistant");
    // The two rectangles of this test and nothing more: a plug on its own mirrors the selected
    // shape in place instead of copying it, and outline 0 adds no border.
    EXPECT_EQ(pageShapes(0).size(), 2);
    // Mirrored about its own centre x = 30: the probe maps to the other side.
    EXPECT_NEAR(b->Transform.Map(probe).x, before.x - 10.0f, 1e-3);
    EXPECT_EQ(registry.ShapesOf(registry.Cuts()[0]), QList<Shape*> { b });
}

TEST_F(InlayAssistantTest, StoredDefaultsApplyOnlyWhenAllFourAreThere)
{
    prefs.VInlayDepth = 6.0f;
    prefs.VInlaySurfaceGap = 2.0f;
    prefs.VInlayGlueGap = 1.0f;
    prefs.VInlayBorderGap = 7.0f;
    binding->cncSetup.ProjUnits = 0; // an inch project: the stored values still win
    {
        // The fields are filled when the wizard is constructed, so each block builds a new one
        // after the preferences or units have changed.
        VCarveInlayWizard wizard;
        EXPECT_FLOAT_EQ(wizard.ui->sbDepth->value(UnitMillimetres, false), 6.0f);
        EXPECT_FLOAT_EQ(wizard.ui->sbSurfaceGap->value(UnitMillimetres, false), 2.0f);
        EXPECT_FLOAT_EQ(wizard.ui->sbGlueGap->value(UnitMillimetres, false), 1.0f);
        EXPECT_FLOAT_EQ(wizard.ui->sbBorderGap->value(UnitMillimetres, false), 7.0f);
    }
    // A negative value counts as not stored. One of them is enough to drop all four, so the depth
    // falls back from 6 to the inch default of 0.15, or 3.81 mm.
    prefs.VInlayGlueGap = -1.0f;
    {
        VCarveInlayWizard wizard;
        EXPECT_NEAR(wizard.ui->sbDepth->value(UnitMillimetres, false), 0.15f * 25.4f, 1e-3);
        // The border field shows one decimal of millimetres.
        EXPECT_NEAR(wizard.ui->sbBorderGap->value(UnitMillimetres, false), 0.25f * 25.4f, 0.051f);
    }
    binding->cncSetup.ProjUnits = 1;
    {
        VCarveInlayWizard wizard;
        EXPECT_FLOAT_EQ(wizard.ui->sbDepth->value(UnitMillimetres, false), 4.0f);
        EXPECT_FLOAT_EQ(wizard.ui->sbSurfaceGap->value(UnitMillimetres, false), 1.5f);
        EXPECT_FLOAT_EQ(wizard.ui->sbGlueGap->value(UnitMillimetres, false), 0.5f);
        EXPECT_FLOAT_EQ(wizard.ui->sbBorderGap->value(UnitMillimetres, false), 3.0f);
        wizard.ui->cbSetAsDefaults->setChecked(true);
        wizard.accept();
    }
    // Accepting with the box checked writes the fields back, replacing the 6.0 and the -1.0 set
    // above.
    EXPECT_FLOAT_EQ(prefs.VInlayDepth, 4.0f);
    EXPECT_FLOAT_EQ(prefs.VInlayGlueGap, 0.5f);
    EXPECT_TRUE(forwarder.events.contains(1003u));
}

TEST_F(InlayAssistantTest, ScreenshotOfThePlugPage)
{
    const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    // Runs only when a target directory is given, since it checks little and is there to produce a
    // picture.
    if (dir.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    VCarveInlayWizard wizard;
    wizard.toolPicker = pickerOf(vBit());
    wizard.show();
    wizard.next();
    wizard.on_pbSelectTool_clicked();
    wizard.ui->groupBox_clear->setChecked(false);
    wizard.next();
    // Lets pending layout and paint events run first, so that the grabbed picture shows the
    // finished page.
    QCoreApplication::processEvents();
    ASSERT_EQ(wizard.currentId(), 2);
    ASSERT_TRUE(wizard.grab().save(QDir(dir).filePath("inlay-assistant-page2.png")));
}

TEST_F(InlayAssistantTest, CancelCreatesNothingAndTheSummaryNamesTheChoices)
{
    RectShape* a = addRect(0, 0, 10, 10);
    host.selection = { a };
    answer = [](QDialog&) { return int(QDialog::Rejected); };
    view->RunInlayAssistant();
    EXPECT_EQ(undoCount(), 0);
    EXPECT_TRUE(registry.Cuts().isEmpty());
    EXPECT_TRUE(responder.requests.isEmpty());

    VCarveInlayWizard wizard;
    wizard.show();
    wizard.toolPicker = pickerOf(vBit());
    wizard.next();
    wizard.on_pbSelectTool_clicked();
    // The picker is swapped between the two selections, so the V-bit becomes the carving tool and
    // the end mill serves for clearing and, further down, for the cut-out.
    wizard.toolPicker = pickerOf(endMill(3.0f));
    wizard.on_pbClear_SelectTool_clicked();
    EXPECT_TRUE(nextButton(wizard)->isEnabled());
    wizard.next();
    wizard.ui->rbOutline_Bound->setChecked(true);
    wizard.ui->gbCutout->setChecked(true);
    wizard.on_pbCutout_SelectTool_clicked();
    wizard.next();
    ASSERT_EQ(wizard.currentId(), 3);
    const QString html = wizard.ui->tbSumnmary->toHtml();
    const QString summary = wizard.SummaryHtml();
    // One bold heading for the pocket and one for the plug; the first page was left at its
    // default, which makes both.
    EXPECT_EQ(summary.count("<b>"), 2);
    EXPECT_TRUE(summary.contains(QString::fromUtf8("V-Carve Tool: 90.0° V-Bit, ")));
    EXPECT_TRUE(summary.contains("Clearing Pass: Enabled - "));
    EXPECT_TRUE(summary.contains("Mirror Shapes: Yes"));
    EXPECT_TRUE(summary.contains("Border: Bounding Box (3.0 mm)"));
    EXPECT_TRUE(summary.contains("Cut Out: Enabled - "));
    EXPECT_TRUE(html.contains("Bounding Box"));
    wizard.accept();
    // The wizard's own fields are read after accept(), and they must match what the summary
    // announced before it.
    EXPECT_TRUE(wizard.makePocket && wizard.makePlug && !wizard.plugOnSamePage);
    EXPECT_EQ(wizard.outlineType, 2);
    EXPECT_TRUE(wizard.hasClearTool && wizard.hasCutoutTool && wizard.useClearing && wizard.cutOutPlug);
    EXPECT_EQ(wizard.clearTool.diameter, 3.0f);
    EXPECT_FALSE(wizard.clearTool.guid.isEmpty());
}
