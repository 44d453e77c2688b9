#pragma once

#include "formats/registry/Translator.h"

class ModelShape;

// Binary and ASCII STL into one model, coordinates taken as millimetres.
class STLTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("STL File"); }
    Shape* Import(const char* data, size_t size) override;

private:
    ModelShape* ReadBinary(const char* data, size_t size);
    ModelShape* ReadAscii(const char* data, size_t size);
};
