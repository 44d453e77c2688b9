#pragma once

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

// The body readers, given the header's counts and where the body begins.
ModelShape* AsciiPlyReader(
    const char* data, size_t size, int32_t vertexCount, int32_t faceCount, size_t bodyOffset);
ModelShape* BinaryPlyReader(const char* data, size_t size, int32_t vertexCount, int32_t faceCount,
    size_t bodyOffset, bool littleEndian);
