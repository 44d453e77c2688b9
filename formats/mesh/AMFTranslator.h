#pragma once

#include "core/Matrix3.h"
#include "core/Point3.h"
#include "formats/mesh/MeshImport.h"
#include "formats/registry/Translator.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class ModelShape;
class QXmlStreamReader;

// One placed reference of a constellation, to an object or a constellation.
struct AMFInstance
{
    QString objectId;
    Matrix3 transform;
};

// AMF documents: objects of coloured volumes, placed by constellations (or,
// without any, every object where it stands), in millimetres.
class AMFTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("AMF File"); }
    Shape* Import(const char* data, size_t size) override;

    using ObjectTable = QHash<QString, QList<ModelShape*>>;
    using MaterialTable = QHash<QString, uint16_t>;
    using ConstellationTable = QHash<QString, QList<AMFInstance>>;

    static float UnitScale(const QString& unit);
    // The colour element as a face colour: bit 15 set, 0-31 per channel.
    static uint16_t ReadColor(QXmlStreamReader& reader);

    int32_t triangleCount = 0;
    bool cancelled = false;
    // Triangles left out of this import for a corner that is not usable.
    UnusableTriangles unusable;

private:
    Shape* ImportFile(const char* data, size_t size);
    void ReadObject(QXmlStreamReader& reader, float scale, int total, ObjectTable& objects,
        const MaterialTable& materials);
    // Appends one model per volume with a face.
    void ReadMesh(QXmlStreamReader& reader, float scale, int total, const MaterialTable& materials,
        QList<ModelShape*>& out);
    void ReadVertices(QXmlStreamReader& reader, float scale, int total, QList<Point3>& vertices);
    ModelShape* ReadVolume(
        QXmlStreamReader& reader, const QList<Point3>& vertices, int total, uint16_t colour);
    static void ReadConstellation(QXmlStreamReader& reader, float scale, QList<AMFInstance>& instances);
};
