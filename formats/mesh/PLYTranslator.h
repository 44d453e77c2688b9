#pragma once

#include "formats/mesh/MeshImport.h"
#include "formats/registry/Translator.h"

class ModelShape;

// PLY polygon files (ASCII, binary of either byte order) into one model: the
// vertex positions and face index lists of the common layout only.
class PLYTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("PLY File"); }
    Shape* Import(const char* data, size_t size) override;
};

// What a body reader tells its translator: it asks progress (byte offsets;
// false stops the reading, which then gives null), holds what it reads in
// the import's budget (when one is given; past it the reading stops and
// gives null), counts the triangles it leaves out for their corners, and
// how many vertices and faces it read before the data ended.
struct PlyReading
{
    Translator::ProgressCallback progress;
    ImportBudget* budget = nullptr;
    UnusableTriangles unusable;
    qint64 verticesRead = 0;
    qint64 facesRead = 0;
    bool stopped = false;
};

// The body readers, given the header's counts and where the body begins.
ModelShape* AsciiPlyReader(const char* data, size_t size, qint64 vertexCount, qint64 faceCount,
    size_t bodyOffset, PlyReading* reading = nullptr);
ModelShape* BinaryPlyReader(const char* data, size_t size, qint64 vertexCount, qint64 faceCount,
    size_t bodyOffset, bool littleEndian, PlyReading* reading = nullptr);
