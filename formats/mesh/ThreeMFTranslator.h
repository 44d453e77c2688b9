#pragma once

#include "core/Matrix3.h"
#include "formats/mesh/MeshImport.h"
#include "formats/registry/Translator.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <utility>

class ModelShape;
class QXmlStreamReader;
class ZipReader;

// A placed reference to an object: a build item or a component.
struct ThreeMFComponent
{
    int32_t objectId = 0;
    Matrix3 transform;
};

// An object of the resources: a mesh with at least one triangle (owned by
// the object table), else its components.
struct ThreeMFObject
{
    ModelShape* mesh = nullptr;
    QList<ThreeMFComponent> components;
};

// 3MF packages: the model part's objects (meshes and components) placed by
// its build items, in millimetres.
class ThreeMFTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("3MF File"); }
    Shape* Import(const char* data, size_t size) override;

    using ObjectTable = QHash<int32_t, ThreeMFObject>;

    // One model document into a new model or model group, or null.
    ModelShape* ReadModel(const QByteArray& xml);
    static float UnitScale(const QString& unit);
    // Twelve numbers (linear part row by row, then the translation, which
    // takes the unit scale); fewer leave the identity.
    static Matrix3 ParseTransform(const QString& text, float scale);

    // Set when the progress callback asks to stop; the import then tries no
    // further model part.
    bool cancelled = false;

private:
    Shape* ImportPackage(const char* data, size_t size);
    // The markup of a model part, inflated piece by piece; empty when the
    // part is missing, damaged or too large, or the import was stopped.
    QByteArray ReadPart(ZipReader& zip, int index);
    void ReadObject(QXmlStreamReader& reader, float scale, int total, ObjectTable& objects);
    ModelShape* ReadMesh(QXmlStreamReader& reader, float scale, int total);
    void ReadBuild(QXmlStreamReader& reader, float scale, QList<ThreeMFComponent>& items);
    // Asks the progress callback at an offset of the model text; false
    // (and cancelled) to stop.
    bool Progress(qint64 offset, qint64 length);
    void ReportLeftOut(const ModelShape* result, const MeshPlacement& placed);
    // A message of the import: a warning, or critical; the import says
    // why it gave nothing unless one was given.
    void Say(bool warning, const QString& text);

    // While a package part is read: progress goes from inflating (the first
    // half of the part's size) to reading its markup (the second half).
    qint64 partSize = 0;
    bool inflating = false;
    UnusableTriangles unusable;
    bool partCut = false;
    bool said = false;
    // Model parts tried, and those past their size bound (name, bytes).
    int partsTried = 0;
    QList<std::pair<QString, qint64>> partsTooLarge;
};
