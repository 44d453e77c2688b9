#include "cnc/DigitsToInt.h"

#include <QString>

int DigitsToInt(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    return ok ? value : 0;
}
