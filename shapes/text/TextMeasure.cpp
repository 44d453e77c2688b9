#include "shapes/text/TextMeasure.h"

#include "shapes/ImportBudget.h"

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

// The font's own measure of a string, which reads each of its glyphs: its
// work is counted.
int FontWidth(const QFontMetrics& metrics, const QString& text, int length)
{
    ImportBudget::CountLayout(0, (length < 0 ? text.size() : length) * ImportBudget::FontReadSteps);
    return metrics.horizontalAdvance(text, length);
}

double FontWidth(const QFontMetricsF& metrics, const QString& text)
{
    ImportBudget::CountLayout(0, text.size() * ImportBudget::FontReadSteps);
    return metrics.horizontalAdvance(text);
}

// Whether the text is written in one script (besides the characters every
// script shares): the font measures its ink as one run.
bool OneScript(const QString& text)
{
    QChar::Script script = QChar::Script_Common;
    for (const QChar c : text) {
        const QChar::Script s = c.script();
        if (s == QChar::Script_Common || s == QChar::Script_Inherited) continue;
        if (script == QChar::Script_Common)
            script = s;
        else if (s != script)
            return false;
    }
    return true;
}

// Whole pixels as the font's measures round them (to the nearest, halves up).
int RoundAsFont(double v)
{
    return int(std::floor(v + 0.5));
}

} // namespace

RunMeasure::RunMeasure(const QFont& font)
    : characters(CharacterMetrics::Of(font))
    , widest(QFontMetricsF(font).maxWidth() + std::fabs(font.letterSpacing()) + 1.0)
{
}

double RunMeasure::single(QChar c) const
{
    return characters->Advance(c);
}

double RunMeasure::pair(QChar a, QChar b) const
{
    return characters->Kerning(a, b);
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
    if (SurelyReaches(text.size(), widest)) {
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
    // As the font's tight box of a line: each glyph's box where the shaping
    // puts the glyph, the left edge taken down and the right edge up to the
    // pixel.
    double x = 0.0;
    double lo = 0.0, hi = 0.0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QRectF ink = characters->Ink(c);
        const double l = std::floor(x) + ink.left(), r = std::ceil(x) + ink.right();
        lo = i == 0 ? l : std::min(lo, l);
        hi = i == 0 ? r : std::max(hi, r);
        x += single(c);
        if (i + 1 < text.size()) x += pair(c, text[i + 1]);
    }
    left = lo;
    return hi - lo;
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
            if (!ImportBudget::CountLayout(0, st.ran)) {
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
    if (!isShx) metrics.emplace(font.font);
}

const RunMeasure& TextMeasure::Runs() const
{
    if (!runs) runs.emplace(font.font);
    return *runs;
}

bool TextMeasure::SurelyReaches(qsizetype characters) const
{
    return RunMeasure::SurelyReaches(
        characters, double(metrics->maxWidth()) + std::fabs(font.font.letterSpacing()) + 1.0);
}

int TextMeasure::textWidth(const QString& text, int length) const
{
    if (isShx) return RoundHalfAway(ShxWidth(font.format, text, length));
    if (length == 0 || text.isEmpty()) return 0;
    // A line whose characters shape one by one measures as their sums,
    // without the font reading every glyph of it again; another one, within
    // the font's reach, as the font measures it.
    const bool simple = Runs().Simple(text);
    if (!simple && SurelyReaches(text.size())) return FontWidth(*metrics, text, length);
    const std::vector<double> running = Runs().runningWidths(text);
    if (!simple && std::fabs(running.back()) < RunMeasure::FontReach)
        return FontWidth(*metrics, text, length);
    const qsizetype last = length < 0 || length >= text.size() ? text.size() - 1 : length - 1;
    return RoundAsFont(running[size_t(last)]);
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
    const std::vector<double> widths = Runs().runningWidths(text);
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
    if (!isShx) metrics.emplace(font.font);
}

const RunMeasure& TextMeasureF::Runs() const
{
    if (!runs) runs.emplace(font.font);
    return *runs;
}

bool TextMeasureF::SurelyReaches(qsizetype characters) const
{
    return RunMeasure::SurelyReaches(
        characters, metrics->maxWidth() + std::fabs(font.font.letterSpacing()) + 1.0);
}

double TextMeasureF::textWidth(const QString& text, int length) const
{
    if (isShx) return ShxWidth(font.format, text, length);
    const QString measured = length < 0 ? text : text.left(length);
    if (measured.isEmpty()) return 0.0;
    // As TextMeasure measures: the sums for a line that shapes one by one or
    // lies past the font's reach, the font's own measure otherwise.
    const bool simple = Runs().Simple(measured);
    if (!simple && SurelyReaches(measured.size())) return FontWidth(*metrics, measured);
    const std::vector<double> prefixes = Runs().prefixWidths(measured);
    if (!simple && std::fabs(prefixes.back()) < RunMeasure::FontReach) return FontWidth(*metrics, measured);
    return prefixes.back();
}

std::vector<double> TextMeasureF::prefixWidths(const QString& text) const
{
    if (!isShx) return Runs().prefixWidths(text);
    const std::vector<float> widths = ShxPrefixWidths(font.format, text);
    return std::vector<double>(widths.begin(), widths.end());
}

double TextMeasureF::charWidth(QChar c) const
{
    return isShx ? double(font.format.CharAdvance(c.unicode())) : Runs().charWidth(c);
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
    // A line whose characters shape one by one, or one longer than a text
    // shows on one line of a page, takes its ink from its glyphs' boxes; the
    // font's own measure of another reads every glyph of it again, and is
    // counted so.
    bool reaches = text.size() <= InkByFontUpTo && !(OneScript(text) && Runs().Simple(text));
    if (reaches) Runs().width(text, reaches);
    if (!reaches) return Runs().inkWidthAndLeft(text, left);
    ImportBudget::CountLayout(0, text.size() * ImportBudget::FontReadSteps);
    const QRectF r = metrics->tightBoundingRect(text);
    left = r.left();
    return r.width();
}
