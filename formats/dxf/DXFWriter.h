#pragma once

#include "core/DPoint2.h"
#include "formats/registry/ExportLeftOut.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

class Layer;
class PathShape;
class QIODevice;
class QTextStream;
class Shape;
struct CubicSegment;

// One DXF group: a code and a string, int, float or double value.
struct DxfGroup
{
    int code = 0;
    QVariant value;
};
using DxfGroupList = QList<DxfGroup>;

// The layer a written shape is drawn on: "Layer_<index>" for a shape on one
// of the project's layers, the drawing's own layer "0" for one without.
struct DXFShapeRecord
{
    QString layerName;
    QColor colour;
    int aciIndex = 0;
};

// The fields of a spline entity.
struct DxfSpline
{
    int degree = 3;
    bool periodic = false;
    bool rational = false;
    QList<DPoint2> controlPoints;
    QList<double> weights;
    QList<double> knots;
};

struct DxfPolylineVertex
{
    double x = 0.0;
    double y = 0.0;
    double bulge = 0.0;
};

// Writes shapes as an ASCII DXF drawing, in the legacy form ("AC1009":
// header, one layer table, entities) when the last chosen export type is
// the legacy one, else in the modern form ("AC1021", with handles, the full
// symbol tables, the two standard blocks and the objects section).
class DXFWriter
{
public:
    virtual ~DXFWriter();
    // False when the device failed to take the whole file.
    virtual bool Write(const QList<Shape*>& shapes, QIODevice* device);
    virtual void SetUnits(int unit) = 0;
    // Millimetres per drawing unit.
    virtual float GetUnitScale() const = 0;

    // Enters the shapes whose entities are written: a group through its
    // members, a virtual array as itself (its copies take their sources'
    // layers, whatever the array's own), and the layers they use.
    void AddShapeRecords(Shape* shape);
    // The layer the entities of a shape are drawn on, entered in the layer
    // list on first use.
    const DXFShapeRecord& RecordOf(const Shape* shape);
    QString NextHandle();

    // Sections; each writes through a stream of its own and reports whether
    // the device took everything.
    bool WriteHeader(QIODevice* device);
    bool WriteTables(QIODevice* device);
    bool WriteBlocks(QIODevice* device);
    bool WriteObjects(QIODevice* device);

    // Entities.
    bool WriteShape(Shape* shape, QTextStream& out);
    void WriteEntityStart(QTextStream& out);
    bool WriteEllipse(Shape* shape, QTextStream& out);
    bool WriteCurves(Shape* shape, QTextStream& out);
    bool WriteLwPolyline(PathShape& path, QTextStream& out);
    void WriteSpline(const DxfSpline& spline, QTextStream& out);
    bool WriteFlatPolylines(Shape* shape, QTextStream& out);
    bool WriteArcPolylines(Shape* shape, QTextStream& out);
    void WritePolyline(const QList<DxfPolylineVertex>& vertices, bool closed, QTextStream& out);
    void WriteVertex(double x, double y, double bulge, QTextStream& out);
    double OutX(double x) const { return (xScale * x + xOffset) / GetUnitScale(); }
    double OutY(double y) const { return (yScale * y + yOffset) / GetUnitScale(); }

    float xScale = 1.0f;
    float yScale = 1.0f;
    float xOffset = 0.0f;
    float yOffset = 0.0f;
    int handleCounter = 144;
    // The written shapes in list order, depth first, each once.
    QList<Shape*> recordOrder;
    QSet<const Shape*> recorded;
    // One entry per layer used, in order of first use, and where each name
    // stands in it.
    QList<DXFShapeRecord> layerRecords;
    QHash<QString, qsizetype> layerRecordAt;
    // What the entities section had no place for (pictures, 3-D models).
    ExportLeftOut leftOut;
    bool legacy = false;
    bool exportArcs = true;
    float tolerance = 0.05f;
    // The record of the shape whose entities are being written.
    DXFShapeRecord current;
};

void WriteDxfGroup(QTextStream& out, int code, const QVariant& value);
void WriteDxfGroups(QTextStream& out, const DxfGroupList& groups);
int NearestAciIndex(const QColor& colour);
DxfGroupList MakeLegacyTablesSection(const QList<DXFShapeRecord>& records);
DxfGroupList BuildBlockBeginGroups(const QString& handle, const QString& owner, const QString& name);
DxfGroupList DxfTableHeader(const QString& name, const QString& handle, int count);
DxfGroupList DxfLayerRecord(const QString& name, int colour, const QString& handle);
DxfGroupList DxfLinetypeRecord(const QString& handle, const QString& name, const QString& description);
DxfGroupList DxfBlockRecord(const QString& name, const QString& handle);
// A clamped cubic B-spline that reproduces the chain of segments exactly.
DxfSpline MakeSplineFromBeziers(const QList<CubicSegment>& chain);
// The $INSUNITS value of a unit number.
int DxfInsUnits(int unit);
