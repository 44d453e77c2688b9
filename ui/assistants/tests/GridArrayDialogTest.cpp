// The grid array dialog over a 10 mm square: the live result in both modes,
// counts derived from totals, the spacing modes, the 1 x 1 warning and what
// it remembers.
#include "ui/assistants/GridArrayDialog.h"

#include "AssistantTestSupport.h"

#include "core/AppContext.h"
#include "shapes/ArrayShape.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

namespace {

class GridArrayDialogTest : public AssistantFixture
{
protected:
    void SetUp() override
    {
        AssistantFixture::SetUp();
        theApp.designUnits.SetType(0);
        square = AddPolyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    }
    void TearDown() override
    {
        dialog.reset();
        theApp.designUnits.SetType(0);
        AssistantFixture::TearDown();
    }
    // Opens the dialog as the main window does; virtual by the preference.
    void Open(bool virtualMode, ArrayShape* edited = nullptr)
    {
        prefs.GridArray_CreateVirtual = virtualMode;
        dialog = std::make_unique<GridArrayDialog>(host, nullptr, true, edited);
        dialog->showCopyOperations = true;
        dialog->show();
    }
    template<class T> T* Child(const char* name) const { return dialog->findChild<T*>(QLatin1String(name)); }
    QSpinBox* Int(const char* name) const { return Child<QSpinBox>(name); }
    QDoubleSpinBox* Number(const char* name) const { return Child<QDoubleSpinBox>(name); }
    QCheckBox* Box(const char* name) const { return Child<QCheckBox>(name); }
    int PageShapes() const
    {
        int n = 0;
        for (MinNode* m = project.CurrentPage()->shapes.head; m; m = m->next)
            ++n;
        return n;
    }
    float LeftmostCopyX() const
    {
        float x = 1e9f;
        for (Shape* copy : dialog->preview.MaterializedCopies)
            x = std::min(x, copy->GetBounds().x);
        return x;
    }

    PathShape* square = nullptr;
    std::unique_ptr<GridArrayDialog> dialog;
    MessageRecorder messages;
};

} // namespace

TEST_F(GridArrayDialogTest, RealCopiesFollowTheControlsAndCancelTakesThemOff)
{
    Select({ square });
    Open(false);
    EXPECT_FALSE(dialog->Virtual());
    EXPECT_EQ(PageShapes(), 2) << "the square and the working array";
    Int("sbCols")->setValue(3);
    Int("sbRows")->setValue(2);
    EXPECT_EQ(dialog->Copies().size(), 5);
    EXPECT_EQ(PageShapes(), 7);
    EXPECT_EQ(Child<QLabel>("lblTotalSize")->text(), QStringLiteral("Total Size: 40 mm x 25 mm  (Count: 6)"));
    EXPECT_DOUBLE_EQ(Number("sbTotalWidth")->value(), 40.0);

    dialog->reject();
    dialog->cancelAndDiscard();
    EXPECT_TRUE(dialog->Copies().isEmpty());
    EXPECT_EQ(PageShapes(), 1);
    EXPECT_EQ(square->OwnerArray, nullptr);
}

TEST_F(GridArrayDialogTest, SwitchingModesLeavesNoStrayCopies)
{
    Select({ square });
    Open(true);
    ArrayShape* working = dialog->Array();
    ASSERT_NE(working, nullptr);
    Int("sbCols")->setValue(4);
    EXPECT_EQ(working->GetTransformRows().value(0).size(), 4);
    EXPECT_EQ(square->OwnerArray, working);
    for (int round = 0; round < 3; ++round) {
        Box("cbVirtualArray")->click(); // to real
        ASSERT_FALSE(dialog->Virtual());
        EXPECT_EQ(dialog->Copies().size(), 3) << round;
        EXPECT_EQ(PageShapes(), 2 + 3) << round;
        EXPECT_TRUE(working->Params.MaterializedCopies.isEmpty());
        EXPECT_EQ(square->OwnerArray, nullptr) << "real copies are made of a plain shape";
        Box("cbVirtualArray")->click(); // back to virtual
        ASSERT_TRUE(dialog->Virtual());
        EXPECT_TRUE(dialog->Copies().isEmpty()) << round;
        EXPECT_EQ(PageShapes(), 2) << round;
        EXPECT_EQ(working->Sources, QList<Shape*> { square });
        EXPECT_EQ(working->Params.Columns, 4) << "the counts come back from the controls";
    }
}

TEST_F(GridArrayDialogTest, AnEmptyVirtualArrayWarnsOnOkAndStaysOpen)
{
    Open(true);
    EXPECT_EQ(Child<QLabel>("lblTotalSize")->text(), QStringLiteral("Total Size:"));
    EXPECT_DOUBLE_EQ(Number("sbTotalWidth")->value(), 5.0) << "no sources: the totals are left alone";
    prefs.GridArray_XSpace = 5.0f;
    Number("sbColSpacing")->setValue(8.0);
    dialog->accept();
    EXPECT_EQ(messages.titles, QStringList { QStringLiteral("Invalid virtual array size") });
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(dialog->isVisible()) << "No returns to the dialog";
    EXPECT_FLOAT_EQ(prefs.GridArray_XSpace, 5.0f) << "nothing is stored";
}

TEST_F(GridArrayDialogTest, OkStoresTheRememberedSettings)
{
    EventRecorder events;
    Select({ square });
    Open(false);
    Child<QRadioButton>("rbRowSpaceCenters")->click();
    Number("sbColSpacing")->setValue(7.5);
    Box("cbColReverse")->click();
    Box("cbRowShiftHalf")->click();
    Box("cbRandomOrientation")->click();
    Int("sbRandomSeed")->setValue(42);
    Box("cbGroupResults")->click();
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(prefs.GridArray_BetweenCentersY);
    EXPECT_FALSE(prefs.GridArray_BetweenCentersX);
    EXPECT_FLOAT_EQ(prefs.GridArray_XSpace, 7.5f);
    EXPECT_FLOAT_EQ(prefs.GridArray_YSpace, 15.0f) << "the row spacing as centres: 5 + the height";
    EXPECT_TRUE(prefs.GridArray_XReverse);
    EXPECT_TRUE(prefs.GridArray_YShiftByHalf);
    EXPECT_TRUE(prefs.GridArray_RandomOrientation);
    EXPECT_EQ(prefs.GridArray_RandomSeed, 42);
    EXPECT_FALSE(prefs.GridArray_GroupResults);
    EXPECT_FALSE(prefs.GridArray_CreateVirtual);
    QCoreApplication::processEvents();
    EXPECT_EQ(events.Count(1026), 1);
}

TEST_F(GridArrayDialogTest, SwitchingToCentresAddsTheSourceWidthAndMovesNothing)
{
    struct Case
    {
        int units;
        double before, after;
    };
    const Case cases[] = { { 0, 5.0, 15.0 }, { 2, 5.0 * 0.03937008, 15.0 * 0.03937008 } };
    for (const Case& c : cases) {
        theApp.designUnits.SetType(c.units);
        Select({ square });
        Open(false);
        Int("sbCols")->setValue(3);
        const float x = LeftmostCopyX();
        EXPECT_NEAR(Number("sbColSpacing")->value(), c.before, 1e-4) << c.units;
        Child<QRadioButton>("rbColSpaceCenters")->click();
        EXPECT_NEAR(Number("sbColSpacing")->value(), c.after, 1e-4) << c.units;
        EXPECT_NEAR(LeftmostCopyX(), x, 1e-3) << c.units;
        Child<QRadioButton>("rbColSpaceEdges")->click();
        EXPECT_NEAR(Number("sbColSpacing")->value(), c.before, 1e-4) << c.units;
        dialog.reset();
    }
}

TEST_F(GridArrayDialogTest, ATotalWidthGivesTheColumnCountAndStaysInItsField)
{
    struct Case
    {
        double total, spacing, rowShift;
        int columns;
    };
    // W = 10: floor((T + s) / (W + s)); totals not above W give one column;
    // a positive row shift is taken off the total first; padding at or below
    // -W gives one.
    const Case cases[] = {
        { 50, 5, 0, 3 },
        { 55, 5, 0, 4 },
        { 100, 0, 0, 10 },
        { 10, 5, 0, 1 },
        { 9, 0, 0, 1 },
        { 55, 5, 6, 3 },
        { 55, -10, 0, 1 },
        { 55, -12, 0, 1 },
        { 55, 5, -6, 4 },
    };
    Select({ square });
    Open(false);
    Int("sbRows")->setValue(2);
    for (const Case& c : cases) {
        Number("sbColSpacing")->setValue(c.spacing);
        Number("sbRowShift")->setValue(c.rowShift);
        Number("sbTotalWidth")->setValue(c.total);
        EXPECT_EQ(Int("sbCols")->value(), c.columns) << c.total << " " << c.spacing << " " << c.rowShift;
        EXPECT_DOUBLE_EQ(Number("sbTotalWidth")->value(), c.total) << "the typed total stays";
        EXPECT_EQ(dialog->Copies().size(), c.columns * 2 - 1);
        Int("sbCols")->setValue(1);
    }
}

TEST_F(GridArrayDialogTest, ShiftByHalfDisablesAndOverridesTheShiftField)
{
    Select({ square });
    Open(false);
    Int("sbCols")->setValue(2);
    Number("sbColShift")->setValue(4.0);
    const auto oddColumnY = [&] { return dialog->Copies().value(0)->GetBounds().y; };
    EXPECT_FLOAT_EQ(oddColumnY(), 4.0f);
    Box("cbColShiftHalf")->click();
    EXPECT_FALSE(Number("sbColShift")->isEnabled());
    EXPECT_FLOAT_EQ(oddColumnY(), 7.5f) << "half the row pitch, 10 + 5";
    Number("sbColShift")->setValue(9.0);
    EXPECT_FLOAT_EQ(oddColumnY(), 7.5f) << "the field is ignored";
    Box("cbColShiftHalf")->click();
    EXPECT_TRUE(Number("sbColShift")->isEnabled());
    EXPECT_DOUBLE_EQ(Number("sbColShift")->value(), 9.0);
    EXPECT_FLOAT_EQ(oddColumnY(), 9.0f);
}

TEST_F(GridArrayDialogTest, EditingKeepsAndGivesBackEverySettingOfTheArray)
{
    auto* array = new ArrayShape;
    array->Params.Columns = 3;
    array->Params.Rows = 2;
    array->Params.ColumnSpacing = 2.5f;
    array->Params.UseCopyCallback = false; // not shown in virtual mode
    array->Params.IncAmount = 4;
    array->AddSourceShape(square, true, false);
    Add(array);
    Select({ square });
    Open(true, array);
    EXPECT_TRUE(dialog->Editing());
    EXPECT_EQ(Int("sbCols")->value(), 3);
    EXPECT_DOUBLE_EQ(Number("sbColSpacing")->value(), 2.5);
    EXPECT_EQ(Int("sbVariableInc")->value(), 4);
    EXPECT_FALSE(Box("cbSelectResults")->isVisible());

    Int("sbCols")->setValue(6);
    Number("sbColSpacing")->setValue(1.0);
    EXPECT_EQ(array->Params.Columns, 6) << "live";
    EXPECT_FALSE(array->Params.UseCopyCallback) << "a hidden choice is left as it was";

    const ArrayParams opening = dialog->OpeningParameters();
    EXPECT_EQ(opening.Columns, 3);
    EXPECT_FLOAT_EQ(opening.ColumnSpacing, 2.5f);
    EXPECT_EQ(opening.IncAmount, 4);
    EXPECT_FALSE(opening.UseCopyCallback);
    dialog->reject();
    dialog->cancelAndDiscard();
    dialog.reset();
    EXPECT_EQ(square->OwnerArray, array) << "an edited array is never discarded by the dialog";
}

// The dialog beside the page it fills (for a look under a real display).
TEST_F(GridArrayDialogTest, Picture)
{
    Shape* hexagon = AddPolygonPath(6, Point2(20, 20), 6);
    Select({ hexagon });
    Open(false);
    Int("sbCols")->setValue(4);
    Int("sbRows")->setValue(3);
    Box("cbColMirrorAltsY")->click();
    QImage page = view.Render(nullptr, &project);
    const QImage form = dialog->grab().toImage();
    QImage picture(
        page.width() + form.width(), std::max(page.height(), form.height()), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.drawImage(0, 0, page);
    p.drawImage(page.width(), 0, form);
    p.end();
    SavePicture(picture, "grid-array.png");
}
