/*
 * Checks how the two print and cut targets are taken, validated, dropped and painted. Setting a
 * target pairs the centre of a shape in the design with the position the protocol reports at that
 * moment, less the device's process offset. The first has to be set before the second, which is
 * accepted only if it lies far enough from it both in the design and on the machine. Validate
 * later compares the shapes with what was recorded and has both targets reset when one no longer
 * fits. The fixture puts its own project and device in the application's place and restores the
 * former ones afterwards.
 */
#include "machine/PrintCutState.h"

#include "machine/tests/MachineTestSupport.h"
#include "project/Project.h"
#include "shapes/PathShape.h"

#include <QImage>
#include <QPainter>

namespace {

// A machine that stands wherever the test puts it. With answers false the read fails, as when no
// position is to be had.
class PositionProtocol : public RecordingProtocol
{
public:
    bool GetPosition(float& x, float& y, float& z, bool& zValid, float& a, bool& aValid) override
    {
        x = at.x;
        y = at.y;
        z = a = 0;
        // Z and A are reported as not known, so a target has to become valid from X and Y alone.
        zValid = aValid = false;
        return answers;
    }
    Point2 at;
    bool answers = true;
};

// A closed square with its lower corner at x, y; the modulo joins the last line back to vertex 0.
// Its centre is what the tests count on: side 10 at (100, 50) gives (105, 55).
PathShape* Square(float x, float y, float side)
{
    auto* p = new PathShape;
    const Point2 corners[] = { { x, y }, { x + side, y }, { x + side, y + side }, { x, y + side } };
    for (const Point2& c : corners)
        p->AddVert(c);
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    return p;
}

class PrintCutStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before MakeCurrent, which puts the test's project in its place.
        savedProject = theApp.project;
        savedDevice = theApp.currentDevice;
        project.MakeCurrent();
        theApp.currentDevice = &device;
        a = Square(0, 0, 10);
        b = Square(100, 50, 10);
        project.AddShape(a, false);
        project.AddShape(b, false);
        state.setActionsChecked = [this](bool f, bool s) { checked = { f, s }; };
        // Counts the resets Validate asks for and also carries them out, as the owner of the state
        // is expected to.
        state.resetPrintAndCut = [this] {
            ++resets;
            state.Reset();
        };
    }
    void TearDown() override
    {
        theApp.project = savedProject;
        theApp.currentDevice = savedDevice;
    }
    // Sets two good targets. The machine points differ by (100, 50), just as the centres (5, 5)
    // and (105, 55) do, so both distances are well over the limit.
    void SetBoth()
    {
        protocol.at = Point2(20, 30);
        state.SetFirstTarget(a, &protocol);
        protocol.at = Point2(120, 80);
        state.SetSecondTarget(b, &protocol);
        ASSERT_TRUE(state.first.valid);
        ASSERT_TRUE(state.second.valid);
    }

    Project* savedProject = nullptr;
    UserDeviceDef* savedDevice = nullptr;
    Project project;
    UserDeviceDef device;
    PositionProtocol protocol;
    PrintCutState state;
    PathShape* a = nullptr;
    PathShape* b = nullptr;
    std::pair<bool, bool> checked { true, true };
    int resets = 0;
};

TEST_F(PrintCutStateTest, TargetsRecordDesignAndMachinePositions)
{
    SetBoth();
    EXPECT_FLOAT_EQ(state.first.designPos.x, 5);
    EXPECT_FLOAT_EQ(state.first.designPos.y, 5);
    EXPECT_FLOAT_EQ(state.second.designPos.x, 105);
    EXPECT_FLOAT_EQ(state.second.machinePos.y, 80);

    // A failed read must drop a target that was valid before, not leave the old position standing.
    protocol.answers = false;
    state.SetFirstTarget(a, &protocol);
    EXPECT_FALSE(state.first.valid);

    state.Reset();
    EXPECT_EQ(state.first.targetShape, nullptr);
    EXPECT_FALSE(state.second.valid);
    EXPECT_FLOAT_EQ(state.second.designPos.x, 0);
}

TEST_F(PrintCutStateTest, ProcessOffsetIsTakenOffTheMachinePosition)
{
    device.EnableProcessOffset = true;
    device.ProcessOffsetX = 2;
    device.ProcessOffsetY = -3;
    protocol.at = Point2(20, 30);
    state.SetFirstTarget(a, &protocol);
    // 20 - 2 is 18 and 30 - (-3) is 33: a negative offset moves the position up.
    EXPECT_FLOAT_EQ(state.first.machinePos.x, 18);
    EXPECT_FLOAT_EQ(state.first.machinePos.y, 33);
}

TEST_F(PrintCutStateTest, SecondTargetNeedsAMillimetreOfSeparation)
{
    protocol.at = Point2(20, 30);
    state.SetFirstTarget(a, &protocol);
    // 0.5 mm apart on the machine
    protocol.at = Point2(20.5f, 30);
    state.SetSecondTarget(b, &protocol);
    EXPECT_FALSE(state.second.valid);
    // 0.5 mm apart in the design
    PathShape* near = Square(0.5f, 0, 10);
    project.AddShape(near, false);
    protocol.at = Point2(120, 80);
    state.SetSecondTarget(near, &protocol);
    EXPECT_FALSE(state.second.valid);
    // The same machine position is accepted with b, so it was the design distance, (5.5, 5)
    // against (5, 5), that ruled out the other square. The first target outlives both refusals.
    state.SetSecondTarget(b, &protocol);
    EXPECT_TRUE(state.second.valid);
}

TEST_F(PrintCutStateTest, MovingOrDeletingATargetClearsBoth)
{
    SetBoth();
    state.Validate();
    EXPECT_EQ(checked, std::make_pair(true, true));
    EXPECT_EQ(resets, 0);

    // A thousandth of a millimetre is enough: once both are set, the design must not move at all.
    a->Translate(Point2(0.001f, 0));
    state.Validate();
    EXPECT_FALSE(state.first.valid);
    EXPECT_FALSE(state.second.valid);
    EXPECT_EQ(resets, 1);

    a->Translate(Point2(-0.001f, 0));
    SetBoth();
    // Removing a shape does not delete it, so the test has to. It does so after Validate, as the
    // state still points to the shape until then.
    project.RemoveShape(b, false);
    state.Validate();
    EXPECT_FALSE(state.first.valid);
    EXPECT_FALSE(state.second.valid);
    EXPECT_EQ(resets, 2);
    delete b;
}

TEST_F(PrintCutStateTest, DeletingTheFirstClearsBothButAFirstAloneMayMove)
{
    protocol.at = Point2(20, 30);
    state.SetFirstTarget(a, &protocol);
    // With no second target set, even a move of 3 mm keeps the first; the count of one reset at
    // the end shows that none was asked for here.
    a->Translate(Point2(3, 0));
    state.Validate();
    EXPECT_TRUE(state.first.valid);
    EXPECT_EQ(checked, std::make_pair(true, false));

    a->Translate(Point2(-3, 0));
    SetBoth();
    project.RemoveShape(a, false);
    state.Validate();
    EXPECT_FALSE(state.first.valid);
    EXPECT_FALSE(state.second.valid);
    EXPECT_EQ(resets, 1);
    delete a;
}

TEST_F(PrintCutStateTest, PaintsMarksOnlyForValidTargets)
{
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The painter ends with this block, so the drawing is finished before pixels are read. The
        // identity transform makes one design unit one pixel.
        QPainter p(&image);
        state.Paint(p, QTransform());
    }
    EXPECT_EQ(image.pixel(5, 0), qRgb(255, 255, 255));
    SetBoth();
    state.alignScaled = true;
    {
        QPainter p(&image);
        state.Paint(p, QTransform());
    }
    // The red circle of radius 5 around (5, 5) passes (5, 0); the green one
    // 6 pixels further out passes (5, 16).
    EXPECT_EQ(QColor(image.pixel(5, 0)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(5, 16)), QColor(Qt::green));
    // The second target's mark is blue: radius 5 around (105, 55) passes (105, 50).
    EXPECT_EQ(QColor(image.pixel(105, 50)), QColor(Qt::blue));
}

} // namespace
