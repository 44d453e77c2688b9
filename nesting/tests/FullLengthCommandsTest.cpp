// Parts as long as the sheet, parts with holes and parts that fill the sheet
// exactly, through the Pack Wise and Quick Nest commands on a project of
// their own as the window builds it: strips as long as each common sheet,
// drawn with the rectangle tool or as a file gives them, far from the sheet,
// on sheets drawn lying, standing or turned a quarter, locked and at steps
// of 90, with and without a spacing, on one sheet or over several; frames
// with holes holding parts, with lock inner on and off; cut lists whose
// pieces add up to the sheet's height or length. Every part is placed inside
// the sheet by the one tolerance the nester places it by, none over
// another, and no message speaks of parts left. Each row is a test of its
// own, so that they run side by side.

#include "nesting/Packwise.h"
#include "nesting/QuickNest.h"
#include "nesting/StripOptimizer.h"

#include "NestCommandCases.h"
#include "NestCommandFixture.h"
#include "WorkerNestHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace testshapes;
using namespace nestcases;

namespace {

constexpr double Inch = 25.4;

struct Row
{
    std::string name;
    Piece target;
    std::vector<Piece> parts;
    float spacing = 0;
    float step = 0; // of the turns; 0: rotation locked
    bool multisheet = false;
    bool lockInner = true;
    // The search's own limit for each page: a row whose layout the page does
    // not keep by then ends with the search's best and fails.
    int seconds = 60;
};

// A part where it lies after a command: its box, and the boxes of the holes
// of its own path (a frame's), both in the design.
struct Landed
{
    Rect2 box;
    std::vector<Rect2> holes;
    int page = -1;
};

bool Inside(const Rect2& inner, const Rect2& outer, double margin)
{
    return double(inner.x) >= double(outer.x) - margin && double(inner.y) >= double(outer.y) - margin
        && double(inner.x) + inner.width <= double(outer.x) + outer.width + margin
        && double(inner.y) + inner.height <= double(outer.y) + outer.height + margin;
}

// Whether b lies on a's material: over its box, and not within one of its
// holes.
bool Over(const Landed& a, const Landed& b, double apart)
{
    const double w = double(std::min(a.box.Right(), b.box.Right())) - std::max(a.box.x, b.box.x);
    const double h = double(std::min(a.box.Bottom(), b.box.Bottom())) - std::max(a.box.y, b.box.y);
    if (!(w > apart && h > apart)) return false;
    return std::none_of(
        a.holes.begin(), a.holes.end(), [&](const Rect2& hole) { return Inside(b.box, hole, apart); });
}

class FullLengthCommandsTest : public CaseCommandFixture, public ::testing::WithParamInterface<Row>
{
protected:
    void RunRow(const Row& row, bool packWise)
    {
        SCOPED_TRACE(packWise ? "Pack Wise" : "Quick Nest");
        // The command before is taken back, its pages with it.
        if (history.CanUndo()) history.Undo();
        history.Clear();
        prefs.DockPadding = row.spacing;
        prefs.NestMultisheet = row.multisheet;
        prefs.DockLockInner = row.lockInner;
        double reach = 0;
        const QList<Shape*> parts = RunCommand(packWise, row.target, row.parts, row.step, reach, row.seconds);
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();

        // Out of the sheet as drawn by no more than the tolerance the parts
        // are placed by, along the sheet where its length's floats lie and
        // across it where its height's do, and the float step where the
        // sheet lies, to which the design holds where they land.
        const DRect2 drawn = SheetAsDrawn(row.target);
        const double far = std::max({ std::fabs(drawn.x), std::fabs(drawn.y),
            std::fabs(drawn.x + drawn.width), std::fabs(drawn.y + drawn.height) });
        const double partReach = reach + row.spacing / 2;
        const double slackX
            = StripOpt::HeightToleranceAt(std::max(partReach, drawn.width)) + FloatStepAt(far);
        const double slackY
            = StripOpt::HeightToleranceAt(std::max(partReach, drawn.height)) + FloatStepAt(far);
        Rect2 sheet;
        sheet.x = float(drawn.x), sheet.y = float(drawn.y);
        sheet.width = float(drawn.width), sheet.height = float(drawn.height);

        std::vector<Landed> landed;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            Shape* s = parts[i];
            s->InvalidateAll();
            Landed l { s->GetBounds(), {}, -1 };
            for (int page = 0; page < project.PageCount(); ++page)
                if (PageShapes(page).contains(s)) l.page = page;
            const Matrix2 world = s->GetWorldTransform();
            for (const Piece& ring : row.parts[std::size_t(i)].rings) {
                Rect2 hole;
                bool first = true;
                for (const Point2& q :
                    { Point2(float(ring.x), float(ring.y)), Point2(float(ring.x + ring.w), float(ring.y)),
                        Point2(float(ring.x), float(ring.y + ring.h)),
                        Point2(float(ring.x + ring.w), float(ring.y + ring.h)) }) {
                    const Point2 at = world.Map(q);
                    if (first)
                        hole = Rect2::FromCoords(at.x, at.y, at.x, at.y);
                    else
                        hole = Rect2::FromCoords(std::min(hole.x, at.x), std::min(hole.y, at.y),
                            std::max(hole.Right(), at.x), std::max(hole.Bottom(), at.y));
                    first = false;
                }
                l.holes.push_back(hole);
            }
            const Rect2& b = l.box;
            EXPECT_GE(l.page, 0) << "part " << i << " on no page";
            EXPECT_TRUE(b.x >= drawn.x - slackX && b.y >= drawn.y - slackY
                && double(b.x) + b.width <= drawn.x + drawn.width + slackX
                && double(b.y) + b.height <= drawn.y + drawn.height + slackY)
                << "part " << i << " on page " << l.page << ": " << b.x << ", " << b.y << " to " << b.Right()
                << ", " << b.Bottom() << " on " << drawn.x << ", " << drawn.y << " to "
                << drawn.x + drawn.width << ", " << drawn.y + drawn.height << " by " << slackX << ", "
                << slackY;
            landed.push_back(std::move(l));
        }
        // A frame's hole that holds another part is no overlap.
        const double apart = 1e-2;
        for (std::size_t i = 0; i < landed.size(); ++i)
            for (std::size_t j = i + 1; j < landed.size(); ++j)
                if (landed[i].page == landed[j].page) {
                    EXPECT_FALSE(Over(landed[i], landed[j], apart) && Over(landed[j], landed[i], apart))
                        << "parts " << i << " and " << j << " overlap on page " << landed[i].page << ": "
                        << landed[i].box.x << ", " << landed[i].box.y << " and " << landed[j].box.x << ", "
                        << landed[j].box.y;
                }
    }
};

// The sheets a strip runs the length of, in millimetres: lengths in inches
// that floats hold only to their step, and metric ones they hold exactly.
struct SheetSize
{
    const char* name;
    double length, height;
};
const SheetSize Sheets[] = {
    { "4x6ft", 72 * Inch, 48 * Inch },
    { "4x8ft", 96 * Inch, 48 * Inch },
    { "4x12ft", 144 * Inch, 48 * Inch },
    { "5x10ft", 120 * Inch, 60 * Inch },
    { "2500x1250", 2500, 1250 },
    { "3050x1525", 3050, 1525 },
};

enum class Lies
{
    File,
    Drawn,
    Standing,
    Turned
};

// The sheet at the origin: as a file gives it or drawn with the rectangle
// tool lying, drawn standing, or drawn lying and turned a quarter.
Piece SheetPiece(const SheetSize& s, Lies lies)
{
    switch (lies) {
    case Lies::File:
        return FileAt(0, 0, s.length, s.height);
    case Lies::Drawn:
        return DrawnAt(0, 0, s.length, s.height);
    case Lies::Standing:
        return DrawnAt(0, 0, s.height, s.length);
    case Lies::Turned:
        return DrawnAt(0, 0, s.length, s.height, false, 90);
    }
    return {};
}

const char* LiesName(Lies lies)
{
    switch (lies) {
    case Lies::File:
        return "filesheet";
    case Lies::Drawn:
        return "lying";
    case Lies::Standing:
        return "standing";
    case Lies::Turned:
        return "turned90";
    }
    return "";
}

// A strip as long as the sheet, 300 across, drawn where it has to be
// turned to lie along the sheet when the turns allow it.
Piece Strip(const SheetSize& s, bool drawn, double x, double y, bool alongX)
{
    const double w = alongX ? s.length : 300, h = alongX ? 300 : s.length;
    return drawn ? DrawnAt(x, y, w, h) : FileAt(x, y, w, h);
}

std::string Number(double v)
{
    std::string out = std::to_string(v);
    out.erase(out.find_last_not_of('0') + 1);
    if (!out.empty() && out.back() == '.') out.pop_back();
    for (char& c : out)
        if (c == '.' || c == '-') c = '_';
    return out;
}

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    // Every sheet with strips drawn and as a file at three places, the
    // sheets' ways of lying, turns, strip counts and spacings in turn.
    int k = 0;
    for (const SheetSize& s : Sheets) {
        int j = 0;
        for (const bool drawnStrip : { true, false })
            for (const double x : { 0.0, 3000.0, 10000.37 }) {
                const Lies lies = Lies((j + k) % 4);
                const bool turns = j % 2 == 1;
                const int strips = (j + k) % 3 == 2 ? 3 : 1;
                const float spacing = (j + 2 * k) % 3 == 0 ? 3.175f : 0.0f;
                const bool standing = lies == Lies::Standing || lies == Lies::Turned;
                // Locked, a strip lies as the sheet runs; at steps of 90 it is
                // drawn across it.
                const bool alongX = standing == turns;
                Row row;
                row.name = std::string(s.name) + "_" + (drawnStrip ? "drawn" : "file") + "_x" + Number(x)
                    + "_" + LiesName(lies) + (turns ? "_at90" : "_locked") + "_" + std::to_string(strips)
                    + "strips" + (spacing > 0 ? "_spacing" : "");
                row.target = SheetPiece(s, lies);
                for (int n = 0; n < strips; ++n)
                    row.parts.push_back(Strip(s, drawnStrip, x + 400.0 * n, 2000 + 4000.0 * n, alongX));
                row.parts.push_back(DrawnAt(x, -1000, 200, 150));
                row.parts.push_back(DrawnAt(x + 300, -1000, 200, 150));
                row.spacing = spacing;
                row.step = turns ? 90 : 0;
                rows.push_back(row);
                ++j;
            }
        ++k;
    }
    // Ten strips with more sheets allowed: four or five a sheet, drawn but
    // on the metric sheets, where a file gives them.
    const Lies tenLie[] = { Lies::Drawn, Lies::File, Lies::Drawn, Lies::Standing, Lies::Turned, Lies::Drawn };
    k = 0;
    for (const SheetSize& s : Sheets) {
        const Lies lies = tenLie[k];
        const bool standing = lies == Lies::Standing || lies == Lies::Turned;
        const bool drawnStrip = k != 4;
        const float spacing = k % 3 == 2 ? 3.175f : 0.0f;
        Row row;
        row.name = std::string("ten_strips_") + s.name + "_" + (drawnStrip ? "drawn" : "file") + "_"
            + LiesName(lies) + (spacing > 0 ? "_spacing" : "");
        row.target = SheetPiece(s, lies);
        for (int n = 0; n < 10; ++n)
            row.parts.push_back(Strip(s, drawnStrip, 3000.3 + 350.0 * n, 2000.7 + 500.0 * n, !standing));
        row.spacing = spacing;
        row.multisheet = true;
        rows.push_back(row);
        ++k;
    }
    // Frames: one path of an outline and a hole, each holding two parts,
    // and loose parts, on a 4 x 8 ft sheet a file gives.
    const Piece eight = FileAt(0, 0, 96 * Inch, 48 * Inch);
    for (const bool lockInner : { true, false })
        for (const float step : { 0.0f, 90.0f }) {
            Row row;
            row.name = std::string("frames_lock_inner_") + (lockInner ? "on" : "off")
                + (step > 0 ? "_at90" : "_locked");
            row.target = eight;
            for (int f = 0; f < 4; ++f) {
                const double side = 300 + 66.7 * f, wall = 50, x = 3000 + 700.0 * f, y = 2000.3;
                Piece frame = FileAt(x, y, side, side);
                frame.rings.push_back(FileAt(x + wall, y + wall, side - 2 * wall, side - 2 * wall));
                row.parts.push_back(frame);
                row.parts.push_back(DrawnAt(x + wall + 10, y + wall + 10, 60, 80));
                row.parts.push_back(DrawnAt(x + wall + 90, y + wall + 10, 70, 50));
            }
            for (int n = 0; n < 8; ++n)
                row.parts.push_back(DrawnAt(3000 + 150.0 * n, 5000, 100 + 10.0 * n, 90));
            row.step = step;
            row.lockInner = lockInner;
            rows.push_back(row);
        }
    // The case of a frame with a hole and a part, lock inner off, and a path
    // of two loops side by side: the shape moves as one.
    {
        Row row;
        row.name = "frame_with_hole_and_a_part_lock_inner_off";
        row.target = eight;
        Piece frame = FileAt(3000, 2000, 300, 300);
        frame.rings.push_back(FileAt(3050, 2050, 200, 200));
        row.parts = { frame, DrawnAt(3500, 2000, 100, 100) };
        row.lockInner = false;
        rows.push_back(row);
        for (const bool lockInner : { true, false }) {
            Row loops;
            loops.name = std::string("two_loops_of_one_path_lock_inner_") + (lockInner ? "on" : "off");
            loops.target = eight;
            Piece pair = FileAt(3000, 2000, 400, 200);
            pair.rings.push_back(FileAt(3500, 2000, 200, 400));
            loops.parts = { pair, DrawnAt(4000, 2000, 1600, 800), DrawnAt(4000, 4000, 300, 300) };
            loops.lockInner = lockInner;
            rows.push_back(loops);
        }
    }
    // The case of a strip as long as a 4 x 8 ft sheet, drawn at x 3000.
    {
        Row row;
        row.name = "strip_96in_drawn_at_x3000_on_a_file_8x4ft";
        row.target = eight;
        row.parts = { DrawnAt(3000, 2000, 96 * Inch, 300), DrawnAt(3000, 4000, 200, 150),
            DrawnAt(3300, 4000, 200, 150) };
        rows.push_back(row);
    }
    // Cut lists that fill the sheet exactly: pieces whose heights add up to
    // 48 in, four panels whose widths add up to 96 in, four 96 x 12 in
    // strips that stack to fill the sheet; and the stacks 0.25 lower.
    const Piece drawnEight = DrawnAt(0, 0, 96 * Inch, 48 * Inch);
    for (const double lower : { 0.0, 0.25 }) {
        Row row;
        row.name = std::string("cut_list_stacks_of_48in") + (lower > 0 ? "_less_a_quarter_mm" : "");
        row.target = drawnEight;
        const double heights[] = { 36.5, 11.5, 21.875, 26.125 };
        for (int n = 0; n < 4; ++n)
            row.parts.push_back(DrawnAt(3000 + 1100.0 * n, 0, 39.25 * Inch, heights[n] * Inch - lower));
        rows.push_back(row);
    }
    // Columns of 40 in pieces, the second set's floats, as Quick Nest's
    // placer adds them up, running a float step and more past the sheet's
    // end.
    const auto columns = [&](const char* name, std::vector<double> widths) {
        Row row;
        row.name = name;
        row.target = drawnEight;
        for (std::size_t n = 0; n < widths.size(); ++n)
            row.parts.push_back(DrawnAt(3000 + 1600.0 * double(n), 0, widths[n] * Inch, 40 * Inch));
        rows.push_back(row);
    };
    columns("cut_list_columns_of_96in", { 30.25, 17.75, 36.5, 11.5 });
    columns("cut_list_columns_of_96in_whose_floats_run_over", { 59.5, 24.125, 12.375 });
    {
        Row strips;
        strips.name = "cut_list_four_96x12in_strips";
        strips.target = drawnEight;
        for (int n = 0; n < 4; ++n)
            strips.parts.push_back(DrawnAt(3000.3, 2000.7 + 500.0 * n, 96 * Inch, 12 * Inch));
        rows.push_back(strips);
    }
    return rows;
}

} // namespace

TEST_P(FullLengthCommandsTest, EveryPartIsPlacedInsideTheSheetApartAndWithoutAWord)
{
    const Row& row = GetParam();
    RunRow(row, true);
    RunRow(row, false);
}

INSTANTIATE_TEST_SUITE_P(Rows, FullLengthCommandsTest, ::testing::ValuesIn(Rows()),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });
