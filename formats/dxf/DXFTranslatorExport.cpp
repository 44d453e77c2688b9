#include "formats/dxf/DXFTranslator.h"

bool DXFTranslator::Export(const QList<Shape*>& shapes, QIODevice* device)
{
    return Write(shapes, device);
}
