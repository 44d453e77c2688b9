#include "shapes/text/GlyphOutlines.h"

#include "shapes/ImportBudget.h"
#include "shapes/PathShape.h"

#include <QFont>
#include <QHash>
#include <QRawFont>

namespace GlyphOutlines {

namespace {

struct CharacterKey
{
    QFont font;
    char16_t c = 0;
    bool operator==(const CharacterKey& o) const { return c == o.c && font == o.font; }
};
size_t qHash(const CharacterKey& k, size_t seed = 0)
{
    return ::qHash(k.font, seed) ^ ::qHash(k.c, seed);
}

struct TextKey
{
    QFont font;
    QString text;
    bool operator==(const TextKey& o) const { return text == o.text && font == o.font; }
};
size_t qHash(const TextKey& k, size_t seed = 0)
{
    return ::qHash(k.font, seed) ^ ::qHash(k.text, seed);
}

struct GlyphKey
{
    QRawFont font;
    quint32 glyph = 0;
    bool operator==(const GlyphKey& o) const { return glyph == o.glyph && font == o.font; }
};
size_t qHash(const GlyphKey& k, size_t seed = 0)
{
    return ::qHash(k.font, seed) ^ ::qHash(k.glyph, seed);
}

// An SHX character: the font's glyphs (their list's data, kept alive by the
// entry), the size and slant it is rendered at, the spacing after it.
struct ShxKey
{
    const void* glyphs = nullptr;
    float scale = 0.0f;
    float spacing = 0.0f;
    bool italic = false;
    char16_t c = 0;
    bool operator==(const ShxKey& o) const
    {
        return glyphs == o.glyphs && scale == o.scale && spacing == o.spacing && italic == o.italic
            && c == o.c;
    }
};
size_t qHash(const ShxKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.glyphs, k.scale, k.spacing, k.italic, k.c);
}

struct ShxEntry
{
    ShxCharacter character;
    QList<ShxGlyph> glyphs;
};

struct Set
{
    QHash<CharacterKey, Outline> characters;
    QHash<TextKey, Outline> texts;
    QHash<GlyphKey, Outline> glyphs;
    QHash<ShxKey, ShxEntry> shx;
    qint64 held = 0;
    qint64 draws = 0;

    // counted: whether the drawing has not counted its points itself.
    void Hold(qint64 elements, bool counted = false)
    {
        // A glyph drawn: its work, and its points held as long as the set.
        if (!counted) ImportBudget::CountLayout(elements, ImportBudget::GlyphSteps);
        held += elements;
        ++draws;
        if (held <= MaxHeldElements) return;
        characters.clear();
        texts.clear();
        glyphs.clear();
        shx.clear();
        held = elements;
    }
};

Set& Current()
{
    thread_local Set set;
    return set;
}

} // namespace

Outline OfCharacter(const QFont& font, QChar c)
{
    Set& set = Current();
    CharacterKey key { font, c.unicode() };
    if (const auto found = set.characters.constFind(key); found != set.characters.constEnd()) return *found;
    auto path = std::make_shared<QPainterPath>();
    path->addText(0, 0, font, QString(c));
    set.Hold(path->elementCount());
    set.characters.insert(std::move(key), path);
    return path;
}

Outline OfText(const QFont& font, const QString& text)
{
    Set& set = Current();
    TextKey key { font, text };
    if (const auto found = set.texts.constFind(key); found != set.texts.constEnd()) return *found;
    auto path = std::make_shared<QPainterPath>();
    path->addText(0, 0, font, text);
    set.Hold(path->elementCount());
    set.texts.insert(std::move(key), path);
    return path;
}

Outline OfGlyph(const QRawFont& font, quint32 glyph)
{
    Set& set = Current();
    GlyphKey key { font, glyph };
    if (const auto found = set.glyphs.constFind(key); found != set.glyphs.constEnd()) return *found;
    auto path = std::make_shared<QPainterPath>(font.pathForGlyph(glyph));
    set.Hold(path->elementCount());
    set.glyphs.insert(std::move(key), path);
    return path;
}

ShxCharacter OfShxCharacter(TextFormat& format, QChar c)
{
    Set& set = Current();
    const ShxKey key { format.glyphs.constData(), format.scale, format.letterSpacing, format.italic,
        c.unicode() };
    if (const auto found = set.shx.constFind(key); found != set.shx.constEnd()) {
        format.pen = found->character.pen;
        return found->character;
    }
    ShxEntry entry;
    entry.glyphs = format.glyphs;
    std::shared_ptr<PathShape> strokes(format.RenderText(QString(c)));
    entry.character.strokes = strokes;
    entry.character.pen = format.pen;
    entry.character.ran = format.pen.ran;
    // The render counted its strokes and the bytes it ran as it went.
    set.Hold(strokes->verts().size(), true);
    set.shx.insert(key, entry);
    return entry.character;
}

qint64 Draws()
{
    return Current().draws;
}

} // namespace GlyphOutlines
