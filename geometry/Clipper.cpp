#include "geometry/Clipper.h"

#include "geometry/ClipperMath.h"

#include <algorithm>
#include <utility>

namespace ClipperLib {
inline namespace qm {

// Output points live in blocks that are kept between executions (up to a bound), so
// that building rings does not allocate once an object has warmed up. The first
// block is sized to the input, so that a small job does not pay for a large block.
class Clipper::PointArena
{
public:
    void Reserve(std::size_t points)
    {
        if (m_blocks.empty())
            m_blocks.push_back(
                Block { std::make_unique<OutputPoint[]>(std::clamp(points, MinBlock, MaxBlock)),
                    std::clamp(points, MinBlock, MaxBlock) });
    }
    OutputPoint* Take()
    {
        if (m_blocks.empty()) Reserve(MinBlock);
        if (m_used == m_blocks[m_block].Size) {
            ++m_block;
            m_used = 0;
        }
        if (m_block == m_blocks.size())
            m_blocks.push_back(Block { std::make_unique<OutputPoint[]>(MaxBlock), MaxBlock });
        OutputPoint* p = &m_blocks[m_block].Points[m_used++];
        *p = OutputPoint();
        ++m_taken;
        return p;
    }
    // Keeps the first blocks for the next execution, never more than KeptBlocks.
    void Reset()
    {
        if (m_blocks.size() > KeptBlocks)
            m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(KeptBlocks), m_blocks.end());
        m_block = 0;
        m_used = 0;
        m_taken = 0;
    }
    std::size_t Taken() const { return m_taken; }

private:
    static constexpr std::size_t MinBlock = 64;
    static constexpr std::size_t MaxBlock = 1024;
    static constexpr std::size_t KeptBlocks = 16;
    struct Block
    {
        std::unique_ptr<OutputPoint[]> Points;
        std::size_t Size;
    };
    std::vector<Block> m_blocks;
    std::size_t m_block = 0;
    std::size_t m_used = 0;
    std::size_t m_taken = 0;
};

Clipper::Clipper(int initOptions)
    : m_Points(std::make_unique<PointArena>())
    , m_CompactPoints(std::make_unique<PointArena>())
{
    m_ReverseSolution = (initOptions & ReverseSolutionOption) != 0;
    m_StrictlySimple = (initOptions & StrictlySimpleOption) != 0;
    m_PreserveCollinear = (initOptions & PreserveCollinearOption) != 0;
}

Clipper::~Clipper()
{
    DisposeAllOutRecs();
}

bool Clipper::Execute(
    ClipType clipType, Paths& solution, PolyFillType subjFillType, PolyFillType clipFillType)
{
    if (m_ExecuteLocked) return false;
    if (m_HasOpenPaths) throw clipperException("Error: PolyTree struct is needed for open path clipping.");
    m_ExecuteLocked = true;
    solution.clear();
    m_SubjFillType = subjFillType;
    m_ClipFillType = clipFillType;
    m_ClipType = clipType;
    const bool succeeded = ExecuteSweep();
    if (succeeded) BuildResult(solution);
    DisposeAllOutRecs();
    m_ExecuteLocked = false;
    return succeeded;
}

bool Clipper::ExecuteSweep()
{
    bool succeeded = true;
    try {
        Reset();
        m_SweepSteps = 0;
        m_SweepFraction = 0;
        m_Points->Reserve(2 * m_EdgeCount);
        // Progress runs from the first minimum to the last.
        const cInt spanStart = m_MinimaList.empty() ? 0 : m_MinimaList.front().Y;
        const cInt spanEnd = m_MinimaList.empty() ? 0 : m_MinimaList.back().Y;
        m_Maxima.clear();
        m_Intermediates.clear();
        m_SortedEdges = nullptr;

        cInt botY = 0;
        cInt topY = 0;
        if (!PopScanbeam(botY)) {
            succeeded = false;
        } else {
            InsertLocalMinimaIntoAEL(botY);
            while (PopScanbeam(topY) || LocalMinimaPending()) {
                ProcessHorizontals();
                m_GhostJoins.clear();
                if (!ProcessIntersections(topY)) {
                    succeeded = false;
                    break;
                }
                ProcessEdgesAtTopOfScanbeam(topY);
                botY = topY;
                if (LocalMinimaAt(botY)) InsertLocalMinimaIntoAEL(botY);
                if (ProgressCallback && spanEnd != spanStart) {
                    const double fraction
                        = static_cast<double>(topY - spanStart) / static_cast<double>(spanEnd - spanStart);
                    m_SweepFraction = fraction;
                    const std::uint64_t steps = std::exchange(m_SweepSteps, 0);
                    if (ProgressCallback->ReportWork(fraction, steps)) {
                        succeeded = false;
                        break;
                    }
                }
            }
        }
    } catch (...) {
        succeeded = false;
    }

    if (succeeded) {
        try {
            // Joins hold point addresses; without them large rings are copied into
            // ring order first, so that the walks below run through memory in order.
            if (m_Joins.empty() && m_Points->Taken() > CompactFrom) CompactRings();
            FixOrientations();
            if (!m_Joins.empty()) JoinCommonEdges();
            for (OutputPolygon* rec : m_PolyOuts)
                if (rec->RingStart) FixupOutPolygon(*rec);
            if (m_StrictlySimple) DoSimplePolygons();
        } catch (...) {
            succeeded = false;
        }
    }
    m_Joins.clear();
    m_GhostJoins.clear();
    return succeeded;
}

void Clipper::DisposeAllOutRecs()
{
    for (OutputPolygon* rec : m_PolyOuts)
        delete rec;
    m_PolyOuts.clear();
    m_Points->Reset();
    m_CompactPoints->Reset();
    m_IntersectList.clear();
    m_Maxima.clear();
    m_Nests.clear();
    m_NestsTrusted = true;
    m_NestsStale = false;
}

OutputPoint* Clipper::NewPoint()
{
    return m_Points->Take();
}

void Clipper::CompactRings()
{
    for (OutputPolygon* rec : m_PolyOuts) {
        if (!rec->RingStart) continue;
        OutputPoint* first = nullptr;
        OutputPoint* last = nullptr;
        const OutputPoint* p = rec->RingStart;
        do {
            OutputPoint* q = m_CompactPoints->Take();
            q->Index = p->Index;
            q->Pt = p->Pt;
            if (last) {
                last->Next = q;
                q->Prev = last;
            } else {
                first = q;
            }
            last = q;
            p = p->Next;
        } while (p != rec->RingStart);
        last->Next = first;
        first->Prev = last;
        rec->RingStart = first;
        rec->BottomPoint = nullptr;
        rec->Lowest = nullptr;
    }
}

} // namespace qm
} // namespace ClipperLib
