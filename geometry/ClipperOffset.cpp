#include "geometry/ClipperOffset.h"

#include "geometry/PolygonOffsetter.h"

namespace ClipperLib {
inline namespace qm {

namespace {

// The offsetter's direction argument for "no direction": joins are round, not
// stretched along an axis.
constexpr double NoDirection = 1000;

} // namespace

ClipperOffset::ClipperOffset(double miterLimit, double arcTolerance)
    : m_engine(std::make_unique<PolygonOffsetter>(miterLimit, arcTolerance))
{
}

ClipperOffset::~ClipperOffset() = default;

void ClipperOffset::AddPath(const Path64& path, JoinType joinType, EndType endType)
{
    ToPath(path, m_buffer);
    m_engine->AddPath(m_buffer, joinType, endType);
}

void ClipperOffset::AddPaths(const Paths64& paths, JoinType joinType, EndType endType)
{
    for (const Path64& p : paths)
        AddPath(p, joinType, endType);
}

void ClipperOffset::Clear()
{
    m_engine->Clear();
}

double ClipperOffset::MiterLimit() const
{
    return m_engine->MiterLimit;
}

void ClipperOffset::MiterLimit(double value)
{
    m_engine->MiterLimit = value;
}

double ClipperOffset::ArcTolerance() const
{
    return m_engine->ArcTolerance;
}

void ClipperOffset::ArcTolerance(double value)
{
    m_engine->ArcTolerance = value;
}

Paths ClipperOffset::Run(double delta)
{
    Paths raw;
    Path arcCentres;
    try {
        m_engine->Execute(raw, arcCentres, delta, NoDirection);
    } catch (const clipperException&) {
        raw.clear();
    }
    return raw;
}

void ClipperOffset::Execute(double delta, Paths64& solution)
{
    solution = ToPaths64(Run(delta));
}

void ClipperOffset::Execute(double delta, PolyTree64& solution)
{
    BuildPolyTree(ToPaths64(Run(delta)), solution);
}

} // namespace qm
} // namespace ClipperLib
