#include "shapes/text/TextFormat.h"

#include "shapes/ImportBudget.h"
#include "shapes/PathShape.h"

#include <QDebug>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr float DegToRad = 0.017453292f;

const Point2 Directions[16] = { { 1, 0 }, { 1, 0.5f }, { 1, 1 }, { 0.5f, 1 }, { 0, 1 }, { -0.5f, 1 },
    { -1, 1 }, { -1, 0.5f }, { -1, 0 }, { -1, -0.5f }, { -1, -1 }, { -0.5f, -1 }, { 0, -1 }, { 0.5f, -1 },
    { 1, -1 }, { 1, -0.5f } };

// Little-endian reads that fail instead of running past the end.
struct Reader
{
    const QByteArray& data;
    qsizetype pos = 0;

    bool Has(qsizetype n) const { return pos + n <= data.size(); }
    bool U16(uint16_t& v)
    {
        if (!Has(2)) return false;
        v = qFromLittleEndian<uint16_t>(data.constData() + pos);
        pos += 2;
        return true;
    }
    bool U32(uint32_t& v)
    {
        if (!Has(4)) return false;
        v = qFromLittleEndian<uint32_t>(data.constData() + pos);
        pos += 4;
        return true;
    }
};

// Definitions that overlap are checked in structures of some 40 bytes for
// each byte they span: past this span the font is left out.
constexpr qsizetype MaxOverlappingSpan = qsizetype(1) << 22;

void LogCorrupt(int position)
{
    qDebug().noquote()
        << QStringLiteral("--Error: Font file corrupt (incomplete data at character %1)").arg(position);
}

} // namespace

bool TextFormat::Load(const QByteArray& file, QString* problem)
{
    glyphs.clear();
    index.clear();
    // The glyphs view the file's bytes: they are kept once, in memory of
    // their own (a caller's raw data may go before the font does).
    source = file;
    if (!source.data_ptr().isMutable()) source = QByteArray(file.constData(), file.size());
    const bool loaded = LoadKind(problem);
    if (!loaded) {
        glyphs.clear();
        index.clear();
        source.clear();
    }
    return loaded;
}

bool TextFormat::LoadKind(QString* problem)
{
    const QByteArray& file = source;
    if (file.size() <= 20) return false;
    if (file.startsWith("AutoCAD-86 shapes 1.0") || file.startsWith("AutoCAD-86 shapes 1.1"))
        return LoadShapes(file, problem);
    if (file.startsWith("AutoCAD-86 bigfont 1.0")) return file.size() > 21 && LoadBigFont(file, problem);
    if (file.startsWith("AutoCAD-86 unifont 1.0")) return file.size() > 21 && LoadUniFont(file, problem);
    return false;
}

bool TextFormat::Finish(bool skipInfoRecord, QString* problem)
{
    SplitNames(skipInfoRecord);
    // Before anything is drawn: the metrics render "X" at once.
    const QString why = SubshapeProblem();
    if (!why.isEmpty()) {
        qDebug().noquote() << "SHX font not loaded:" << why;
        if (problem) *problem = why;
        glyphs.clear();
        index.clear();
        return false;
    }
    ComputeMetrics();
    return true;
}

QByteArray TextFormat::Bytes(qsizetype offset, qsizetype size) const
{
    return QByteArray::fromRawData(source.constData() + offset, size);
}

bool TextFormat::Overlapping() const
{
    QSet<QPair<const char*, qsizetype>> seen;
    seen.reserve(glyphs.size());
    qint64 total = 0;
    for (const ShxGlyph& g : glyphs) {
        const QPair<const char*, qsizetype> definition(g.bytes.constData(), g.bytes.size());
        if (seen.contains(definition)) continue;
        seen.insert(definition);
        total += definition.second;
    }
    return total > source.size();
}

QString TextFormat::SubshapeProblem() const
{
    // Each glyph once: what it runs (its own bytes and, at every call, what
    // the glyph it calls runs) and how deep its calls nest, kept for the
    // glyphs that call it. A call back into a glyph still being walked is a
    // cycle. The walk descends at most one level past the depth bound.
    // Glyphs that share their bytes run the same: each definition is
    // walked once, for the first glyph that has it.
    const qsizetype count = glyphs.size();
    std::vector<qint64> runs(size_t(count), -1);
    std::vector<int> depths(size_t(count), 0);
    std::vector<bool> walking(size_t(count), false);
    std::vector<qsizetype> definitionOf(static_cast<size_t>(count));
    {
        QHash<QPair<const char*, qsizetype>, qsizetype> first;
        for (qsizetype g = 0; g < count; ++g) {
            const QPair<const char*, qsizetype> definition(
                glyphs[g].bytes.constData(), glyphs[g].bytes.size());
            auto known = first.constFind(definition);
            if (known == first.constEnd()) known = first.insert(definition, g);
            definitionOf[size_t(g)] = *known;
        }
    }
    QString problem;
    const auto name = [&](qsizetype g) {
        const ShxGlyph& glyph = glyphs[g];
        return glyph.name.isEmpty()
            ? QStringLiteral("%1").arg(glyph.code)
            : QStringLiteral("%1 (\"%2\")").arg(glyph.code).arg(QString::fromLatin1(glyph.name.left(64)));
    };
    const std::function<bool(qsizetype, int)> walk = [&](qsizetype glyph, int depth) -> bool {
        const qsizetype g = definitionOf[size_t(glyph)];
        if (runs[size_t(g)] >= 0) return true;
        if (walking[size_t(g)]) {
            problem = QStringLiteral("glyph %1 calls itself").arg(name(g));
            return false;
        }
        if (depth > MaxSubshapeDepth) {
            problem = QStringLiteral("glyph %1 nests subshapes more than %2 deep")
                          .arg(name(g))
                          .arg(MaxSubshapeDepth);
            return false;
        }
        walking[size_t(g)] = true;
        const QByteArray& b = glyphs[g].bytes;
        const int n = int(b.size());
        qint64 run = n;
        int deepest = 0;
        bool skip = false;
        for (int i = 0; i < n;) {
            const int op = uint8_t(b[i++]);
            const bool skipped = skip;
            skip = op == 14;
            // Only the subshape call matters here: its argument is one
            // byte, and the other commands' arguments are never 7 at a
            // command's place (the same lengths as the interpreter's).
            switch (op) {
            case 3:
            case 4:
                ++i;
                break;
            case 7: {
                if (i >= n) break;
                const auto found = index.constFind(uint16_t(uint8_t(b[i++])));
                if (skipped || found == index.constEnd()) break;
                if (!walk(*found, depth + 1)) return false;
                const size_t called = size_t(definitionOf[size_t(*found)]);
                run += runs[called];
                deepest = std::max(deepest, depths[called] + 1);
                break;
            }
            case 8:
                i += 2;
                break;
            case 9:
            case 13:
                for (const int step = op == 9 ? 2 : 3; i + 1 < n; i += step)
                    if (b[i] == 0 && b[i + 1] == 0) {
                        i += 2;
                        break;
                    }
                break;
            case 10:
                i += 2;
                break;
            case 11:
                i += 5;
                break;
            case 12:
                i += 3;
                break;
            default:
                break;
            }
            if (run > MaxGlyphBytes) {
                problem = QStringLiteral("glyph %1 runs more than %2 bytes of strokes with its subshapes")
                              .arg(name(g))
                              .arg(MaxGlyphBytes);
                return false;
            }
        }
        if (depth + deepest > MaxSubshapeDepth) {
            problem = QStringLiteral("glyph %1 nests subshapes more than %2 deep")
                          .arg(name(g))
                          .arg(MaxSubshapeDepth);
            return false;
        }
        walking[size_t(g)] = false;
        runs[size_t(g)] = run;
        depths[size_t(g)] = deepest;
        return true;
    };
    if (!Overlapping()) {
        // The information record is no glyph of its own (its bytes are the
        // font's heights and modes), though a call may name its code.
        for (qsizetype g = 0; g < count; ++g)
            if (glyphs[g].code != 0 && !walk(g, 0)) return problem;
        return QString();
    }

    // Definitions overlap: walked one by one they would pass the same bytes
    // again for each (65,535 entries a byte apart in 128 KB are 4 * 10^9
    // bytes). A call names a code below 256, so at most 256 glyphs can be
    // called: those are walked as above, and every other definition takes
    // what its calls run along the commands from its start, which many
    // definitions share.
    QHash<qsizetype, QString> undrawable;
    // A called glyph is walked as the loop below walks it, as a glyph of
    // its own: what it runs and how deep it nests are the same wherever
    // it is called from.
    const auto runOf = [&](qsizetype glyph, qint64& run, int& deepest) {
        if (!walk(glyph, 0)) {
            // Only where a definition's commands reach this call does it
            // keep the font out; the walk's marks go, for later walks.
            undrawable.insert(glyph, problem);
            problem.clear();
            std::fill(walking.begin(), walking.end(), false);
            return false;
        }
        const size_t d = size_t(definitionOf[size_t(glyph)]);
        run = runs[d];
        deepest = depths[d];
        return true;
    };
    std::vector<Calls> calls;
    if (!OverlappingCalls(definitionOf, runOf, calls, problem)) return problem;
    for (qsizetype g = 0; g < count; ++g) {
        if (glyphs[g].code == 0) continue;
        const qsizetype d = definitionOf[size_t(g)];
        if (glyphs[g].code <= 255 || glyphs[d].code <= 255) {
            if (!walk(g, 0)) return problem;
            continue;
        }
        const Calls& c = calls[size_t(d)];
        if (c.undrawable >= 0) return undrawable.value(c.undrawable);
        if (glyphs[d].bytes.size() + c.run > MaxGlyphBytes)
            return QStringLiteral("glyph %1 runs more than %2 bytes of strokes with its subshapes")
                .arg(name(d))
                .arg(MaxGlyphBytes);
        if (c.tooDeep)
            return QStringLiteral("glyph %1 nests subshapes more than %2 deep")
                .arg(name(d))
                .arg(MaxSubshapeDepth);
    }
    return QString();
}

bool TextFormat::OverlappingCalls(const std::vector<qsizetype>& definitionOf,
    const std::function<bool(qsizetype glyph, qint64& run, int& deepest)>& runOf, std::vector<Calls>& calls,
    QString& problem) const
{
    const qsizetype count = glyphs.size();
    calls.assign(size_t(count), Calls());
    // The definitions walked here, and the span of the file they lie in.
    const auto walked = [&](qsizetype g) { return definitionOf[size_t(g)] == g && glyphs[g].code > 255; };
    qsizetype lo = source.size(), hi = 0;
    for (qsizetype g = 0; g < count; ++g) {
        if (!walked(g)) continue;
        const qsizetype start = glyphs[g].bytes.constData() - source.constData();
        lo = std::min(lo, start);
        hi = std::max(hi, start + glyphs[g].bytes.size());
    }
    if (hi <= lo) return true;
    const qsizetype span = hi - lo;
    if (span > MaxOverlappingSpan) {
        problem = QStringLiteral("its glyphs' definitions overlap across %1 bytes, more than %2")
                      .arg(span)
                      .arg(MaxOverlappingSpan);
        return false;
    }
    const auto* b = reinterpret_cast<const uchar*>(source.constData()) + lo;

    // Where the pairs (9) or triples (13) that start at a byte end: at the
    // next pair of 0 bytes in step, -1 when none.
    std::vector<int32_t> pairEnd(size_t(span) + 3, -1), tripleEnd(size_t(span) + 3, -1);
    for (qsizetype x = span - 2; x >= 0; --x) {
        const bool zeros = b[x] == 0 && b[x + 1] == 0;
        pairEnd[size_t(x)] = zeros ? int32_t(x) : pairEnd[size_t(x) + 2];
        tripleEnd[size_t(x)] = zeros ? int32_t(x) : tripleEnd[size_t(x) + 3];
    }
    // A command is a node: its byte, and whether the command before it was
    // 14 (which voids it). Each node leads to the one its command is
    // followed by, toward the end of the span (the node End past it).
    const int32_t end = int32_t(2 * span);
    const auto following = [&](qsizetype p) -> int32_t {
        const int op = b[p];
        qsizetype next = p + 1;
        switch (op) {
        case 3:
        case 4:
        case 7:
            next = p + 2;
            break;
        case 8:
        case 10:
            next = p + 3;
            break;
        case 11:
            next = p + 6;
            break;
        case 12:
            next = p + 4;
            break;
        case 9:
        case 13: {
            const int32_t zeros = p + 1 < span ? (op == 9 ? pairEnd : tripleEnd)[size_t(p) + 1] : -1;
            next = zeros < 0 ? span : zeros + 2;
            break;
        }
        default:
            break;
        }
        return next >= span ? end : int32_t(2 * next + (op == 14 ? 1 : 0));
    };

    // A definition from s to e makes the calls of the nodes on the path
    // from (s, not voided) up to byte e - 2 (a call's argument is the byte
    // after it). Swept by that last byte: nodes up to it are linked to the
    // node they lead to, the rest stand as the ends of paths, and each
    // definition's sum is its path's up to the first end (a find with
    // compressed paths that carries sums, saturated past what any glyph
    // may run).
    const qint64 cap = MaxGlyphBytes + 1;
    const size_t nodes = size_t(end) + 1;
    std::vector<int32_t> link(nodes);
    std::vector<int32_t> sum(nodes, 0);
    std::vector<int32_t> undrawableGlyph(nodes, INT_MAX);
    std::vector<uint8_t> deep(nodes, 0);
    for (size_t x = 0; x < nodes; ++x)
        link[x] = int32_t(x);
    std::vector<int32_t> firstAt(size_t(span), -1), nextAt(size_t(count), -1);
    for (qsizetype g = 0; g < count; ++g) {
        if (!walked(g)) continue;
        const qsizetype start = glyphs[g].bytes.constData() - source.constData() - lo;
        const qsizetype last = start + glyphs[g].bytes.size() - 2;
        if (last < start) continue;
        nextAt[size_t(g)] = firstAt[size_t(last)];
        firstAt[size_t(last)] = int32_t(g);
    }
    std::vector<int32_t> path;
    const auto find = [&](int32_t x) {
        path.clear();
        while (link[size_t(x)] != x) {
            path.push_back(x);
            x = link[size_t(x)];
        }
        for (auto v = path.rbegin(); v != path.rend(); ++v) {
            const size_t at = size_t(*v), up = size_t(link[at]);
            if (link[up] == int32_t(up)) continue;
            sum[at] = int32_t(std::min<qint64>(cap, qint64(sum[at]) + sum[up]));
            deep[at] |= deep[up];
            undrawableGlyph[at] = std::min(undrawableGlyph[at], undrawableGlyph[up]);
            link[at] = x;
        }
    };
    for (qsizetype p = 0; p < span; ++p) {
        const int32_t next = following(p);
        for (int voided = 0; voided < 2; ++voided) {
            const size_t x = size_t(2 * p + voided);
            link[x] = next;
            if (voided || b[p] != 7 || p + 1 >= span) continue;
            const auto called = index.constFind(uint16_t(b[p + 1]));
            if (called == index.constEnd()) continue;
            qint64 run = 0;
            int deepest = 0;
            if (!runOf(*called, run, deepest)) {
                undrawableGlyph[x] = *called;
                continue;
            }
            sum[x] = int32_t(std::min(cap, run));
            deep[x] = deepest + 1 > MaxSubshapeDepth;
        }
        for (int32_t g = firstAt[size_t(p)]; g >= 0; g = nextAt[size_t(g)]) {
            const qsizetype start = glyphs[g].bytes.constData() - source.constData() - lo;
            const int32_t x = int32_t(2 * start);
            find(x);
            Calls& c = calls[size_t(g)];
            c.run = link[size_t(x)] == x ? 0 : sum[size_t(x)];
            c.tooDeep = link[size_t(x)] != x && deep[size_t(x)];
            c.undrawable = link[size_t(x)] == x || undrawableGlyph[size_t(x)] == INT_MAX
                ? -1
                : undrawableGlyph[size_t(x)];
        }
    }
    return true;
}

bool TextFormat::LoadShapes(const QByteArray& file, QString* problem)
{
    glyphs.clear();
    index.clear();
    Reader r { file, 28 };
    uint16_t count = 0;
    if (!r.U16(count)) return false;
    glyphs.reserve(count);
    for (int i = 0; i < count; ++i) {
        uint16_t code = 0, length = 0;
        if (!r.U16(code) || !r.U16(length)) return false;
        index.insert(code, int32_t(glyphs.size()));
        glyphs.append(ShxGlyph { code, length, {}, {} });
    }
    if (!glyphs.isEmpty() && glyphs[0].code == 0) {
        const qsizetype nul = file.indexOf('\0', r.pos);
        const qsizetype end = nul < 0 ? file.size() : nul;
        name = QString::fromUtf8(file.constData() + r.pos, end - r.pos);
        r.pos = nul < 0 ? file.size() : nul + 1;
        glyphs[0].length = 4;
    }
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        ShxGlyph& g = glyphs[i];
        if (!r.Has(g.length)) {
            LogCorrupt(int(i));
            return false;
        }
        g.bytes = Bytes(r.pos, g.length);
        r.pos += g.length;
    }
    return Finish(true, problem);
}

bool TextFormat::LoadBigFont(const QByteArray& file, QString* problem)
{
    glyphs.clear();
    index.clear();
    Reader r { file, 29 };
    uint16_t ranges = 0;
    if (!r.U16(ranges)) return false;
    r.pos += 4 * qsizetype(ranges);
    uint32_t firstOffset = 0;
    bool first = true;
    // Entries may point at one definition, or into another's: each views
    // the file's bytes, so that the font holds what its file holds however
    // its entries share or overlap.
    do {
        uint16_t code = 0, length = 0;
        uint32_t offset = 0;
        if (!r.U16(code) || !r.U16(length) || !r.U32(offset)) return false;
        if (first) firstOffset = offset;
        if (!first && code == 0) continue;
        first = false;
        if (offset >= uint32_t(file.size()) || qsizetype(offset) + length > file.size()) return false;
        index.insert(code, int32_t(glyphs.size()));
        glyphs.append(ShxGlyph { code, length, {}, Bytes(offset, length) });
    } while (r.pos < qsizetype(firstOffset));
    return Finish(false, problem);
}

bool TextFormat::LoadUniFont(const QByteArray& file, QString* problem)
{
    glyphs.clear();
    index.clear();
    Reader r { file, 25 };
    uint32_t count = 0;
    uint16_t infoLength = 0;
    if (!r.U32(count) || count > 65535 || !r.U16(infoLength)) return false;
    const qsizetype nul = file.indexOf('\0', r.pos);
    if (nul < 0) return false;
    name = QString::fromLatin1(file.constData() + r.pos, nul - r.pos);
    r.pos = nul + 1;
    if (!r.Has(6)) return false;
    index.insert(0, 0);
    glyphs.append(ShxGlyph { 0, 6, {}, Bytes(r.pos, 6) });
    r.pos += 6;
    for (uint32_t i = 1; i < count; ++i) {
        uint16_t code = 0, length = 0;
        if (!r.U16(code) || !r.U16(length)) return false;
        if (!r.Has(length)) {
            LogCorrupt(int(i));
            return false;
        }
        index.insert(code, int32_t(glyphs.size()));
        glyphs.append(ShxGlyph { code, length, {}, Bytes(r.pos, length) });
        r.pos += length;
    }
    return Finish(true, problem);
}

void TextFormat::SplitNames(bool skipInfoRecord)
{
    // Glyphs that share their definition share its split as well: each
    // definition is split once, by its place and size in the file. Where
    // definitions overlap, a search of each for its 0 byte would pass the
    // same bytes again for each: the next 0 byte from every byte of the file
    // is found once instead.
    std::vector<int32_t> nextZero;
    if (Overlapping()) {
        const char* file = source.constData();
        nextZero.resize(size_t(source.size()) + 1);
        nextZero[size_t(source.size())] = int32_t(source.size());
        for (qsizetype x = source.size() - 1; x >= 0; --x)
            nextZero[size_t(x)] = file[x] == 0 ? int32_t(x) : nextZero[size_t(x) + 1];
    }
    QHash<QPair<const char*, qsizetype>, qsizetype> splitBy;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        ShxGlyph& g = glyphs[i];
        if (skipInfoRecord && g.code == 0) continue;
        const QPair<const char*, qsizetype> definition(g.bytes.constData(), g.bytes.size());
        if (const auto done = splitBy.constFind(definition); done != splitBy.constEnd()) {
            const ShxGlyph& first = glyphs[*done];
            g.name = first.name;
            g.bytes = first.bytes;
            g.length = first.length;
            continue;
        }
        splitBy.insert(definition, i);
        const qsizetype at = g.bytes.constData() - source.constData();
        qsizetype nul = -1;
        if (nextZero.empty())
            nul = g.bytes.indexOf('\0');
        else if (nextZero[size_t(at)] < at + g.bytes.size())
            nul = nextZero[size_t(at)] - at;
        if (nul < 0) continue;
        g.name = Bytes(at, nul);
        g.bytes = Bytes(at + nul + 1, g.bytes.size() - nul - 1);
        g.length -= int32_t(nul + 1);
    }
}

void TextFormat::RenderGlyph(int position, PathShape* path, ShxPen& st, int depth) const
{
    if (position < 0 || position >= glyphs.size() || depth > MaxSubshapeDepth) return;
    const QByteArray& b = glyphs[position].bytes;
    const int n = int(b.size());
    st.ran += n;
    auto u8 = [&](int k) { return int(uint8_t(b[k])); };
    auto s8 = [&](int k) { return int(int8_t(b[k])); };
    auto draws = [&] { return path && st.down && st.drawing; };
    // A vector scale multiplied past a float's range (opcode 4 again and
    // again) moves nothing: no stroke ends at an infinity.
    auto finite = [](const Point2& p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    auto strokeBy = [&](const Point2& d) {
        const Point2 from(st.x, st.y);
        const Point2 to = from + d;
        if (!finite(to)) return;
        if (draws()) path->AppendLine(from, to);
        st.x = to.x;
        st.y = to.y;
    };
    auto arc = [&](float radius, float startDeg, float endDeg, bool clockwise) {
        const float sa = startDeg * DegToRad, ea = endDeg * DegToRad;
        const Point2 from(st.x, st.y);
        const Point2 centre = from - Point2(std::cos(sa), std::sin(sa)) * radius;
        const Point2 to = centre + Point2(std::cos(ea), std::sin(ea)) * radius;
        if (!finite(centre) || !finite(to) || !std::isfinite(radius)) return;
        if (draws()) path->AppendArc(from, to, centre, radius, sa, ea, clockwise);
        st.x = to.x;
        st.y = to.y;
    };
    auto bulgeTo = [&](int dx, int dy, int bulge) {
        const Point2 from(st.x, st.y);
        const Point2 to = from + Point2(float(dx), float(dy)) * st.vectorScale;
        if (!finite(to)) return;
        if (draws()) path->AppendBulgeArc(from, to, (to - from).Length() / 2 * float(bulge) / 127.0f);
        st.x = to.x;
        st.y = to.y;
    };

    st.down = true;
    bool skip = false;
    int i = 0;
    while (i < n) {
        const int op = u8(i++);
        const bool skipped = skip;
        skip = false;
        switch (op) {
        case 0:
            break;
        case 1:
            if (!skipped) st.down = true;
            break;
        case 2:
            if (!skipped) st.down = false;
            break;
        case 3:
        case 4:
            if (i >= n) {
                i = n;
                break;
            }
            if (!skipped) {
                const int v = u8(i);
                if (op == 4)
                    st.vectorScale *= float(v);
                else if (v != 0)
                    st.vectorScale /= float(v);
            }
            ++i;
            break;
        case 5:
            if (!skipped) st.stack.append(Point2(st.x, st.y));
            break;
        case 6:
            if (!skipped && !st.stack.isEmpty()) {
                const Point2 p = st.stack.takeLast();
                st.x = p.x;
                st.y = p.y;
            }
            break;
        case 7:
            if (i >= n) {
                i = n;
                break;
            }
            if (!skipped) {
                const auto found = index.constFind(uint16_t(u8(i)));
                if (found != index.constEnd()) RenderGlyph(*found, path, st, depth + 1);
            }
            ++i;
            break;
        case 8:
            if (i + 1 >= n) {
                i = n;
                break;
            }
            if (!skipped) strokeBy(Point2(float(s8(i)), float(s8(i + 1))) * st.vectorScale);
            i += 2;
            break;
        case 9:
            while (i + 1 < n) {
                const int dx = s8(i), dy = s8(i + 1);
                i += 2;
                if (dx == 0 && dy == 0) break;
                if (!skipped) strokeBy(Point2(float(dx), float(dy)) * st.vectorScale);
            }
            if (i + 1 >= n && i < n) i = n;
            break;
        case 10: {
            if (i + 1 >= n) {
                i = n;
                break;
            }
            const int radius = u8(i), octants = s8(i + 1);
            i += 2;
            if (skipped) break;
            const bool cw = (octants & 0x80) != 0;
            const int s = (octants >> 4) & 7;
            const int k = (octants & 7) == 0 ? 8 : (octants & 7);
            const float start = 45.0f * float(s);
            arc(float(radius) * st.vectorScale, start,
                cw ? start - 45.0f * float(k) : start + 45.0f * float(k), cw);
            break;
        }
        case 11: {
            if (i + 4 >= n) {
                i = n;
                break;
            }
            const int startOff = u8(i), endOff = u8(i + 1), high = u8(i + 2), low = u8(i + 3),
                      octants = s8(i + 4);
            i += 5;
            if (skipped) break;
            const bool cw = (octants & 0x80) != 0;
            const float t = cw ? -1.0f : 1.0f;
            const int s = (octants >> 4) & 7;
            const int k = (octants & 7) == 0 ? 8 : (octants & 7);
            const float start = float(s) * 45.0f + float(startOff) * 45.0f / 256.0f * t;
            const int endOctant = (((s + (cw ? -k : k)) % 8) + 8) % 8;
            float end = float(endOctant) * 45.0f;
            if (endOff != 0) end -= (45.0f - float(endOff) * 45.0f / 256.0f) * t;
            if (!cw && end < start) end += 360.0f;
            if (cw && end > start) end -= 360.0f;
            arc(float(high * 256 + low) * st.vectorScale, start, end, cw);
            break;
        }
        case 12:
            if (i + 2 >= n) {
                i = n;
                break;
            }
            if (!skipped) bulgeTo(s8(i), s8(i + 1), s8(i + 2));
            i += 3;
            break;
        case 13:
            while (i + 1 < n) {
                const int dx = s8(i), dy = s8(i + 1);
                if (dx == 0 && dy == 0) {
                    i += 2;
                    break;
                }
                if (i + 2 >= n) {
                    i = n;
                    break;
                }
                if (!skipped) bulgeTo(dx, dy, s8(i + 2));
                i += 3;
            }
            if (i + 1 >= n && i < n) i = n;
            break;
        case 14:
            skip = true;
            break;
        default:
            if (!skipped) strokeBy(Directions[op & 15] * (float(op >> 4) * st.vectorScale));
            break;
        }
    }
}

PathShape* TextFormat::RenderText(const QString& text)
{
    pen = ShxPen {};
    auto path = std::make_unique<PathShape>();
    for (const QChar ch : text) {
        const auto found = index.constFind(ch.unicode());
        if (found == index.constEnd()) continue;
        const qsizetype before = path->verts().size();
        pen.ran = 0;
        RenderGlyph(*found, path.get(), pen);
        pen.x += letterSpacing / scale;
        if (!ImportBudget::CountLayout(path->verts().size() - before, pen.ran)) break;
    }
    path->Transform = Matrix2(scale, 0, italic ? 0.3f : 0.0f, scale, 0, 0);
    path->BakeTransform(0);
    return path.release();
}

float TextFormat::Advance(const QString& text, bool withSpacing) const
{
    ShxPen st = pen;
    const float start = st.x;
    for (const QChar ch : text) {
        const auto found = index.constFind(ch.unicode());
        if (found == index.constEnd()) continue;
        st.ran = 0;
        RenderGlyph(*found, nullptr, st);
        if (withSpacing) st.x += letterSpacing / scale;
        // Measuring runs the glyphs as drawing does.
        if (!ImportBudget::CountLayout(0, st.ran)) break;
    }
    return (st.x - start) * scale;
}

float TextFormat::TextWidth(const QString& text) const
{
    return Advance(text, true);
}

float TextFormat::CharAdvance(uint16_t code) const
{
    return Advance(QString(QChar(code)), false);
}

void TextFormat::ComputeMetrics()
{
    PathShape* x = RenderText(QStringLiteral("X"));
    PathShape* xj = RenderText(QStringLiteral("Xj"));
    const Rect2 bx = x->prims().isEmpty() ? Rect2() : x->GetBounds();
    const Rect2 bxj = xj->prims().isEmpty() ? Rect2() : xj->GetBounds();
    if (bx.height > 0.0f) {
        above = bx.height;
        below = bxj.height - bx.height;
        xWidth = bx.width;
    } else {
        above = below = xWidth = 0.0f;
    }
    delete x;
    delete xj;
}

void TextFormat::setPixelSize(int n)
{
    if (n < 1) return;
    pixelSize = n;
    scale = above > 0.0f ? float(n) / above : 1.0f;
}
