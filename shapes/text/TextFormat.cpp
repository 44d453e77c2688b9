#include "shapes/text/TextFormat.h"

#include "shapes/ImportBudget.h"
#include "shapes/PathShape.h"

#include <QDebug>
#include <QHash>
#include <QPair>
#include <QtEndian>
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

void LogCorrupt(int position)
{
    qDebug().noquote()
        << QStringLiteral("--Error: Font file corrupt (incomplete data at character %1)").arg(position);
}

} // namespace

bool TextFormat::Load(const QByteArray& file, QString* problem)
{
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
        return glyph.name.isEmpty() ? QStringLiteral("%1").arg(glyph.code)
                                    : QStringLiteral("%1 (\"%2\")").arg(glyph.code).arg(glyph.name);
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
    // The information record is no glyph of its own (its bytes are the
    // font's heights and modes), though a call may name its code.
    for (qsizetype g = 0; g < count; ++g)
        if (glyphs[g].code != 0 && !walk(g, 0)) return problem;
    return QString();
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
        g.bytes = file.mid(r.pos, g.length);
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
    // Entries may point at one definition: they share its bytes, so that
    // the font holds what its file holds however many codes name a
    // definition.
    QHash<quint64, int32_t> definitions;
    do {
        uint16_t code = 0, length = 0;
        uint32_t offset = 0;
        if (!r.U16(code) || !r.U16(length) || !r.U32(offset)) return false;
        if (first) firstOffset = offset;
        if (!first && code == 0) continue;
        first = false;
        if (offset >= uint32_t(file.size()) || qsizetype(offset) + length > file.size()) return false;
        const int32_t position = int32_t(glyphs.size());
        const int32_t shared = definitions.value(quint64(offset) << 16 | length, -1);
        index.insert(code, position);
        glyphs.append(
            ShxGlyph { code, length, {}, shared < 0 ? file.mid(offset, length) : glyphs[shared].bytes });
        if (shared < 0) definitions.insert(quint64(offset) << 16 | length, position);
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
    glyphs.append(ShxGlyph { 0, 6, {}, file.mid(r.pos, 6) });
    r.pos += 6;
    for (uint32_t i = 1; i < count; ++i) {
        uint16_t code = 0, length = 0;
        if (!r.U16(code) || !r.U16(length)) return false;
        if (!r.Has(length)) {
            LogCorrupt(int(i));
            return false;
        }
        index.insert(code, int32_t(glyphs.size()));
        glyphs.append(ShxGlyph { code, length, {}, file.mid(r.pos, length) });
        r.pos += length;
    }
    return Finish(true, problem);
}

void TextFormat::SplitNames(bool skipInfoRecord)
{
    // Glyphs that share their definition share its split as well: each
    // definition is split once. Every definition stays alive until its
    // glyphs are split, so one address and size name one definition.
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
        const qsizetype nul = g.bytes.indexOf('\0');
        if (nul < 0) continue;
        g.name = QString::fromLatin1(g.bytes.constData(), nul);
        g.bytes.remove(0, nul + 1);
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
