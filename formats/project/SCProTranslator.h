#pragma once

#include "formats/registry/Translator.h"

class GroupShape;
class ImportBudget;
class PathShape;
class QIODevice;
class QXmlStreamReader;

// The XML drawings of the SignCut Pro cutting software: one path per "Path"
// element, lines and cubic segments on layer 0, scaled by the drawing's
// "Scale". A file that is no such drawing, or holds no path, gives null.
class SCProTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("SignCut Pro"); }
    Shape* Import(const char* data, size_t size) override;

    // True when the root element is "SignCut"; the paths read are then in
    // the result group.
    bool ReadDocument(QIODevice* device);
    bool ReadPath(QXmlStreamReader& xml);
    bool ReadNode(QXmlStreamReader& xml, PathShape* path);

private:
    void ReadImage(QXmlStreamReader& xml);
    Shape* ImportDrawing(const char* data, size_t size);

    float version = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    GroupShape* result = nullptr;
    bool cancelled = false;
    int pathsRead = 0;
    qint64 totalBytes = 0;
    // The budget of the import running.
    ImportBudget* budget = nullptr;
};
