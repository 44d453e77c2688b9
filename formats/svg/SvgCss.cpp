#include "formats/svg/SvgCss.h"

#include "formats/svg/SvgColor.h"
#include "formats/svg/SvgTree.h"

#include <QColor>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

bool IsOneOf(const QString& word, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (word == QLatin1String(w)) return true;
    return false;
}

bool IsSizeKeyword(const QString& word)
{
    return IsOneOf(word,
        { "xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large", "xxx-large", "larger",
            "smaller" });
}

// A length or percentage with its unit (or 0), as a font size must be
// written inside the shorthand.
bool IsSizeLength(const QString& word)
{
    static const QRegularExpression length(
        QStringLiteral("^[+]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?(px|pt|pc|in|cm|mm|q|Q|em|ex|ch|rem|cap|"
                       "vw|vh|vmin|vmax|%)$"));
    return word == QLatin1String("0") || length.match(word).hasMatch();
}

// A size keyword as the length browsers give it at the default 16 px.
QString KeywordLength(const QString& word)
{
    static const struct
    {
        const char* keyword;
        const char* length;
    } table[] = { { "xx-small", "9px" }, { "x-small", "10px" }, { "small", "13px" }, { "medium", "16px" },
        { "large", "18px" }, { "x-large", "24px" }, { "xx-large", "32px" }, { "xxx-large", "48px" },
        { "larger", "1.2em" }, { "smaller", "0.8333em" } };
    for (const auto& row : table)
        if (word == QLatin1String(row.keyword)) return QLatin1String(row.length);
    return word;
}

// The longhands of one shorthand value; empty when it does not read.
QString FontLonghands(const QString& value)
{
    const QString v = value.trimmed();
    QString style, variant, weight, stretch, size;
    qsizetype pos = 0;
    auto nextWord = [&](qsizetype& from) {
        while (from < v.size() && v.at(from).isSpace())
            ++from;
        qsizetype to = from;
        while (to < v.size() && !v.at(to).isSpace() && v.at(to) != QLatin1Char('/'))
            ++to;
        return v.mid(from, to - from);
    };
    // Up to four words before the size, in any order.
    for (int words = 0; size.isEmpty(); ++words) {
        qsizetype at = pos;
        const QString word = nextWord(at);
        if (word.isEmpty() || words > 4) return QString();
        pos = at + word.size();
        bool number = false;
        const double w = word.toDouble(&number);
        if (IsSizeKeyword(word) || IsSizeLength(word)) {
            size = word;
        } else if (word == QLatin1String("normal")) {
        } else if (style.isEmpty() && IsOneOf(word, { "italic", "oblique" })) {
            style = word;
            // An oblique angle may follow.
            qsizetype after = pos;
            const QString angle = nextWord(after);
            if (style == QLatin1String("oblique") && angle.endsWith(QLatin1String("deg")))
                pos = after + angle.size();
        } else if (variant.isEmpty() && word == QLatin1String("small-caps")) {
            variant = word;
        } else if (weight.isEmpty()
            && (IsOneOf(word, { "bold", "bolder", "lighter" }) || (number && w >= 1 && w <= 1000))) {
            weight = word;
        } else if (stretch.isEmpty()
            && IsOneOf(word,
                { "ultra-condensed", "extra-condensed", "condensed", "semi-condensed", "semi-expanded",
                    "expanded", "extra-expanded", "ultra-expanded" })) {
            stretch = word;
        } else {
            return QString();
        }
    }
    QString lineHeight = QStringLiteral("normal");
    qsizetype rest = pos;
    while (rest < v.size() && v.at(rest).isSpace())
        ++rest;
    if (rest < v.size() && v.at(rest) == QLatin1Char('/')) {
        ++rest;
        lineHeight = nextWord(rest);
        if (lineHeight.isEmpty()) return QString();
        rest += lineHeight.size();
    }
    const QString family = v.mid(rest).trimmed();
    if (family.isEmpty()) return QString();
    auto or_ = [](const QString& a) { return a.isEmpty() ? QStringLiteral("normal") : a; };
    return QStringLiteral("font-style:%1;font-variant:%2;font-weight:%3;font-stretch:%4;font-size:%5;"
                          "line-height:%6;font-family:%7")
        .arg(or_(style), or_(variant), or_(weight), or_(stretch), KeywordLength(size), lineHeight, family);
}

bool IsCssWideKeyword(const QString& value)
{
    return IsOneOf(value, { "inherit", "initial", "unset", "revert", "revert-layer" });
}

// A number with one of the units the import reads, or none.
bool IsLength(const QString& value, bool negativeAllowed)
{
    static const QRegularExpression length(QStringLiteral(
        "^([+-]?)(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?(px|pt|pc|in|cm|mm|q|Q|em|ex|ch|rem|cap|"
        "vw|vh|vmin|vmax|%)?$"));
    const QRegularExpressionMatch m = length.match(value);
    if (!m.hasMatch()) return false;
    return negativeAllowed || m.captured(1) != QLatin1String("-") || m.captured(2).toDouble() == 0.0;
}

// The name and value of one declaration, trimmed; false when it has no
// name.
bool SplitDeclaration(const QString& declaration, QString& name, QString& value)
{
    const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
    if (colon < 0) return false;
    name = declaration.left(colon).trimmed();
    value = declaration.mid(colon + 1).trimmed();
    return !name.isEmpty();
}

} // namespace

bool IsReadableDeclaration(const QString& name, const QString& text)
{
    // Values in single quotes are read without them.
    const bool quoted
        = text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\''));
    const QString value = quoted ? text.mid(1, text.size() - 2).trimmed() : text;
    if (value.isEmpty()) return false;
    if (IsCssWideKeyword(value)) return true;
    if (name == QLatin1String("font-size")) return IsSizeKeyword(value) || IsLength(value, false);
    if (name == QLatin1String("letter-spacing") || name == QLatin1String("word-spacing"))
        return value == QLatin1String("normal") || IsLength(value, true);
    if (name == QLatin1String("text-anchor")) return IsOneOf(value, { "start", "middle", "end" });
    if (name == QLatin1String("font-weight")) {
        bool number = false;
        const double w = value.toDouble(&number);
        return IsOneOf(value, { "normal", "bold", "bolder", "lighter" }) || (number && w >= 1 && w <= 1000);
    }
    if (name == QLatin1String("fill") || name == QLatin1String("stroke")) {
        QColor colour;
        return IsOneOf(value, { "none", "currentColor", "context-fill", "context-stroke" })
            || value.startsWith(QLatin1String("url(")) || ParseSvgPaint(value, colour);
    }
    return true;
}

QString CascadeDeclarations(const QString& declarations)
{
    const QStringList parts = declarations.split(QLatin1Char(';'));
    // The last readable declaration of each name.
    QHash<QString, qsizetype> last;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString name, value;
        if (SplitDeclaration(parts[i], name, value) && IsReadableDeclaration(name, value))
            last.insert(name, i);
    }
    QStringList kept;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString name, value;
        if (!SplitDeclaration(parts[i], name, value)) continue;
        if (last.value(name, -1) == i) kept.append(parts[i].trimmed());
    }
    return kept.join(QLatin1Char(';'));
}

QString ReadCssSelector(const QString& text, qsizetype& pos)
{
    QString out;
    const qsizetype n = text.size();
    while (pos < n && text.at(pos) != QLatin1Char('{')) {
        const QChar c = text.at(pos);
        if (c != QLatin1Char('\\')) {
            out.append(c);
            ++pos;
            continue;
        }
        ++pos;
        const qsizetype start = pos;
        // A code runs to the next blank; a "{" also ends it, so that an
        // escape at the end of a selector does not swallow the rule.
        while (pos < n && !text.at(pos).isSpace() && text.at(pos) != QLatin1Char('{'))
            ++pos;
        bool ok = false;
        const uint code = QStringView(text).mid(start, pos - start).toUInt(&ok, 16);
        const char32_t ch = ok && code <= 0x10FFFF ? char32_t(code) : 0;
        out.append(QString::fromUcs4(&ch, 1));
        if (pos < n && text.at(pos).isSpace()) ++pos;
    }
    return out;
}

QMap<QString, QString> CollectInheritedStyle(const SvgElement& element)
{
    QMap<QString, QString> map;
    for (SvgNode n = element; n.isElement(); n = n.parentNode()) {
        const QStringList declarations = ExpandFontShorthand(n.toElement().attribute(QStringLiteral("style")))
                                             .split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Within one attribute the last declaration of a name wins, as in
        // CSS; a nearer element's declarations stand before its ancestors'.
        QMap<QString, QString> own;
        for (const QString& d : declarations) {
            const QStringList parts = d.split(QLatin1Char(':'));
            if (parts.size() != 2) continue;
            const QString name = parts[0].trimmed();
            const QString value = parts[1].trimmed();
            if (IsReadableDeclaration(name, value)) own.insert(name, value);
        }
        for (auto it = own.constBegin(); it != own.constEnd(); ++it)
            if (!map.contains(it.key())) map.insert(it.key(), it.value());
    }
    return map;
}

QString DeclarationValue(const QString& declarations, const QString& name)
{
    // The last declaration of the name wins, as a later one overrides an
    // earlier one in CSS (a "font" shorthand expanded before a "font-size"
    // gives way to it).
    QString value;
    bool found = false;
    for (const QString& declaration : declarations.split(QLatin1Char(';'))) {
        QString n, v;
        if (!SplitDeclaration(declaration, n, v) || n != name || !IsReadableDeclaration(n, v)) continue;
        value = v;
        found = true;
    }
    if (!found) return QString();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    return value;
}

QString ExpandFontShorthand(const QString& declarations)
{
    if (!declarations.contains(QLatin1String("font"))) return declarations;
    QStringList out;
    bool changed = false;
    for (const QString& declaration : declarations.split(QLatin1Char(';'))) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0 || declaration.left(colon).trimmed() != QLatin1String("font")) {
            out.append(declaration);
            continue;
        }
        changed = true;
        const QString longhands = FontLonghands(declaration.mid(colon + 1));
        if (!longhands.isEmpty()) out.append(longhands);
    }
    return changed ? out.join(QLatin1Char(';')) : declarations;
}
