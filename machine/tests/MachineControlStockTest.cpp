// Head targets are work coordinates: the stock they are kept on moves with
// the project origin's place on it.
#include "MachineTestSupport.h"

#include "project/PageSetup.h"
#include "project/Project.h"

#include <memory>

namespace {

// Targets given to SetLaserPosition are limited to the stock rectangle, and the expected jog shows
// the limited point. The work area belongs to the global theApp, so it is saved before a test and
// put back afterwards, or later tests would run on this fixture's stock.
class HeadTargets : public MachineFixture
{
protected:
    void SetUp() override
    {
        MachineFixture::SetUp();
        saved = theApp.workArea;
        theApp.workArea.deviceOrigin = QPointF(0, 0);
        theApp.workArea.stockSize = { 200, 100 };
    }
    void TearDown() override
    {
        project.reset();
        theApp.workArea = saved;
        MachineFixture::TearDown();
    }
    void UseOrigin(int origin)
    {
        project = std::make_unique<Project>();
        project->MakeCurrent();
        PageSetup setup = project->GetBaseSetup();
        setup.width = 200;
        setup.height = 100;
        setup.origin = origin;
        project->SetBaseSetup(setup);
        // Written after the project calls, so the stock is 200 by 100 whatever making the project
        // current or changing its setup did to the work area.
        theApp.workArea.stockSize = { 200, 100 };
    }

    WorkArea saved;
    std::unique_ptr<Project> project;
};

TEST_F(HeadTargets, EveryStockPointReachesTheMachineWhateverTheOrigin)
{
    struct Case
    {
        int origin; // -1: no project
        QPointF target;
        const char* sent;
    };
    const Case cases[] = {
        { -1, { 30, 40 }, "JogXY 30 40 25 0 2" },
        { -1, { -10, 140 }, "JogXY 0 100 25 0 2" },
        { 0, { 250, -5 }, "JogXY 200 0 25 0 2" },
        // Upper right: the stock spans -200..0 and -100..0.
        { 4, { -200, 0 }, "JogXY -200 0 25 0 2" },
        { 4, { -170, -40 }, "JogXY -170 -40 25 0 2" },
        { 4, { 10, -150 }, "JogXY 0 -100 25 0 2" },
        { 4, { -250, 5 }, "JogXY -200 0 25 0 2" },
        // Centre: -100..100 and -50..50.
        { 2, { -100, 50 }, "JogXY -100 50 25 0 2" },
        { 2, { 120, -60 }, "JogXY 100 -50 25 0 2" },
        // Lower right and upper left.
        { 1, { -150, 20 }, "JogXY -150 20 25 0 2" },
        { 3, { 20, -80 }, "JogXY 20 -80 25 0 2" },
    };
    for (const Case& c : cases) {
        if (c.origin < 0)
            project.reset();
        else
            UseOrigin(c.origin);
        // Cleared after the origin is set up, so the comparison sees just what SetLaserPosition
        // sent.
        protocol.calls.clear();
        EXPECT_TRUE(control.SetLaserPosition(c.target));
        EXPECT_EQ(protocol.moves(), QStringList({ QString::fromLatin1(c.sent) }))
            << c.origin << " " << c.target.x() << "," << c.target.y();
    }
}

TEST_F(HeadTargets, TheDeviceOriginShiftsTheStockToo)
{
    UseOrigin(4);
    theApp.workArea.deviceOrigin = QPointF(5, 10);
    control.SetLaserPosition(QPointF(-300, 20));
    // Origin 4 puts the stock at -200..0 by -100..0, and the device origin of 5,10 moves that to
    // -195..5 by -90..10. The target -300,20 lies past the left and upper edges and lands on
    // -195,10.
    EXPECT_EQ(protocol.moves(), QStringList({ "JogXY -195 10 25 0 2" }));
}

} // namespace
