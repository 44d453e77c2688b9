#include "formats/svg/SVGTranslator.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "formats/svg/SvgCss.h"
#include "formats/svg/SvgTransform.h"
#include "formats/svg/SvgTree.h"
#include "shapes/GroupShape.h"
#include "shapes/ShapeContext.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/TextShape.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

// The text properties handed down the element tree, by value: a child's
// changes never reach its parent or its siblings.
struct SvgTextState
{
    float fontSize = 16.0f;
    // The size as the file wrote it, for a warning; empty: the number.
    QString fontSizeText;
    float letterSpacing = 0.0f;
    QColor colour;
    QString fontFamily;
    Matrix2 matrix;
    bool bold = false;
    bool italic = false;
    int verticalAlign = 2;
    int anchor = 0;
};

namespace {

struct Pen
{
    float x = 0.0f;
    float y = 0.0f;
};

// Where the text shape's line origin lies from the SVG pen, in the shape's
// own coordinates. The shape starts a line's ink at its origin and aligns
// lines by their ink; SVG puts the pen there, the ink one left bearing on,
// and aligns by advance widths. The difference moves the shape so that its
// ink lands where SVG draws it.
float PenCompensation(TextShape& shape, const QString& text)
{
    if (text.isEmpty() || shape.font.isShx()) return 0.0f;
    float squeeze = 1.0f;
    const Point2 origin = shape.LineOrigin(text, 0, -1, squeeze);
    float advance = 0.0f;
    for (const float a : shape.CharAdvances(text))
        advance += a;
    const float share = shape.AlignH == 1 ? 0.5f : shape.AlignH == 2 ? 1.0f : 0.0f;
    float pen = -share * advance;
    if (ShapeContext::MirrorX()) pen = -pen;
    return pen - origin.x;
}

QString CleanFamily(QString family)
{
    const qsizetype comma = family.indexOf(QLatin1Char(','));
    if (comma > 0) family = family.left(comma);
    if (family.size() >= 2 && family.startsWith(QLatin1Char('\'')) && family.endsWith(QLatin1Char('\'')))
        family = family.mid(1, family.size() - 2);
    return family;
}

int AnchorOf(const QString& text)
{
    if (text == QLatin1String("middle")) return 1;
    if (text == QLatin1String("end")) return 2;
    return 0;
}

// A value from the element's class declarations, null when absent.
QString ClassValue(const QString& classes, const QString& name)
{
    const qsizetype at = classes.indexOf(name);
    if (at < 0) return QString();
    const qsizetype from = at + name.size() + 1;
    qsizetype end = classes.indexOf(QLatin1Char(';'), from);
    if (end < 0) end = classes.size();
    QString value = from <= classes.size() ? classes.mid(from, end - from) : QString();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    return value.isNull() ? QStringLiteral("") : value;
}

} // namespace

class SvgTextImporter
{
public:
    SvgTextImporter(SVGTranslator& translator, GroupShape* group)
        : t(translator)
        , group(group)
    {
    }

    void Node(const SvgNode& node, SvgTextState state);
    void Positioned(const SvgNode& node, QList<float>& xs, QList<float>& ys, SvgTextState state);

    Pen pen;

private:
    // Steps shared by both layouts: paint, positions, fonts. False when the
    // element is skipped with its content.
    bool ReadElement(
        const SvgElement& e, SvgTextState& state, QList<float>& xs, QList<float>& ys, bool positioned);
    void ReadPositions(const QString& text, QList<float>& out) const;
    TextShape* MakeShape(const QString& text, const SvgTextState& state, float x, float y, int line);
    float Advance(TextShape* shape, const QString& text, int index)
    {
        return shape->CharAdvance(text, index);
    }

    SVGTranslator& t;
    GroupShape* group;
};

void SvgTextImporter::ReadPositions(const QString& text, QList<float>& out) const
{
    for (const QString& piece : text.split(QLatin1Char(' '))) {
        if (piece.isEmpty()) continue;
        float v = 0.0f;
        SvgLengthUnit unit;
        if (!t.SplitLength(piece, v, unit)) continue;
        switch (unit) {
        case SvgLengthUnit::Cm:
            v *= 10.0f;
            break;
        case SvgLengthUnit::In:
            v *= 25.4f;
            break;
        case SvgLengthUnit::Pt:
            v *= t.pointSize;
            break;
        case SvgLengthUnit::Pc:
            v *= 12.0f * t.pointSize;
            break;
        case SvgLengthUnit::Q:
            v *= 0.25f;
            break;
        default:
            break;
        }
        out.append(v);
    }
}

bool SvgTextImporter::ReadElement(
    const SvgElement& e, SvgTextState& state, QList<float>& xs, QList<float>& ys, bool positioned)
{
    QColor colour = state.colour;
    bool noPaint = false;
    if (t.ParseStyle(e, colour, noPaint)) {
        if (noPaint) return false;
        state.colour = colour;
    }
    const QMap<QString, QString> inherited = CollectInheritedStyle(e);
    QString xText = e.attribute(QStringLiteral("x"));
    QString yText = e.attribute(QStringLiteral("y"));
    QString family
        = inherited.value(QStringLiteral("font-family"), e.attribute(QStringLiteral("font-family")));
    QString size = inherited.value(QStringLiteral("font-size"), e.attribute(QStringLiteral("font-size")));
    const QString weight = e.attribute(QStringLiteral("font-weight"));
    QString anchor
        = inherited.value(QStringLiteral("text-anchor"), e.attribute(QStringLiteral("text-anchor")));
    family = CleanFamily(family);
    if (!family.isEmpty()) state.fontFamily = family;
    if (positioned) {
        if (!xText.isEmpty()) {
            xs.clear();
            ys.clear();
            ReadPositions(xText, xs);
        }
        if (!yText.isEmpty()) ReadPositions(yText, ys);
    } else {
        ReadPositions(xText, xs);
        ReadPositions(yText, ys);
    }
    if (weight == QLatin1String("bold")) state.bold = true;
    if (!anchor.isEmpty()) state.anchor = AnchorOf(anchor);
    float v = 0.0f;
    SvgLengthUnit unit;
    if (e.tagName() != QLatin1String("text") && !size.isEmpty() && t.SplitLength(size, v, unit)) {
        state.fontSizeText = size.trimmed();
        const float f = state.fontSize;
        const float px = t.pixelSize;
        switch (unit) {
        case SvgLengthUnit::None:
        case SvgLengthUnit::Px:
            state.fontSize = v;
            break;
        case SvgLengthUnit::Percent:
            state.fontSize = v / 100.0f * f;
            break;
        case SvgLengthUnit::Em:
            state.fontSize = v * f;
            break;
        case SvgLengthUnit::Ex:
        case SvgLengthUnit::Ch:
            state.fontSize = v * f * 0.5f;
            break;
        case SvgLengthUnit::Cap:
            state.fontSize = v * f * 0.7f;
            break;
        case SvgLengthUnit::Mm:
            state.fontSize = v / px;
            break;
        case SvgLengthUnit::Cm:
            state.fontSize = 10.0f * v / px;
            break;
        case SvgLengthUnit::In:
            state.fontSize = 25.4f * v / px;
            break;
        case SvgLengthUnit::Q:
            state.fontSize = 0.25f * v / px;
            break;
        case SvgLengthUnit::Pt:
            state.fontSize = v * t.pointSize / px;
            break;
        case SvgLengthUnit::Pc:
            state.fontSize = 12.0f * v * t.pointSize / px;
            break;
        case SvgLengthUnit::Vw:
            state.fontSize = v / 100.0f * t.viewportWidth;
            break;
        case SvgLengthUnit::Vh:
            state.fontSize = v / 100.0f * t.viewportHeight;
            break;
        case SvgLengthUnit::Vmin:
            state.fontSize = v / 100.0f * std::min(t.viewportWidth, t.viewportHeight);
            break;
        case SvgLengthUnit::Vmax:
            state.fontSize = v / 100.0f * std::max(t.viewportWidth, t.viewportHeight);
            break;
        case SvgLengthUnit::Rem:
            state.fontSize = t.fontSizes.isEmpty() ? 16.0f * v : v * t.fontSizes.first();
            break;
        }
    }
    return true;
}

TextShape* SvgTextImporter::MakeShape(
    const QString& text, const SvgTextState& state, float x, float y, int line)
{
    if (!t.Spend(1)) return nullptr;
    const Preferences* prefs = theApp.preferences;
    Matrix2 m;
    if (prefs && prefs->mirrorX) m.m11 = -1.0f;
    if (!prefs || !prefs->mirrorY) m.m22 = -1.0f;
    m.Translate(Point2(x, y));
    // The height in millimetres is the size through the transform's
    // vertical scale.
    const Matrix2 placed = Matrix2::Multiply(m, state.matrix);
    const double scale = std::hypot(double(placed.m21), double(placed.m22));
    double height = state.fontSize;
    const QString given
        = state.fontSizeText.isEmpty() ? QString::number(double(state.fontSize)) : state.fontSizeText;
    if (!t.textHeights.Bound(height, scale, line, given)) return nullptr;

    auto* shape = new TextShape;
    t.layerMap.AddShape(state.colour, shape);
    shape->AlignH = state.anchor;
    shape->AlignV = state.verticalAlign;
    shape->SetText(text);
    const FontRegistry& registry = FontRegistry::Instance();
    const QString fallback = prefs ? prefs->DefaultFontName : QStringLiteral("Arial");
    shape->font = registry.hasSystemFont(state.fontFamily) ? registry.systemFont(state.fontFamily)
                                                           : registry.systemFont(fallback);
    shape->Height = float(height);
    shape->Bold = state.bold;
    shape->Italic = state.italic;
    shape->LetterSpacing = state.letterSpacing;
    const Matrix2 ink(Point2(PenCompensation(*shape, shape->DisplayText()), 0.0f));
    shape->SetTransform(Matrix2::Multiply(Matrix2::Multiply(ink, m), state.matrix));
    group->AddChild(shape, false);
    return shape;
}

static QString NodeText(const SvgNode& node)
{
    // The characters of a CDATA section inside a text are not laid out;
    // those of a style sheet are read.
    if (node.isCDATASection()) return QString();
    QString text = node.data();
    if (text.contains(QLatin1Char('\n'))) text = text.trimmed();
    return text;
}

void SvgTextImporter::Node(const SvgNode& node, SvgTextState state)
{
    QList<float> xs;
    QList<float> ys;
    if (node.isElement() && !ReadElement(node.toElement(), state, xs, ys, false)) return;
    if (!xs.isEmpty()) pen.x = xs.first();
    if (!ys.isEmpty()) pen.y = ys.first();
    if (xs.size() >= 2) {
        for (SvgNode c = node.firstChild(); !c.isNull(); c = c.nextSibling())
            Positioned(c, xs, ys, state);
        return;
    }
    if ((node.isText() || node.isCDATASection()) && state.fontSize > 0.0f) {
        const QString text = NodeText(node);
        if (!text.isEmpty()
            && t.textHeights.Fits(TextShape::ShownLength(text), node.parentNode().lineNumber())) {
            TextShape* shape = MakeShape(text, state, pen.x, pen.y, node.parentNode().lineNumber());
            if (!shape) return;
            QString measured = text;
            if (node.parentNode().toElement().tagName() != QLatin1String("tspan"))
                measured += QLatin1Char(' ');
            for (const float a : shape->CharAdvances(measured))
                pen.x += a;
        }
    }
    for (SvgNode c = node.firstChild(); !c.isNull(); c = c.nextSibling())
        Node(c, state);
}

void SvgTextImporter::Positioned(const SvgNode& node, QList<float>& xs, QList<float>& ys, SvgTextState state)
{
    if (node.isElement() && !ReadElement(node.toElement(), state, xs, ys, true)) return;
    const bool text = node.isText() || node.isCDATASection();
    if (xs.size() == 1 && text) {
        // Text after an element that gave a single position follows on from
        // where that element's text ended.
        Node(node, state);
        return;
    }
    if (!xs.isEmpty()) pen.x = xs.first();
    if (!ys.isEmpty()) pen.y = ys.first();
    if (xs.size() == 1) {
        for (SvgNode c = node.firstChild(); !c.isNull(); c = c.nextSibling())
            Node(c, state);
        return;
    }
    if ((node.isText() || node.isCDATASection()) && state.fontSize > 0.0f) {
        const QString text = NodeText(node);
        if (!t.textHeights.Fits(TextShape::ShownLength(text), node.parentNode().lineNumber())) return;
        for (int i = 0; i < text.size(); ++i) {
            const float x = i < xs.size() ? xs[i] : pen.x;
            const float y = i < ys.size() ? ys[i] : pen.y;
            TextShape* shape = MakeShape(QString(text[i]), state, x, y, node.parentNode().lineNumber());
            if (!shape) return;
            pen.x = x + Advance(shape, text, i);
        }
    }
    for (SvgNode c = node.firstChild(); !c.isNull(); c = c.nextSibling())
        Positioned(c, xs, ys, state);
}

void SVGTranslator::ImportText(
    const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& inherited)
{
    if (!group) return;
    SvgTextState state;
    if (!ComposeTransform(element, matrix, state.matrix)) return;
    QColor colour = inherited;
    bool noPaint = false;
    ParseStyle(element, colour, noPaint);
    if (noPaint) return;
    state.colour = colour;

    QString family = element.attribute(QStringLiteral("font-family"));
    QString weight = element.attribute(QStringLiteral("font-weight"));
    QString alignment = element.attribute(QStringLiteral("alignment-baseline"));
    const QString dominant = element.attribute(QStringLiteral("dominant-baseline"));
    QString anchor = element.attribute(QStringLiteral("text-anchor"));
    const QString classes = GetClassStyle(element);
    if (classes.contains(QLatin1String("font-weight")) || classes.contains(QLatin1String("font-family"))) {
        const QString w = ClassValue(classes, QStringLiteral("font-weight"));
        const QString f = ClassValue(classes, QStringLiteral("font-family"));
        if (!w.isNull()) weight = w;
        if (!f.isNull()) family = f;
    }
    float spacingMm = 0.0f;
    const QMap<QString, QString> style = CollectInheritedStyle(element);
    if (style.contains(QStringLiteral("font-family"))) family = style.value(QStringLiteral("font-family"));
    if (style.contains(QStringLiteral("text-anchor"))) anchor = style.value(QStringLiteral("text-anchor"));
    if (style.contains(QStringLiteral("letter-spacing"))) {
        float v = 0.0f;
        SvgLengthUnit unit;
        if (SplitLength(style.value(QStringLiteral("letter-spacing")), v, unit)) {
            switch (unit) {
            case SvgLengthUnit::Cm:
                v *= 10.0f;
                break;
            case SvgLengthUnit::In:
                v *= 25.4f;
                break;
            case SvgLengthUnit::Px:
                v *= pixelSize;
                break;
            case SvgLengthUnit::Pt:
                v *= pointSize;
                break;
            case SvgLengthUnit::Pc:
                v *= 12.0f * pointSize;
                break;
            case SvgLengthUnit::Q:
                v *= 0.25f;
                break;
            default:
                break;
            }
            spacingMm = v;
        }
    }
    state.fontFamily = CleanFamily(family);
    state.fontSize = CurrentFontSize();
    state.fontSizeText = element.attribute(QStringLiteral("font-size"));
    if (state.fontSizeText.isEmpty())
        state.fontSizeText = DeclarationValue(
            ExpandFontShorthand(element.attribute(QStringLiteral("style"))), QStringLiteral("font-size"))
                                 .trimmed();
    state.letterSpacing = state.fontSize != 0.0f ? 100.0f / state.fontSize * spacingMm * 4.0f : 0.0f;
    state.bold = weight == QLatin1String("bold");
    const QString baseline = alignment.isEmpty() ? dominant : alignment;
    if (baseline == QLatin1String("top") || baseline == QLatin1String("hanging"))
        state.verticalAlign = 0;
    else if (baseline == QLatin1String("middle") || baseline == QLatin1String("central"))
        state.verticalAlign = 1;
    else
        state.verticalAlign = 2;
    state.anchor = AnchorOf(anchor);

    SvgTextImporter importer(*this, group);
    float x = 0.0f;
    float y = 0.0f;
    if (!ParseLength(element.attribute(QStringLiteral("x")), x, 0)) x = 0.0f;
    if (!ParseLength(element.attribute(QStringLiteral("y")), y, 1)) y = 0.0f;
    importer.pen = { x, y };
    importer.Node(element, state);
}
