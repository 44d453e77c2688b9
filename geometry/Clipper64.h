#pragma once

// Boolean operations on Path64 rings, with the solution either as plain rings or as
// a PolyTree64. A thin front over ClipperLib::Clipper: the rings are converted into
// one reused buffer as they are added, and the solution back once.
//
// Unlike the clipper itself it never throws and treats an empty input as an empty
// solution, not a failure. Collinear vertices are dropped from the solution unless
// PreserveCollinear is set.

#include "geometry/PolyTree64.h"

#include <memory>

namespace ClipperLib {
inline namespace qm {

class Clipper;

class Clipper64
{
public:
    Clipper64();
    ~Clipper64();
    Clipper64(const Clipper64&) = delete;
    Clipper64& operator=(const Clipper64&) = delete;

    void AddSubject(const Path64& path);
    void AddSubject(const Paths64& paths);
    void AddClip(const Path64& path);
    void AddClip(const Paths64& paths);
    // Forgets every added ring.
    void Clear();

    bool PreserveCollinear() const;
    void PreserveCollinear(bool value);

    // False when the sweep failed (coordinates out of range, a fault of the engine);
    // the solution is then empty. The added rings stay for another Execute.
    bool Execute(ClipType clipType, FillRule fillRule, Paths64& solution);
    bool Execute(ClipType clipType, FillRule fillRule, PolyTree64& solution);

private:
    void Add(const Path64& path, PolyType type);
    bool Run(ClipType clipType, FillRule fillRule, Paths& solution);

    std::unique_ptr<Clipper> m_engine;
    Path m_buffer;
    bool m_hasInput = false;
    bool m_inputFailed = false;
};

} // namespace qm
} // namespace ClipperLib
