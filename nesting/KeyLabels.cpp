/*
 * Places a text label with the part's number inside each part's outline. MakeKeyLabels measures
 * the text once at a probe height to get its aspect ratio, FindLabelSpot searches for the largest
 * box of that ratio which fits the outline, and the label is then made again at the final height
 * and shifted onto the spot. Outlines and spots are in engine units, labels in shape units;
 * session.options.scale converts between them.
 */
#include "nesting/KeyLabels.h"

#include "nesting/ContourHelpers.h"
#include "nesting/EngineOperations.h"
#include "nesting/FullNestSession.h"
#include "nesting/PreparationHelpers.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/TextShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace FullNest {

namespace {

// Fourteen halvings narrow the height to 1/16384 of the starting range.
constexpr int BisectionSteps = 14;
constexpr double LabelShare = 0.8; // of the found box's height
constexpr float ProbeHeight = 10.0f; // millimetres

} // namespace

bool FindLabelSpot(
    const Contours& outline, double aspect, std::int64_t simplifyTolerance, Point64& centre, double& height)
{
    Contours simplified = outline;
    // Inward, so that a box inside the simplified outline is inside the part.
    SimplifyContours(simplified, simplifyTolerance, 1, 0);
    const Paths64 rings = ContoursToPaths(simplified);
    const Box box = ContoursBox(simplified);
    // Written as a negation so that a NaN aspect is rejected too.
    if (rings.empty() || box.IsEmpty() || box.right - box.left < 1 || box.bottom - box.top < 1
        || !(aspect > 0))
        return false;
    double lo = 0;
    // The box is aspect times as wide as high, so both sides limit the height: an outline of 200
    // by 50 with aspect 2 allows min(100, 50) = 50.
    double hi = std::min(
        static_cast<double>(box.right - box.left) / aspect, static_cast<double>(box.bottom - box.top));
    Contours good;
    for (int i = 0; i < BisectionSteps; ++i) {
        const double mid = (lo + hi) / 2;
        Contours region = RectangleFreeArea(rings, aspect, mid);
        if (!region.empty()) {
            // good belongs to lo at all times, so the spot taken from it matches the height
            // returned.
            good = std::move(region);
            lo = mid;
        } else {
            hi = mid;
        }
    }
    if (good.empty()) return false;
    // At the final height the region may fall into several pieces; the largest leaves the most
    // play around the label.
    const Contour* largest = &good.front();
    double largestArea = std::fabs(ClipperLib::Area(largest->outer));
    for (const Contour& c : good) {
        const double a = std::fabs(ClipperLib::Area(c.outer));
        if (a > largestArea) {
            largest = &c;
            largestArea = a;
        }
    }
    // The middle of the box may lie outside a bent region, so the nearest vertex of the region is
    // taken instead.
    const Box b = ContourBox(*largest);
    const double cx = (static_cast<double>(b.left) + static_cast<double>(b.right)) / 2;
    const double cy = (static_cast<double>(b.top) + static_cast<double>(b.bottom)) / 2;
    double nearest = std::numeric_limits<double>::max();
    for (const Point64& p : largest->outer) {
        const double d = std::hypot(static_cast<double>(p.x) - cx, static_cast<double>(p.y) - cy);
        if (d < nearest) {
            nearest = d;
            centre = p;
        }
    }
    height = lo;
    return true;
}

std::unique_ptr<TextShape> MakeKeyLabelShape(const QString& text, float height)
{
    auto label = std::make_unique<TextShape>();
    label->font = FontRegistry::Instance().font(QStringLiteral("Arial"));
    label->Height = TextShape::BoundedHeight(height);
    label->AlignH = 1;
    label->AlignV = 1;
    label->Weld = false;
    label->SetText(text);
    label->SetTransform(Matrix2 {});
    return label;
}

std::vector<std::unique_ptr<TextShape>> MakeKeyLabels(const FullNestSession& session)
{
    std::vector<std::unique_ptr<TextShape>> labels(session.parts.size());
    const double u = session.options.scale;
    // Returns one null entry per part; parts without a spot are null as well, so callers must
    // check.
    if (!(u > 0)) return labels;
    for (std::size_t i = 0; i < session.parts.size(); ++i) {
        const NestPart& part = session.parts[i];
        const QString key = QString::number(part.id + 1);
        const std::unique_ptr<TextShape> probe = MakeKeyLabelShape(key, ProbeHeight);
        const Rect2 pb = probe->GetBounds();
        if (!(pb.width > 0) || !(pb.height > 0)) continue;
        Point64 centre;
        double boxHeight = 0;
        if (!FindLabelSpot(part.contours, pb.width / pb.height, std::llround(0.1 * u), centre, boxHeight))
            continue;
        // Height and measured bounds differ, so the probe's ratio converts one into the other. A
        // box of 20000 at scale 1000 is 20, of which 16 is used; if the probe of height 10
        // measures 8, the label gets height 20, unless keyMaxHeight is lower.
        const float h = std::min(static_cast<float>(session.keyMaxHeight),
            static_cast<float>(LabelShare * boxHeight / u * ProbeHeight / pb.height));
        std::unique_ptr<TextShape> label = MakeKeyLabelShape(key, h);
        const Rect2 lb = label->GetBounds();
        // Moves the middle of the label's own bounds onto the spot: bounds from -4 with width 10
        // have their middle at 1, so a spot at 50 needs a shift of 49.
        const Point2 shift(static_cast<float>(static_cast<double>(centre.x) / u) - (lb.x + lb.width / 2),
            static_cast<float>(static_cast<double>(centre.y) / u) - (lb.y + lb.height / 2));
        label->SetTransform(Matrix2(shift));
        // Filed under the part's id, not its position in the list, so that the index agrees with
        // the number shown, which is id + 1.
        if (part.id >= 0 && static_cast<std::size_t>(part.id) < labels.size())
            labels[static_cast<std::size_t>(part.id)] = std::move(label);
    }
    return labels;
}

} // namespace FullNest
