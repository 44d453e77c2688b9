/*
 * Finds characters by Unicode category that could disturb a displayed name, and escapes them as
 * visible code points.
 */
#include "net/rest/RestDisplayText.h"

#include <QStringView>

bool IsUnprintableNameCharacter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

bool HasUnprintableNameCharacters(const QString& name)
{
    // Works on whole code points, because half of a surrogate pair would not show the category of
    // a format character beyond U+FFFF.
    for (const char32_t c : QStringView(name).toUcs4()) {
        if (IsUnprintableNameCharacter(c)) return true;
    }
    return false;
}

QString RestPrintableName(const QString& name)
{
    QString shown;
    shown.reserve(name.size());
    for (const char32_t c : QStringView(name).toUcs4()) {
        if (IsUnprintableNameCharacter(c))
            shown += QStringLiteral("\\u{") + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0')
                + u'}';
        else
            shown += QString::fromUcs4(&c, 1);
    }
    return shown;
}
