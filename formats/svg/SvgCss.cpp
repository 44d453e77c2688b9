#include "formats/svg/SvgCss.h"

#include <QDomElement>
#include <QStringList>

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

QMap<QString, QString> CollectInheritedStyle(const QDomElement& element)
{
    QMap<QString, QString> map;
    for (QDomNode n = element; n.isElement(); n = n.parentNode()) {
        const QStringList declarations
            = n.toElement().attribute(QStringLiteral("style")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& d : declarations) {
            const QStringList parts = d.split(QLatin1Char(':'));
            if (parts.size() != 2) continue;
            const QString name = parts[0].trimmed();
            if (!map.contains(name)) map.insert(name, parts[1].trimmed());
        }
    }
    return map;
}

QString DeclarationValue(const QString& declarations, const QString& name)
{
    const qsizetype at = declarations.indexOf(name);
    if (at < 0) return QString();
    const qsizetype start = at + name.size() + 1;
    if (start > declarations.size()) return QString();
    qsizetype end = declarations.indexOf(QLatin1Char(';'), start);
    if (end < 0) end = declarations.size();
    QString value = declarations.mid(start, end - start);
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    return value;
}
