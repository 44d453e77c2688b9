#pragma once

#include "core/Point3.h"
#include "formats/registry/Translator.h"

#include <QList>

class ImportBudget;
class ModelShape;
class UnusableTriangles;

// Wavefront OBJ geometry: one model per object or group that holds faces,
// several of them as a model group.
class OBJTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("OBJ File"); }
    Shape* Import(const char* data, size_t size) override;

    // Adds one face as a fan of triangles. References are 1-based, negative
    // ones count back from the last point read, 0 is absent; a triangle that
    // uses an absent reference or one naming no point is skipped, and so is
    // one with a corner that is not usable (counted when unusable is given).
    // What it adds is held in the budget when one is given: false once the
    // budget has no room.
    static bool AddFace(ModelShape* model, const QList<Point3>& positions, const QList<Point3>& normals,
        const QList<int32_t>& vertexRefs, const QList<int32_t>& normalRefs,
        UnusableTriangles* unusable = nullptr, ImportBudget* budget = nullptr);

private:
    Shape* ReadFile(const char* data, size_t size, ImportBudget& budget);
};

// OFF and COFF files into one model; colours are ignored.
class OFFTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("OFF File"); }
    Shape* Import(const char* data, size_t size) override;
};
