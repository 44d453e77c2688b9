#include "nesting/PrepareProblem.h"

#include "nesting/CloseSlots.h"
#include "nesting/ContourHelpers.h"
#include "nesting/FullNestSession.h"
#include "nesting/Orientations.h"
#include "nesting/PolygonKernels.h"
#include "nesting/PreparationHelpers.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

namespace FullNest {

namespace {

// Values of one run in units, derived once from the options and the parts.
struct Units
{
    double tol = 1; // arc tolerance of every offset
    double halfGap = 0;
    std::int64_t simplify = 0;
    double tinyArea = 1;
    double closeWidth = 0;
    double holeWidthLimit = 0;
    double holeAreaLimit = 0;
    double symmetryTol = 4;
};

Units Derive(const PreparedNest& p)
{
    const EngineOptions& o = p.options;
    Units u;
    u.tol = std::max(1.0, o.tolerance * o.scale);
    u.halfGap = std::max(0.0, o.spacing) * 0.5 * o.scale;
    u.simplify = static_cast<std::int64_t>(std::max(0.0, o.simplify) * o.scale);
    u.tinyArea = u.tol * u.tol;
    u.symmetryTol = std::max(0.01 * o.scale, 4.0);
    // Only owners count: a copy has its owner's geometry.
    double narrowest = std::numeric_limits<double>::max();
    double smallest = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < p.parts.size(); ++i) {
        const NestPart& part = p.parts[i];
        if (part.geometryOwner != static_cast<int>(i)) continue;
        narrowest = std::min(narrowest, MinimumWidth(part.contours));
        smallest = std::min(smallest, std::fabs(ContoursArea(part.contours)));
    }
    const double narrowestGap = std::max(0.0, narrowest) + 2 * u.halfGap;
    if (o.closeSlots) u.closeWidth = std::min(std::max(0.0, o.maxSlotWidth) * o.scale, narrowestGap);
    if (o.partsInHoles) {
        u.holeWidthLimit = narrowestGap;
        u.holeAreaLimit = std::max(0.0, smallest);
    }
    return u;
}

Contours Offset(const Contours& contours, double delta, const Units& u)
{
    return OffsetContours(contours, delta, u.tol, ClipperLib::Round);
}

// Some usable container record holds the box in width and height.
bool FitsSomeContainer(const std::vector<PreparedContainer>& containers, const Box& box)
{
    for (const PreparedContainer& c : containers) {
        if (c.copies == 0 || c.box.IsEmpty()) continue;
        if (c.box.right - c.box.left >= box.right - box.left
            && c.box.bottom - c.box.top >= box.bottom - box.top)
            return true;
    }
    return false;
}

void PrepareContainer(const PreparedNest& p, int index, const Container& container, const Units& u,
    std::vector<PreparedContainer>& out)
{
    const EngineOptions& o = p.options;
    // The container grows by the parts' half gap too, so a part may reach the border
    // line while keeping the full spacing from its neighbours.
    const Contours base = Offset(container.contours, u.halfGap - std::max(0.0, o.border) * o.scale, u);

    std::vector<Contours> locked;
    locked.reserve(container.lockedParts.size());
    for (const LockedPart& part : container.lockedParts) {
        Contours k = Offset(part.contours, u.halfGap, u);
        CloseSlots(k, u.closeWidth);
        SimplifyContours(k, u.simplify, 0, 1);
        locked.push_back(std::move(k));
    }

    // A locked part of count k stands on the first k copies: the records change
    // where a locked part drops out.
    std::vector<int> boundaries { 0 };
    for (const LockedPart& part : container.lockedParts)
        if (container.copies < 0 || part.count < container.copies) boundaries.push_back(part.count);
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());

    const double squareUnits = o.scale * o.scale;
    for (std::size_t t = 0; t < boundaries.size(); ++t) {
        PreparedContainer record;
        record.container = index;
        record.firstCopy = boundaries[t];
        if (container.copies == 0)
            record.copies = 0;
        else if (t + 1 < boundaries.size())
            record.copies = boundaries[t + 1] - boundaries[t];
        else if (container.copies < 0)
            record.copies = -1;
        else
            record.copies = container.copies - boundaries[t];
        Paths64 rings;
        for (std::size_t k = 0; k < container.lockedParts.size(); ++k) {
            if (container.lockedParts[k].count <= boundaries[t]) continue;
            record.lockedParts.push_back(static_cast<int>(k));
            const Paths64 r = ContoursToPaths(locked[k]);
            rings.insert(rings.end(), r.begin(), r.end());
        }
        if (!record.lockedParts.empty()) {
            record.obstacles = UnionToContours(rings, FillRule::NonZero);
            if (!o.partsInHoles) record.obstacles = OuterShells(record.obstacles);
            record.freeRegion = ClipContours(base, 3, record.obstacles);
        } else {
            record.freeRegion = base;
        }
        SimplifyContours(record.freeRegion, u.simplify, 1, 0);
        RemoveTinyContours(record.freeRegion, u.tinyArea);
        record.box = ContoursBox(record.freeRegion);
        record.area = ContoursArea(record.freeRegion) / squareUnits;
        out.push_back(std::move(record));
    }
}

void PrepareGeometry(PreparedNest& p, int partIndex, const Units& u)
{
    const EngineOptions& o = p.options;
    const NestPart& part = p.parts[static_cast<std::size_t>(partIndex)];
    Geometry g;
    g.ownerPart = g.part = partIndex;
    g.sourceArea = ContoursArea(part.contours) / (o.scale * o.scale);
    g.contours = Offset(part.contours, u.halfGap, u);
    if (o.partsInHoles) FillSmallHoles(g.contours, u.holeWidthLimit, u.holeAreaLimit);
    g.vertexCount = CountVertices(g.contours);

    // Judged before slots close and outlines simplify, which would break it.
    Symmetry symmetry;
    if (part.rotationStep > 0 || part.mirrorAllowed)
        symmetry = DetectSymmetry(o.partsInHoles ? g.contours : OuterShells(g.contours), u.symmetryTol);

    CloseSlots(g.contours, u.closeWidth);
    SimplifyContours(g.contours, u.simplify, 0, 1);
    RemoveTinyContours(g.contours, u.tinyArea);
    g.area = std::fabs(ContoursArea(g.contours));

    if (!g.contours.empty()) {
        const double period = 360.0 / symmetry.fold;
        const int passes = part.mirrorAllowed && !symmetry.mirror ? 2 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const bool mirrored = pass == 1;
            const Contours mirror = mirrored ? RotateContours(g.contours, 0, true) : Contours {};
            for (const OrientationAngle& a :
                OrientationAngles(mirrored ? mirror : g.contours, part.rotationStep, o, period)) {
                Orientation orientation;
                orientation.angle = a.angle;
                orientation.mirrored = mirrored;
                orientation.angleKey = static_cast<int>(std::lround(a.angle * 1000) % 360000);
                orientation.level = a.level;
                orientation.contours = RotateContours(g.contours, a.angle, mirrored);
                orientation.box = ContoursBox(orientation.contours);
                if (FitsSomeContainer(p.containers, orientation.box))
                    g.orientations.push_back(std::move(orientation));
            }
        }
    }
    g.BuildLevels();
    p.rotationLevels = std::max(p.rotationLevels, static_cast<int>(g.levels.size()));
    p.geometries.push_back(std::move(g));
}

} // namespace

bool PrepareProblem(
    const FullNestSession& session, const EngineOptions& options, PreparedNest& p, QString* error)
{
    p = PreparedNest {};
    p.options = options;
    p.parts = session.parts;
    if (p.parts.empty()) return Fail(error, "There are no shapes to nest.");
    if (session.containers.empty()) return Fail(error, "There is no container to nest into.");
    if (!(options.scale > 0)) return Fail(error, "Invalid nesting scale.");

    const int partCount = static_cast<int>(p.parts.size());
    for (int i = 0; i < partCount; ++i) {
        NestPart& part = p.parts[static_cast<std::size_t>(i)];
        if (part.id != i) return Fail(error, "Nesting part ids are out of order.");
        if (part.geometryOwner < 0) {
            part.geometryOwner = i;
            part.ownerAngle = 0;
            part.ownerOffsetX = part.ownerOffsetY = 0;
        }
    }
    for (const NestPart& part : p.parts)
        if (part.geometryOwner >= partCount
            || p.parts[static_cast<std::size_t>(part.geometryOwner)].geometryOwner != part.geometryOwner)
            return Fail(error, "Nesting geometry ids are invalid.");

    const Units u = Derive(p);
    for (std::size_t c = 0; c < session.containers.size(); ++c)
        PrepareContainer(p, static_cast<int>(c), session.containers[c], u, p.containers);
    const bool usable = std::any_of(p.containers.begin(), p.containers.end(),
        [](const PreparedContainer& c) { return c.copies != 0 && !c.freeRegion.empty(); });
    if (!usable) {
        if (error)
            *error = QCoreApplication::translate("FullNest",
                "The container has no usable area after the border and locked shapes are removed.");
        return false;
    }

    std::vector<int> geometryOfOwner(static_cast<std::size_t>(partCount), -1);
    for (int i = 0; i < partCount; ++i) {
        if (p.parts[static_cast<std::size_t>(i)].geometryOwner != i) continue;
        geometryOfOwner[static_cast<std::size_t>(i)] = static_cast<int>(p.geometries.size());
        PrepareGeometry(p, i, u);
    }

    for (int i = 0; i < partCount; ++i) {
        const NestPart& part = p.parts[static_cast<std::size_t>(i)];
        const int g = geometryOfOwner[static_cast<std::size_t>(part.geometryOwner)];
        const bool placeable = !p.geometries[static_cast<std::size_t>(g)].orientations.empty();
        for (int k = 0; k < part.count; ++k) {
            if (placeable)
                p.items.push_back({ i, k, g, -1, -1 });
            else
                p.unplaceable.emplace_back(i, k);
        }
    }
    p.singleItemCount = static_cast<int>(p.items.size());
    return true;
}

} // namespace FullNest
