/*
 * Checks which area the view shows and which event each change sends. WorkArea keeps a stock size
 * and a device size with origin, and useDeviceArea picks the one copied to the view. In these
 * tests 1030 goes with fitting the view and 1029 with a plain repaint. The invariant is checked
 * after each step.
 */
#include "EventRecorder.h"

#include "core/WorkArea.h"

namespace {

class WorkAreaTest : public EventRecorderTest
{
protected:
    // The view must equal the chosen area after any call, also after one that sent no event; in
    // stock mode its origin is 0, 0 whatever the device origin is.
    void expectInvariant() const
    {
        if (area.useDeviceArea) {
            EXPECT_EQ(area.viewOrigin, area.deviceOrigin);
            EXPECT_EQ(area.viewSize.width, area.deviceSize.width);
            EXPECT_EQ(area.viewSize.height, area.deviceSize.height);
        } else {
            EXPECT_EQ(area.viewOrigin, QPointF(0, 0));
            EXPECT_EQ(area.viewSize.width, area.stockSize.width);
            EXPECT_EQ(area.viewSize.height, area.stockSize.height);
        }
    }

    WorkArea area;
};

} // namespace

TEST_F(WorkAreaTest, EventsAsTabled)
{
    struct Step
    {
        const char* name;
        std::function<void(WorkArea&)> action;
        QList<int> events;
    };
    // Each step starts from the state the one before it left, so their order matters: the same
    // SetStockSize sends 1030 in stock mode and 1029 in device mode.
    const Step steps[] = {
        { "stock size in stock mode fits",
            [](WorkArea& a) {
                a.SetStockSize({ 300, 200 });
            },
            { 1030 } },
        { "device size in stock mode repaints",
            [](WorkArea& a) {
                a.SetDeviceSize({ 800, 600 });
            },
            { 1029 } },
        { "origin in stock mode is stored silently",
            [](WorkArea& a) {
                a.SetDeviceOrigin({ 5, 5 });
            },
            {} },
        { "device mode fits", [](WorkArea& a) { a.UseDeviceArea(); }, { 1030 } },
        { "device mode again fits again", [](WorkArea& a) { a.UseDeviceArea(); }, { 1030 } },
        { "same origin sends nothing",
            [](WorkArea& a) {
                a.SetDeviceOrigin({ 5, 5 });
            },
            {} },
        { "origin in device mode repaints",
            [](WorkArea& a) {
                a.SetDeviceOrigin({ 15.7, 1.8 });
            },
            { 1029 } },
        { "stock size in device mode repaints",
            [](WorkArea& a) {
                a.SetStockSize({ 100, 50 });
            },
            { 1029 } },
        { "device size in device mode fits",
            [](WorkArea& a) {
                a.SetDeviceSize({ 900, 700 });
            },
            { 1030 } },
        { "stock mode fits and shows the new stock", [](WorkArea& a) { a.UseStockArea(); }, { 1030 } },
    };
    for (const Step& s : steps) {
        // Drops earlier events, so each list holds just those of its own step.
        recorder.received.clear();
        s.action(area);
        EXPECT_EQ(recorder.types(), s.events) << s.name;
        expectInvariant();
    }
    // The stock width of 100 was set while the device area was shown, and it reached the view only
    // with the switch back.
    EXPECT_EQ(area.viewSize.width, 100);
    EXPECT_EQ(area.deviceOrigin, QPointF(15.7, 1.8));
}

TEST_F(WorkAreaTest, OriginShiftIsTruncatedToWholeMillimetres)
{
    area.UseDeviceArea();
    area.SetDeviceOrigin({ 10.7, -3.2 });
    // Truncation goes towards zero: -3.2 gives -3, where rounding down would give -4. Only the
    // shift loses its fraction; the origin keeps it.
    EXPECT_EQ(area.lastOriginShift(), QPointF(10, -3));
    EXPECT_EQ(area.viewOrigin, QPointF(10.7, -3.2));
    // The added 1e-14 makes a different double, so an exact comparison would see a move and leave
    // a shift of 0, 0.
    area.SetDeviceOrigin({ 10.7 + 1e-14, -3.2 });
    EXPECT_EQ(area.lastOriginShift(), QPointF(10, -3)) << "a fuzzy-equal origin changes nothing";
}
