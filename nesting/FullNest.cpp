/*
 * Measures areas and boxes of contours, sorts a geometry's orientations into rotation levels and
 * ranks layouts. The contour list functions add up or merge the results of the single contour
 * ones. BuildLevels has to run after the orientations are set, since levelOrientations reads only
 * the lists it made.
 */
#include "nesting/FullNest.h"

#include <algorithm>
#include <cmath>

namespace FullNest {

double ContourArea(const Contour& contour)
{
    double a = ClipperLib::Area(contour.outer);
    for (const Path64& h : contour.holes)
        a += ClipperLib::Area(h);
    return a;
}

double ContoursArea(const Contours& contours)
{
    double a = 0;
    for (const Contour& c : contours)
        a += ContourArea(c);
    return a;
}

Box ContourBox(const Contour& contour)
{
    if (contour.outer.empty()) return {};
    const Point64& first = contour.outer.front();
    Box b { first.x, first.y, first.x, first.y };
    for (const Point64& p : contour.outer) {
        b.left = std::min(b.left, p.x);
        b.top = std::min(b.top, p.y);
        b.right = std::max(b.right, p.x);
        b.bottom = std::max(b.bottom, p.y);
    }
    return b;
}

Box ContoursBox(const Contours& contours)
{
    // Starts as the empty box, which MergeBox replaces by the first real one; starting from a zero
    // point would pull the origin into the result.
    Box b;
    for (const Contour& c : contours)
        MergeBox(b, ContourBox(c));
    return b;
}

void MergeBox(Box& box, const Box& other)
{
    if (other.IsEmpty()) return;
    if (box.IsEmpty()) {
        box = other;
        return;
    }
    box.left = std::min(box.left, other.left);
    box.top = std::min(box.top, other.top);
    box.right = std::max(box.right, other.right);
    box.bottom = std::max(box.bottom, other.bottom);
}

void Geometry::BuildLevels()
{
    int highest = -1;
    for (const Orientation& o : orientations)
        highest = std::max(highest, o.level);
    levels.assign(static_cast<std::size_t>(highest + 1), {});
    // Orientations of levels 0, 2, 0 give the lists {0, 2}, {0, 2} and {0, 1, 2}.
    for (std::size_t l = 0; l < levels.size(); ++l)
        for (std::size_t j = 0; j < orientations.size(); ++j)
            if (orientations[j].level <= static_cast<int>(l)) levels[l].push_back(static_cast<int>(j));
    // Runs downwards from the last list but one, so a filled list can fill the one below it; the
    // size test keeps the unsigned subtraction from wrapping.
    for (std::size_t l = levels.size() >= 2 ? levels.size() - 1 : 0; l-- > 0;)
        if (levels[l].empty()) levels[l] = levels[l + 1];
}

const std::vector<int>& Geometry::levelOrientations(int level) const
{
    // Static because the function returns a reference, which must outlive the call.
    static const std::vector<int> none;
    if (levels.empty() || level < 0) return none;
    return levels[std::min(static_cast<std::size_t>(level), levels.size() - 1)];
}

bool LayoutBetter(const Layout& a, const Layout& b)
{
    // The margin is relative: at a score of 1,000,000 a lead of 0.001 or less counts as a tie and
    // the sheets decide.
    const double margin = std::max(a.score, b.score) * 1e-9;
    if (a.score - b.score > margin) return true;
    if (b.score - a.score > margin) return false;
    if (a.sheets.size() != b.sheets.size()) return a.sheets.size() < b.sheets.size();
    if (std::fabs(a.last - b.last) > 1e-9) return a.last < b.last;
    return a.density < b.density - 1e-12;
}

} // namespace FullNest
