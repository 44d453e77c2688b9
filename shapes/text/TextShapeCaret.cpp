// Where the caret of in-place text editing stands and which character a
// click means. The straight layout is followed line by line from the line
// origins; a bent text is straightened about its bend centre first, and a
// text set along a path uses the caret segments its layout recorded.
#include "shapes/text/TextShape.h"

#include "core/GeometryMeasures.h"
#include "shapes/ShapeContext.h"
#include "shapes/text/TextMeasure.h"

#include <QHash>

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr float LayoutPixels = 4096.0f;

QString Measured(const TextShape& text, const QString& s)
{
    return text.ForceCase ? s.toUpper() : s;
}

// The lines of a straight (or bent) text as the caret sees them, in the
// coordinates of the straight layout: a bent text's points are mapped onto
// its arc by BendPoint with the radius of their line's baseline.
class CaretLayout
{
public:
    explicit CaretLayout(TextShape& text)
        : text(text)
        , lines(text.Text.split(QLatin1Char('\n')))
        , side(ShapeContext::MirrorX() ? -1.0f : 1.0f)
        , up(ShapeContext::MirrorY() ? -1.0f : 1.0f)
    {
        // Laying out brings the bend state up to date; the line origins set
        // the font up for the measures.
        text.GetPath();
        QList<Point2> origins;
        for (int i = 0; i < lines.size(); ++i) {
            float q = 1.0f;
            origins.append(text.LineOrigin(Measured(text, lines[i]), i, -1, q));
            squeeze.append(q);
        }
        measure.emplace(text.font);
        k = text.MaxWidthScale() * text.Height / LayoutPixels;
        lineHeight = float(measure->lineSpacing() * (1.0 + double(text.LineSpacing) / 100.0)) * k;
        ascent = float(measure->ascent()) * k;
        if (text.ArcActive && !text.PathLink && text.BendSagitta != 0.0f) {
            const float s = text.BendSagitta, c = text.BendChord;
            centre = Point2(0.0f, (s * s + c * c) / (2 * s));
            bent = true;
            glyphsOnArc = !text.BendDistort;
        }
        for (int i = 0; i < lines.size(); ++i) {
            radius.append(std::fabs(centre.y - origins[i].y));
            if (!glyphsOnArc) {
                start.append(origins[i].x);
                baseline.append(origins[i].y);
                continue;
            }
            // Placed glyph by glyph, a line runs along the arc from the
            // apex at x = 0 by its alignment (a left-aligned line ends
            // there); the glyphs keep their baseline on the line's radius.
            const QString line = Measured(text, lines[i]);
            float w = 0.0f, g = 0.0f;
            if (text.OldWidth || text.font.isShx()) {
                w = float(measure->textWidth(line)) * k;
            } else {
                double left = 0.0;
                w = float(measure->tightWidthAndLeft(line, left)) * k;
                if (!text.OldCentering) g = -k * float(left);
            }
            if (text.MaxWidth > 0.0f && w > text.MaxWidth) squeeze[i] = text.MaxWidth / w;
            const float offset = text.AlignH == 0 ? -w : text.AlignH == 1 ? -w / 2 : 0.0f;
            const float b = text.RightToLeft ? -1.0f : 1.0f;
            start.append(side * b * (offset + g));
            baseline.append(origins[i].y);
        }
    }

    int LineCount() const { return int(lines.size()); }

    void Locate(int index, int& line, int& column) const
    {
        index = std::clamp(index, 0, int(text.Text.size()));
        line = 0;
        while (line + 1 < LineCount() && index > lines[line].size()) {
            index -= int(lines[line].size()) + 1;
            ++line;
        }
        column = std::min(index, int(lines[line].size()));
    }

    int LineStart(int line) const
    {
        int start = 0;
        for (int i = 0; i < line; ++i)
            start += int(lines[i].size()) + 1;
        return start;
    }

    // x of the caret before column; a right-to-left line runs from its far
    // end.
    float CaretX(int line, int column) const
    {
        double w = measure->textWidth(Measured(text, lines[line].left(column)));
        if (glyphsOnArc)
            return start[line] + side * (text.RightToLeft ? -1.0f : 1.0f) * float(w) * squeeze[line] * k;
        if (text.RightToLeft) w = measure->textWidth(Measured(text, lines[line])) - w;
        return start[line] + side * float(w) * squeeze[line] * k;
    }

    float Baseline(int line) const { return baseline[line]; }
    float Top(int line) const { return Baseline(line) + up * ascent; }
    float FontHeight() const { return k * LayoutPixels; }
    // Also the distance between two line origins.
    float LineHeight() const { return lineHeight; }

    Point2 Bend(const Point2& p, int line) const { return bent ? BendPoint(p, centre, radius[line]) : p; }

    Point2 StraightCaret(int index) const
    {
        int line = 0, column = 0;
        Locate(index, line, column);
        return Point2(CaretX(line, column), Top(line) - up * lineHeight / 2);
    }

    // The index nearest a point (x for the line found), -1 when no line's
    // band holds y.
    template<typename XForLine> int IndexAt(float y, XForLine xForLine) const
    {
        for (int i = 0; i < LineCount(); ++i) {
            const float into = up * (Top(i) - y);
            if (into < 0.0f || into >= lineHeight) continue;
            const float x = xForLine(i);
            int best = 0;
            float bestDistance = std::numeric_limits<float>::max();
            for (int column = 0; column <= lines[i].size(); ++column) {
                const float d = std::fabs(CaretX(i, column) - x);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = column;
                }
            }
            return LineStart(i) + best;
        }
        return -1;
    }

    int IndexAtStraight(const Point2& p) const
    {
        return IndexAt(p.y, [&](int) { return p.x; });
    }

    // A local point of the drawn text; bent text is measured along its arc.
    int IndexAtLocal(const Point2& p) const
    {
        if (!bent) return IndexAtStraight(p);
        const float d = (p - centre).Length();
        const bool below = centre.y < 0.0f;
        const float y = below ? centre.y + d : centre.y - d;
        const float angle
            = below ? std::atan2(p.x - centre.x, p.y - centre.y) : std::atan2(p.x - centre.x, centre.y - p.y);
        return IndexAt(y, [&](int line) { return angle * radius[line]; });
    }

private:
    TextShape& text;
    QStringList lines;
    QList<float> squeeze;
    // Per line: where its caret x starts, the y of its carets' feet and
    // the radius its x runs along when bent.
    QList<float> start;
    QList<float> baseline;
    QList<float> radius;
    std::optional<TextMeasureF> measure;
    float side;
    float up;
    float k = 0.0f;
    float lineHeight = 0.0f;
    float ascent = 0.0f;
    bool bent = false;
    bool glyphsOnArc = false;
    Point2 centre {};
};

// The direction the path runs at the index-th caret segment.
Point2 PathDirection(const QList<QPair<Point2, Point2>>& segments, int i)
{
    const int n = int(segments.size());
    if (n >= 2) {
        const Point2 d = segments[std::min(i + 1, n - 1)].first - segments[std::max(i - 1, 0)].first;
        if (d.Length() > 0.0f) return d.Normalized();
    }
    const Point2 rise = segments[i].second - segments[i].first;
    const float side = ShapeContext::MirrorX() ? -1.0f : 1.0f;
    return rise.Length() > 0.0f ? Point2(rise.y, -rise.x).Normalized() * side : Point2(side, 0.0f);
}

} // namespace

Point2 BendPoint(const Point2& point, const Point2& centre, float radius)
{
    const float r = std::fabs(radius);
    if (!(r > 0.0f)) return point;
    const float angle = point.x / r;
    const float distance = std::fabs(point.y - centre.y);
    const float c = std::cos(angle) * distance;
    return Point2(centre.x + std::sin(angle) * distance, centre.y < 0.0f ? centre.y + c : centre.y - c);
}

float TextShape::CharAdvance(const QString& string, int index)
{
    if (index < 0 || index >= string.size()) return 0.0f;
    ApplyFontSettings();
    const TextMeasureF measure(font);
    const float k = MaxWidthScale() * Height / LayoutPixels;
    return (float(measure.charWidth(string[index])) + LetterSpacing / 100.0f * LayoutPixels) * k;
}

QList<float> TextShape::CharAdvances(const QString& string)
{
    ApplyFontSettings();
    const TextMeasureF measure(font);
    const float k = MaxWidthScale() * Height / LayoutPixels;
    QList<float> out;
    out.reserve(string.size());
    QHash<char16_t, float> known;
    for (const QChar c : string) {
        auto found = known.constFind(c.unicode());
        if (found == known.constEnd())
            found = known.insert(
                c.unicode(), (float(measure.charWidth(c)) + LetterSpacing / 100.0f * LayoutPixels) * k);
        out.append(*found);
    }
    return out;
}

QPair<Point2, Point2> TextShape::GlyphQuad(int index) const
{
    if (CaretSegments.isEmpty()) return {};
    return CaretSegments[std::clamp(index, 0, int(CaretSegments.size()) - 1)];
}

void TextShape::CaretLine(int index, Point2& base, Point2& top)
{
    const Matrix2 world = GetWorldTransform();
    if (PathLink) {
        GetPath();
        base = top = Point2();
        const int n = int(CaretSegments.size());
        if (n > 0) {
            const int length = int(Text.size());
            // The glyphs were placed in reading order from the path's start.
            const int place = std::clamp(RightToLeft ? length - index : index, 0, length);
            QString placed = Measured(*this, Text);
            if (RightToLeft) std::reverse(placed.begin(), placed.end());
            if (place > 0 && place < n) {
                base = Point2::Lerp(CaretSegments[place - 1].first, CaretSegments[place].first, 0.5f);
                top = Point2::Lerp(CaretSegments[place - 1].second, CaretSegments[place].second, 0.5f);
            } else {
                // Half a glyph outside the first or the last glyph.
                const int glyph = place <= 0 ? 0 : n - 1;
                const float half = CharAdvance(placed, std::min(glyph, int(placed.size()) - 1)) / 2;
                const Point2 step = PathDirection(CaretSegments, glyph) * (place <= 0 ? -half : half);
                base = CaretSegments[glyph].first + step;
                top = CaretSegments[glyph].second + step;
            }
        }
        base = world.Map(base);
        top = world.Map(top);
        return;
    }
    const CaretLayout layout(*this);
    int line = 0, column = 0;
    layout.Locate(index, line, column);
    const float x = layout.CaretX(line, column);
    const float up = ShapeContext::MirrorY() ? -1.0f : 1.0f;
    base = world.Map(layout.Bend(Point2(x, layout.Baseline(line)), line));
    top = world.Map(layout.Bend(Point2(x, layout.Baseline(line) + up * layout.FontHeight()), line));
}

Point2 TextShape::CaretPosition(int index, bool world)
{
    if (PathLink) {
        Point2 base, top;
        CaretLine(index, base, top);
        const Point2 middle = Point2::Lerp(base, top, 0.5f);
        return world ? middle : GetWorldTransform().Inverted().Map(middle);
    }
    const CaretLayout layout(*this);
    int line = 0, column = 0;
    layout.Locate(index, line, column);
    const Point2 p = layout.Bend(layout.StraightCaret(index), line);
    return world ? GetWorldTransform().Map(p) : p;
}

int TextShape::CaretIndexLinesAway(int index, int lineDelta)
{
    if (PathLink) return index;
    const CaretLayout layout(*this);
    Point2 p = layout.StraightCaret(index);
    const float up = ShapeContext::MirrorY() ? -1.0f : 1.0f;
    p.y -= up * float(lineDelta) * layout.LineHeight();
    const int found = layout.IndexAtStraight(p);
    return found < 0 ? index : found;
}

int TextShape::CharIndexAt(const Point2& scenePoint)
{
    const Point2 local = GetWorldTransform().Inverted().Map(scenePoint);
    if (PathLink) {
        GetPath();
        const int n = int(CaretSegments.size());
        if (n == 0) return 0;
        int nearest = 0;
        float best = std::numeric_limits<float>::max();
        for (int i = 0; i < n; ++i) {
            const float d = PointSegmentDistance(local, CaretSegments[i].first, CaretSegments[i].second);
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        // A segment stands at its glyph's middle.
        const bool beyond
            = (local - CaretSegments[nearest].first).Dot(PathDirection(CaretSegments, nearest)) > 0;
        const int length = int(Text.size());
        const int place = nearest + (beyond ? 1 : 0);
        return std::clamp(RightToLeft ? length - place : place, 0, length);
    }
    const CaretLayout layout(*this);
    return std::max(0, layout.IndexAtLocal(local));
}
