#include "shapes/text/TextMeasure.h"

namespace {

double ShxWidth(const TextFormat& format, const QString& text, int length)
{
    return format.TextWidth(length < 1 ? text : text.left(length));
}

double ShxStrikeOut(const TextFormat& format)
{
    const double h = double(format.scale) * double(format.above) * 0.5;
    return h > 0.0 ? h : 1.0;
}

} // namespace

int RoundHalfAway(double v)
{
    return int(v >= 0.0 ? v + 0.5 : v - 0.5);
}

TextMeasure::TextMeasure(const KXFont& f)
    : font(f)
    , isShx(f.isShx())
{
    if (!isShx) metrics.emplace(font.font);
}

int TextMeasure::textWidth(const QString& text, int length) const
{
    if (isShx) return RoundHalfAway(ShxWidth(font.format, text, length));
    return metrics->horizontalAdvance(text, length);
}

int TextMeasure::charWidth(QChar c) const
{
    if (isShx) return RoundHalfAway(double(font.format.CharAdvance(c.unicode())));
    return metrics->horizontalAdvance(c);
}

int TextMeasure::ascent() const
{
    return isShx ? RoundHalfAway(double(font.format.scale * font.format.above)) : metrics->ascent();
}

int TextMeasure::capHeight() const
{
    return isShx ? RoundHalfAway(double(font.format.scale * font.format.above)) : metrics->capHeight();
}

int TextMeasure::descent() const
{
    return isShx ? RoundHalfAway(double(font.format.scale * font.format.below)) : metrics->descent();
}

int TextMeasure::height() const
{
    if (!isShx) return metrics->height();
    return RoundHalfAway(
        double(font.format.scale * font.format.below) + double(font.format.scale * font.format.above));
}

int TextMeasure::strikeOutPos() const
{
    return isShx ? int(ShxStrikeOut(font.format) + 0.5) : metrics->strikeOutPos();
}

TextMeasureF::TextMeasureF(const KXFont& f)
    : font(f)
    , isShx(f.isShx())
{
    if (!isShx) metrics.emplace(font.font);
}

double TextMeasureF::textWidth(const QString& text, int length) const
{
    if (isShx) return ShxWidth(font.format, text, length);
    return length < 0 ? metrics->horizontalAdvance(text) : metrics->horizontalAdvance(text.left(length));
}

double TextMeasureF::charWidth(QChar c) const
{
    return isShx ? double(font.format.CharAdvance(c.unicode())) : metrics->horizontalAdvance(c);
}

double TextMeasureF::ascent() const
{
    return isShx ? double(font.format.scale) * double(font.format.above) : metrics->ascent();
}

double TextMeasureF::capHeight() const
{
    return isShx ? double(font.format.scale) * double(font.format.above) : metrics->capHeight();
}

double TextMeasureF::lineSpacing() const
{
    if (!isShx) return metrics->lineSpacing();
    const double s = font.format.scale, a = font.format.above, b = font.format.below;
    return s * a + s * b + 0.1 * s * (a + b);
}

double TextMeasureF::strikeOutPos() const
{
    return isShx ? ShxStrikeOut(font.format) : metrics->strikeOutPos();
}

double TextMeasureF::tightWidth(const QString& text, int length) const
{
    if (isShx) return textWidth(text, length);
    return metrics->tightBoundingRect(length < 0 ? text : text.left(length)).width();
}

double TextMeasureF::tightWidthAndLeft(const QString& text, double& left) const
{
    if (isShx) {
        left = 0.0;
        return textWidth(text);
    }
    const QRectF r = metrics->tightBoundingRect(text);
    left = r.left();
    return r.width();
}
