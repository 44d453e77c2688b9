#include "formats/registry/ExportLeftOut.h"

#include "shapes/Shape.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

QString Tr(const char* text, int n)
{
    return QCoreApplication::translate("ImportExport", text, nullptr, n);
}

} // namespace

void ExportLeftOut::Add(const Shape* shape)
{
    if (!shape) return;
    switch (shape->GetType()) {
    case ShapeType::Bitmap:
        ++pictures;
        break;
    case ShapeType::Model:
        ++models;
        break;
    default:
        break;
    }
}

QString ExportLeftOut::Text(const QString& format) const
{
    QStringList lines;
    if (pictures > 0)
        lines << Tr("%n picture(s) were left out: %1 files hold no pictures.", pictures).arg(format);
    if (models > 0)
        lines << Tr("%n 3-D model(s) were left out: %1 files hold no 3-D models.", models).arg(format);
    return lines.join(QLatin1Char('\n'));
}
