/*
 * Runs polygon clipping, offsetting, simplifying and area through the reference library, behind
 * plain integer rings and int codes. The functions that give back rings copy their input into
 * library paths, run the library and copy the solution over the caller's rings. The Prepared
 * overloads skip both copies: they read paths converted earlier and return just a ring count. The
 * int codes are cast to the library's enums unchecked, so callers must keep to its numbering.
 */
#include "geometry/tests/ClipperOracle.h"

#include <clipper.hpp>

namespace oracle {

namespace {

ClipperLib::Paths ToPaths(const Rings& rings)
{
    ClipperLib::Paths out;
    out.reserve(rings.size());
    for (const Ring& r : rings) {
        ClipperLib::Path p;
        p.reserve(r.size());
        for (const Pt& q : r)
            p.emplace_back(q.x, q.y);
        out.push_back(std::move(p));
    }
    return out;
}

Rings ToRings(const ClipperLib::Paths& paths)
{
    Rings out;
    out.reserve(paths.size());
    for (const ClipperLib::Path& p : paths) {
        Ring r;
        r.reserve(p.size());
        for (const ClipperLib::IntPoint& q : p)
            r.push_back(Pt { q.X, q.Y });
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace

// Adds all paths as closed. The old content of out is replaced even when Execute returns false, so
// only the returned flag tells a failed run from an empty result.
bool Clip(int clipType, const Rings& subjects, const Rings& clips, int subjFill, int clipFill, Rings& out)
{
    ClipperLib::Clipper c;
    c.AddPaths(ToPaths(subjects), ClipperLib::ptSubject, true);
    c.AddPaths(ToPaths(clips), ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    const bool ok = c.Execute(static_cast<ClipperLib::ClipType>(clipType), solution,
        static_cast<ClipperLib::PolyFillType>(subjFill), static_cast<ClipperLib::PolyFillType>(clipFill));
    out = ToRings(solution);
    return ok;
}

void Offset(const Rings& in, int joinType, int endType, double delta, double miterLimit, double arcTolerance,
    Rings& out)
{
    ClipperLib::ClipperOffset co(miterLimit, arcTolerance);
    co.AddPaths(
        ToPaths(in), static_cast<ClipperLib::JoinType>(joinType), static_cast<ClipperLib::EndType>(endType));
    ClipperLib::Paths solution;
    co.Execute(solution, delta);
    out = ToRings(solution);
}

void Simplify(const Rings& in, int fill, Rings& out)
{
    ClipperLib::Paths solution;
    ClipperLib::SimplifyPolygons(ToPaths(in), solution, static_cast<ClipperLib::PolyFillType>(fill));
    out = ToRings(solution);
}

// The object owns this allocation; the void pointer keeps library types out of the header.
Prepared::Prepared(const Rings& rings)
    : m_paths(new ClipperLib::Paths(ToPaths(rings)))
{
}

Prepared::~Prepared()
{
    // The cast restores the real type, since deleting through a void pointer would not run the
    // destructor of the paths.
    delete static_cast<ClipperLib::Paths*>(m_paths);
}

std::size_t Clip(int clipType, const Prepared& subjects, const Prepared& clips, int fill)
{
    ClipperLib::Clipper c;
    c.AddPaths(*static_cast<const ClipperLib::Paths*>(subjects.paths()), ClipperLib::ptSubject, true);
    c.AddPaths(*static_cast<const ClipperLib::Paths*>(clips.paths()), ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    c.Execute(static_cast<ClipperLib::ClipType>(clipType), solution,
        static_cast<ClipperLib::PolyFillType>(fill), static_cast<ClipperLib::PolyFillType>(fill));
    return solution.size();
}

std::size_t Offset(const Prepared& in, int joinType, int endType, double delta, double arcTolerance)
{
    // The miter limit is fixed at 2.0 here, while the ring version takes it as a parameter.
    ClipperLib::ClipperOffset co(2.0, arcTolerance);
    co.AddPaths(*static_cast<const ClipperLib::Paths*>(in.paths()),
        static_cast<ClipperLib::JoinType>(joinType), static_cast<ClipperLib::EndType>(endType));
    ClipperLib::Paths solution;
    co.Execute(solution, delta);
    return solution.size();
}

// The area is signed: reversing the ring flips its sign.
double Area(const Ring& r)
{
    ClipperLib::Path p;
    for (const Pt& q : r)
        p.emplace_back(q.x, q.y);
    return ClipperLib::Area(p);
}

} // namespace oracle
