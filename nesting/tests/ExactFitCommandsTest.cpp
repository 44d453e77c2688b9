// Parts that fill the sheet to its edge through the Pack Wise and Quick Nest
// commands, on a project of their own as the window builds it: pieces whose
// heights add up to the sheet's height as a file far from the origin (their
// floats there a step higher than drawn), strips as long as a small sheet
// drawn with the rectangle tool, and full-length rips that fill a sheet.
// Every part lands on the sheet, checked exactly on where the design puts
// its points (a multiple of 2^-64 in 128 bits, no rounding), with the page
// test's own rule: out of the sheet by no more than the tolerance the floats
// of the part and of the sheet's edges leave, and over no other part by
// more. Each row is a test of its own with a search limit of its own, so
// that a row that runs long fails with its name.

#include "nesting/Packwise.h"
#include "nesting/QuickNest.h"
#include "nesting/StripOptimizer.h"

#include "ExactCoordinates.h"
#include "NestCommandCases.h"
#include "NestCommandFixture.h"
#include "WorkerNestHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace testshapes;
using namespace nestcases;

namespace {

constexpr double Inch = 25.4;

using namespace exactcoords;

// Where the design puts the shape's points: its own outline's floats moved
// by its world transform's floats, each product exact in double and the sums
// exact in 128 bits.
ExactBox WhereItLies(Shape* shape)
{
    shape->InvalidateAll();
    const Matrix2 m = shape->GetWorldTransform();
    PathShape* path = shape->GetPath();
    ExactBox box;
    bool first = true;
    for (const Vert& v : path->verts()) {
        const float x = v.pos.x, y = v.pos.y;
        const Exact wx = ToExact(double(m.m11) * x) + ToExact(double(m.m21) * y) + ToExact(m.dx);
        const Exact wy = ToExact(double(m.m12) * x) + ToExact(double(m.m22) * y) + ToExact(m.dy);
        box.Add(wx, wy, first);
        first = false;
    }
    return box;
}

struct Row
{
    std::string name;
    Piece target;
    std::vector<Piece> parts;
    float step = 0; // of the turns; 0: rotation locked
    // The search's own limit: a run that has not found a layout the page
    // keeps by then ends with its best, and the row fails.
    int seconds = 60;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

class ExactFitCommandsTest : public CaseCommandFixture, public ::testing::WithParamInterface<Row>
{
protected:
    void RunRow(const Row& row, bool packWise)
    {
        SCOPED_TRACE(packWise ? "Pack Wise" : "Quick Nest");
        if (history.CanUndo()) history.Undo();
        history.Clear();
        double reach = 0;
        const QList<Shape*> parts = RunCommand(packWise, row.target, row.parts, row.step, reach, row.seconds);
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();

        // The page test's rule: the tolerance of the floats of the part and
        // of the sheet's edges along each axis (along the sheet, as far out
        // as its length), and the float step where the sheet lies, to which
        // the design holds the move of a part that lands there.
        const DRect2 drawn = SheetAsDrawn(row.target);
        const double far = std::max({ std::fabs(drawn.x), std::fabs(drawn.y),
            std::fabs(drawn.x + drawn.width), std::fabs(drawn.y + drawn.height) });
        const ExactBox sheet = WhereItLies(selection.front());
        std::vector<ExactBox> landed;
        std::vector<int> pages;
        std::vector<double> slacks;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            int page = -1;
            for (int p = 0; p < project.PageCount(); ++p)
                if (PageShapes(p).contains(parts[i])) page = p;
            const double partReach = Reach(row.parts[std::size_t(i)]);
            const double slackX
                = StripOpt::HeightToleranceAt(std::max(partReach, drawn.width)) + FloatStepAt(far);
            const double slackY
                = StripOpt::HeightToleranceAt(std::max(partReach, drawn.height)) + FloatStepAt(far);
            const ExactBox b = WhereItLies(parts[i]);
            const Exact sx = ToExact(slackX, true), sy = ToExact(slackY, true);
            EXPECT_GE(page, 0) << "part " << i << " on no page";
            EXPECT_TRUE(b.left >= sheet.left - sx && b.right <= sheet.right + sx
                && b.bottom >= sheet.bottom - sy && b.top <= sheet.top + sy)
                << "part " << i << " on page " << page << ": " << ToDouble(b.left) << ", "
                << ToDouble(b.bottom) << " to " << ToDouble(b.right) << ", " << ToDouble(b.top) << " on "
                << ToDouble(sheet.left) << ", " << ToDouble(sheet.bottom) << " to " << ToDouble(sheet.right)
                << ", " << ToDouble(sheet.top) << " by " << slackX << ", " << slackY;
            landed.push_back(b);
            pages.push_back(page);
            slacks.push_back(std::max(slackX, slackY));
        }
        // Two parts share at most a band as deep as the page test lets them:
        // twice the larger slack across.
        for (std::size_t i = 0; i < landed.size(); ++i)
            for (std::size_t j = i + 1; j < landed.size(); ++j) {
                if (pages[i] != pages[j]) continue;
                const Exact depth = SharedDepth(landed[i], landed[j]);
                EXPECT_LE(depth, ToExact(2 * std::max(slacks[i], slacks[j]), true))
                    << "parts " << i << " and " << j << " overlap by " << ToDouble(depth);
            }
    }
};

// A size as a test name takes it: 30.1 as 30_1.
std::string Number(double v)
{
    std::string out = std::to_string(v);
    out.erase(out.find_last_not_of('0') + 1);
    if (!out.empty() && out.back() == '.') out.pop_back();
    for (char& c : out)
        if (c == '.' || c == '-') c = '_';
    return out;
}

// Pieces stacked to the sheet's height: n rows of height / n each, as a file
// gives them, gap apart, from (x, y).
std::vector<Piece> FileRows(double x, double y, double length, double height, int n, double gap = 10)
{
    std::vector<Piece> out;
    const double h = height / n;
    for (int k = 0; k < n; ++k)
        out.push_back(FileAt(x, y + (h + gap) * k, length, h));
    return out;
}

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    const double length = 96 * Inch, height = 48 * Inch;
    // Two half-sheet rips as a file far from a sheet at the origin: floats
    // there make each a step higher than 609.6.
    for (const double at : { 5000.0, 100000.0 })
        for (const bool drawnSheet : { false, true }) {
            Row row;
            row.name = std::string("half_sheet_pair_as_a_file_at_") + std::to_string(int(at)) + "_on_a_"
                + (drawnSheet ? "drawn" : "file") + "_sheet";
            row.target = drawnSheet ? DrawnAt(0, 0, length, height) : FileAt(0, 0, length, height);
            row.parts = FileRows(at, at + 1300, length, height, 2);
            rows.push_back(row);
        }
    // Every stack of 2 to 12 rows as a file 5 m out, the rows 10, 101.6 and
    // 200 apart: where their floats lie decides how much higher than drawn
    // each stands.
    for (int n = 2; n <= 12; ++n)
        for (const double gap : { 10.0, 101.6, 200.0 }) {
            Row row;
            row.name = "stack_of_" + std::to_string(n) + "_rows_" + Number(gap) + "_apart_as_a_file_at_5000";
            row.target = FileAt(0, 0, length, height);
            row.parts = FileRows(5000, 6300, length, height, n, gap);
            rows.push_back(row);
        }
    // The shared case: one 600 x 30.1 strip drawn on a 600 x 300 sheet a
    // file gives; then strips as long as small sheets, drawn, whose heights
    // are not whole ten-thousandths of a millimetre, alone on each sheet.
    {
        Row row;
        row.name = "strip_600x30_1_drawn_on_a_600x300_file_sheet";
        row.target = FileAt(0, 0, 600, 300);
        row.parts = { DrawnAt(0, 600, 600, 30.1) };
        rows.push_back(row);
    }
    const double small[][2] = { { 96, 48 }, { 200, 100 }, { 300, 150 }, { 400, 200 }, { 500, 250 },
        { 600, 300 }, { 800, 400 }, { 1000, 500 } };
    for (const auto& [w, h] : small)
        for (const double strip : { 9.6, 30.1, 33.3 }) {
            Row row;
            row.name = "strip_" + Number(w) + "x" + Number(strip) + "_drawn_on_a_drawn_" + Number(w) + "x"
                + Number(h) + "_sheet";
            row.target = DrawnAt(0, 0, w, h);
            row.parts = { DrawnAt(2 * w, 100, w, strip) };
            rows.push_back(row);
        }
    // The three together on every sheet high enough for them: one strip's
    // start is every strip's.
    for (const auto& [w, h] : small) {
        if (h < 9.6 + 30.1 + 33.3) continue;
        Row row;
        row.name = "strips_" + Number(w) + "_long_9_6_30_1_and_33_3_high_drawn_on_a_drawn_" + Number(w) + "x"
            + Number(h) + "_sheet";
        row.target = DrawnAt(0, 0, w, h);
        row.parts
            = { DrawnAt(2 * w, 100, w, 9.6), DrawnAt(2 * w, 150, w, 30.1), DrawnAt(2 * w, 200, w, 33.3) };
        rows.push_back(row);
    }
    // Full-length rips drawn to fill a sheet exactly: 10 and 12 rows on the
    // 4 x 8 ft sheet and on the metric sheets, drawn one above another away
    // from the sheet.
    const double sheets[][2] = { { length, height }, { 2500, 1250 }, { 3050, 1525 } };
    for (const auto& [w, h] : sheets)
        for (const int n : { 10, 12 }) {
            Row row;
            row.name = std::to_string(n) + "_full_length_rips_drawn_on_a_" + Number(w) + "x" + Number(h)
                + "_sheet";
            row.target = DrawnAt(0, 0, w, h);
            for (int k = 0; k < n; ++k)
                row.parts.push_back(DrawnAt(3000, 2000 + (h / n + 20) * k, w, h / n));
            row.seconds = 30;
            rows.push_back(row);
        }
    return rows;
}

} // namespace

TEST_P(ExactFitCommandsTest, EveryPartLandsOnTheSheetExactly)
{
    const Row& row = GetParam();
    RunRow(row, true);
    RunRow(row, false);
}

INSTANTIATE_TEST_SUITE_P(Rows, ExactFitCommandsTest, ::testing::ValuesIn(Rows()),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });
