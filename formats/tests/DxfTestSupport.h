#pragma once

#include "FormatsTestSupport.h"

#include "formats/dxf/DXFTranslator.h"
#include "shapes/text/FontRegistry.h"

#include <QByteArray>
#include <QString>

#include <memory>

// DXF text from pairs written on one line with "~" between code and value and
// between pairs: "0~LINE~10~0~20~0". Each item becomes one line ending in eol.
QByteArray DxfText(const QString& items, const char* eol = "\n");
// A whole file: the header, tables and blocks given (each without its
// SECTION frame, empty for none), then the ENTITIES section and EOF.
QByteArray DxfFile(const QString& entities, const QString& tables = QString(),
    const QString& blocks = QString(), const QString& header = QString());

using DxfResult = ImportResult;
DxfResult ImportDxf(const QByteArray& text, DXFTranslator* translator = nullptr);

// The preferences of a DXF import with the system fonts registered and a
// default font every test machine has.
class DxfImportFixture
{
public:
    DxfImportFixture();
    ~DxfImportFixture();
    DxfImportFixture(const DxfImportFixture&) = delete;
    DxfImportFixture& operator=(const DxfImportFixture&) = delete;

    ScopedPreferences prefs;
    ScopedLayerTable layers;
    QString family;
};
