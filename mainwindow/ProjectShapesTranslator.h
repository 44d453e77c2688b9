#pragma once

#include "formats/registry/Translator.h"

// Imports the shapes of the current page of a project, template or shapes
// document as one group, leaving its operations and other pages behind.
// It serves the registry's "CNC" entry only while no format library gives
// that entry a translator of its own (InstallProjectShapesTranslator).
class ProjectShapesTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("CNC"); }
    Shape* Import(const char* data, size_t size) override;
};

void InstallProjectShapesTranslator();
