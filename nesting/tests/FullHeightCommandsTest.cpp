// Parts as high as the sheet through the Pack Wise and Quick Nest commands,
// on a project of their own as the window builds it: with a part spacing,
// beside a target a file drew far from the origin, as a file's panel far
// out, as a group moved far away, and turned where Quick Nest turns them
// back. Every part is placed, standing, inside the sheet by the one
// tolerance the nester places it by, and no message speaks of parts left.

#include "nesting/Packwise.h"
#include "nesting/QuickNest.h"
#include "nesting/StripOptimizer.h"

#include "NestCommandCases.h"
#include "NestCommandFixture.h"
#include "WorkerNestHandler.h"

#include "core/DRect2.h"
#include "shapes/GroupShape.h"
#include "shapes/parametric/RectShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

using namespace testshapes;
using namespace nestcases;

namespace {

constexpr double Inches48 = 48 * 25.4;

struct Case
{
    std::string what;
    Piece target;
    std::vector<Piece> parts;
    float spacing = 0;
    float step = 0; // of the turns; 0: rotation locked
    bool packWise = true;
    bool quickNest = true;
    // The search's own limit: a row whose layout the page does not keep by
    // then fails under its name rather than holding up the rows after it.
    int seconds = 60;
};

class FullHeightCommandsTest : public CaseCommandFixture
{
protected:
    // Runs one command on the case's shapes, drawn afresh, and checks what
    // it did.
    void RunCase(const Case& c, bool packWise)
    {
        SCOPED_TRACE(packWise ? "Pack Wise" : "Quick Nest");
        history.Clear();
        prefs.DockPadding = c.spacing;
        double reach = 0;
        const QList<Shape*> parts = RunCommand(packWise, c.target, c.parts, c.step, reach, c.seconds);
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();

        // Out of the sheet as drawn by no more than the tolerance the parts
        // are placed by (at the reach of the floats of the parts and of the
        // sheet's edges, grown by half the spacing), and the float step
        // where the sheet lies, to which the design holds where they land.
        const DRect2 sheet = SheetAsDrawn(c.target);
        const double tolerance = StripOpt::HeightToleranceAt(reach + c.spacing / 2);
        const double slack = tolerance
            + FloatStepAt(std::max({ std::fabs(sheet.x), std::fabs(sheet.y), std::fabs(sheet.x + sheet.width),
                std::fabs(sheet.y + sheet.height) }));
        std::vector<Rect2> placed;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            parts[i]->InvalidateAll();
            const Rect2 b = parts[i]->GetBounds();
            placed.push_back(b);
            EXPECT_TRUE(b.x >= sheet.x - slack && b.y >= sheet.y - slack
                && double(b.x) + b.width <= sheet.x + sheet.width + slack
                && double(b.y) + b.height <= sheet.y + sheet.height + slack)
                << "part " << i << ": " << b.x << ", " << b.y << " to " << b.Right() << ", " << b.Bottom()
                << " on " << sheet.x << ", " << sheet.y << " to " << sheet.x + sheet.width << ", "
                << sheet.y + sheet.height << " by " << slack;
            if (c.parts[std::size_t(i)].full) {
                EXPECT_LE(std::fabs(double(b.height) - sheet.height), 2 * slack)
                    << "part " << i << " stands " << b.height << " high";
            }
        }
        // Apart, but for where a part's own points lie far from where it
        // lands (a file's polyline a kilometre out): a float transform moves
        // them only by the float step there.
        for (std::size_t i = 0; i < placed.size(); ++i)
            for (std::size_t j = i + 1; j < placed.size(); ++j) {
                const double apart = 1e-2
                    + FloatStepAt(std::max(Reach(c.parts[i]), Reach(c.parts[j])))
                        * (c.parts[i].kind == Piece::File || c.parts[j].kind == Piece::File ? 2 : 0);
                const double w
                    = std::min(placed[i].Right(), placed[j].Right()) - std::max(placed[i].x, placed[j].x);
                const double h
                    = std::min(placed[i].Bottom(), placed[j].Bottom()) - std::max(placed[i].y, placed[j].y);
                EXPECT_FALSE(w > apart && h > apart)
                    << "parts " << i << " and " << j << " overlap by " << w << " x " << h;
            }
    }
};

} // namespace

TEST_F(FullHeightCommandsTest, PartsAsHighAsTheSheetArePlacedStandingInsideIt)
{
    const Piece sheet = FileAt(0, 0, 3048, Inches48);
    std::vector<Case> cases;
    // A full-height rip of the sheet with a tool's spacing: the outline grown
    // by half the spacing must fit the sheet grown by the spacing.
    for (const float spacing : { 0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 5.0f, 10.0f }) {
        const std::string s = std::to_string(spacing);
        cases.push_back({ "a 300 x 48 in panel drawn at y 0, spacing " + s, sheet,
            { DrawnAt(4000, 0, 300, Inches48, true), DrawnAt(4500, 0, 200, 200) }, spacing });
        cases.push_back({ "a 300 x 48 in panel as a file about the origin, spacing " + s, sheet,
            { FileAt(-150, -Inches48 / 2, 300, Inches48, true), FileAt(-700, 0, 200, 200) }, spacing });
        cases.push_back({ "a 300 x 48 in panel drawn at y 0 on a drawn target, spacing " + s,
            DrawnAt(0, 0, 3048, Inches48),
            { DrawnAt(4000, 0, 300, Inches48, true), DrawnAt(4500, 0, 200, 200) }, spacing });
    }
    // A target as a file draws it far out: its floats there hold its height
    // to their step, a hair lower than the panel drawn beside it.
    for (const double foot : { 3000.1, 10000.4, 300000.0 })
        cases.push_back(
            { "a drawn 79.375 x 48 in panel beside a file's target with its foot at " + std::to_string(foot),
                FileAt(foot, foot, 3048, Inches48), { DrawnAt(foot + 3200, foot, 79.375, Inches48, true) } });
    // A file's panel far out, its floats there a step of 0.03 higher than the
    // sheet; and strips of one as far out, which the page kept only in part.
    cases.push_back({ "a 300 x 48 in panel as a file at y 300000.01", sheet,
        { FileAt(4000, 300000.01, 300, Inches48, true), FileAt(4500, 0, 200, 200) } });
    {
        Case strips { "twelve 2 x 48 in strips as files 100 m to 1 km out, at steps of 90", sheet, {}, 0,
            90 };
        for (int k = 0; k < 12; ++k)
            strips.parts.push_back(
                FileAt(100000.3 + 81000.7 * k, 100000.1 + 75000.9 * k, 50.8, Inches48, true));
        cases.push_back(strips);
    }
    // A group moved 300 m away by its transform: its outline in its own
    // frame is its children's, not their floats where they lie.
    Piece group { Piece::Group, 300111.94, 300087.51, 0, 0, 0,
        { DrawnAt(0, 0, 300, Inches48), DrawnAt(400, 0, 100, 100) }, true };
    cases.push_back(
        { "a group of a 300 x 48 in panel and a square moved to (300111.94, 300087.51)", sheet, { group } });
    // 48 in squares drawn turned: Quick Nest turns each back along the sides
    // of its smallest rectangle, which must fit the sheet it was drawn for.
    for (const double degrees : { 15.0, 20.0, 25.0, 30.0, 35.0, 40.0, 45.0, 50.0, 55.0, 60.0 })
        cases.push_back({ "a 48 in square drawn turned by " + std::to_string(degrees) + " degrees", sheet,
            { DrawnAt(17579.8 + 10 * degrees, -7554.0 + 3 * degrees, Inches48, Inches48, true, degrees),
                DrawnAt(7000, 0, 100, 100) },
            0, 90, false, true });
    // Controls: everything at the origin.
    cases.push_back(
        { "control: a drawn 48 in panel on a drawn target at the origin", DrawnAt(0, 0, 3048, Inches48),
            { DrawnAt(4000, 0, 79.375, Inches48, true), DrawnAt(4200, 0, 100, 100) } });
    cases.push_back({ "control: a file's 48 in panel on a file's target at the origin", sheet,
        { FileAt(4000, 0, 79.375, Inches48, true), FileAt(4200, 0, 100, 100) } });

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.packWise) RunCase(c, true);
        if (c.quickNest) RunCase(c, false);
    }
}
