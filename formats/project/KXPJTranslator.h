#pragma once

#include "formats/registry/Translator.h"

// Projects, templates and shapes documents of this program and of its
// product family: the shapes of the page the project reader leaves current
// (later pages come as groups of their own) are handed back as one group,
// mirrored into the current axis directions. Operations and settings of the
// file are left behind.
class KXPJTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("CNC"); }
    Shape* Import(const char* data, size_t size) override;
};
