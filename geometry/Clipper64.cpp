/*
 * Collects closed rings for the clipping engine, runs a boolean operation on them and hands the
 * result back as rings or as a tree. Both Execute overloads go through Run, which turns the two
 * state flags and the engine's exceptions into a plain true or false. A ring that makes the engine
 * throw fails later runs until Clear.
 */
#include "geometry/Clipper64.h"

#include "geometry/Clipper.h"

namespace ClipperLib {
inline namespace qm {

Clipper64::Clipper64()
    : m_engine(std::make_unique<Clipper>())
{
}

// Defined here, where Clipper is complete, because unique_ptr must be able to delete it.
Clipper64::~Clipper64() = default;

void Clipper64::Add(const Path64& path, PolyType type)
{
    // Fewer than three points enclose no area; skipping them does not count as a failure.
    if (path.size() < 3) return;
    ToPath(path, m_buffer);
    try {
        if (m_engine->AddPath(m_buffer, type, true)) m_hasInput = true;
    } catch (const clipperException&) {
        m_inputFailed = true;
    }
}

void Clipper64::AddSubject(const Path64& path)
{
    Add(path, Subject);
}

void Clipper64::AddSubject(const Paths64& paths)
{
    for (const Path64& p : paths)
        Add(p, Subject);
}

void Clipper64::AddClip(const Path64& path)
{
    Add(path, Clip);
}

void Clipper64::AddClip(const Paths64& paths)
{
    for (const Path64& p : paths)
        Add(p, Clip);
}

void Clipper64::Clear()
{
    m_engine->Clear();
    m_hasInput = false;
    m_inputFailed = false;
}

bool Clipper64::PreserveCollinear() const
{
    return m_engine->PreserveCollinear();
}

void Clipper64::PreserveCollinear(bool value)
{
    m_engine->PreserveCollinear(value);
}

bool Clipper64::Run(ClipType clipType, FillRule fillRule, Paths& solution)
{
    solution.clear();
    if (m_inputFailed) return false;
    // The engine calls an empty input a failure; as a boolean it is an empty result.
    if (!m_hasInput) return true;
    // The cast keeps the number, so both enums must give matching rules the same value.
    const auto fill = static_cast<PolyFillType>(fillRule);
    try {
        return m_engine->Execute(clipType, solution, fill, fill);
    } catch (const clipperException&) {
        // Drops whatever the engine wrote before it threw.
        solution.clear();
        return false;
    }
}

bool Clipper64::Execute(ClipType clipType, FillRule fillRule, Paths64& solution)
{
    Paths raw;
    const bool ok = Run(clipType, fillRule, raw);
    solution = ToPaths64(raw);
    return ok;
}

bool Clipper64::Execute(ClipType clipType, FillRule fillRule, PolyTree64& solution)
{
    Paths raw;
    const bool ok = Run(clipType, fillRule, raw);
    BuildPolyTree(ToPaths64(raw), solution);
    return ok;
}

} // namespace qm
} // namespace ClipperLib
