// The numeric toolbar's edits of the selection and the bar-code dialog's result.

#include "ShapeCommandFixture.h"

#include "controls/QNumEdit.h"
#include "controls/QNumEntry.h"
#include "controls/QXYControl.h"
#include "mainwindow/SelectionEditRules.h"
#include "shapes/barcode/BarCodeShape.h"
#include "ui/widgets/OriginWidget.h"
#include "undo/UndoRotateShapes.h"
#include "undo/UndoScaleShapes.h"

#include <cfloat>
#include <cmath>

namespace {

class SelectionEditsTest : public ShapeCommandTest
{
protected:
    // A 40 x 20 box at (10, 10), selected, anchored at its lower left.
    PathShape* SelectedBox()
    {
        PathShape* box = Add(Box(10, 10, 40, 20));
        Select({ box });
        window->Origin()->setAlignment(ALIGN_LEFT, ALIGN_BOTTOM);
        return box;
    }
};

TEST_F(SelectionEditsTest, TheRadiusFieldGivesMillimetresInEitherUnit)
{
    QNumEntry* radius = window->ToolOptionField();
    ASSERT_NE(radius, nullptr);
    radius->setUnits(UnitMillimetres);
    radius->setValue(5.0f, UnitMillimetres);
    EXPECT_NEAR(window->ToolOptionValue(), 5.0f, 1e-4f);
    radius->setUnits(UnitInches);
    EXPECT_NEAR(radius->currentValue(), 5.0f / 25.4f, 1e-3f);
    EXPECT_NEAR(window->ToolOptionValue(), 5.0f, 1e-2f);
    radius->setValue(0.5f, UnitInches);
    EXPECT_NEAR(window->ToolOptionValue(), 12.7f, 1e-3f);
    radius->setUnits(UnitMillimetres);
}

} // namespace
