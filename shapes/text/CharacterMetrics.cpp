#include "shapes/text/CharacterMetrics.h"

#include "shapes/ImportBudget.h"

#include <QGlyphRun>
#include <QTextLayout>

#include <vector>

namespace {

// The fonts of this thread, and the characters and pairs they hold in all;
// past MaxHeld the set is let go (measures still held stay with whoever
// holds them).
constexpr qint64 MaxHeld = qint64(1) << 20;

struct Set
{
    QHash<QFont, std::shared_ptr<CharacterMetrics>> fonts;
    qint64 held = 0;
};

Set& Current()
{
    thread_local Set set;
    return set;
}

void Shaped()
{
    ImportBudget::CountLayout(0, ImportBudget::ShapingSteps);
    ++Current().held;
}

quint32 PairKey(QChar a, QChar b)
{
    return (quint32(a.unicode()) << 16) | b.unicode();
}

struct Placed
{
    QRawFont font;
    quint32 index = 0;
    QPointF at;
};

// The glyphs of a string as addText's layout places them (design metrics,
// one line), in the order drawn, with the baseline's height taken off.
std::vector<Placed> ShapeAlone(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    layout.setCacheEnabled(true);
    QTextOption option = layout.textOption();
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    std::vector<Placed> out;
    if (layout.lineCount() != 1) return out;
    const QTextLine line = layout.lineAt(0);
    const double baseline = line.y() + line.ascent();
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i)
            out.push_back({ run.rawFont(), indexes[i],
                QPointF(positions[i].x() - line.x(), positions[i].y() - baseline) });
        if (run.isRightToLeft()) out.push_back({}); // never simple
    }
    return out;
}

} // namespace

std::shared_ptr<CharacterMetrics> CharacterMetrics::Of(const QFont& font)
{
    Set& set = Current();
    const auto found = set.fonts.constFind(font);
    if (found != set.fonts.constEnd()) return *found;
    if (set.held > MaxHeld) {
        set.fonts.clear();
        set.held = 0;
    }
    std::shared_ptr<CharacterMetrics> made(new CharacterMetrics(font));
    set.fonts.insert(font, made);
    return made;
}

CharacterMetrics::CharacterMetrics(const QFont& font)
    : font(font)
    , metrics(font)
{
}

double CharacterMetrics::Advance(QChar c)
{
    auto found = advances.constFind(c.unicode());
    if (found == advances.constEnd()) {
        found = advances.insert(c.unicode(), metrics.horizontalAdvance(QString(c)));
        Shaped();
    }
    return *found;
}

double CharacterMetrics::Kerning(QChar a, QChar b)
{
    const quint32 key = PairKey(a, b);
    auto found = kernings.constFind(key);
    if (found == kernings.constEnd()) {
        const QChar both[2] = { a, b };
        found = kernings.insert(key, metrics.horizontalAdvance(QString(both, 2)) - Advance(a) - Advance(b));
        Shaped();
    }
    return *found;
}

QRectF CharacterMetrics::Ink(QChar c)
{
    auto found = inks.constFind(c.unicode());
    if (found == inks.constEnd()) {
        found = inks.insert(c.unicode(), metrics.boundingRect(c));
        Shaped();
    }
    return *found;
}

double CharacterMetrics::CharWidth(QChar c)
{
    auto found = charWidths.constFind(c.unicode());
    if (found == charWidths.constEnd()) found = charWidths.insert(c.unicode(), metrics.horizontalAdvance(c));
    return *found;
}

const CharacterMetrics::Glyph* CharacterMetrics::GlyphOf(QChar c)
{
    auto found = glyphs.constFind(c.unicode());
    if (found == glyphs.constEnd()) {
        std::shared_ptr<Glyph> glyph;
        // A character alone on the baseline, one glyph, at the origin.
        const std::vector<Placed> placed
            = c.isSurrogate() || c.isMark() ? std::vector<Placed>() : ShapeAlone(font, QString(c));
        if (placed.size() == 1 && placed[0].font.isValid() && placed[0].at == QPointF())
            glyph = std::make_shared<Glyph>(Glyph { placed[0].font, placed[0].index });
        found = glyphs.insert(c.unicode(), glyph);
        Shaped();
    }
    return found->get();
}

const CharacterMetrics::Pair& CharacterMetrics::PairOf(QChar a, QChar b)
{
    const quint32 key = PairKey(a, b);
    auto found = pairs.constFind(key);
    if (found == pairs.constEnd()) {
        Pair pair;
        const Glyph* first = GlyphOf(a);
        const Glyph* second = GlyphOf(b);
        if (first && second) {
            // The pair shapes as its two glyphs, side by side on the
            // baseline, the first where it stands alone.
            const QChar both[2] = { a, b };
            const std::vector<Placed> placed = ShapeAlone(font, QString(both, 2));
            pair.simple = placed.size() == 2 && placed[0].index == first->index
                && placed[0].font == first->font && placed[1].index == second->index
                && placed[1].font == second->font && placed[0].at == QPointF() && placed[1].at.y() == 0.0;
            if (pair.simple) pair.step = placed[1].at.x();
        }
        found = pairs.insert(key, pair);
        Shaped();
    }
    return *found;
}

double CharacterMetrics::Step(QChar a, QChar b)
{
    return PairOf(a, b).step;
}

bool CharacterMetrics::Simple(const QString& line)
{
    if (line.isEmpty()) return true;
    if (line.size() == 1) return GlyphOf(line[0]) != nullptr;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (!PairOf(line[i], line[i + 1]).simple) return false;
        // A budget that stopped ends the measure (the layout ends too).
        if ((i & 1023) == 1023 && ImportBudget::LayoutStopped()) return true;
    }
    return true;
}
