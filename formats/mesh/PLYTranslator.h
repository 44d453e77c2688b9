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
// false stops the reading, which then gives null) and counts the triangles
// it leaves out for their corners.
struct PlyReading
{
    Translator::ProgressCallback progress;
    UnusableTriangles unusable;
    bool stopped = false;
};

// The body readers, given the header's counts and where the body begins.
ModelShape* AsciiPlyReader(const char* data, size_t size, int32_t vertexCount, int32_t faceCount,
    size_t bodyOffset, PlyReading* reading = nullptr);
ModelShape* BinaryPlyReader(const char* data, size_t size, int32_t vertexCount, int32_t faceCount,
    size_t bodyOffset, bool littleEndian, PlyReading* reading = nullptr);
