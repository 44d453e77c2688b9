/*
 * Writes the shapes through Write and, only if that succeeds, warns about anything recorded in
 * leftOut.
 */
#include "formats/dxf/DXFTranslator.h"

#include <QCoreApplication>

bool DXFTranslator::Export(const QList<Shape*>& shapes, QIODevice* device)
{
    const bool written = Write(shapes, device);
    if (written && !leftOut.IsEmpty())
        ReportWarning(QCoreApplication::translate("DXFTranslator", "DXF Export"), leftOut.Text(u"DXF"_qs));
    return written;
}
