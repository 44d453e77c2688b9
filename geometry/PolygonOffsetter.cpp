#include "geometry/PolygonOffsetter.h"

#include "geometry/Clipper.h"
#include "geometry/ClipperMath.h"
#include "geometry/ClipperUtils.h"
#include "geometry/DisjointGroups.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace ClipperLib {
inline namespace qm {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2 * std::numbers::pi;
constexpr double DefaultArcTolerance = 0.05;

double EdgeLength(const IntPoint& a, const IntPoint& b)
{
    return std::hypot(static_cast<double>(b.X - a.X), static_cast<double>(b.Y - a.Y));
}

DoublePoint UnitNormal(const IntPoint& a, const IntPoint& b)
{
    if (a.X == b.X && a.Y == b.Y) return DoublePoint(0, 0);
    const double dx = static_cast<double>(b.X - a.X);
    const double dy = static_cast<double>(b.Y - a.Y);
    const double len = std::sqrt(dx * dx + dy * dy);
    return DoublePoint(dy / len, -dx / len);
}

IntPoint Tagged(cInt x, cInt y, const IntPoint& source, std::int32_t arcIndex = -1)
{
    return IntPoint(x, y, IntPoint::MakeZ(source.SourceTag(), arcIndex));
}

} // namespace

PolygonOffsetter::PolygonOffsetter(double miterLimit, double arcTolerance)
    : MiterLimit(miterLimit)
    , ArcTolerance(arcTolerance)
{
}

PolygonOffsetter::~PolygonOffsetter()
{
    Clear();
}

void PolygonOffsetter::Clear()
{
    for (PolyNode* node : m_polyNodes.Childs)
        delete node;
    m_polyNodes.Childs.clear();
    m_lowest.X = -1;
}

void PolygonOffsetter::AddPath(const Path& path, JoinType joinType, EndType endType)
{
    int highI = static_cast<int>(path.size()) - 1;
    if (highI < 0) return;
    auto* node = new PolyNode();
    node->JoinType = joinType;
    node->EndType = endType;

    if (endType == ClosedLine || endType == ClosedPolygon)
        while (highI > 0 && path[0] == path[highI])
            --highI;
    node->Contour.reserve(highI + 1);
    node->Contour.push_back(path[0]);
    int j = 0, k = 0;
    for (int i = 1; i <= highI; ++i) {
        if (node->Contour[j] != path[i]) {
            ++j;
            node->Contour.push_back(path[i]);
            if (path[i].Y > node->Contour[k].Y
                || (path[i].Y == node->Contour[k].Y && path[i].X < node->Contour[k].X))
                k = j;
        }
    }
    if (endType == ClosedPolygon && j < 2) {
        delete node;
        return;
    }
    m_polyNodes.AddChild(*node);

    if (endType != ClosedPolygon) return;
    const cInt childIndex = static_cast<cInt>(m_polyNodes.Childs.size()) - 1;
    if (m_lowest.X < 0) {
        m_lowest = IntPoint(childIndex, k);
    } else {
        const IntPoint& ip = m_polyNodes.Childs[m_lowest.X]->Contour[m_lowest.Y];
        if (node->Contour[k].Y > ip.Y || (node->Contour[k].Y == ip.Y && node->Contour[k].X < ip.X))
            m_lowest = IntPoint(childIndex, k);
    }
}

void PolygonOffsetter::AddPaths(const Paths& paths, JoinType joinType, EndType endType)
{
    for (const Path& p : paths)
        AddPath(p, joinType, endType);
}

void PolygonOffsetter::FixOrientations()
{
    // The closed path holding the lowest vertex is an outer boundary: when it runs the
    // wrong way, every closed polygon does.
    if (m_lowest.X >= 0 && !Orientation(m_polyNodes.Childs[m_lowest.X]->Contour)) {
        for (PolyNode* node : m_polyNodes.Childs)
            if (node->EndType == ClosedPolygon || (node->EndType == ClosedLine && Orientation(node->Contour)))
                ReversePath(node->Contour);
    } else {
        for (PolyNode* node : m_polyNodes.Childs)
            if (node->EndType == ClosedLine && !Orientation(node->Contour)) ReversePath(node->Contour);
    }
}

namespace {

// The union that turns raw offset outlines into the result: what they wind
// round positively. That holds for shrinking too: the outlines of a shrunk
// region wind once round what is left of it, and the loops where they fold
// back past a vertex or an opposite side wind round nothing or negatively.
// (Uniting them with a frame round everything by negative winding, and
// dropping the frame, gives the same rings at the cost of a longer sweep.)
bool CleanUpWith(Clipper& clpr, const Paths& raw, const std::vector<std::size_t>* subset, Paths& solution,
    progress_cb* progress)
{
    bool added = false;
    if (subset)
        for (const std::size_t i : *subset)
            added = clpr.AddPath(raw[i], Subject, true) || added;
    else
        added = clpr.AddPaths(raw, Subject, true);
    // Outlines that enclose nothing leave nothing, which is no failure.
    if (!added) {
        solution.clear();
        return true;
    }
    clpr.ProgressCallback = progress;
    return clpr.Execute(Union, solution, Positive, Positive);
}

// Offsetting one small outline at a time is what the toolpath builder does most, and
// there setting up a clipper costs as much as the sweep: each thread keeps one for
// small jobs, whose buffers stay allocated from call to call. Large jobs get one of
// their own, so that no thread holds on to their memory, and so does a clean-up
// started while the kept one is busy (from a progress callback).
bool CleanUp(const Paths& raw, const std::vector<std::size_t>* subset, Paths& solution, progress_cb* progress)
{
    constexpr std::size_t SmallJob = 4096; // vertices
    std::size_t vertices = 0;
    if (subset)
        for (const std::size_t i : *subset)
            vertices += raw[i].size();
    else
        for (const Path& p : raw)
            vertices += p.size();
    struct Kept
    {
        Clipper Engine;
        bool Busy = false;
    };
    thread_local Kept kept;
    if (kept.Busy || vertices > SmallJob) {
        Clipper own;
        return CleanUpWith(own, raw, subset, solution, progress);
    }
    struct Release
    {
        Kept& K;
        ~Release()
        {
            K.Engine.Clear();
            K.Engine.ProgressCallback = nullptr;
            K.Busy = false;
        }
    };
    kept.Busy = true;
    const Release release { kept };
    return CleanUpWith(kept.Engine, raw, subset, solution, progress);
}

} // namespace

void PolygonOffsetter::Execute(Paths& solution, Path& arcCentres, double delta, double directionAngle)
{
    solution.clear();
    FixOrientations();
    DoOffset(delta, directionAngle);

    if (!GroupDisjoint) {
        CleanUp(m_destPolys, nullptr, solution, ProgressCallback);
    } else {
        // Raw outlines only meet inside their bounding boxes, so far-apart outlines
        // are cleaned apart.
        std::vector<IntRect> boxes;
        boxes.reserve(m_destPolys.size());
        for (const Path& p : m_destPolys)
            boxes.push_back(PathBounds(p));
        const std::vector<std::vector<std::size_t>> groups = DisjointGroups::Find(boxes);
        std::vector<Paths> results(groups.size());
        const bool ok = DisjointGroups::Run(
            groups.size(),
            [&](std::size_t g, progress_cb* poll) {
                return CleanUp(m_destPolys, &groups[g], results[g], poll);
            },
            ParallelGroups, ProgressCallback);
        if (ok) {
            for (Paths& r : results)
                for (Path& p : r)
                    solution.push_back(std::move(p));
        }
    }
    // Either way the rings come in the order of where they lie, so that
    // grouping changes nothing a caller can see in the ring order.
    SortRingsByBounds(solution);
    arcCentres = std::move(m_ArcCentres);
    m_ArcCentres.clear();
}

IntPoint PolygonOffsetter::Offset(int j, double nx, double ny) const
{
    const IntPoint& p = (*m_srcPoly)[j];
    return Tagged(RoundHalfAway(static_cast<double>(p.X) + nx * m_delta),
        RoundHalfAway(static_cast<double>(p.Y) + ny * m_delta), p);
}

void PolygonOffsetter::DoOffset(double delta, double directionAngle)
{
    m_destPolys.clear();
    m_ArcCentres.clear();
    m_delta = delta;

    float sx, sy;
    if (std::fabs(directionAngle) <= 180) {
        const double theta = directionAngle / 180 * TwoPi;
        sx = static_cast<float>(std::sin(theta) * delta);
        sy = static_cast<float>(std::cos(theta) * delta);
    } else {
        sx = sy = static_cast<float>(delta);
    }

    if (delta > -1e-20 && delta < 1e-20) {
        m_destPolys.reserve(m_polyNodes.Childs.size());
        for (const PolyNode* node : m_polyNodes.Childs)
            if (node->EndType == ClosedPolygon) m_destPolys.push_back(node->Contour);
        return;
    }

    m_miterLim = MiterLimit > 2 ? 2 / (MiterLimit * MiterLimit) : 0.5;

    const double radius = ArcStepRadius > 0 ? ArcStepRadius : std::fabs(delta);
    double y;
    if (ArcTolerance <= 0.0)
        y = DefaultArcTolerance;
    else
        y = std::min(ArcTolerance, radius * DefaultArcTolerance);
    double steps = Pi / std::acos(1 - y / radius);
    if (steps > radius * Pi) steps = radius * Pi;
    m_StepsPerRad = steps / TwoPi;

    m_destPolys.reserve(m_polyNodes.Childs.size() * 2);
    for (const PolyNode* node : m_polyNodes.Childs) {
        m_srcPoly = &node->Contour;
        const int len = static_cast<int>(m_srcPoly->size());
        if (len == 0 || (delta <= 0 && (len < 3 || node->EndType != ClosedPolygon))) continue;
        m_destPoly.clear();

        if (len == 1) {
            const IntPoint& p0 = (*m_srcPoly)[0];
            if (node->JoinType == Round) {
                const auto c = static_cast<std::int32_t>(m_ArcCentres.size());
                m_ArcCentres.push_back(p0);
                // Circumscribed, with equal steps, as the round joins are.
                const int n = std::max(static_cast<int>(std::ceil(steps - 1e-9)), 3);
                const double turn = (delta < 0.0 ? -TwoPi : TwoPi) / n;
                const double reach = 1.0 / std::cos(turn / 2);
                const double cs = std::cos(turn), sn = std::sin(turn);
                double u = reach, v = 0.0;
                for (int j = 0; j < n; ++j) {
                    m_destPoly.push_back(Tagged(RoundHalfAway(static_cast<double>(p0.X) + sx * u),
                        RoundHalfAway(static_cast<double>(p0.Y) + sy * v), p0, c));
                    const double u2 = u;
                    u = u * cs - sn * v;
                    v = u2 * sn + v * cs;
                }
            } else {
                const double px = static_cast<double>(p0.X), py = static_cast<double>(p0.Y);
                m_destPoly.push_back(Tagged(RoundHalfAway(px - sx), RoundHalfAway(py - sy), p0));
                m_destPoly.push_back(Tagged(RoundHalfAway(px + sx), RoundHalfAway(py - sy), p0));
                m_destPoly.push_back(Tagged(RoundHalfAway(px + sx), RoundHalfAway(py + sy), p0));
                m_destPoly.push_back(Tagged(RoundHalfAway(px - sx), RoundHalfAway(py + sy), p0));
            }
            m_destPolys.push_back(std::move(m_destPoly));
            continue;
        }

        m_normals.clear();
        m_normals.reserve(len);
        m_lengths.clear();
        m_lengths.reserve(len);
        for (int j = 0; j < len - 1; ++j) {
            m_normals.push_back(UnitNormal((*m_srcPoly)[j], (*m_srcPoly)[j + 1]));
            m_lengths.push_back(EdgeLength((*m_srcPoly)[j], (*m_srcPoly)[j + 1]));
        }
        if (node->EndType == ClosedLine || node->EndType == ClosedPolygon) {
            m_normals.push_back(UnitNormal((*m_srcPoly)[len - 1], (*m_srcPoly)[0]));
            m_lengths.push_back(EdgeLength((*m_srcPoly)[len - 1], (*m_srcPoly)[0]));
        } else {
            m_normals.push_back(m_normals[len - 2]);
            m_lengths.push_back(m_lengths[len - 2]);
        }

        if (node->EndType == ClosedPolygon) {
            int k = len - 1;
            for (int j = 0; j < len; ++j)
                OffsetPoint(j, k, node->JoinType);
            m_destPolys.push_back(std::move(m_destPoly));
        } else if (node->EndType == ClosedLine) {
            int k = len - 1;
            for (int j = 0; j < len; ++j)
                OffsetPoint(j, k, node->JoinType);
            m_destPolys.push_back(std::move(m_destPoly));
            m_destPoly.clear();
            const DoublePoint n = m_normals[len - 1];
            const double l = m_lengths[len - 1];
            for (int j = len - 1; j > 0; --j) {
                m_normals[j] = DoublePoint(-m_normals[j - 1].X, -m_normals[j - 1].Y);
                m_lengths[j] = m_lengths[j - 1];
            }
            m_normals[0] = DoublePoint(-n.X, -n.Y);
            m_lengths[0] = l;
            k = 0;
            for (int j = len - 1; j >= 0; --j)
                OffsetPoint(j, k, node->JoinType);
            m_destPolys.push_back(std::move(m_destPoly));
        } else {
            auto butt = [&](int j, double sign) {
                const IntPoint& p = (*m_srcPoly)[j];
                m_destPoly.push_back(
                    Tagged(RoundHalfAway(static_cast<double>(p.X) + sign * sx * m_normals[j].X),
                        RoundHalfAway(static_cast<double>(p.Y) + sign * sy * m_normals[j].Y), p));
            };
            int k = 0;
            for (int j = 1; j < len - 1; ++j)
                OffsetPoint(j, k, node->JoinType);

            if (node->EndType == OpenButt) {
                butt(len - 1, 1);
                butt(len - 1, -1);
            } else {
                const int j = len - 1;
                k = len - 2;
                m_sinA = 0;
                m_normals[j] = DoublePoint(-m_normals[j].X, -m_normals[j].Y);
                if (node->EndType == OpenSquare)
                    DoSquare(j, k);
                else
                    DoRound(j, k);
            }

            for (int j = len - 1; j > 0; --j) {
                m_normals[j] = DoublePoint(-m_normals[j - 1].X, -m_normals[j - 1].Y);
                m_lengths[j] = m_lengths[j - 1];
            }
            m_normals[0] = DoublePoint(-m_normals[1].X, -m_normals[1].Y);
            m_lengths[0] = m_lengths[1];

            k = len - 1;
            for (int j = k - 1; j > 0; --j)
                OffsetPoint(j, k, node->JoinType);

            if (node->EndType == OpenButt) {
                butt(0, -1);
                butt(0, 1);
            } else {
                m_sinA = 0;
                if (node->EndType == OpenSquare)
                    DoSquare(0, 1);
                else
                    DoRound(0, 1);
            }
            m_destPolys.push_back(std::move(m_destPoly));
        }
    }
}

void PolygonOffsetter::OffsetPoint(int j, int& k, JoinType joinType)
{
    const DoublePoint& nj = m_normals[j];
    const DoublePoint& nk = m_normals[k];
    m_sinA = nk.X * nj.Y - nj.X * nk.Y;
    if (std::fabs(m_sinA * m_delta) < 1.0) {
        const double cosA = nk.X * nj.X + nj.Y * nk.Y;
        if (cosA > 0) { // almost straight on
            m_destPoly.push_back(Offset(j, nk.X, nk.Y));
            k = j;
            return;
        }
        // otherwise a turn of almost 180 degrees
    } else if (m_sinA > 1.0) {
        m_sinA = 1.0;
    } else if (m_sinA < -1.0) {
        m_sinA = -1.0;
    }

    if (m_sinA * m_delta < 0) {
        m_destPoly.push_back(Offset(j, nk.X, nk.Y));
        m_destPoly.push_back((*m_srcPoly)[j]);
        m_destPoly.push_back(Offset(j, nj.X, nj.Y));
    } else {
        switch (joinType) {
        case Miter: {
            const double r = 1 + (nj.X * nk.X + nj.Y * nk.Y);
            if (r >= m_miterLim)
                DoMiter(j, k, r);
            else
                DoSquare(j, k);
            break;
        }
        case Square:
            DoSquare(j, k);
            break;
        case Round:
            DoRound(j, k);
            break;
        }
    }
    k = j;
}

void PolygonOffsetter::DoSquare(int j, int k)
{
    const DoublePoint& nj = m_normals[j];
    const DoublePoint& nk = m_normals[k];
    const double t = std::tan(std::atan2(m_sinA, nk.X * nj.X + nk.Y * nj.Y) / 4);
    m_destPoly.push_back(Offset(j, nk.X - nk.Y * t, nk.Y + nk.X * t));
    m_destPoly.push_back(Offset(j, nj.X + nj.Y * t, nj.Y - nj.X * t));
}

void PolygonOffsetter::DoMiter(int j, int k, double r)
{
    const double q = m_delta / r;
    const IntPoint& p = (*m_srcPoly)[j];
    m_destPoly.push_back(
        Tagged(RoundHalfAway(static_cast<double>(p.X) + (m_normals[k].X + m_normals[j].X) * q),
            RoundHalfAway(static_cast<double>(p.Y) + (m_normals[k].Y + m_normals[j].Y) * q), p));
}

void PolygonOffsetter::DoRound(int j, int k)
{
    // The arc's polygon is circumscribed: its corners lie where the tangents
    // at equal steps meet, so that no point of the outline comes closer to the
    // source than the offset distance; steps no longer than the tolerance's
    // keep the outward bulge within the arc tolerance.
    //
    // The tangent points where the arc meets the offset edges lie on the lines
    // through the corners next to them. On a short edge, as all of a flattened
    // curve's are, they would only add two vertices that carry no shape to
    // every join (most of which turn by less than one step and have one
    // corner). An edge longer than the offset distance keeps them: they hold
    // it on its line, where the corners alone, rounded to the grid, would turn
    // it by up to half a unit at either end.
    const DoublePoint& nj = m_normals[j];
    const DoublePoint& nk = m_normals[k];
    double a = std::atan2(m_sinA, nk.X * nj.X + nk.Y * nj.Y);
    // The signed turn from nk to nj goes the offset's way; a full reversal
    // (an open end, a spike) has no sign of its own and takes the offset's.
    if (m_sinA == 0 && m_delta < 0) a = -a;
    // At most a quarter turn a step keeps the corners near the arc however
    // small the offset.
    const int steps = std::max({ static_cast<int>(std::ceil(m_StepsPerRad * std::fabs(a) - 1e-9)),
        static_cast<int>(std::ceil(std::fabs(a) / (Pi / 2) - 1e-9)), 1 });
    const auto c = static_cast<std::int32_t>(m_ArcCentres.size());
    m_ArcCentres.push_back((*m_srcPoly)[j]);
    const double longEdge = std::fabs(m_delta);
    if (m_lengths[k] > longEdge) {
        IntPoint q = Offset(j, nk.X, nk.Y);
        q.SetArcIndex(c);
        m_destPoly.push_back(q);
    }
    if (steps == 1) {
        // The one corner lies on the bisector, at 2 (nk + nj) / |nk + nj|^2.
        const double sx = nk.X + nj.X, sy = nk.Y + nj.Y;
        const double k2 = 2.0 / (sx * sx + sy * sy);
        IntPoint q = Offset(j, sx * k2, sy * k2);
        q.SetArcIndex(c);
        m_destPoly.push_back(q);
    } else {
        const double turn = a / steps;
        const double reach = 1.0 / std::cos(turn / 2);
        const double cs = std::cos(turn), sn = std::sin(turn);
        // The first corner sits half a step on from nk.
        double u = nk.X * std::cos(turn / 2) - nk.Y * std::sin(turn / 2);
        double v = nk.X * std::sin(turn / 2) + nk.Y * std::cos(turn / 2);
        // As Offset does for each corner, with the centre and the tags read once.
        const IntPoint& p = (*m_srcPoly)[j];
        const double px = static_cast<double>(p.X), py = static_cast<double>(p.Y);
        const std::int64_t z = IntPoint::MakeZ(p.SourceTag(), c);
        const double delta = m_delta;
        const std::size_t need = m_destPoly.size() + static_cast<std::size_t>(steps) + 1;
        if (need > m_destPoly.capacity()) m_destPoly.reserve(std::max(need, 2 * m_destPoly.capacity()));
        for (int i = 0; i < steps; ++i) {
            m_destPoly.emplace_back(
                RoundHalfAway(px + u * reach * delta), RoundHalfAway(py + v * reach * delta), z);
            const double u2 = u;
            u = u * cs - sn * v;
            v = u2 * sn + v * cs;
        }
    }
    if (m_lengths[j] > longEdge) {
        IntPoint q = Offset(j, nj.X, nj.Y);
        q.SetArcIndex(c);
        m_destPoly.push_back(q);
    }
}

} // namespace qm
} // namespace ClipperLib
