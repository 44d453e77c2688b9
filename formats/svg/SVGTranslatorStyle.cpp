#include "formats/svg/SVGTranslator.h"

#include "formats/svg/SvgColor.h"
#include "formats/svg/SvgCss.h"
#include "formats/svg/SvgTree.h"

#include <QSet>

#include <algorithm>

bool SVGTranslator::ParseStyle(const SvgElement& element, QColor& colour, bool& noPaint) const
{
    // Stroke before fill at every level; an element's own "none" does not
    // stop the climb, so its group's colour still reaches it.
    for (SvgElement e = element; !e.isNull();) {
        // Of the declarations of one name the last readable one counts, as
        // in the class rules.
        // Most elements have no style of their own: nothing to cascade.
        const QString own = e.attribute(QLatin1String("style"));
        const QString style = own.isEmpty() ? own : CascadeDeclarations(own);
        if (!style.isEmpty() && ParseStyleDeclarations(style, colour, noPaint)) return true;
        const QString classes = GetClassStyle(e);
        if (!classes.isEmpty() && ParseStyleDeclarations(classes, colour, noPaint)) return true;
        for (const char* name : { "stroke", "fill" }) {
            const QString value = e.attribute(QLatin1String(name));
            if (value.isEmpty()) continue;
            noPaint = false;
            if (ParseSvgPaint(value, colour)) return true;
            noPaint = true;
        }
        const SvgNode parent = e.parentNode();
        if (!parent.isElement()) break;
        e = parent.toElement();
    }
    return false;
}

QString SVGTranslator::GetClassStyle(const SvgElement& element) const
{
    if (classStyles.isEmpty()) return QString();
    const QString attribute = element.attribute(QStringLiteral("class"));
    if (attribute.isEmpty()) return QString();
    // Class rules weigh the same, so the one later in the sheet wins, not
    // the class named later in the attribute. Text entered without its
    // rules counts as coming before the sheet's.
    QList<SvgClassRule> rules;
    QSet<QString> seen;
    for (const QString& part : attribute.split(QLatin1Char(' '))) {
        const QString name = part.trimmed();
        if (seen.contains(name)) continue;
        seen.insert(name);
        auto sheet = classRules.constFind(name);
        if (sheet != classRules.constEnd()) {
            rules.append(sheet.value());
            continue;
        }
        auto it = classStyles.constFind(name);
        if (it != classStyles.constEnd()) rules.append(SvgClassRule { -1, it.value() });
    }
    if (rules.isEmpty()) return QString();
    std::stable_sort(rules.begin(), rules.end(),
        [](const SvgClassRule& a, const SvgClassRule& b) { return a.order < b.order; });
    QStringList bodies;
    for (const SvgClassRule& rule : rules)
        bodies.append(rule.body);
    return CascadeDeclarations(bodies.join(QLatin1Char(';')));
}

void SVGTranslator::ParseStyleSheet(const SvgElement& element)
{
    const QString text = element.text();
    const qsizetype n = text.size();
    qsizetype pos = 0;
    auto skipBlanks = [&] {
        while (pos < n && text.at(pos).isSpace())
            ++pos;
    };
    for (;;) {
        skipBlanks();
        if (pos >= n) return;
        const QChar c = text.at(pos);
        // Class rules only; any other selector, a comment or another at-rule
        // ends what can be understood of the sheet.
        if (c != QLatin1Char('.')
            && !(c == QLatin1Char('@') && QStringView(text).mid(pos + 1, 9) == QLatin1String("font-face")))
            return;
        const QStringList selectors = ReadCssSelector(text, pos).split(QLatin1Char(','), Qt::SkipEmptyParts);
        skipBlanks();
        if (pos >= n || text.at(pos) != QLatin1Char('{')) return;
        qsizetype close = text.indexOf(QLatin1Char('}'), pos + 1);
        if (close < 0) close = n;
        const QString body = ExpandFontShorthand(text.mid(pos + 1, close - pos - 1).trimmed());
        const int order = classRuleCount++;
        for (const QString& selector : selectors) {
            QString key = selector.trimmed();
            if (key.startsWith(QLatin1Char('.'))) key.remove(0, 1);
            classRules[key].append(SvgClassRule { order, body });
            auto it = classStyles.find(key);
            if (it == classStyles.end()) {
                classStyles.insert(key, body);
            } else {
                if (!it->endsWith(QLatin1Char(';'))) it->append(QLatin1Char(';'));
                it->append(body);
            }
        }
        pos = close + 1;
    }
}

float SVGTranslator::CurrentFontSize() const
{
    return fontSizes.isEmpty() ? 16.0f : fontSizes.last();
}

void SVGTranslator::PushFontSize(const SvgElement& element)
{
    const QString name = QStringLiteral("font-size");
    QString text = element.attribute(name);
    if (text.isEmpty()) {
        const QString classes = GetClassStyle(element);
        if (!classes.isEmpty()) text = DeclarationValue(classes, name);
    }
    if (text.isEmpty()) {
        const QString style = element.attribute(QLatin1String("style"));
        if (!style.isEmpty()) text = DeclarationValue(ExpandFontShorthand(style), name);
    }

    const float p = CurrentFontSize();
    float size = p;
    float v = 0.0f;
    SvgLengthUnit unit;
    if (!text.isEmpty() && SplitLength(text, v, unit)) {
        const float P = pixelSize;
        float result = p;
        switch (unit) {
        case SvgLengthUnit::None:
        case SvgLengthUnit::Px:
            result = v;
            break;
        case SvgLengthUnit::Percent:
            result = v / 100.0f * p;
            break;
        case SvgLengthUnit::Em:
            result = v * p;
            break;
        case SvgLengthUnit::Ex:
        case SvgLengthUnit::Ch:
            result = v * p * 0.5f;
            break;
        case SvgLengthUnit::Cap:
            result = v * p * 0.7f;
            break;
        case SvgLengthUnit::Mm:
            result = v / P;
            break;
        case SvgLengthUnit::Cm:
            result = 10.0f * v / P;
            break;
        case SvgLengthUnit::In:
            result = 25.4f * v / P;
            break;
        case SvgLengthUnit::Q:
            result = 0.25f * v / P;
            break;
        case SvgLengthUnit::Pt:
            result = v * pointSize / P;
            break;
        case SvgLengthUnit::Pc:
            result = 12.0f * v * pointSize / P;
            break;
        case SvgLengthUnit::Vw:
            result = v / 100.0f * viewportWidth;
            break;
        case SvgLengthUnit::Vh:
            result = v / 100.0f * viewportHeight;
            break;
        case SvgLengthUnit::Vmin:
            result = v / 100.0f * std::min(viewportWidth, viewportHeight);
            break;
        case SvgLengthUnit::Vmax:
            result = v / 100.0f * std::max(viewportWidth, viewportHeight);
            break;
        case SvgLengthUnit::Rem:
            result = v * (fontSizes.isEmpty() ? 16.0f : fontSizes.first());
            break;
        }
        if (result >= 0.0f) size = result;
    }
    fontSizes.append(size);
}
