#include "shapes/text/TextMeasure.h"

#include "shapes/text/TextLayoutGauge.h"

#include <algorithm>
#include <cmath>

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

// Whole pixels as the font's measures round them (to the nearest, halves up).
int RoundAsFont(double v)
{
    return int(std::floor(v + 0.5));
}

} // namespace

RunMeasure::RunMeasure(const QFont& font)
    : metrics(font)
    , widest(metrics.maxWidth() + std::fabs(font.letterSpacing()) + 1.0)
{
}

double RunMeasure::single(QChar c) const
{
    const auto found = singles.constFind(c.unicode());
    if (found != singles.constEnd()) return *found;
    const double w = metrics.horizontalAdvance(QString(c));
    singles.insert(c.unicode(), w);
    return w;
}

double RunMeasure::pair(QChar a, QChar b) const
{
    const quint32 key = (quint32(a.unicode()) << 16) | b.unicode();
    const auto found = pairs.constFind(key);
    if (found != pairs.constEnd()) return *found;
    const QChar both[2] = { a, b };
    const double w = metrics.horizontalAdvance(QString(both, 2)) - single(a) - single(b);
    pairs.insert(key, w);
    return w;
}

std::vector<double> RunMeasure::prefixWidths(const QString& text) const
{
    std::vector<double> out(size_t(text.size()));
    double before = 0.0;
    for (qsizetype j = 0; j < text.size(); ++j) {
        // The run up to j ends with j: no kerning after it.
        out[size_t(j)] = before + single(text[j]);
        if (j + 1 < text.size()) before = out[size_t(j)] + pair(text[j], text[j + 1]);
    }
    return out;
}

std::vector<double> RunMeasure::runningWidths(const QString& text) const
{
    std::vector<double> out(size_t(text.size()));
    double sum = 0.0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        sum += single(text[i]);
        if (i + 1 < text.size()) sum += pair(text[i], text[i + 1]);
        out[size_t(i)] = sum;
    }
    return out;
}

double RunMeasure::width(const QString& text, bool& fontReaches) const
{
    // Short enough that no glyph of the font could carry it past the reach.
    if (double(text.size()) * widest < FontReach) {
        fontReaches = true;
        return 0.0;
    }
    const std::vector<double> running = runningWidths(text);
    const double total = running.empty() ? 0.0 : running.back();
    fontReaches = std::fabs(total) < FontReach;
    return total;
}

double RunMeasure::inkWidthAndLeft(const QString& text, double& left) const
{
    double x = 0.0;
    double lo = 0.0, hi = 0.0;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        auto ink = inks.constFind(c.unicode());
        if (ink == inks.constEnd()) ink = inks.insert(c.unicode(), metrics.tightBoundingRect(QString(c)));
        if (ink->width() > 0.0 || ink->height() > 0.0) {
            const double l = x + ink->left(), r = x + ink->right();
            lo = any ? std::min(lo, l) : l;
            hi = any ? std::max(hi, r) : r;
            any = true;
        }
        x += single(c);
        if (i + 1 < text.size()) x += pair(c, text[i + 1]);
    }
    left = any ? lo : 0.0;
    return any ? hi - lo : 0.0;
}

std::vector<float> ShxPrefixWidths(const TextFormat& format, const QString& text)
{
    // As TextFormat::TextWidth measures each prefix from the pen the
    // format holds, run once: the pen after character j is where that
    // prefix ends.
    std::vector<float> out(size_t(text.size()));
    ShxPen st = format.pen;
    const float start = st.x;
    for (qsizetype j = 0; j < text.size(); ++j) {
        const auto found = format.index.constFind(text[j].unicode());
        if (found != format.index.constEnd()) {
            st.ran = 0;
            format.RenderGlyph(*found, nullptr, st);
            st.x += format.letterSpacing / format.scale;
            if (!TextLayoutGauge::Count(0, st.ran)) {
                std::fill(out.begin() + j, out.end(), (st.x - start) * format.scale);
                break;
            }
        }
        out[size_t(j)] = (st.x - start) * format.scale;
    }
    return out;
}

int RoundHalfAway(double v)
{
    return int(v >= 0.0 ? v + 0.5 : v - 0.5);
}

TextMeasure::TextMeasure(const KXFont& f)
    : font(f)
    , isShx(f.isShx())
{
    if (!isShx) {
        metrics.emplace(font.font);
        runs.emplace(font.font);
    }
}

int TextMeasure::textWidth(const QString& text, int length) const
{
    if (isShx) return RoundHalfAway(ShxWidth(font.format, text, length));
    bool reaches = true;
    const double model = runs->width(text, reaches);
    if (reaches) return metrics->horizontalAdvance(text, length);
    if (length < 0 || length >= text.size()) return RoundAsFont(model);
    if (length == 0) return 0;
    return RoundAsFont(runs->runningWidths(text.left(length + 1))[size_t(length - 1)]);
}

std::vector<int> TextMeasure::runningWidths(const QString& text) const
{
    std::vector<int> out(size_t(text.size()));
    if (isShx) {
        const std::vector<float> widths = ShxPrefixWidths(font.format, text);
        for (size_t i = 0; i < widths.size(); ++i)
            out[i] = RoundHalfAway(double(widths[i]));
        return out;
    }
    const std::vector<double> widths = runs->runningWidths(text);
    for (size_t i = 0; i < widths.size(); ++i)
        out[i] = RoundAsFont(widths[i]);
    return out;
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
    if (!isShx) {
        metrics.emplace(font.font);
        runs.emplace(font.font);
    }
}

double TextMeasureF::textWidth(const QString& text, int length) const
{
    if (isShx) return ShxWidth(font.format, text, length);
    const QString measured = length < 0 ? text : text.left(length);
    bool reaches = true;
    const double model = runs->width(measured, reaches);
    return reaches ? metrics->horizontalAdvance(measured) : model;
}

std::vector<double> TextMeasureF::prefixWidths(const QString& text) const
{
    if (!isShx) return runs->prefixWidths(text);
    const std::vector<float> widths = ShxPrefixWidths(font.format, text);
    return std::vector<double>(widths.begin(), widths.end());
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
    double left = 0.0;
    return tightWidthAndLeft(length < 0 ? text : text.left(length), left);
}

double TextMeasureF::tightWidthAndLeft(const QString& text, double& left) const
{
    if (isShx) {
        left = 0.0;
        return textWidth(text);
    }
    bool reaches = true;
    runs->width(text, reaches);
    if (!reaches) return runs->inkWidthAndLeft(text, left);
    const QRectF r = metrics->tightBoundingRect(text);
    left = r.left();
    return r.width();
}
