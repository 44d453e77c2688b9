#pragma once

#include "core/Point3.h"

#include <QList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class cncToolDef;

// A regular grid of surface heights over a rectangle, with a tag byte per cell.
// As a simulated stock it starts as an uncut block and is lowered wherever the
// tool passes; as a tool stamp it holds the height of the tool's surface above
// its tip over the tool's footprint. It also answers the drop-cutter question:
// how low can a tool go at a point without cutting into the surface.
//
// Heights are 16-bit: 0 is the bottom (origin z), 0xFFFF the top (origin z + D).
// Cell (c, r) covers the point (origin x + c / resolution, origin y + r / resolution).
// Tags: bits 0..6 the tag of the last cut, bit 7 a cell cut through to the
// bottom (stock) or outside the tool's footprint (stamp).
//
// All per-cell work is integer arithmetic on tables made once per stamp
// (PrepareToolTables), so a job of many thousands of moves cuts interactively.
// Those tables are a cache inside the grid: the first query for a stamp fills
// them, so threads sharing one grid must serialise their first queries.
// Cells outside the grid are never touched.
class DepthBuffer
{
public:
    // From a normalised radius (0 on the axis, 1 at the rim) to a normalised
    // height (0 at the tip, 1 at the stamp's full height D).
    using Profile = std::function<float(float)>;

    static constexpr std::int64_t MaxCells = std::int64_t(1) << 30;
    static constexpr std::uint8_t ThroughCut = 0x80;

    // The forms of the stamp's row rule; all give the same grid.
    enum class RowForm
    {
        Scalar,
        SSE2,
        AVX2
    };

    DepthBuffer(); // 1 x 1 x 1 mm at 10 cells per mm, uncut
    DepthBuffer(const Point3& origin, const Point3& size, float resolution);
    // A tool stamp of size (diameter, diameter, length) at the origin.
    DepthBuffer(const Point3& origin, const Point3& size, float resolution, const QList<Profile>& profiles);
    ~DepthBuffer();
    DepthBuffer(const DepthBuffer&) = delete;
    DepthBuffer& operator=(const DepthBuffer&) = delete;

    // Cell counts for the size at the resolution, halving the resolution while
    // the grid would exceed MaxCells; returns the resolution kept.
    static float FitResolution(float width, float height, float resolution, int& columns, int& rows);

    bool Allocate();
    // False for a height range of 0 or less (no height scale exists) or when
    // the arrays cannot be allocated; the grid is then empty.
    bool Init(const Point3& origin, const Point3& size, float resolution);
    void Reset(); // uncut: heights 0xFFFF, tags 0, elapsed time 0
    void Clear(); // the same, on whichever arrays exist

    void SetOrigin(float x, float y, float z);
    void SetOrigin(const Point3& origin) { SetOrigin(origin.x, origin.y, origin.z); }
    Point3 Origin() const { return m_origin; }
    Point3 InitialOrigin() const { return m_initialOrigin; }
    Point3 Size() const { return Point3(m_width, m_height, m_depth); }
    // (columns, rows) as floats.
    std::pair<float, float> CellCounts() const { return { float(m_columns), float(m_rows) }; }
    float Resolution() const { return m_resolution; }
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    float Top() const { return m_top; }
    int HeightUnitsPerMm() const { return m_unitsPerMm; }
    std::int64_t ElapsedNanoseconds() const { return m_elapsedNs; }
    float CentreHeight() const { return m_centreHeight; }
    float RimHeight() const { return m_rimHeight; }

    quint16* Heights() { return m_heights.get(); }
    const quint16* Heights() const { return m_heights.get(); }
    quint8* Tags() { return m_tags.get(); }
    const quint8* Tags() const { return m_tags.get(); }
    quint16 HeightAt(int c, int r) const { return m_heights[size_t(r) * size_t(m_columns) + size_t(c)]; }
    quint8 TagAt(int c, int r) const { return m_tags[size_t(r) * size_t(m_columns) + size_t(c)]; }
    // Millimetres above the grid's origin z of a stored height.
    float SurfaceHeight(quint16 h) const { return m_origin.z + float(h) * m_depth / 65535.0f; }

    bool BuildToolStamp(const QList<Profile>& profiles);
    void PrepareToolTables(const DepthBuffer& stamp);
    // Lowers this grid under the stamp at the stamp's origin (its footprint's
    // corner, at the tip's height). The tool, when given, limits the footprint
    // to its radius at the height of this grid's top.
    void StampTool(const DepthBuffer& stamp, quint8 tag, const cncToolDef* tool);
    // Lowers this grid under the band a level move of the stamp sweeps.
    void SweepTool(const DepthBuffer& stamp, const Point3& from, const Point3& to, quint8 tag);
    // One move of the tool tip from start to end.
    void CutMove(
        DepthBuffer& stamp, const Point3& start, const Point3& end, quint8 tag, const cncToolDef* tool);
    // The lowest tip height at (x, y) at which the tool touches the surface.
    float ToolHeightAt(const DepthBuffer& stamp, float x, float y);

    // The lower envelope of the stamp's profiles at u, never above 1 (the
    // stamp's full height); 1 for a stamp without profiles.
    static float ProfileMinimum(const DepthBuffer& stamp, float u);

    // Lowers count stock cells under one stamp row: a cell outside the tool
    // (stamp mark bit 7) or already cut through (stock mark bit 7) is
    // skipped; else c = base + offsets[j], and a c above 65535 changes
    // nothing, a c below 0 counts as 0, and a c below the stock height
    // replaces it, the mark becoming toolId (with bit 7 when c is 0).
    static void StampRow(RowForm form, quint16* heights, quint8* marks, const std::int32_t* offsets,
        const quint8* stampMarks, int count, quint8 toolId, std::int32_t base);

    static RowForm BestRowForm();
    static RowForm CurrentRowForm();
    // For tests and benchmarks; a form the processor lacks falls back to scalar.
    static void SetRowForm(RowForm form);

    // Releases the arrays and tool tables; size, resolution and origin stay.
    void Free();

private:
    void SetFields(const Point3& origin, const Point3& size, float resolution);
    // Index of the cell at offset x from the grid origin along one axis.
    int CellIndex(float offset, int count) const;
    float ProfileAt(float u) const;

    int m_columns = 0;
    int m_rows = 0;
    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_depth = 0.0f;
    float m_halfWidth = 0.0f;
    float m_halfHeight = 0.0f;
    float m_stampZOffset = 0.0f;
    float m_resolution = 10.0f;
    float m_top = 0.0f;
    int m_unitsPerMm = 0;
    Point3 m_origin;
    Point3 m_initialOrigin;
    QList<Profile> m_profiles;
    std::int64_t m_elapsedNs = 0;
    float m_centreHeight = 1.0f;
    float m_rimHeight = 1.0f;

    // Tool tables, for one stamp at a time.
    std::vector<std::int32_t> m_stampHeights; // the stamp's heights in this grid's units
    std::uint64_t m_tablesFor = 0; // serial of that stamp, 0 for none
    std::vector<std::int32_t> m_radial; // 1025 entries
    std::vector<float> m_sqRadiusMm; // 4097 entries
    std::vector<std::int32_t> m_sqRadiusUnits; // 4097 entries

    std::unique_ptr<quint16[]> m_heights;
    std::unique_ptr<quint8[]> m_tags;

    std::uint64_t m_serial;
};
