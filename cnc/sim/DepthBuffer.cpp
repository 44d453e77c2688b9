/*
 * Keeps a stock surface as a grid of 16-bit heights with one tag per cell, and lowers it as tools
 * move through it. A tool is itself a DepthBuffer, a stamp built from radial profiles. CutMove
 * sets that stamp down along a sloping move, or at both ends of a level one with a sweep of the
 * profile between them. Before the stamp is used, its heights are converted to the stock's units
 * and cached under the stamp's serial number. ToolHeightAt works the other way round and finds the
 * height at which a tool rests on the surface.
 */
#include "cnc/sim/DepthBuffer.h"

#include "cnc/cncToolDef.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Starts at 1 because m_tablesFor uses 0 for "no tables built". Construction and Allocate both
// draw a new number, so a stamp that was rebuilt in place is not taken for its former self.
std::atomic<std::uint64_t> nextSerial { 1 };

// Height units as integers. Saturated well inside the int range, so that a
// stamp height plus an offset never overflows; anything this far out of
// 0..65535 acts the same as the limit. NaN counts as far above.
std::int32_t Units(float v)
{
    // Two saturated values add up to 2^30 at most, which still fits a 32-bit int.
    constexpr float limit = float(1 << 29);
    if (!(v > -limit)) return v != v ? std::int32_t(1 << 29) : -(1 << 29);
    if (!(v < limit)) return 1 << 29;
    // Reached only by values strictly inside the limits, where the conversion is defined. It
    // truncates toward zero: 12.9 becomes 12 and -12.9 becomes -12.
    return std::int32_t(v);
}

// One row of a stamp: lower each stock cell to the stamp's height at it,
// skipping cells outside the tool and cells already cut through.
using RowFn = void (*)(quint16* heights, quint8* tags, const std::int32_t* stamp, const quint8* stampTags,
    int n, std::int32_t dz, quint8 tag);

// Handles cells k to n - 1 one at a time and sets the rule that the vector forms reproduce. With
// dz 10000 and a stamp height of 20000 the tool is at 30000: a cell at 40000 drops to 30000, a
// cell at 25000 stays.
inline void RowTail(quint16* h, quint8* tags, const std::int32_t* stamp, const quint8* stampTags, int k,
    int n, std::int32_t dz, quint8 tag)
{
    for (; k < n; ++k) {
        if ((stampTags[k] | tags[k]) & DepthBuffer::ThroughCut) continue;
        std::int32_t c = dz + stamp[k];
        // The tool is above the highest value a cell can hold here, so it cannot lower anything.
        // The test also keeps the value within 16 bits for the store below.
        if (c > 65535) continue;
        if (c < 0) c = 0;
        // The comparison is strict, so a pass at exactly the existing height leaves the earlier
        // tool's tag in place.
        if (c < std::int32_t(h[k])) {
            h[k] = quint16(c);
            // Reaching 0 adds the ThroughCut bit, which makes later stamp rows skip the cell.
            tags[k] = quint8(tag | (c == 0 ? DepthBuffer::ThroughCut : 0));
        }
    }
}

void RowScalar(quint16* h, quint8* tags, const std::int32_t* stamp, const quint8* stampTags, int n,
    std::int32_t dz, quint8 tag)
{
    RowTail(h, tags, stamp, stampTags, 0, n, dz, tag);
}

#if defined(__x86_64__)

// Does eight cells per step with masks in place of RowTail's branches. The loads and stores are
// unaligned ones, since a row may begin at any cell of either grid.
__attribute__((target("sse2"))) void RowSSE2(quint16* h, quint8* tags, const std::int32_t* stamp,
    const quint8* stampTags, int n, std::int32_t dz, quint8 tag)
{
    const __m128i vdz = _mm_set1_epi32(dz);
    const __m128i limit = _mm_set1_epi32(65535);
    const __m128i zero = _mm_setzero_si128();
    const __m128i bit7 = _mm_set1_epi8(char(0x80));
    const __m128i vtag = _mm_set1_epi8(char(tag));
    const __m128i half = _mm_set1_epi32(32768);
    const __m128i flip = _mm_set1_epi16(short(0x8000));
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m128i st = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(stampTags + k));
        const __m128i tg = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(tags + k));
        // Bit 7 of either tag blocks the cell. The compare widens that bit to a whole byte, 0xFF
        // or 0, so that it can serve as a mask.
        const __m128i blocked8 = _mm_cmpeq_epi8(_mm_and_si128(_mm_or_si128(st, tg), bit7), bit7);
        // A block wholly outside the tool or cut through: nothing to read.
        if ((_mm_movemask_epi8(blocked8) & 0xFF) == 0xFF) continue;
        __m128i c0 = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(stamp + k)), vdz);
        __m128i c1 = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(stamp + k + 4)), vdz);
        const __m128i over0 = _mm_cmpgt_epi32(c0, limit);
        const __m128i over1 = _mm_cmpgt_epi32(c1, limit);
        // SSE2 has no 32-bit maximum. The mask of c > 0 keeps positive values and turns the rest
        // into 0.
        c0 = _mm_and_si128(c0, _mm_cmpgt_epi32(c0, zero));
        c1 = _mm_and_si128(c1, _mm_cmpgt_epi32(c1, zero));
        const __m128i hv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + k));
        // Interleaving with zeros widens the heights without sign, so values above 32767 stay
        // positive in the 32-bit compare.
        const __m128i h0 = _mm_unpacklo_epi16(hv, zero);
        const __m128i h1 = _mm_unpackhi_epi16(hv, zero);

        // Doubling the bytes and then the 16-bit words spreads each blocked flag over 32 bits, in
        // line with its height.
        const __m128i blocked16 = _mm_unpacklo_epi8(blocked8, blocked8);
        const __m128i b0 = _mm_unpacklo_epi16(blocked16, blocked16);
        const __m128i b1 = _mm_unpackhi_epi16(blocked16, blocked16);

        // All bits are set where a cell is to be lowered: not blocked, not above the range, and
        // strictly below the present height.
        const __m128i m0 = _mm_andnot_si128(_mm_or_si128(over0, b0), _mm_cmplt_epi32(c0, h0));
        const __m128i m1 = _mm_andnot_si128(_mm_or_si128(over1, b1), _mm_cmplt_epi32(c1, h1));
        const __m128i n0 = _mm_or_si128(_mm_and_si128(m0, c0), _mm_andnot_si128(m0, h0));
        const __m128i n1 = _mm_or_si128(_mm_and_si128(m1, c1), _mm_andnot_si128(m1, h1));
        // SSE2 packs signed only: shift the range by half, pack, shift back.
        const __m128i packed
            = _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(n0, half), _mm_sub_epi32(n1, half)), flip);
        // For example 40000 was shifted to 7232, which packs without saturating, and flipping the
        // top bit makes it 40000 again.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(h + k), packed);

        // Signed saturation keeps -1 as -1 and 0 as 0, so the masks survive being narrowed to one
        // byte per cell.
        const __m128i m16 = _mm_packs_epi32(m0, m1);
        const __m128i m8 = _mm_packs_epi16(m16, m16);
        // Marks the cells lowered to 0 in this step; they get bit 7 along with the tool's tag,
        // while untouched cells keep their old tag.
        const __m128i z16 = _mm_packs_epi32(
            _mm_and_si128(m0, _mm_cmpeq_epi32(c0, zero)), _mm_and_si128(m1, _mm_cmpeq_epi32(c1, zero)));
        const __m128i z8 = _mm_packs_epi16(z16, z16);
        const __m128i newTag = _mm_or_si128(vtag, _mm_and_si128(z8, bit7));
        const __m128i out = _mm_or_si128(_mm_and_si128(m8, newTag), _mm_andnot_si128(m8, tg));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(tags + k), out);
    }
    // The remaining 0 to 7 cells.
    RowTail(h, tags, stamp, stampTags, k, n, dz, tag);
}

// The same steps as RowSSE2 on sixteen cells at once. AVX2 provides the 32-bit maximum, the
// unsigned pack and the blend that are assembled from simpler operations there.
__attribute__((target("avx2"))) void RowAVX2(quint16* h, quint8* tags, const std::int32_t* stamp,
    const quint8* stampTags, int n, std::int32_t dz, quint8 tag)
{
    const __m256i vdz = _mm256_set1_epi32(dz);
    const __m256i limit = _mm256_set1_epi32(65535);
    const __m256i zero = _mm256_setzero_si256();
    const __m128i bit7 = _mm_set1_epi8(char(0x80));
    const __m128i vtag = _mm_set1_epi8(char(tag));
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        const __m128i st = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stampTags + k));
        const __m128i tg = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tags + k));
        const __m128i blocked8 = _mm_cmpeq_epi8(_mm_and_si128(_mm_or_si128(st, tg), bit7), bit7);
        // A block wholly outside the tool or cut through: nothing to read.
        if (_mm_movemask_epi8(blocked8) == 0xFFFF) continue;
        __m256i c0 = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(stamp + k)), vdz);
        __m256i c1
            = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(stamp + k + 8)), vdz);
        const __m256i over0 = _mm256_cmpgt_epi32(c0, limit);
        const __m256i over1 = _mm256_cmpgt_epi32(c1, limit);
        c0 = _mm256_max_epi32(c0, zero);
        c1 = _mm256_max_epi32(c1, zero);
        const __m256i hv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + k));
        const __m256i h0 = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(hv));
        const __m256i h1 = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(hv, 1));

        // Sign extension turns a 0xFF byte into a full 32-bit mask and leaves 0 as 0.
        const __m256i b0 = _mm256_cvtepi8_epi32(blocked8);
        const __m256i b1 = _mm256_cvtepi8_epi32(_mm_srli_si128(blocked8, 8));

        const __m256i m0 = _mm256_andnot_si256(_mm256_or_si256(over0, b0), _mm256_cmpgt_epi32(h0, c0));
        const __m256i m1 = _mm256_andnot_si256(_mm256_or_si256(over1, b1), _mm256_cmpgt_epi32(h1, c1));
        const __m256i n0 = _mm256_blendv_epi8(h0, c0, m0);
        const __m256i n1 = _mm256_blendv_epi8(h1, c1, m1);
        // The packs work per 128-bit lane; the permute puts the quarters back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(n0, n1), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(h + k), packed);

        // The masks need the same reordering as the heights: 0xD8 picks the quarters 0, 2, 1, 3.
        // Without it the tags would go to the wrong cells.
        const __m256i m16 = _mm256_permute4x64_epi64(_mm256_packs_epi32(m0, m1), 0xD8);
        const __m128i m8 = _mm_packs_epi16(_mm256_castsi256_si128(m16), _mm256_extracti128_si256(m16, 1));
        const __m256i z16
            = _mm256_permute4x64_epi64(_mm256_packs_epi32(_mm256_and_si256(m0, _mm256_cmpeq_epi32(c0, zero)),
                                           _mm256_and_si256(m1, _mm256_cmpeq_epi32(c1, zero))),
                0xD8);
        const __m128i z8 = _mm_packs_epi16(_mm256_castsi256_si128(z16), _mm256_extracti128_si256(z16, 1));
        const __m128i newTag = _mm_or_si128(vtag, _mm_and_si128(z8, bit7));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tags + k), _mm_blendv_epi8(tg, newTag, m8));
    }
    // Stamp rows are short (a 3 mm tool at 10 cells per mm is 31 cells): a
    // remainder of 8 or more takes one 8-cell step before the single cells,
    // which keeps the wide form ahead of the narrow one on such rows.
    RowSSE2(h + k, tags + k, stamp + k, stampTags + k, n - k, dz, tag);
}

#endif

// Does not check the processor. StampRow and SetRowForm replace an unsupported form before it gets
// here; otherwise the first vector instruction would be illegal.
RowFn RowFor(DepthBuffer::RowForm form)
{
#if defined(__x86_64__)
    if (form == DepthBuffer::RowForm::AVX2) return RowAVX2;
    if (form == DepthBuffer::RowForm::SSE2) return RowSSE2;
#endif
    (void)form;
    return RowScalar;
}

// Chosen on first use; the initialisation of a function-local static is
// safe against concurrent first callers.
std::atomic<DepthBuffer::RowForm>& ChosenRowForm()
{
    static std::atomic<DepthBuffer::RowForm> form { DepthBuffer::BestRowForm() };
    return form;
}

} // namespace

// Runs one row with the form asked for, whatever form is currently chosen for StampTool. The
// toolId is passed on unmasked, so it has to stay below 128 to keep bit 7 free for the cut-through
// mark.
void DepthBuffer::StampRow(RowForm form, quint16* heights, quint8* marks, const std::int32_t* offsets,
    const quint8* stampMarks, int count, quint8 toolId, std::int32_t base)
{
    if (count <= 0) return;
    static const RowForm best = BestRowForm();
    if ((form == RowForm::AVX2 && best != RowForm::AVX2)
        || (form == RowForm::SSE2 && best == RowForm::Scalar))
        form = RowForm::Scalar;
    RowFor(form)(heights, marks, offsets, stampMarks, count, base, toolId);
}

// The lowest of the profiles at u, the distance from the axis in tool radii. Starting at 1 makes 1
// the result for an empty list and the ceiling for any other. A NaN from a profile loses the
// comparison inside std::min and is ignored.
float DepthBuffer::ProfileMinimum(const DepthBuffer& stamp, float u)
{
    float m = 1.0f;
    for (const Profile& p : stamp.m_profiles)
        m = std::min(m, p(u));
    return m;
}

DepthBuffer::RowForm DepthBuffer::BestRowForm()
{
#if defined(__x86_64__)
    // Needed if this runs before the static constructors have finished; repeating it does no harm.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return RowForm::AVX2;
    if (__builtin_cpu_supports("sse2")) return RowForm::SSE2;
#endif
    return RowForm::Scalar;
}

DepthBuffer::RowForm DepthBuffer::CurrentRowForm()
{
    // Relaxed order is enough because the form stands alone: no other data is published through
    // it.
    return ChosenRowForm().load(std::memory_order_relaxed);
}

// Sets the form for the StampTool calls of every buffer in the process. A form the processor lacks
// becomes Scalar and not the next best one: AVX2 on a machine with only SSE2 gives Scalar.
void DepthBuffer::SetRowForm(RowForm form)
{
    const RowForm best = BestRowForm();
    if (form == RowForm::AVX2 && best != RowForm::AVX2) form = RowForm::Scalar;
    if (form == RowForm::SSE2 && best == RowForm::Scalar) form = RowForm::Scalar;
    ChosenRowForm().store(form, std::memory_order_relaxed);
}

DepthBuffer::DepthBuffer()
    : m_serial(nextSerial.fetch_add(1))
{
    // A fresh uncut block of 11 by 11 cells, since a side of 1 at resolution 10 counts both of its
    // ends.
    Init(Point3(), Point3(1, 1, 1), 10.0f);
}

DepthBuffer::DepthBuffer(const Point3& origin, const Point3& size, float resolution)
    : m_serial(nextSerial.fetch_add(1))
{
    Init(origin, size, resolution);
}

DepthBuffer::DepthBuffer(
    const Point3& origin, const Point3& size, float resolution, const QList<Profile>& profiles)
    : m_serial(nextSerial.fetch_add(1))
{
    // SetFields is enough here, because BuildToolStamp reads these fields and allocates the grid
    // itself.
    SetFields(origin, size, resolution);
    BuildToolStamp(profiles);
}

DepthBuffer::~DepthBuffer()
{
    Free();
    m_columns = m_rows = 0;
}

// Releases the grid together with the tool tables. The tables are scaled to this buffer's units,
// so they must not outlive a change of depth. Dimensions and cell counts are kept, and Allocate
// relies on the dimensions.
void DepthBuffer::Free()
{
    m_heights.reset();
    m_tags.reset();
    m_stampHeights.clear();
    m_stampHeights.shrink_to_fit();
    m_radial.clear();
    m_sqRadiusMm.clear();
    m_sqRadiusUnits.clear();
    m_tablesFor = 0;
}

void DepthBuffer::SetFields(const Point3& origin, const Point3& size, float resolution)
{
    m_width = size.x;
    m_height = size.y;
    m_depth = size.z;
    m_halfWidth = size.x * 0.5f;
    m_halfHeight = size.y * 0.5f;
    m_stampZOffset = 0.0f;
    m_resolution = resolution;
    m_origin = m_initialOrigin = origin;
    m_top = origin.z + size.z;
    // Heights per mm, truncated to a whole number: a depth of 16 gives 4096 and a depth of 30
    // gives 2184. Without a depth it is 0.
    m_unitsPerMm = size.z > 0.0f ? Units(65536.0f / size.z) : 0;
}

// Halves the resolution until the grid fits into MaxCells, and returns the resolution that the
// resulting columns and rows belong to. Callers must go on with that value and not the one they
// passed in.
float DepthBuffer::FitResolution(float width, float height, float resolution, int& columns, int& rows)
{
    auto counts = [&] {
        // The extra 1 counts the cells at both ends: 10 mm at 10 cells per mm is 101 columns. It
        // also gives a zero width one column.
        columns = int(resolution * width + 1.0f);
        rows = int(resolution * height + 1.0f);
    };
    counts();
    // The product is formed in 64 bits because two int counts can overflow an int.
    while (std::int64_t(columns) * std::int64_t(rows) > MaxCells) {
        resolution *= 0.5f;
        counts();
    }
    return resolution;
}

bool DepthBuffer::Allocate()
{
    Free();
    // The contents are about to change, so any buffer that cached tables for this stamp has to see
    // a new number and rebuild them.
    m_serial = nextSerial.fetch_add(1);
    // The comparisons are negated so that NaN fails them too. Width and height may be 0, but depth
    // and resolution may not.
    if (!(m_depth > 0.0f) || !(m_resolution > 0.0f) || !(m_width >= 0.0f) || !(m_height >= 0.0f)
        || !std::isfinite(m_width * m_height * m_resolution)) {
        m_columns = m_rows = 0;
        return false;
    }
    m_resolution = FitResolution(m_width, m_height, m_resolution, m_columns, m_rows);
    m_unitsPerMm = Units(65536.0f / m_depth);
    const size_t cells = size_t(m_columns) * size_t(m_rows);
    m_tags.reset(new (std::nothrow) quint8[cells]());
    if (m_tags) m_heights.reset(new (std::nothrow) quint16[cells]());
    if (!m_tags || !m_heights) {
        qDebug().noquote() << QStringLiteral("DepthBuffer failed, Not enough memory for %1 by %2 array")
                                  .arg(m_columns)
                                  .arg(m_rows);
        // Either both arrays exist or neither does. After this failure the cell counts keep their
        // values, so m_heights and not the counts tells whether there is a grid.
        Free();
        return false;
    }
    return true;
}

bool DepthBuffer::Init(const Point3& origin, const Point3& size, float resolution)
{
    Free();
    SetFields(origin, size, resolution);
    // Heights are stored in units of D / 65536: without a height range there is no scale.
    if (!(size.z > 0.0f)) {
        m_columns = m_rows = 0;
        return false;
    }
    if (!Allocate()) return false;
    m_centreHeight = m_rimHeight = 1.0f;
    // Allocate fills the heights with 0, which would mean stock cut down to its bottom; this
    // raises them to the uncut top.
    Reset();
    return true;
}

void DepthBuffer::Reset()
{
    const size_t cells = size_t(m_columns) * size_t(m_rows);
    if (m_heights) std::fill_n(m_heights.get(), cells, quint16(0xFFFF));
    if (m_tags) std::fill_n(m_tags.get(), cells, quint8(0));
    m_elapsedNs = 0;
}

void DepthBuffer::Clear()
{
    Reset();
}

// Moves the buffer without touching its cells or its serial. Tables cached for it hold heights
// relative to its origin and so remain valid, which lets CutMove reposition the stamp at every
// step without a rebuild.
void DepthBuffer::SetOrigin(float x, float y, float z)
{
    m_origin = Point3(x, y, z);
    m_top = z + m_depth;
}

float DepthBuffer::ProfileAt(float u) const
{
    const float v = ProfileMinimum(*this, u);
    // Minus infinity from a profile would get through the minimum; it counts as full height
    // instead.
    return std::isfinite(v) ? v : 1.0f;
}

// Computes one eighth of the stamp and mirrors it. This expects a square grid whose width is the
// tool's diameter, as the radius and the mirror index both come from the width alone.
bool DepthBuffer::BuildToolStamp(const QList<Profile>& profiles)
{
    m_profiles = profiles;
    const Point3 origin = m_origin;
    SetFields(origin, Point3(m_width, m_height, m_depth), m_resolution);
    if (!Allocate()) return false;

    const int n = m_columns;
    const int last = n - 1;
    const float cx = m_halfWidth;
    const float cy = m_halfHeight;
    const float rim = m_halfWidth;
    auto put = [&](int c, int r, quint16 h, quint8 tag) {
        if (c < 0 || r < 0 || c >= m_columns || r >= m_rows) return;
        const size_t i = size_t(r) * size_t(m_columns) + size_t(c);
        m_heights[i] = h;
        m_tags[i] = tag;
    };
    // Includes the middle row: 3 mm at 10 cells per mm gives n = 31, and i runs to 15, where 15 /
    // 10 - 1.5 puts the cell on the axis.
    for (int i = 0; i <= n / 2; ++i) {
        for (int j = 0; j <= i; ++j) {
            const float px = float(j) / m_resolution - cx;
            const float py = float(i) / m_resolution - cy;
            // A tool without a radius gets u = 2, which leaves every cell outside it.
            const float u = rim > 0.0f ? std::sqrt(px * px + py * py) / rim : 2.0f;
            quint16 h = 0xFFFF;
            // In a stamp this bit means "outside the tool". The row functions test stamp and stock
            // tags together, so it makes them skip the cell.
            quint8 tag = ThroughCut;
            if (u <= 1.0f) {
                // The clamp keeps the value inside 16 bits: 1 becomes 65535 and 0.5 becomes 32767.
                h = quint16(std::clamp(ProfileAt(u), 0.0f, 1.0f) * 65535.0f);
                tag = 0;
            }
            // The eight cells symmetric about both centre lines and both diagonals.
            put(j, i, h, tag);
            put(i, j, h, tag);
            put(last - j, i, h, tag);
            put(last - i, j, h, tag);
            put(j, last - i, h, tag);
            put(i, last - j, h, tag);
            put(last - j, last - i, h, tag);
            put(last - i, last - j, h, tag);
        }
    }
    m_centreHeight = ProfileAt(0.0f);
    m_rimHeight = ProfileAt(1.0f);
    m_elapsedNs = 0;
    return true;
}

// Converts the stamp to this buffer's height units and does nothing if that was already done for
// the same serial. It has to run before any of the tables is read.
void DepthBuffer::PrepareToolTables(const DepthBuffer& stamp)
{
    if (m_tablesFor == stamp.m_serial && m_tablesFor != 0) return;
    m_tablesFor = stamp.m_serial;
    // Stock units per stamp unit. A stamp 32 mm deep has 2048 units per mm and a 16 mm stock has
    // 4096, so the ratio is 2 and a stamp height of 10000 becomes 20000. Results may exceed 16
    // bits, hence the 32-bit table.
    const float ratio = stamp.m_unitsPerMm > 0 ? float(m_unitsPerMm) / float(stamp.m_unitsPerMm) : 0.0f;

    const size_t cells = size_t(stamp.m_columns) * size_t(stamp.m_rows);
    m_stampHeights.resize(stamp.m_heights ? cells : 0);
    for (size_t i = 0; i < m_stampHeights.size(); ++i)
        m_stampHeights[i] = Units(float(stamp.m_heights[i]) * ratio);

    // The profile by distance from the axis for SweepTool, with entry 0 at the centre and entry
    // 1024 at the rim.
    m_radial.resize(1025);
    for (int i = 0; i <= 1024; ++i)
        m_radial[size_t(i)] = Units(ratio * 65535.0f * stamp.ProfileAt(float(i) / 1024.0f));

    // The profile by squared distance, which spares ToolHeightAt a square root per cell. Half the
    // radius squared is a quarter, so it is found at entry 1024 of 4096.
    m_sqRadiusMm.resize(4097);
    m_sqRadiusUnits.resize(4097);
    for (int j = 0; j <= 4096; ++j) {
        const float e = stamp.ProfileAt(std::sqrt(float(j) / 4096.0f));
        m_sqRadiusMm[size_t(j)] = e * stamp.m_depth;
        m_sqRadiusUnits[size_t(j)] = Units(e * stamp.m_depth * float(m_unitsPerMm));
    }
}

// The cell nearest to a distance from the grid's edge, held inside the grid. At 10 cells per mm,
// 1.26 gives cell 13 and -3 gives cell 0. The count must be at least 1, or the clamp has no valid
// range.
int DepthBuffer::CellIndex(float offset, int count) const
{
    if (offset < 0.0f && offset > -0.5f / m_resolution) offset = 0.0f;
    long i = std::lround(double(m_resolution) * double(offset));
    return int(std::clamp(i, 0L, long(count - 1)));
}

void DepthBuffer::StampTool(const DepthBuffer& stamp, quint8 tag, const cncToolDef* tool)
{
    if (!m_heights || !stamp.m_heights) return;
    PrepareToolTables(stamp);

    float margin = 0.0f;
    if (tool) {
        // The tool's radius at the level of the stock's top. A half width of 3 with a radius of 1
        // there gives a margin of 2, which is taken off each side of the stamp because those cells
        // pass above the stock.
        const float t = tool->RadiusAtHeight(m_top - stamp.m_origin.z);
        if (!(t > 0.0f)) return;
        margin = stamp.m_halfWidth - std::min(t, stamp.m_halfWidth);
    }

    const Point3& so = m_origin;
    const Point3& to = stamp.m_origin;
    const float x0 = std::max(so.x, to.x + margin);
    const float x1 = std::min(so.x + m_width, to.x + stamp.m_width - margin);
    const float y0 = std::max(so.y, to.y + margin);
    const float y1 = std::min(so.y + m_height, to.y + stamp.m_height - margin);
    const float z0 = std::max(so.z, to.z);
    const float z1 = std::min(so.z + m_depth, to.z + stamp.m_depth);
    // Boxes that only touch still go on, because the cells on the shared edge may belong to both.
    if (x0 > x1 || y0 > y1 || z0 > z1) return;

    const int sc0 = CellIndex(x0 - so.x, m_columns);
    const int sc1 = CellIndex(x1 - so.x, m_columns);
    const int sr0 = CellIndex(y0 - so.y, m_rows);
    const int sr1 = CellIndex(y1 - so.y, m_rows);
    const int tc0 = stamp.CellIndex(x0 - to.x, stamp.m_columns);
    const int tc1 = stamp.CellIndex(x1 - to.x, stamp.m_columns);
    const int tr0 = stamp.CellIndex(y0 - to.y, stamp.m_rows);
    const int tr1 = stamp.CellIndex(y1 - to.y, stamp.m_rows);
    // The two grids are stepped cell for cell without resampling, so stamp and stock need the same
    // resolution. Rounding can still make one span a cell longer, and the shorter one keeps the
    // rows inside both arrays.
    const int nx = std::min(sc1 - sc0, tc1 - tc0) + 1;
    const int ny = std::min(sr1 - sr0, tr1 - tr0) + 1;
    if (nx <= 0 || ny <= 0) return;

    // The tool's tip above the stock's bottom, in stock units: 2 mm at 4096 units per mm is 8192.
    // It is negative once the tip is below the bottom, and the row functions then clamp to 0.
    const std::int32_t dz = Units(float(m_unitsPerMm) * (to.z - so.z));
    const RowFn row = RowFor(CurrentRowForm());
    // Bit 7 is reserved for the cut-through mark, so a tool number uses the lower seven bits.
    const quint8 t7 = quint8(tag & 0x7F);
    for (int r = 0; r < ny; ++r) {
        const size_t s = size_t(sr0 + r) * size_t(m_columns) + size_t(sc0);
        const size_t t = size_t(tr0 + r) * size_t(stamp.m_columns) + size_t(tc0);
        row(m_heights.get() + s, m_tags.get() + s, m_stampHeights.data() + t, stamp.m_tags.get() + t, nx, dz,
            t7);
    }
}

// Lowers the straight band a level move covers between its two ends, using the height of from
// alone. The round ends are not included; CutMove stamps them.
void DepthBuffer::SweepTool(const DepthBuffer& stamp, const Point3& from, const Point3& to, quint8 tag)
{
    if (!m_heights) return;
    PrepareToolTables(stamp);
    const Point3& o = m_origin;
    // Both ends are in the same cell, so there is no band between them.
    if (CellIndex(from.x - o.x, m_columns) == CellIndex(to.x - o.x, m_columns)
        && CellIndex(from.y - o.y, m_rows) == CellIndex(to.y - o.y, m_rows))
        return;

    const float r = stamp.m_halfWidth;
    if (!(r > 0.0f)) return;
    const std::int32_t dz = Units((from.z - o.z) * float(m_unitsPerMm));
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0.0f)) return;
    const float ux = dx / len;
    const float uy = dy / len;
    const float nx = -uy;
    const float ny = ux;
    const quint8 t7 = quint8(tag & 0x7F);

    // Walk along the dominant axis (a); b is the other. In (a, b) terms the
    // move is from (pa, pb) with unit direction (ua, ub) and normal (na, nb).
    const bool alongX = std::fabs(dx) >= std::fabs(dy);
    const float pa = alongX ? from.x - o.x : from.y - o.y;
    const float pb = alongX ? from.y - o.y : from.x - o.x;
    const float ua = alongX ? ux : uy;
    const float ub = alongX ? uy : ux;
    const float na = alongX ? nx : ny;
    const float nb = alongX ? ny : nx;
    const int countA = alongX ? m_columns : m_rows;
    const int countB = alongX ? m_rows : m_columns;
    const size_t strideA = alongX ? 1 : size_t(m_columns);
    const size_t strideB = alongX ? size_t(m_columns) : 1;

    const float qa = pa + ua * len;
    // The band reaches past the ends of the centre line by the normal's share of the radius.
    // Rounding inward and clamping then leave only columns that lie in the grid.
    const float aMin = std::min(pa, qa) - std::fabs(na) * r;
    const float aMax = std::max(pa, qa) + std::fabs(na) * r;
    const int a0 = std::max(0, int(std::ceil(aMin * m_resolution)));
    const int a1 = std::min(countA - 1, int(std::floor(aMax * m_resolution)));

    // Locals, so that the byte stores into the tags do not force the
    // compiler to reload the arrays' addresses for every cell.
    quint16* const heights = m_heights.get();
    quint8* const tags = m_tags.get();
    const std::int32_t* const radial = m_radial.data();
    // Follows the height rule of the row functions. A cell at 0 cannot go lower, so cut-through
    // cells need no test of their own.
    auto lower = [heights, tags, dz, t7](size_t cell, std::int32_t v) {
        v += dz;
        if (v > 65535) return;
        v = std::max(v, 0);
        if (v < std::int32_t(heights[cell])) {
            heights[cell] = quint16(v);
            tags[cell] = t7;
        }
    };

    // The spans across the walk, one per cell along it.
    struct Span
    {
        int b0, b1;
    };
    // Every span starts out empty, with b0 above b1, so a column that is skipped below contributes
    // no cells.
    std::vector<Span> spans(size_t(std::max(0, a1 - a0 + 1)), Span { 1, 0 });
    int bMin = countB, bMax = -1;
    for (int ia = a0; ia <= a1; ++ia) {
        const float A = float(ia) / m_resolution;
        // The band at this column: along the move within [0, len], across within [-r, r].
        float lo = -std::numeric_limits<float>::infinity();
        float hi = std::numeric_limits<float>::infinity();
        // Narrows lo..hi to the values of b for which coef * b + base lies in l..h. With coef near
        // 0 the result does not depend on b: the column is kept as it is or emptied, and dividing
        // would blow up.
        auto limit = [&](float coef, float base, float l, float h) {
            if (std::fabs(coef) < 1e-9f) {
                if (base < l || base > h) lo = hi + 1.0f;
                return;
            }
            float b0 = (l - base) / coef;
            float b1 = (h - base) / coef;
            if (b0 > b1) std::swap(b0, b1);
            lo = std::max(lo, b0);
            hi = std::min(hi, b1);
        };
        // For a move from (2, 5) to (8, 5) with r = 1.5, the first limit keeps columns between 2
        // and 8, and the second gives b from 3.5 to 6.5, which is cells 35 to 65 at 10 per mm.
        limit(ub, (A - pa) * ua - pb * ub, 0.0f, len);
        limit(nb, (A - pa) * na - pb * nb, -r, r);
        if (lo > hi) continue;
        // Rounded edges: a cell up to half a cell outside takes the rim value,
        // so the band has no gaps where its edge falls between cells.
        Span& sp = spans[size_t(ia - a0)];
        sp.b0 = std::max(0, int(std::lround(lo * m_resolution)));
        sp.b1 = std::min(countB - 1, int(std::lround(hi * m_resolution)));
        if (sp.b0 <= sp.b1) {
            bMin = std::min(bMin, sp.b0);
            bMax = std::max(bMax, sp.b1);
        }
    }

    // The signed distance across the move, in radii, is linear in both indices.
    const float across0 = (-pa * na - pb * nb) / r;
    const float acrossA = na / (m_resolution * r);
    const float acrossB = nb / (m_resolution * r);
    auto cut = [&](int ia, int ib) {
        const float rho = std::fabs(across0 + float(ia) * acrossA + float(ib) * acrossB);
        const size_t cell = size_t(ia) * strideA + size_t(ib) * strideB;
        // A rho of 0.5 reads entry 512. Cells let in by the rounded edges have a rho above 1 and
        // read the rim entry.
        lower(cell, radial[rho <= 1.0f ? std::min(int(rho * 1024.0f), 1024) : 1024]);
    };
    // The spans already follow the order of memory, so they can be cut directly.
    if (strideB == 1) {
        for (int ia = a0; ia <= a1; ++ia) {
            const Span& sp = spans[size_t(ia - a0)];
            for (int ib = sp.b0; ib <= sp.b1; ++ib)
                cut(ia, ib);
        }
        return;
    }
    // Along X the spans run down the columns; visit the same cells row by row
    // so that memory is read in order.
    if (bMax < bMin) return;
    // Each row starts with an empty range, first above last, which grows to the outermost columns
    // whose spans reach that row.
    std::vector<std::pair<int, int>> rowsRange(size_t(bMax - bMin + 1), { a1 + 1, a0 - 1 });
    for (int ia = a0; ia <= a1; ++ia) {
        const Span& sp = spans[size_t(ia - a0)];
        for (int ib = sp.b0; ib <= sp.b1; ++ib) {
            auto& range = rowsRange[size_t(ib - bMin)];
            range.first = std::min(range.first, ia);
            range.second = std::max(range.second, ia);
        }
    }
    for (int ib = bMin; ib <= bMax; ++ib) {
        const auto& range = rowsRange[size_t(ib - bMin)];
        for (int ia = range.first; ia <= range.second; ++ia) {
            const Span& sp = spans[size_t(ia - a0)];
            // The range gives only the outermost columns; the test leaves out those between them
            // whose own span misses this row.
            if (ib >= sp.b0 && ib <= sp.b1) cut(ia, ib);
        }
    }
}

// Cuts one straight move, where start and end are positions of the tool's tip on its axis. The
// stamp is carried along and stays at the last place it was set down, so its origin is changed for
// the caller.
void DepthBuffer::CutMove(
    DepthBuffer& stamp, const Point3& start, const Point3& end, quint8 tag, const cncToolDef* tool)
{
    if (start.z > m_top && end.z > m_top) return;
    if (!m_heights || !stamp.m_heights) return;
    QElapsedTimer timer;
    timer.start();
    PrepareToolTables(stamp);
    auto stampAt = [&](const Point3& p) {
        // The stamp's origin is the corner of its box, half a width and half a height from the
        // axis.
        stamp.SetOrigin(p.x - stamp.m_halfWidth, p.y - stamp.m_halfHeight, p.z);
        StampTool(stamp, tag, tool);
    };
    if (start.z != end.z) {
        // The length in cells along the longer axis: 2 mm at 10 cells per mm gives 20 stamps, 0.1
        // mm apart, with the first at the start. The step carries z too, so the depth follows the
        // slope.
        const float n = std::max(std::fabs(end.x - start.x), std::fabs(end.y - start.y)) * stamp.m_resolution;
        if (n < 1.0f) {
            // A plunge or a ramp shorter than a cell: the tool's lowest point cuts.
            stampAt(start.z < end.z ? start : end);
        } else {
            const Point3 step = (end - start) * (1.0f / n);
            for (int k = 0; float(k) < n; ++k)
                stampAt(start + step * float(k));
        }
    } else {
        // The stamps supply the round ends and the sweep fills in what lies between them.
        stampAt(start);
        SweepTool(stamp, start, end, tag);
        stampAt(end);
    }
    m_elapsedNs += timer.nsecsElapsed();
}

// Finds the lowest tool position at (x, y) at which no cell under the tool rises above its
// profile. Each cell asks for its surface height minus the profile's height at that distance, and
// the highest demand wins: a surface at 10 mm under a point 1 mm up the profile asks for 9.
float DepthBuffer::ToolHeightAt(const DepthBuffer& stamp, float x, float y)
{
    PrepareToolTables(stamp);
    const Point3& o = m_origin;
    // The result when nothing holds the tool up: its centre rests on the stock's bottom. It is
    // also returned when the tool is wholly beside the grid.
    const float bottom = o.z - m_sqRadiusMm[0];
    const float r = stamp.m_halfWidth;
    const float x0 = std::max(x - r, o.x);
    const float x1 = std::min(x + r, o.x + m_width);
    const float y0 = std::max(y - r, o.y);
    const float y1 = std::min(y + r, o.y + m_height);
    if (!m_heights || x0 > x1 || y0 > y1 || !(r > 0.0f)) return bottom;

    float best = bottom;
    // Starting with the cell under the axis gives an early bound, so that lower cells fail the
    // integer test in the loop.
    const long c = std::lround((x - o.x) * m_resolution);
    const long rr = std::lround((y - o.y) * m_resolution);
    if (c >= 0 && rr >= 0 && c < m_columns && rr < m_rows)
        best = SurfaceHeight(HeightAt(int(c), int(rr))) - m_sqRadiusMm[0];
    // The same height as best, but in units above the stock's bottom. The two must be updated
    // together, or the integer test would compare against an outdated bound.
    std::int32_t bestUnits = Units((best - o.z) * float(m_unitsPerMm));

    const float r2 = r * r;
    const int row0 = std::max(0, int(std::ceil((y0 - o.y) * m_resolution)));
    const int row1 = std::min(m_rows - 1, int(std::floor((y1 - o.y) * m_resolution)));
    for (int row = row0; row <= row1; ++row) {
        const float dy = o.y + float(row) / m_resolution - y;
        const float w2 = r2 - dy * dy;
        if (w2 < 0.0f) continue;
        // Half the circle's width on this row: with r = 1.5 and dy = 0.9 it is 1.2, so only cells
        // under the tool are visited.
        const float w = std::sqrt(w2);
        const int col0 = std::max(0, int(std::ceil((x - w - o.x) * m_resolution)));
        const int col1 = std::min(m_columns - 1, int(std::floor((x + w - o.x) * m_resolution)));
        const quint16* line = m_heights.get() + size_t(row) * size_t(m_columns);
        for (int col = col0; col <= col1; ++col) {
            const float dx = o.x + float(col) / m_resolution - x;
            // Rounding at the rim could push the index past the table's last entry, which the
            // minimum prevents.
            const int index = std::min(int((dx * dx + dy * dy) * 4096.0f / r2), 4096);
            const std::int32_t h = line[col];
            // A quick rejection in integers. Units are truncated, so the comparison in mm below
            // still makes the decision.
            if (bestUnits + m_sqRadiusUnits[size_t(index)] >= h) continue;
            const float candidate = SurfaceHeight(quint16(h)) - m_sqRadiusMm[size_t(index)];
            if (candidate > best) {
                best = candidate;
                bestUnits = Units((best - o.z) * float(m_unitsPerMm));
            }
        }
    }
    return best;
}
