#pragma once

#include "formats/registry/Translator.h"

// HP-GL plotter files: every pen-down run of the absolute plot commands and
// absolute arcs becomes a path on the current layer, a pen-down at a single
// point a tiny dot. Pens and every other instruction are ignored.
class HPGLTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("HPGL Plot"); }
    Shape* Import(const char* data, size_t size) override;
};
