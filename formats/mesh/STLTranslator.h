#pragma once

#include "formats/registry/Translator.h"

#include <memory>

class ModelShape;
class UnusableTriangles;

// Binary and ASCII STL into one model, coordinates taken as millimetres.
class STLTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("STL File"); }
    Shape* Import(const char* data, size_t size) override;

private:
    ModelShape* ReadBinary(const char* data, size_t size);
    ModelShape* ReadAscii(const char* data, size_t size);
    // The closing steps, with a word on the triangles left out; null when
    // they were all there was.
    ModelShape* Finish(std::unique_ptr<ModelShape> model, const UnusableTriangles& unusable);
    // Says which line of an ASCII file does not give its three numbers.
    ModelShape* NotThreeNumbers(qint64 line, const char* text);
};
