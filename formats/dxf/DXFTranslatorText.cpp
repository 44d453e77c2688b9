#include "formats/dxf/DXFTranslator.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/Rect2.h"
#include "shapes/GroupShape.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/TextMeasure.h"
#include "shapes/text/TextShape.h"

#include <QDebug>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double DegToRad = 0.017453292;

QString DefaultFontName()
{
    return theApp.preferences ? theApp.preferences->DefaultFontName : QStringLiteral("Arial");
}

// The text of the first "\<letter>" code up to its ";", and whether there is one.
bool CodeBody(const QString& text, const QString& code, QString& body)
{
    const qsizetype at = text.indexOf(code);
    if (at < 0) return false;
    const qsizetype end = text.indexOf(QLatin1Char(';'), at + code.size());
    if (end < 0) return false;
    body = text.mid(at + code.size(), end - at - code.size());
    return true;
}

// The entity's font name from its style: the lower-cased style name, or the
// family the style keeps in its extended data.
QString StyleFontName(const QMap<QString, DXFTextStyle>& styles, const QString& style)
{
    auto found = styles.constFind(style);
    if (found == styles.constEnd()) return QString();
    return found->fontFamily.isEmpty() ? style.toLower() : found->fontFamily;
}

// A height code's value as written. A number too large for a double,
// which toDouble refuses, is an infinity here: such a height is damage, not
// no height.
double HeightValue(const QByteArray& text)
{
    const QByteArray t = text.trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok) return v;
    static const QRegularExpression overflow(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)[eE][+]?\\d+$"));
    if (overflow.match(QString::fromLatin1(t)).hasMatch())
        return t.startsWith('-') ? -std::numeric_limits<double>::infinity()
                                 : std::numeric_limits<double>::infinity();
    return 0.0;
}

} // namespace

void StripMTextCode(QChar letter, QString& text)
{
    const QString code = QStringLiteral("\\") + letter;
    for (qsizetype at = text.indexOf(code); at >= 0; at = text.indexOf(code)) {
        const qsizetype end = text.indexOf(QLatin1Char(';'), at + 2);
        text.remove(at, end < 0 ? text.size() - at : end - at + 1);
    }
}

int MTextAlignment(const QString& text)
{
    struct Row
    {
        const char* pattern;
        int result;
        const char* message;
    };
    static const Row rows[] = {
        { "\\\\pxql;", 0, "xrec left found:" },
        { "\\\\pxqc;", 1, "xrec centered found:" },
        { "\\\\pxqr;", 2, "xrec right found:" },
        { "\\\\W[0-9]+\\.[0-9]+; ", 1, "AC1015 positioning found:" },
        { "\\\\pi[0-9]+\\.[0-9]+;", 1, "AC1018 positioning found:" },
    };
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> list;
        for (const Row& r : rows)
            list.append(QRegularExpression(QLatin1String(r.pattern)));
        return list;
    }();
    for (int i = 0; i < 5; ++i) {
        if (patterns[i].match(text).hasMatch()) {
            if (DebugLogEnabled) qDebug() << rows[i].message << text;
            return rows[i].result;
        }
    }
    if (DebugLogEnabled) qDebug() << "No position found";
    return -1;
}

void ParseFontCodes(QString& text, QString& fontName, bool& bold, bool& italic)
{
    if (text.startsWith(QLatin1Char('{')) && text.endsWith(QLatin1Char('}')) && text.size() >= 2)
        text = text.mid(1, text.size() - 2);
    bold = false;
    italic = false;
    bool first = true;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(QLatin1String("\\f"), from, Qt::CaseInsensitive);
        if (at < 0) break;
        const qsizetype end = text.indexOf(QLatin1Char(';'), at + 2);
        if (end < 0) {
            from = at + 1;
            continue;
        }
        const QString body = text.mid(at + 2, end - at - 2);
        if (DebugLogEnabled) qDebug() << body;
        if (first) {
            for (const QString& part : body.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
                if (part == QLatin1String("b1")) {
                    bold = true;
                } else if (part == QLatin1String("i1")) {
                    italic = true;
                } else if (part == QLatin1String("b0") || part == QLatin1String("i0")) {
                } else if (!part.startsWith(QLatin1Char('c')) && !part.startsWith(QLatin1Char('p'))) {
                    fontName = part;
                    if (DebugLogEnabled) qDebug() << "Font:" << part;
                }
            }
            first = false;
        }
        text.remove(at, end - at + 1);
        from = at;
    }
}

void ParseFontGroups(QString& text, QString& fontName, bool& bold, bool& italic)
{
    auto unescaped = [&](qsizetype i) { return i == 0 || text[i - 1] != QLatin1Char('\\'); };
    bool found = false;
    qsizetype from = 0;
    for (;;) {
        qsizetype open = -1;
        for (qsizetype i = text.indexOf(QLatin1Char('{'), from); i >= 0;
             i = text.indexOf(QLatin1Char('{'), i + 1)) {
            if (unescaped(i)) {
                open = i;
                break;
            }
        }
        if (open < 0) break;
        qsizetype close = -1;
        for (qsizetype i = text.indexOf(QLatin1Char('}'), open + 1); i >= 0;
             i = text.indexOf(QLatin1Char('}'), i + 1)) {
            if (unescaped(i)) {
                close = i;
                break;
            }
        }
        if (close < 0) break;
        QString group = text.mid(open, close - open + 1);
        if (!found) {
            ParseFontCodes(group, fontName, bold, italic);
        } else {
            QString name;
            bool b = false, it = false;
            ParseFontCodes(group, name, b, it);
        }
        found = true;
        text.replace(open, close - open + 1, group);
        from = open + 1;
        if (from > text.size()) break;
    }
    if (!found) ParseFontCodes(text, fontName, bold, italic);
}

void ParseTextColourCode(const QString& text, QColor& colour)
{
    QString body;
    if (!CodeBody(text, QStringLiteral("\\c"), body)) return;
    bool ok = false;
    const int c = body.toInt(&ok, 10);
    if (ok) colour = QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

bool ParseTextHeightCode(const QString& text, float& height)
{
    QString body;
    if (!CodeBody(text, QStringLiteral("\\H"), body)) return false;
    bool ok = false;
    const float h = body.toFloat(&ok);
    if (!ok || !std::isfinite(h)) return false;
    height = h;
    return true;
}

KXFont ResolveDxfFont(const QString& requested)
{
    const FontRegistry& registry = FontRegistry::Instance();
    const QString name = requested.isEmpty() ? DefaultFontName() : requested;
    KXFont result;
    auto strip = [&](const char* extension, QString& base) {
        if (!name.endsWith(QLatin1String(extension), Qt::CaseInsensitive)) return false;
        base = name.left(name.size() - 4);
        return true;
    };
    QString base;
    if (strip(".shx", base)) {
        if (registry.hasShxFont(base)) result = registry.shxFont(base);
    } else if (strip(".ttf", base) || strip(".otf", base)) {
        if (registry.hasSystemFont(base)) result = registry.systemFont(base);
    } else if (registry.hasFont(name)) {
        result = registry.font(name);
    }
    if (result.name.isEmpty()) {
        const QString fallback = DefaultFontName();
        result = registry.hasFont(fallback) ? registry.font(fallback)
                                            : registry.font(QGuiApplication::font().family());
    }
    return result;
}

bool DXFTranslator::ReadTextCommon(bool attrib)
{
    QString text;
    QString style = QStringLiteral("STANDARD");
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, height = 0, width = 1, rotation = 0;
    int h = 0, v = 0;
    bool haveH = false, haveV = false, second = false;
    int have = 0;
    QByteArray heightText;
    int heightLine = 0;
    bool leadIn = true;
    int code = 0;
    QByteArray value;
    int textLine = 0;
    while (ReadEntityPairAfterLeadIn(code, value, leadIn)) {
        switch (code) {
        case 1:
        case 3:
            text += QString::fromUtf8(value);
            if (code == 1) have |= 8;
            if (!textLine && text.size() > TextShape::MaxLength) textLine = LineBefore(pos);
            break;
        case 7:
            style = QString::fromUtf8(value).toUpper();
            break;
        case 10:
            x1 = ToDouble(value);
            have |= 1;
            break;
        case 20:
            y1 = ToDouble(value);
            have |= 2;
            break;
        case 11:
            x2 = ToDouble(value);
            second = true;
            break;
        case 21:
            y2 = ToDouble(value);
            second = true;
            break;
        case 40:
            height = HeightValue(value) * unitScale;
            heightText = value;
            heightLine = LineBefore(pos);
            have |= 4;
            break;
        case 41:
            width = ToDouble(value);
            break;
        case 50:
            rotation = ToDouble(value);
            break;
        case 71:
            break;
        case 72:
            if (!attrib || !haveH) h = ToInt(value);
            haveH = true;
            break;
        case 73:
            if (attrib) {
                ReadCommonCode(code, value);
            } else {
                v = ToInt(value);
            }
            break;
        case 74:
            if (attrib) {
                if (!haveV) v = ToInt(value);
                haveV = true;
            } else {
                ReadCommonCode(code, value);
            }
            break;
        default:
            ReadCommonCode(code, value);
            break;
        }
    }
    if (have != 15 || (skipHidden && !visible)) return false;
    if (!textHeights.Fits(TextShape::ShownLength(text), textLine)) return false;

    ParseTextColourCode(text, currentColour);
    auto* shape = new TextShape;
    shape->Weld = false;
    Register(shape);

    const QPointF scale
        = theApp.preferences ? theApp.preferences->MirrorPoint(QPointF(width, 1.0)) : QPointF(width, 1.0);
    Matrix2 m;
    m.Scale(float(scale.x()), float(scale.y()));
    Matrix2 turn;
    turn.SetRotation(float(-rotation * DegToRad));
    m = Matrix2::Multiply(m, turn);
    const bool useSecond = (h != 0 || v != 0) && second;
    m.SetTranslation(useSecond ? Point2(X(x2), Y(y2)) : Point2(X(x1), Y(y1)));

    QString fontName = StyleFontName(styleTable, style);
    bool bold = false, italic = false;
    ParseFontGroups(text, fontName, bold, italic);
    float coded = 0.0f;
    if (ParseTextHeightCode(text, coded)) {
        height = double(coded) * unitScale;
        heightText = QByteArray::number(coded);
    }

    if (attrib)
        shape->AlignH = h == 0 || h == 1 || h == 2 ? h : 0;
    else
        shape->AlignH = h == 4 ? 1 : (h == 0 || h == 1 || h == 2 ? h : 0);
    shape->AlignV = v == 2 ? 1 : v == 3 ? 0 : 2;

    shape->font = ResolveDxfFont(fontName);
    shape->Bold = bold;
    shape->Italic = italic;
    KXFont measured = shape->font;
    measured.setPixelSize(100);
    const TextMeasure measure(measured);
    const int cap = measure.capHeight();
    double S = cap > 0 ? 100.0 / cap * height : height;
    if (!textHeights.Bound(S, 1.0, heightLine, QString::fromUtf8(heightText))) {
        Discard(shape);
        return false;
    }
    const int fontHeight = measure.height();
    double u = 0.0;
    if (fontHeight > 0) {
        if (shape->AlignV == 1)
            u = double(measure.ascent() - fontHeight) / fontHeight;
        else if (shape->AlignV == 0)
            u = double(measure.descent() - measure.ascent()) / fontHeight;
    }
    m.Translate(Point2(0.0f, float(-u * S)));
    shape->SetTransform(m);

    if (text.isEmpty()) {
        Discard(shape);
        return false;
    }
    shape->Height = float(S);
    shape->SetText(text);
    Finish(shape, false);
    return true;
}

void DXFTranslator::ReadText()
{
    ReadTextCommon(false);
}

void DXFTranslator::ReadAttrib()
{
    ReadTextCommon(true);
}

QString DXFTranslator::ReadXDictionaryHandle()
{
    QString handle;
    int code = 0;
    QByteArray value;
    while (ReadPair(code, value)) {
        if (code == 360) {
            handle = QString::fromUtf8(value);
        } else if (code == 102) {
            return handle;
        } else if (code == 0 && value == "ENDSEC") {
            return QString();
        }
    }
    return QString();
}

void DXFTranslator::ReadMText()
{
    QString text;
    QString style = QStringLiteral("STANDARD");
    double x = 0, y = 0, dx = 1, dy = 0, height = 0, width = 0, spacing = 1, rotation = 0;
    int attachment = 1;
    int have = 0;
    QByteArray heightText;
    int heightLine = 0;
    QString dictionary;
    int textLine = 0;
    int code = 0;
    QByteArray value;
    while (ReadEntityPair(code, value)) {
        bool stop = false;
        switch (code) {
        case 1:
        case 3:
            text += QString::fromUtf8(value);
            if (code == 1) have |= 1;
            if (!textLine && text.size() > TextShape::MaxLength) textLine = LineBefore(pos);
            break;
        case 7:
            style = QString::fromUtf8(value).toUpper();
            break;
        case 10:
            x = ToDouble(value);
            have |= 2;
            break;
        case 20:
            y = ToDouble(value);
            have |= 4;
            break;
        case 11:
            dx = ToDouble(value);
            rotation = 0;
            break;
        case 21:
            dy = ToDouble(value);
            rotation = 0;
            break;
        case 40:
            height = HeightValue(value) * unitScale;
            heightText = value;
            heightLine = LineBefore(pos);
            have |= 8;
            break;
        case 41:
            // The reference column width; 0 (or none) sets no limit.
            width = Length(ToDouble(value));
            break;
        case 44:
            spacing = (ToDouble(value) - 1.0) * 1.375;
            break;
        case 50:
            rotation = ToDouble(value);
            dx = 1;
            dy = 0;
            break;
        case 71:
            attachment = ToInt(value);
            break;
        case 72:
            // The drawing direction; left to right when none is given.
            break;
        case 101:
            stop = true;
            break;
        case 102:
            dictionary = ReadXDictionaryHandle();
            break;
        default:
            ReadCommonCode(code, value);
            break;
        }
        if (stop) break;
    }
    // The text, its insertion point and its height; width, attachment and
    // direction are optional (ezdxf writes none of them) and default to no
    // width limit, top left and left to right.
    if (have != 15 || (skipHidden && !visible)) return;

    ParseTextColourCode(text, currentColour);
    auto* shape = new TextShape;
    shape->Weld = false;
    Register(shape);

    double degrees = -rotation;
    if (dx != 1.0 || dy != 0.0) degrees = (2 * M_PI - std::atan2(dy, dx)) * 57.29578;
    Matrix2 turn;
    if (degrees != 0.0) turn.SetRotation(float(degrees * DegToRad));
    const Point2 insertion(X(x), Y(y));

    if (!dictionary.isEmpty()) {
        const QString raw = xrecordStrings.value(mtextDictionaryEntries.value(dictionary));
        if (!raw.isEmpty()) {
            if (DebugLogEnabled) qDebug() << "MTEXT using xrecord raw string instead of code 1 string";
            text = raw;
            if (!textLine && text.size() > TextShape::MaxLength) textLine = LineBefore(pos);
        }
    }

    QString fontName = StyleFontName(styleTable, style);
    auto found = styleTable.constFind(style);
    const double styleWidth = found != styleTable.constEnd() ? double(found->widthFactor) : 1.0;
    double widthCode = 1.0;
    QString body;
    if (CodeBody(text, QStringLiteral("\\W"), body)) {
        bool ok = false;
        const double w = body.toDouble(&ok);
        if (ok && std::isfinite(w)) widthCode = w;
    }
    const QPointF scale = theApp.preferences
        ? theApp.preferences->MirrorPoint(QPointF(widthCode * styleWidth, 1.0))
        : QPointF(widthCode * styleWidth, 1.0);
    const float sx = float(scale.x());
    const float sy = float(scale.y());
    Matrix2 m;
    m.Scale(sx, sy);
    m = Matrix2::Multiply(m, turn);
    m.SetTranslation(insertion);

    bool bold = false, italic = false;
    ParseFontGroups(text, fontName, bold, italic);
    float coded = 0.0f;
    if (ParseTextHeightCode(text, coded)) {
        height = double(coded) * unitScale;
        heightText = QByteArray::number(coded);
    }

    const int t = attachment;
    int alignH = (t - 1) % 3;
    const int alignV = (t - 1) / 3;
    const int anchorH = alignH;
    const int anchorV = alignV;

    shape->font = ResolveDxfFont(fontName);
    shape->Bold = bold;
    shape->Italic = italic;
    KXFont measured = shape->font;
    measured.setPixelSize(100);
    const TextMeasure measure(measured);
    const int n = int(text.count(QLatin1String("\\P")));
    const int lines = n + 1;
    const int cap = measure.capHeight();
    double S = cap > 0 ? height * 100.0 / cap : height;
    if (!textHeights.Bound(S, 1.0, heightLine, QString::fromUtf8(heightText))) {
        Discard(shape);
        return;
    }
    if (cap > 0) height = S * cap / 100.0;
    shape->Height = float(S);
    shape->LineSpacing = float(spacing * 100.0);

    double c = 0.0;
    if (alignV == 0) {
        c = lines > 1 ? -height - lines * S - S * spacing * n : -height;
    } else if (alignV == 1) {
        c = (lines > 1 ? height - lines * S - S * spacing * n : height) / 2;
    }
    const double W = width;
    long long X = 0;
    switch (MTextAlignment(text)) {
    case 0:
        alignH = 0;
        X = 0;
        break;
    case 1:
        alignH = 1;
        X = (long long)(W * 0.5);
        break;
    case 2:
        alignH = 2;
        X = (long long)W;
        break;
    default:
        if (DebugLogEnabled) qDebug() << "UNHANDLED JUSTIFICATION:" << MTextAlignment(text);
        X = 0;
        break;
    }
    const int mod = ((t % 3) + 3) % 3;
    if (mod == 0)
        X = (long long)(double(X) - W);
    else if (mod == 2)
        X = (long long)(double(X) - W * 0.5);
    shape->AlignH = std::clamp(alignH, 0, 2);
    shape->AlignV = 2;
    Matrix2 shift(Point2(float(double(X) * sx), float(c * sy)));
    shape->SetTransform(Matrix2::Multiply(shift, m));

    text.replace(QLatin1String("\\P"), QLatin1String("\n"));
    for (QChar letter : QStringLiteral("WHACcXOoLlKkpQ"))
        StripMTextCode(letter, text);
    text.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    text.replace(QLatin1String("\\{"), QLatin1String("{"));
    text.remove(QLatin1String("{}"));
    text.remove(QLatin1String("{ }"));

    // Counted as it shows, its codes read: a paragraph break is no
    // character.
    if (text.isEmpty() || !textHeights.Fits(TextShape::ShownLength(text), textLine)) {
        Discard(shape);
        return;
    }
    shape->SetText(text);
    Finish(shape, false);
    if (dictionary.isEmpty() && shape->Parent) {
        const Rect2 bounds = shape->GetBounds();
        const auto h = ALIGN_H(std::clamp(anchorH, 0, 2));
        // Attachment rows run top, middle, bottom.
        const auto v = ALIGN_V(std::clamp(anchorV, 0, 2));
        const Point2 anchor = bounds.AnchorPoint(h, v);
        shape->Translate(insertion - anchor);
    }
}
