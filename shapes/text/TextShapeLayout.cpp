#include "shapes/text/TextShape.h"

#include "shapes/GroupShape.h"
#include "shapes/ImportBudget.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"
#include "shapes/text/CharacterMetrics.h"
#include "shapes/text/GlyphOutlines.h"
#include "shapes/text/TextMeasure.h"
#include "shapes/text/TextShapeServices.h"

#include <QDebug>
#include <QGlyphRun>
#include <QHash>
#include <QPainterPath>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr float LayoutPixels = 4096.0f;

// The rotation of the layout: (x, y) to (x cos a + y sin a, -x sin a + y cos a).
Matrix2 Rotation(float a)
{
    const float c = std::cos(a), s = std::sin(a);
    return Matrix2(c, -s, s, c, 0, 0);
}

Matrix2 Scaling(float sx, float sy)
{
    return Matrix2(sx, 0, 0, sy, 0, 0);
}

Matrix2 Moving(float x, float y)
{
    return Matrix2(Point2(x, y));
}

Matrix2 Then(const Matrix2& a, const Matrix2& b)
{
    return Matrix2::Multiply(a, b);
}

// The signed area a path's outline encloses, as PathShape::SignedArea
// measures it but with its curves taken exactly: along a cubic the integral
// of x dy - y dx is a sum of its control points' cross products, so a text
// of a million curves is measured without flattening one of them.
double EnclosedArea(PathShape& path)
{
    const QList<Prim>& P = path.prims();
    const QList<Vert>& V = path.verts();
    if (P.size() < 2) return 0.0;
    const auto cross = [](const Point2& a, const Point2& b) {
        return double(a.x) * double(b.y) - double(b.x) * double(a.y);
    };
    double twice = 0.0;
    for (const Prim& p : P) {
        const Point2& a = V[p.p0].pos;
        const Point2& b = V[p.p1].pos;
        if (p.type == Prim::Line) {
            twice += cross(a, b);
        } else if (p.type == Prim::Bezier) {
            const Point2& c0 = V[p.p0].c0;
            const Point2& c1 = V[p.p1].c1;
            twice += (6.0 * cross(a, c0) + 3.0 * cross(a, c1) + cross(a, b) + 3.0 * cross(c0, c1)
                         + 3.0 * cross(c0, b) + 6.0 * cross(c1, b))
                / 10.0;
        }
    }
    if (!path.IsClosed()) twice += cross(V[P.last().p1].pos, V[P.first().p0].pos);
    const Matrix2 M = path.GetWorldTransform();
    return twice / 2.0 * (double(M.m11) * double(M.m22) - double(M.m12) * double(M.m21));
}

} // namespace

QList<TextShape::ShownCharacter> TextShape::ShownCharacters(const QString& text, bool codeUnits)
{
    QList<ShownCharacter> out;
    out.reserve(text.size());
    bool joined = false;
    if (!codeUnits)
        for (const QChar c : text)
            if (c.isSurrogate() || c.isMark() || c.category() == QChar::Other_Format) {
                joined = true;
                break;
            }
    if (!joined) {
        for (int i = 0; i < int(text.size()); ++i)
            out.append({ i, 1 });
        return out;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int from = 0;
    for (qsizetype to = finder.toNextBoundary(); to > 0; to = finder.toNextBoundary()) {
        out.append({ from, int(to) - from });
        from = int(to);
    }
    return out;
}

namespace {

// A line wider than this many pixels is shaped in pieces: the font's
// arithmetic (26.6 fixed point) reaches some four times as far, and a line
// of the layout holds at most twice as much.
constexpr double OneLineReach = double(1 << 22);
// The characters of each piece of a longer line.
constexpr int PieceColumns = 512;

// Appends a line of a system font to out as QPainterPath::addText at (0, 0)
// draws it, (X, Y) mapped to m(X sx, Y sy): the line is shaped once and each
// glyph's outline, drawn once for the font (GlyphOutlines), is placed where
// the shaping puts it. Returns the glyphs placed.
qint64 AppendLine(PathShape& out, const QFont& font, const QString& line, const RunMeasure& runs, float sx,
    float sy, const Matrix2& m, bool strokes)
{
    if (line.isEmpty() || ImportBudget::LayoutStopped()) return 0;
    if (font.underline() || font.overline() || font.strikeOut()) {
        // The decorations are drawn by addText only.
        QPainterPath qp;
        qp.addText(0, 0, font, line);
        AppendPainterPath(out, qp, sx, sy, m, strokes);
        return line.size();
    }
    // A glyph whose outline ends with a move (an empty contour) leaves it for
    // the next one's first move to replace, as one painter path of the line
    // would; the line's last one stays.
    bool pending = false;
    QPointF pendingAt;
    const auto place = [&](const QPainterPath& outline, const QPointF& at) {
        const int count = outline.elementCount();
        if (count == 0) return;
        if (pending && outline.elementAt(0).type != QPainterPath::MoveToElement) {
            QPainterPath move;
            move.moveTo(pendingAt);
            AppendPainterPath(out, move, sx, sy, m, strokes);
        }
        const QPainterPath::Element last = outline.elementAt(count - 1);
        pending = last.type == QPainterPath::MoveToElement;
        pendingAt = QPointF(last.x, last.y) + at;
        AppendPainterPath(out, outline, sx, sy, m, strokes, at, pending ? count - 1 : count);
    };
    const auto finish = [&] {
        if (!pending) return;
        QPainterPath move;
        move.moveTo(pendingAt);
        AppendPainterPath(out, move, sx, sy, m, strokes);
    };
    const std::shared_ptr<CharacterMetrics> characters = CharacterMetrics::Of(font);
    if (characters->Simple(line)) {
        // A budget that stopped ended the measure before its end: the rest of
        // the line may not shape one by one, and the text is left out.
        if (ImportBudget::LayoutStopped()) return 0;
        // Each character where the shaping of the line puts it: where it
        // stands alone, kerned with its neighbours.
        double x = 0.0;
        for (qsizetype j = 0; j < line.size(); ++j) {
            if (j > 0) x += characters->Step(line[j - 1], line[j]);
            const CharacterMetrics::Glyph* glyph = characters->GlyphOf(line[j]);
            place(*GlyphOutlines::OfGlyph(glyph->font, glyph->index), QPointF(x, 0.0));
        }
        finish();
        return line.size();
    }
    if (ImportBudget::LayoutStopped()) return 0;
    // Shaped whole, the font reading each glyph of the line.
    if (!ImportBudget::CountLayout(0, line.size() * ImportBudget::FontReadSteps)) return 0;
    QTextLayout layout(line, font);
    layout.setCacheEnabled(true);
    QTextOption option = layout.textOption();
    option.setUseDesignMetrics(true);
    bool reaches = true;
    const double width = runs.width(line, reaches);
    const bool oneLine = reaches && std::fabs(width) < OneLineReach;
    if (!oneLine) option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    if (oneLine) {
        layout.createLine();
    } else {
        // Pieces of a fixed count of characters, each shaped with the whole
        // line's context, set one after the other.
        for (QTextLine piece = layout.createLine(); piece.isValid(); piece = layout.createLine())
            piece.setNumColumns(PieceColumns);
    }
    layout.endLayout();
    qint64 glyphs = 0;
    double offset = 0.0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine piece = layout.lineAt(i);
        const double baseline = piece.y() + piece.ascent();
        const double x = piece.x();
        for (const QGlyphRun& run : piece.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype g = 0; g < indexes.size() && g < positions.size(); ++g)
                place(*GlyphOutlines::OfGlyph(raw, indexes[g]),
                    QPointF(positions[g].x() - x + offset, positions[g].y() - baseline));
            glyphs += indexes.size();
        }
        if (oneLine) break;
        const int start = piece.textStart(), end = start + piece.textLength();
        offset += std::max(piece.cursorToX(start), piece.cursorToX(end)) - x;
    }
    finish();
    return glyphs;
}

} // namespace

void AppendPainterPath(PathShape& out, const QPainterPath& qp, float sx, float sy, const Matrix2& m,
    bool strokes, const QPointF& offset, int elements)
{
    QList<Vert>& V = out.Verts.list;
    QList<Prim>& P = out.Prims.list;
    int contourStart = -1;
    int current = -1;
    const double dx = offset.x(), dy = offset.y();
    auto map = [&](const QPainterPath::Element& e) {
        return m.Map(Point2(float(e.x + dx) * sx, float(e.y + dy) * sy));
    };
    auto closeContour = [&] {
        if (contourStart < 0) return;
        const int last = int(V.size()) - 1;
        if (last > contourStart && V[last].pos == V[contourStart].pos && !P.isEmpty()
            && P.last().p1 == last) {
            V[contourStart].c1 = V[last].c1;
            V.removeLast();
            P.last().p1 = contourStart;
            if (strokes && P.last().type == Prim::Line) P.removeLast();
        }
    };
    const int n = elements < 0 ? qp.elementCount() : std::min(elements, qp.elementCount());
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = qp.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            closeContour();
            current = contourStart = out.AddVert(Vert(map(e)));
            break;
        case QPainterPath::LineToElement: {
            if (current < 0) current = contourStart = out.AddVert(Vert(map(e)));
            const int to = out.AddVert(Vert(map(e)));
            out.AddPrim(Prim::Line, current, to);
            current = to;
            break;
        }
        case QPainterPath::CurveToElement: {
            if (i + 2 >= n || qp.elementAt(i + 1).type != QPainterPath::CurveToDataElement
                || qp.elementAt(i + 2).type != QPainterPath::CurveToDataElement || current < 0)
                break;
            V[current].c0 = map(e);
            Vert end(map(qp.elementAt(i + 2)));
            end.c1 = map(qp.elementAt(i + 1));
            const int to = out.AddVert(end);
            out.AddPrim(Prim::Bezier, current, to);
            current = to;
            i += 2;
            break;
        }
        default:
            break;
        }
    }
    closeContour();
    out.Flags |= Shape::FullInvalidation | Shape::ClosedDirty;
}

void DistortOntoArc(PathShape& path, float baselineY, const Point2& centre)
{
    const float radius = std::fabs(centre.y - baselineY);
    if (ShapeContext::DebugLogEnabled()) qDebug() << "lineRad" << radius;
    if (!(radius > 0.0f)) return;
    const bool below = centre.y < 0.0f;
    auto angleOf = [&](const Point2& p) { return p.x / radius; };
    auto mapPoint = [&](const Point2& p) {
        const float a = angleOf(p);
        const float d = std::fabs(p.y - centre.y);
        return below ? Point2(centre.x + std::sin(a) * d, centre.y + std::cos(a) * d)
                     : Point2(centre.x + std::sin(a) * d, centre.y - std::cos(a) * d);
    };
    const QList<Vert> src = path.verts();
    QList<Vert> dst = src;
    for (qsizetype i = 0; i < src.size(); ++i)
        dst[i].pos = mapPoint(src[i].pos);
    // A control point keeps its offset from its own end point, turned with
    // that point; a former line's offsets stretch with the arc.
    auto mapControl = [&](const Point2& end, const Point2& control, bool wasLine) {
        const float aEnd = angleOf(end);
        Point2 off = control - end;
        if (wasLine && control.x - end.x > 1e-6f) {
            const float aControl = angleOf(control);
            const float dControl = std::fabs(control.y - centre.y);
            off = off * std::fabs((aEnd - aControl) * dControl / (control.x - end.x));
        }
        const float turn = below ? aEnd : -aEnd;
        const float c = std::cos(turn), s = std::sin(turn);
        return mapPoint(end) + Point2(off.x * c + off.y * s, -off.x * s + off.y * c);
    };
    for (Prim& pr : path.Prims.list) {
        const Point2 a = src[pr.p0].pos, b = src[pr.p1].pos;
        const bool wasLine = pr.type == Prim::Line;
        const Point2 c0 = wasLine ? a * (7.0f / 12.0f) + b * (5.0f / 12.0f) : src[pr.p0].c0;
        const Point2 c1 = wasLine ? a * (5.0f / 12.0f) + b * (7.0f / 12.0f) : src[pr.p1].c1;
        dst[pr.p0].c0 = mapControl(a, c0, wasLine);
        dst[pr.p1].c1 = mapControl(b, c1, wasLine);
        pr.type = Prim::Bezier;
    }
    path.Verts.list = dst;
    path.Flags |= Shape::FullInvalidation;
}

void TextShape::ApplyFontSettings()
{
    font.setPixelSize(int(LayoutPixels));
    font.setLetterSpacing(QFont::AbsoluteSpacing, double(LetterSpacing) / 100.0 * double(LayoutPixels));
    font.setBold(Bold);
    font.setItalic(Italic);
}

float TextShape::MaxWidthScale()
{
    if (!MaxWidthScaleDirty) return CachedMaxWidthScale;
    float scale = 1.0f;
    if (MaxWidth != 0.0f && !Squeeze) {
        ApplyFontSettings();
        const TextMeasureF tm(font);
        for (const QString& line : DisplayText().split(QLatin1Char('\n'))) {
            const float w = float(tm.textWidth(line)) * Height / LayoutPixels;
            if (MaxWidth > 0.0f && MaxWidth < w) scale = std::min(scale, MaxWidth / w);
        }
    }
    CachedMaxWidthScale = scale;
    MaxWidthScaleDirty = false;
    return scale;
}

Point2 TextShape::LineOrigin(const QString& line, int i, int length, float& squeeze)
{
    ApplyFontSettings();
    const float k = MaxWidthScale() * Height / LayoutPixels;
    const TextMeasureF tm(font);
    const QString part = length < 0 ? line : line.left(length);
    double L = 0.0, m = 0.0;
    if (OldWidth || font.isShx()) {
        L = tm.textWidth(part);
    } else {
        double left = 0.0;
        L = tm.tightWidthAndLeft(part, left);
        if (!OldCentering) m = -left;
    }
    float q = 1.0f;
    if (MaxWidth > 0.0f && double(MaxWidth) < L * k) {
        q = float(double(MaxWidth) / (L * k));
        L *= q;
        m *= q;
    }
    double x = AlignH == 1 ? -L / 2 : AlignH == 2 ? -L : 0.0;
    x = (m + x) * k;
    if (ShapeContext::MirrorX()) x = -x;
    const double p = tm.lineSpacing() * (1.0 + double(LineSpacing) / 100.0);
    const double t = LineCount;
    const double y0 = AlignV == 0 ? t * p : AlignV == 1 ? t * p / 2 : 0.0;
    double y = (y0 - (t - 1 - i) * p) * k;
    if (!ShapeContext::MirrorY()) y = -y;
    squeeze = q;
    return Point2(float(x), float(y));
}

PathShape* TextShape::GetPath()
{
    if (HasFlag(OutlineDirty)) {
        Regenerate();
        // An outline the layout gauge cut short is no outline of the text:
        // it stays to be made, and the reader that set the gauge leaves the
        // text out.
        if (!ImportBudget::LayoutStopped()) SetFlag(OutlineDirty, false);
    }
    return Generated;
}

void TextShape::AppendGlyph(
    const QString& text, const ShownCharacter& c, const Matrix2& placement, float sx, float sy, bool shx)
{
    const QChar glyph = text[c.start];
    const qint64 drawn = GlyphOutlines::Draws();
    const qsizetype before = Generated->verts().size();
    if (shx) {
        // The character's strokes as it renders alone, given the placement.
        const GlyphOutlines::ShxCharacter c = GlyphOutlines::OfShxCharacter(font.format, glyph);
        const Matrix2 M = Then(Scaling(sx, sy), placement);
        const bool moves = !M.IsIdentity();
        const int n = int(Generated->Verts.list.size());
        for (Vert v : c.strokes->verts()) {
            if (moves) {
                v.pos = M.Map(v.pos);
                v.c0 = M.Map(v.c0);
                v.c1 = M.Map(v.c1);
            }
            Generated->Verts.list.append(v);
        }
        for (const Prim& p : c.strokes->prims())
            Generated->Prims.list.append(Prim { p.type, p.p0 + n, p.p1 + n });
        Generated->Flags |= BoundsDirty;
        // The strokes placed, and the bytes a render of them runs (counted
        // by the render itself when it was made now).
        ImportBudget::CountLayout(
            Generated->verts().size() - before, GlyphOutlines::Draws() == drawn ? c.ran : 0);
        return;
    }
    const GlyphOutlines::Outline outline = c.length == 1
        ? GlyphOutlines::OfCharacter(font.font, glyph)
        : GlyphOutlines::OfText(font.font, text.mid(c.start, c.length));
    AppendPainterPath(*Generated, *outline, sx, sy, placement, font.hasStrokeContours());
    ImportBudget::CountLayout(Generated->verts().size() - before, 0);
}

// What an outline is made from, besides the text's placement: the displayed
// text, the font as the layout sets it, every setting, and what the layout
// reads from the program (the mirror flags, live editing, the weld). A text
// whose outline is marked dirty while these stay as they were (its group
// moved, a member came, a scale of 1 was taken into its height) keeps its
// outline, and a text with the same inputs as another takes that one's.
struct TextShape::LayoutInputs
{
    QString text;
    int32_t fontFlags = 0;
    QString fontName;
    QFont font;
    // An SHX font: its glyphs and the size the layout draws them at.
    const void* glyphs = nullptr;
    float shxScale = 0.0f;
    float shxSpacing = 0.0f;
    bool shxItalic = false;
    float height = 0.0f;
    float letterSpacing = 0.0f;
    float lineSpacing = 0.0f;
    float maxWidth = 0.0f;
    float pixelSize = 0.0f;
    float bendChord = 0.0f;
    float bendSagitta = 0.0f;
    int32_t alignH = 0;
    int32_t alignV = 0;
    bool italic = false;
    bool bold = false;
    bool weld = false;
    bool bendDistort = false;
    bool rightToLeft = false;
    bool oldWidth = false;
    bool oldCentering = false;
    bool squeeze = false;
    bool bendSet = false;
    bool mirrorX = false;
    bool mirrorY = false;
    bool editing = false;
    Shape* (*welder)(PathShape&) = nullptr;

    bool operator==(const LayoutInputs& o) const
    {
        // The bend values are the layout's own output unless a bend is set.
        return text == o.text && fontFlags == o.fontFlags && fontName == o.fontName && font == o.font
            && glyphs == o.glyphs && shxScale == o.shxScale && shxSpacing == o.shxSpacing
            && shxItalic == o.shxItalic && height == o.height && letterSpacing == o.letterSpacing
            && lineSpacing == o.lineSpacing && maxWidth == o.maxWidth && pixelSize == o.pixelSize
            && bendSet == o.bendSet
            && (!bendSet || (bendChord == o.bendChord && bendSagitta == o.bendSagitta)) && alignH == o.alignH
            && alignV == o.alignV && italic == o.italic && bold == o.bold && weld == o.weld
            && bendDistort == o.bendDistort && rightToLeft == o.rightToLeft && oldWidth == o.oldWidth
            && oldCentering == o.oldCentering && squeeze == o.squeeze && mirrorX == o.mirrorX
            && mirrorY == o.mirrorY && editing == o.editing && welder == o.welder;
    }
};

std::shared_ptr<const TextShape::LayoutInputs> TextShape::InputsNow()
{
    // Along a path the outline follows the path's own geometry, and a text
    // whose font is missing shows its stored outline: neither is kept.
    if (PathLink || FontMissing) return nullptr;
    ApplyFontSettings();
    auto in = std::make_shared<LayoutInputs>();
    in->text = DisplayText();
    in->fontFlags = font.flags;
    in->fontName = font.name;
    if (font.isShx()) {
        in->glyphs = font.format.glyphs.constData();
        in->shxScale = font.format.scale;
        in->shxSpacing = font.format.letterSpacing;
        in->shxItalic = font.format.italic;
    } else {
        in->font = font.font;
    }
    in->height = Height;
    in->letterSpacing = LetterSpacing;
    in->lineSpacing = LineSpacing;
    in->maxWidth = MaxWidth;
    in->pixelSize = PixelSize;
    in->bendChord = BendChord;
    in->bendSagitta = BendSagitta;
    in->alignH = AlignH;
    in->alignV = AlignV;
    in->italic = Italic;
    in->bold = Bold;
    in->weld = Weld;
    in->bendDistort = BendDistort;
    in->rightToLeft = RightToLeft;
    in->oldWidth = OldWidth;
    in->oldCentering = OldCentering;
    in->squeeze = Squeeze;
    in->bendSet = BendSet;
    in->mirrorX = ShapeContext::MirrorX();
    in->mirrorY = ShapeContext::MirrorY();
    in->editing = TextEditInProgress;
    in->welder = TextShapeServices::Get().weld;
    return in;
}

bool TextShape::LaysOutAs(const TextShape& laidOut)
{
    if (this == &laidOut || !laidOut.Generated || !laidOut.laidOutFrom || laidOut.HasFlag(OutlineDirty))
        return false;
    const std::shared_ptr<const LayoutInputs> mine = InputsNow();
    return mine && *mine == *laidOut.laidOutFrom;
}

void TextShape::ShareLayout(const TextShape& laidOut)
{
    Regenerate(&laidOut);
    if (!ImportBudget::LayoutStopped()) SetFlag(OutlineDirty, false);
}

void TextShape::Regenerate(const TextShape* like)
{
    // Past the gauge, nothing more is laid out.
    if (ImportBudget::LayoutStopped()) return;
    if (FontMissing && BackupPath) {
        delete Generated;
        Generated = static_cast<PathShape*>(BackupPath->Clone(nullptr));
        outlineBounds.known = false;
        laidOutFrom.reset();
        return;
    }
    std::shared_ptr<const LayoutInputs> inputs = InputsNow();
    if (!inputs) ApplyFontSettings();
    CaretSegments.clear();
    if (inputs && Generated && laidOutFrom && *laidOutFrom == *inputs) {
        // Nothing the outline is made from changed: it stays, and only
        // what the layout sets besides it is set again.
        BeginStraight();
    } else if (inputs && like && like->Generated && like->laidOutFrom && *like->laidOutFrom == *inputs) {
        // The other text's outline, in this one's layer and placement.
        BeginStraight();
        LineCount = like->LineCount;
        CachedMaxWidthScale = like->CachedMaxWidthScale;
        MaxWidthScaleDirty = like->MaxWidthScaleDirty;
        delete Generated;
        Generated = static_cast<PathShape*>(like->Generated->Clone(nullptr));
        Generated->SetLayer(layer);
        inputs = like->laidOutFrom;
    } else {
        ImportBudget::LayingText(Text);
        delete Generated;
        Generated = new PathShape;
        Generated->SetLayer(layer);
        if (PathLink)
            LayOutAlongPath();
        else
            LayOutStraight();
        WeldOutline();
        // Kept as long as the text: no room to grow.
        Generated->Verts.list.squeeze();
        Generated->Prims.list.squeeze();
    }
    // An outline the gauge cut short is made again next time.
    laidOutFrom = ImportBudget::LayoutStopped() ? nullptr : inputs;
    Generated->SetLayer(layer);

    Generated->CutOrder = CutOrder;
    Generated->PowerScale = PowerScale;
    Generated->SetFlag(OutlineDirty, false);
    Generated->Transform = Transform;
    Generated->Flags |= BoundsDirty | HullBoundsDirty | ClosedDirty;
    Generated->RefreshBounds();
    outlineBounds = { Transform, Generated->Bounds, Generated->HullBounds, true };
    Bounds = Generated->Bounds;
    const float width = Bounds.width;
    if (!PathLink && width > 0.0f) {
        BendAvailable = true;
        if (!BendSet) {
            BendChord = 0.45f * width;
            BendSagitta = 0.0f;
        }
    } else {
        BendAvailable = false;
    }
}

Point2 TextShape::BeginStraight()
{
    ArcActive = false;
    BendAvailable = true;
    Point2 centre;
    if (BendSet) {
        const float s = BendSagitta, c = BendChord;
        if (s != 0.0f) {
            const float R = (s * s + c * c) / (2 * s);
            if (std::fabs(R) > 0.001f && std::fabs(R) < 1e7f) {
                ArcActive = true;
                centre = Point2(0, R);
            }
        }
    } else if (Bounds.width > 0.0f) {
        BendChord = 0.45f * Bounds.width;
        BendSagitta = 0.0f;
    }
    return centre;
}

void TextShape::LayOutStraight()
{
    const Point2 centre = BeginStraight();
    const float k = MaxWidthScale() * Height / LayoutPixels;
    const float sx = ShapeContext::MirrorX() ? -k : k;
    const float sy = ShapeContext::MirrorY() ? k : -k;
    const QStringList lines = DisplayText().split(QLatin1Char('\n'));
    LineCount = int32_t(lines.size());
    const RunMeasure runs(font.font);
    for (int i = 0; i < lines.size() && !ImportBudget::LayoutStopped(); ++i) {
        float q = 1.0f;
        const Point2 o = LineOrigin(lines[i], i, -1, q);
        if (ArcActive && !BendDistort) {
            PlaceLineOnArc(lines[i], o, centre, q);
            continue;
        }
        // A straight line goes into the outline as it is made; one to bend
        // onto the arc is made apart first.
        PathShape bent;
        PathShape& line = ArcActive ? bent : *Generated;
        if (font.isShx()) {
            if (!ImportBudget::CountLayout(0, lines[i].size() * ImportBudget::CharacterSteps)) break;
            const std::unique_ptr<PathShape> g(font.format.RenderText(lines[i]));
            g->Transform = Then(Scaling(q * sx, -sy), Moving(o.x, o.y));
            g->BakeTransform(0);
            line.AppendPath(*g);
        } else {
            const qsizetype before = line.verts().size();
            const qint64 placed = AppendLine(
                line, font.font, lines[i], runs, sx * q, sy, Moving(o.x, o.y), font.hasStrokeContours());
            if (!ImportBudget::CountLayout(
                    line.verts().size() - before, placed * ImportBudget::CharacterSteps))
                break;
        }
        if (ArcActive) {
            DistortOntoArc(bent, o.y, centre);
            Generated->AppendPath(bent);
        }
    }
}

void TextShape::PlaceLineOnArc(const QString& line, const Point2& origin, const Point2& centre, float q)
{
    const float k = MaxWidthScale() * Height / LayoutPixels;
    const bool mirrorX = ShapeContext::MirrorX(), mirrorY = ShapeContext::MirrorY();
    const TextMeasureF tm(font);
    float W = 0.0f, g = 0.0f;
    if (OldWidth || font.isShx()) {
        W = float(tm.textWidth(line)) * k;
    } else {
        double left = 0.0;
        W = float(tm.tightWidthAndLeft(line, left)) * k;
        if (!OldCentering) g = -k * float(left);
    }
    if (MaxWidth > 0.0f && W > MaxWidth) q = MaxWidth / W;
    // The apex lies at x = 0: left alignment ends there, right starts there.
    const float offset = AlignH == 0 ? -W : AlignH == 1 ? -W / 2 : 0.0f;
    const float b = RightToLeft ? -1.0f : 1.0f;
    const float start = b * (offset + g);
    const float o = AlignV == 0 ? -float(tm.capHeight()) * k
        : AlignV == 1           ? -float(tm.strikeOutPos()) * k
                                : 0.0f;
    const float f = mirrorX ? -1.0f : 1.0f;
    const float e = mirrorX ? 1.0f : -1.0f;
    const float Rg = std::fabs(centre.y - origin.y);
    if (!(Rg > 0.0f)) return;
    const float G = std::fabs(origin.y - o - centre.y);
    const QList<ShownCharacter> shown = ShownCharacters(line, font.isShx());
    const qsizetype n = shown.size();
    // Where each glyph ends: the width of the line up to it, all in one pass.
    const std::vector<double> ends = tm.prefixWidths(line);
    QHash<char16_t, double> advances;
    for (qsizetype step = 0; step < n; ++step) {
        const ShownCharacter c = shown[RightToLeft ? n - 1 - step : step];
        if (!ImportBudget::CountLayout(0, c.length * ImportBudget::CharacterSteps)) return;
        const float D = float(ends[size_t(c.start + c.length - 1)]);
        double width = 0.0;
        if (c.length == 1) {
            auto advance = advances.constFind(line[c.start].unicode());
            if (advance == advances.constEnd())
                advance = advances.insert(line[c.start].unicode(), tm.charWidth(line[c.start]));
            width = *advance;
        } else {
            width = tm.textWidth(line.mid(c.start, c.length)) - font.font.letterSpacing();
        }
        const float A = (float(width) + LetterSpacing / 100.0f * LayoutPixels) * k * q;
        float theta = (D * k * q * b - A / 2 * b + start) * f / Rg;
        Point2 anchor;
        if (centre.y < 0.0f) {
            anchor = Point2(centre.x + std::sin(theta) * G, centre.y + std::cos(theta) * G);
        } else {
            anchor = Point2(centre.x + std::sin(theta) * G, centre.y - std::cos(theta) * G);
            theta = -theta;
        }
        const Matrix2 placement = Then(
            Then(Then(Moving(-A / 2, -o), Rotation(theta * e)), Scaling(f, -1)), Moving(anchor.x, anchor.y));
        if (font.isShx())
            AppendGlyph(line, c, placement, k, mirrorY ? k : -k, true);
        else
            AppendGlyph(line, c, placement, k, mirrorY ? -k : k, false);
    }
}

void TextShape::LayOutAlongPath()
{
    const auto& make = TextShapeServices::Get().walker;
    PathShape* outline = PathLink->GetPath();
    if (!make || !outline) return;
    std::unique_ptr<OutlineWalker> walker = make(PathLink);
    if (!walker) return;
    const bool mirrorX = ShapeContext::MirrorX(), mirrorY = ShapeContext::MirrorY();
    const float k = MaxWidthScale() * Height / LayoutPixels;
    QString text = DisplayText();
    QList<ShownCharacter> shown = ShownCharacters(text, font.isShx());
    if (RightToLeft) {
        // The characters in reverse, each keeping its own code units in order.
        QString reversed;
        reversed.reserve(text.size());
        QList<ShownCharacter> back;
        back.reserve(shown.size());
        for (qsizetype i = shown.size() - 1; i >= 0; --i) {
            back.append({ int(reversed.size()), shown[i].length });
            reversed += QStringView(text).mid(shown[i].start, shown[i].length);
        }
        text = reversed;
        shown = back;
    }
    const TextMeasure tm(font);
    const float W = float(tm.textWidth(text)) * k;
    const float l = (MaxWidth > 0.0f && W > MaxWidth) ? MaxWidth / W : 1.0f;
    const float length = float(outline->GetLength(&outline->Transform));
    const float u = AlignH == 2 ? length - W : AlignH == 1 ? (length - W) / 2 : 0.0f;
    const float v = AlignV == 0 ? -float(tm.capHeight()) * k
        : AlignV == 1           ? -float(tm.strikeOutPos()) * k
                                : 0.0f;
    float fx = mirrorX ? -1.0f : 1.0f;
    float fy = mirrorY ? 1.0f : -1.0f;
    float extra = 0.0f;
    if (mirrorX != mirrorY) {
        fy = -fy;
        extra = 3.1415927f;
    }
    auto caret = [&](const Matrix2& frame) {
        CaretSegments.append({ frame.Map(Point2(0, v * fy)), frame.Map(Point2(0, (v + Height) * fy)) });
    };
    if (text.isEmpty()) {
        walker->Advance(u);
        Point2 pos, dir;
        walker->GetPointAndDirection(pos, dir);
        caret(Then(Then(Rotation(std::atan2(dir.y, dir.x) + extra), Scaling(fx, fy)), Moving(pos.x, pos.y)));
        return;
    }
    const float gx = mirrorX ? -k : k, gy = mirrorY ? -k : k;
    // Where each character ends along the text, all in one pass; the path is
    // walked once, from each character on to the next.
    const std::vector<int> ends = tm.runningWidths(text);
    QHash<char16_t, int> advances;
    float previous = 0.0f;
    for (const ShownCharacter& c : std::as_const(shown)) {
        if (!ImportBudget::CountLayout(0, c.length * ImportBudget::CharacterSteps)) break;
        const float E = float(ends[size_t(c.start + c.length - 1)]) * k * l + u;
        int width = 0;
        if (c.length == 1) {
            auto advance = advances.constFind(text[c.start].unicode());
            if (advance == advances.constEnd())
                advance = advances.insert(text[c.start].unicode(), tm.charWidth(text[c.start]));
            width = *advance;
        } else {
            width = tm.textWidth(text.mid(c.start, c.length)) - int(std::lround(font.font.letterSpacing()));
        }
        const float F = (float(width) + LetterSpacing / 100.0f * LayoutPixels) * k * l / 2;
        if (!walker->Advance(E - F - previous)) break; // the rest does not fit
        Point2 pos, dir;
        walker->GetPointAndDirection(pos, dir);
        const bool last = !walker->Advance(F);
        previous = E;
        // The layout's rotation turns clockwise; the glyph's x axis follows the path.
        const float angle = std::atan2(dir.y, dir.x) + extra;
        const Matrix2 frame = Then(Then(Rotation(angle), Scaling(fx, fy)), Moving(pos.x, pos.y));
        // A segment for each code unit, as the caret counts them.
        for (int unit = 0; unit < c.length; ++unit)
            caret(frame);
        const Matrix2 placement = Then(Moving(mirrorY ? F : -F, v * fy), frame);
        if (font.isShx())
            AppendGlyph(text, c, placement, gx, -gy, true);
        else
            AppendGlyph(text, c, placement, gx, gy, false);
        if (last) break;
    }
}

void TextShape::WeldOutline()
{
    const auto weld = TextShapeServices::Get().weld;
    if (!weld || !Weld || font.isShx() || font.hasStrokeContours() || TextEditInProgress
        || ImportBudget::LayoutStopped())
        return;
    if (!(std::fabs(EnclosedArea(*Generated)) > 0.01)) return;
    // What the weld makes: a point for each line, and the lines it follows
    // each curve with, more as the text is taller. A weld that does not fit
    // what the budget has left is not made: the text keeps the outlines of
    // its glyphs, as they were placed.
    const double taller = std::sqrt(std::max(1.0, double(std::fabs(Height)) / 5.0));
    qint64 curves = 0;
    for (const Prim& p : Generated->prims())
        curves += p.type == Prim::Bezier;
    const qint64 lines = Generated->prims().size() - curves;
    const double made = double(lines) + double(curves) * double(ImportBudget::LinesPerCurve) * taller;
    if (!ImportBudget::AffordsWeld(qint64(std::min(made, 1e15)))) return;
    Generated->Flags |= BoundsDirty | HullBoundsDirty;
    const Rect2 before = Generated->GetBounds();
    Shape* result = weld(*Generated);
    if (!result) return;
    PathShape* welded = nullptr;
    if (result->GetType() == ShapeType::Group) {
        auto* group = static_cast<GroupShape*>(result);
        while (MinNode* node = group->Children.head) {
            auto* child = static_cast<Shape*>(node);
            group->RemoveChild(child, false);
            child->InvalidateAll();
            if (child->GetType() != ShapeType::Path) {
                delete child;
                continue;
            }
            auto* path = static_cast<PathShape*>(child);
            if (!welded) {
                welded = path;
            } else {
                welded->AppendPath(*path);
                delete path;
            }
        }
        delete group;
    } else if (result->GetType() == ShapeType::Path) {
        welded = static_cast<PathShape*>(result);
    } else {
        delete result;
    }
    if (!welded) return;
    // The weld's work, and the outline it made anew from every point of the
    // glyphs.
    if (!ImportBudget::CountLayout(
            welded->verts().size(), welded->verts().size() * ImportBudget::WeldSteps)) {
        delete welded;
        return;
    }
    welded->Flags |= BoundsDirty | HullBoundsDirty;
    const Rect2 after = welded->GetBounds();
    if (after.width >= 0.75f * before.width && after.height >= 0.75f * before.height) {
        ImportBudget::ReleaseLayout(Generated->verts().size());
        delete Generated;
        Generated = welded;
        Generated->SetLayer(layer);
    } else {
        ImportBudget::ReleaseLayout(welded->verts().size());
        delete welded;
    }
}
