#pragma once

#include <QFontDatabase>
#include <QString>

// The heaviest font a desktop commonly has, by the name the font registry
// gives it: C059 of fonts-urw-base35, whose outlines the font library reads
// slowest, when it is installed; DejaVu Serif otherwise.
inline QString HeavyTestFamily()
{
    for (const QString& family : QFontDatabase::families())
        if (family.startsWith(QLatin1String("C059"))) return family;
    return QStringLiteral("DejaVu Serif");
}
