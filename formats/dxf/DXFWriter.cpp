#include "formats/dxf/DXFWriter.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/BezierMath.h"
#include "core/CurveFlattening.h"
#include "core/Matrix2.h"
#include "formats/dxf/AciPalette.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/WriterShapes.h"
#include "shapes/parametric/EllipseShape.h"

#include <QDebug>
#include <QFileDevice>
#include <QLocale>
#include <QTextStream>

#include <cmath>
#include <memory>

namespace {

// The device took everything written so far.
bool Healthy(QTextStream& out, QIODevice* device)
{
    out.flush();
    if (out.status() != QTextStream::Ok) return false;
    if (auto* file = qobject_cast<QFileDevice*>(device)) return file->error() == QFileDevice::NoError;
    return true;
}

// The path's vertices in primitive order, a vertex reached twice in a row
// taken once; a closed run repeats its first point at the end.
QList<Point2> RunPoints(const PathShape& path)
{
    QList<Point2> points;
    int last = -1;
    for (const Prim& p : path.prims())
        for (int v : { p.p0, p.p1 }) {
            if (v == last) continue;
            points.append(path.verts()[v].pos);
            last = v;
        }
    return points;
}

// A whole turn as every reader takes it: the double nearest 2 pi, in all its
// digits. The float nearest 2 pi lies 1.75e-7 past one turn, which a reader
// that reduces the parameters modulo a turn takes for an arc of almost
// nothing; eight digits of the double fall short of a turn by 7e-9.
QString WholeTurn()
{
    return QString::number(2.0 * M_PI, 'g', QLocale::FloatingPointShortest);
}

} // namespace

DXFWriter::~DXFWriter() = default;

void WriteDxfGroup(QTextStream& out, int code, const QVariant& value)
{
    out << "  " << code << '\n';
    switch (value.typeId()) {
    case QMetaType::QString:
        out << value.toString();
        break;
    case QMetaType::Int:
        out << value.toInt();
        break;
    case QMetaType::Float:
        out << double(value.toFloat());
        break;
    case QMetaType::Double:
        out << value.toDouble();
        break;
    default:
        qDebug() << "Invalid DXF property type" << value.typeName();
        break;
    }
    out << '\n';
}

void WriteDxfGroups(QTextStream& out, const DxfGroupList& groups)
{
    for (const DxfGroup& g : groups)
        WriteDxfGroup(out, g.code, g.value);
}

int NearestAciIndex(const QColor& colour)
{
    int best = 1;
    int bestSum = INT_MAX;
    for (int i = 1; i <= 255; ++i) {
        const QColor p = AciPalette(i);
        const int dr = colour.red() - p.red();
        const int dg = colour.green() - p.green();
        const int db = colour.blue() - p.blue();
        const int sum = dr * dr + dg * dg + db * db;
        if (sum == 0) return i;
        if (sum < bestSum) {
            bestSum = sum;
            best = i;
        }
    }
    return best;
}

DxfGroupList MakeLegacyTablesSection(const QList<DXFShapeRecord>& records)
{
    DxfGroupList g { { 0, u"SECTION"_qs }, { 2, u"TABLES"_qs }, { 0, u"TABLE"_qs }, { 2, u"LAYER"_qs },
        { 70, int(records.size()) } };
    for (const DXFShapeRecord& r : records)
        g << DxfGroup { 0, u"LAYER"_qs } << DxfGroup { 2, r.layerName } << DxfGroup { 70, 0 }
          << DxfGroup { 62, r.aciIndex } << DxfGroup { 6, u"CONTINUOUS"_qs };
    g << DxfGroup { 0, u"ENDTAB"_qs } << DxfGroup { 0, u"ENDSEC"_qs };
    return g;
}

DxfGroupList BuildBlockBeginGroups(const QString& handle, const QString& owner, const QString& name)
{
    return { { 0, u"BLOCK"_qs }, { 5, handle }, { 330, owner }, { 100, u"AcDbEntity"_qs }, { 8, u"0"_qs },
        { 100, u"AcDbBlockBegin"_qs }, { 2, name }, { 70, 0 }, { 10, 0.0 }, { 20, 0.0 }, { 30, 0.0 },
        { 3, name }, { 1, QString() } };
}

DxfGroupList DxfTableHeader(const QString& name, const QString& handle, int count)
{
    return { { 0, u"TABLE"_qs }, { 2, name }, { 5, handle }, { 330, u"0"_qs }, { 100, u"AcDbSymbolTable"_qs },
        { 70, count } };
}

DxfGroupList DxfLayerRecord(const QString& name, int colour, const QString& handle)
{
    return { { 0, u"LAYER"_qs }, { 5, handle }, { 330, u"2"_qs }, { 100, u"AcDbSymbolTableRecord"_qs },
        { 100, u"AcDbLayerTableRecord"_qs }, { 2, name }, { 70, 0 }, { 62, colour }, { 6, u"CONTINUOUS"_qs },
        { 370, -3 }, { 390, u"F"_qs } };
}

DxfGroupList DxfLinetypeRecord(const QString& handle, const QString& name, const QString& description)
{
    return { { 0, u"LTYPE"_qs }, { 5, handle }, { 330, u"5"_qs }, { 100, u"AcDbSymbolTableRecord"_qs },
        { 100, u"AcDbLinetypeTableRecord"_qs }, { 2, name }, { 70, 0 }, { 3, description }, { 72, 65 },
        { 73, 0 }, { 40, 0.0 } };
}

DxfGroupList DxfBlockRecord(const QString& name, const QString& handle)
{
    return { { 0, u"BLOCK_RECORD"_qs }, { 5, handle }, { 330, u"1"_qs }, { 100, u"AcDbSymbolTableRecord"_qs },
        { 100, u"AcDbBlockTableRecord"_qs }, { 2, name }, { 70, 0 }, { 280, 1 }, { 281, 0 } };
}

DxfSpline MakeSplineFromBeziers(const QList<CubicSegment>& chain)
{
    DxfSpline s;
    for (qsizetype j = 0; j < chain.size(); ++j) {
        const CubicSegment& c = chain[j];
        if (j == 0) {
            s.controlPoints << DPoint2(c.start.x, c.start.y);
            s.weights << 1.0;
            s.knots = { 0, 0, 0, 0, 1, 1, 1, 1 };
        } else {
            s.knots.removeLast();
            const double x = s.knots.last() + 1.0;
            s.knots << x << x << x << x;
        }
        s.controlPoints << DPoint2(c.c0.x, c.c0.y) << DPoint2(c.c1.x, c.c1.y) << DPoint2(c.end.x, c.end.y);
        s.weights << 1.0 << 1.0 << 1.0;
    }
    return s;
}

int DxfInsUnits(int unit)
{
    switch (unit) {
    case 0:
        return 4;
    case 1:
        return 5;
    case 2:
        return 6;
    // Read back as unit 3 by the importer.
    case 3:
        return 8;
    case 4:
        return 1;
    case 5:
        return 2;
    case 6:
        return 7;
    default:
        return 0;
    }
}

QString DXFWriter::NextHandle()
{
    return QString::number(++handleCounter, 16);
}

const DXFShapeRecord& DXFWriter::RecordOf(const Shape* shape)
{
    const Layer* layer = shape ? shape->GetLayer() : nullptr;
    const QString name = layer ? QStringLiteral("Layer_%1").arg(layer->index) : QStringLiteral("0");
    if (const auto at = layerRecordAt.constFind(name); at != layerRecordAt.constEnd())
        return layerRecords[*at];
    layerRecordAt.insert(name, layerRecords.size());
    // Layer "0" is every drawing's own, white on dark, black on light.
    layerRecords.append(layer ? DXFShapeRecord { name, layer->colour, NearestAciIndex(layer->colour) }
                              : DXFShapeRecord { name, {}, 7 });
    return layerRecords.last();
}

void DXFWriter::AddShapeRecords(Shape* shape)
{
    if (!shape) return;
    switch (shape->GetType()) {
    case ShapeType::Group:
        for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
            AddShapeRecords(static_cast<Shape*>(n));
        return;
    case ShapeType::VirtualArray: {
        // The copies are made while the entities are written, after the
        // tables: their layers, those of the sources (groups through their
        // members), are entered now.
        QList<Shape*> sources = static_cast<ArrayShape*>(shape)->Sources;
        for (qsizetype i = 0; i < sources.size(); ++i) {
            Shape* source = sources[i];
            if (source->GetType() == ShapeType::Group)
                for (MinNode* n = static_cast<GroupShape*>(source)->Children.head; n; n = n->next)
                    sources.append(static_cast<Shape*>(n));
            else
                RecordOf(source);
        }
        break;
    }
    default:
        RecordOf(shape);
        break;
    }
    if (!recorded.contains(shape)) {
        recorded.insert(shape);
        recordOrder.append(shape);
    }
}

bool DXFWriter::Write(const QList<Shape*>& shapes, QIODevice* device)
{
    const Preferences* prefs = theApp.preferences;
    handleCounter = 144;
    SetUnits(prefs ? prefs->DXFUnits : 0);
    legacy = prefs && IsLegacyDxfFormat(prefs->LastExportType);
    exportArcs = prefs ? prefs->DXFExportArcs : true;
    tolerance = prefs ? prefs->OutputTolerance : 0.05f;
    xScale = yScale = 1.0f;
    xOffset = yOffset = 0.0f;
    if (prefs && prefs->mirrorX) {
        xScale = -1.0f;
        xOffset = theApp.workArea.viewSize.width;
    }
    if (prefs && prefs->mirrorY) {
        yScale = -1.0f;
        yOffset = theApp.workArea.viewSize.height;
    }
    recordOrder.clear();
    recorded.clear();
    layerRecords.clear();
    layerRecordAt.clear();
    leftOut.Clear();
    for (Shape* s : shapes)
        AddShapeRecords(s);

    if (!device || !WriteHeader(device) || !WriteTables(device)) return false;
    if (!legacy && !WriteBlocks(device)) return false;
    {
        QTextStream out(device);
        out.setRealNumberNotation(QTextStream::SmartNotation);
        out.setRealNumberPrecision(8);
        WriteDxfGroup(out, 0, u"SECTION"_qs);
        WriteDxfGroup(out, 2, u"ENTITIES"_qs);
        for (Shape* s : std::as_const(recordOrder)) {
            WriteShape(s, out);
            if (!Healthy(out, device)) return false;
        }
        WriteDxfGroup(out, 0, u"ENDSEC"_qs);
        if (legacy) WriteDxfGroup(out, 0, u"EOF"_qs);
        if (!Healthy(out, device)) return false;
    }
    return legacy || WriteObjects(device);
}

bool DXFWriter::WriteHeader(QIODevice* device)
{
    const Preferences* prefs = theApp.preferences;
    DxfGroupList g { { 0, u"SECTION"_qs }, { 2, u"HEADER"_qs }, { 9, u"$ACADVER"_qs },
        { 1, legacy ? u"AC1009"_qs : u"AC1021"_qs }, { 9, u"$DWGCODEPAGE"_qs }, { 3, u"ansi_1252"_qs } };
    if (!legacy) g << DxfGroup { 9, u"$HANDSEED"_qs } << DxfGroup { 5, u"20000"_qs };
    g << DxfGroup { 9, u"$INSUNITS"_qs } << DxfGroup { 70, DxfInsUnits(prefs ? prefs->DXFUnits : 0) }
      << DxfGroup { 0, u"ENDSEC"_qs };
    QTextStream out(device);
    WriteDxfGroups(out, g);
    return Healthy(out, device);
}

bool DXFWriter::WriteTables(QIODevice* device)
{
    QTextStream out(device);
    if (legacy) {
        WriteDxfGroups(out, MakeLegacyTablesSection(layerRecords));
        return Healthy(out, device);
    }
    DxfGroupList g { { 0, u"SECTION"_qs }, { 2, u"TABLES"_qs } };
    g << DxfTableHeader(u"VPORT"_qs, u"8"_qs, 1) << DxfGroup { 0, u"ENDTAB"_qs };
    g << DxfTableHeader(u"LTYPE"_qs, u"5"_qs, 3) << DxfLinetypeRecord(u"14"_qs, u"ByBlock"_qs, {})
      << DxfLinetypeRecord(u"15"_qs, u"ByLayer"_qs, {})
      << DxfLinetypeRecord(u"16"_qs, u"Continuous"_qs, u"Solid line"_qs) << DxfGroup { 0, u"ENDTAB"_qs };
    const bool ownLayer = layerRecordAt.contains(u"0"_qs);
    g << DxfTableHeader(u"LAYER"_qs, u"2"_qs, int(layerRecords.size()) + (ownLayer ? 0 : 1))
      << DxfLayerRecord(u"0"_qs, 7, u"10"_qs);
    // Layer "0" has its fixed record above.
    for (const DXFShapeRecord& r : std::as_const(layerRecords))
        if (r.layerName != u"0") g << DxfLayerRecord(r.layerName, r.aciIndex, NextHandle());
    g << DxfGroup { 0, u"ENDTAB"_qs };
    g << DxfTableHeader(u"STYLE"_qs, u"3"_qs, 3) << DxfGroup { 0, u"ENDTAB"_qs };
    g << DxfTableHeader(u"VIEW"_qs, u"6"_qs, 0) << DxfGroup { 0, u"ENDTAB"_qs };
    g << DxfTableHeader(u"UCS"_qs, u"7"_qs, 0) << DxfGroup { 0, u"ENDTAB"_qs };
    g << DxfTableHeader(u"APPID"_qs, u"9"_qs, 1)
      << DxfGroupList { { 0, u"APPID"_qs }, { 5, u"12"_qs }, { 330, u"9"_qs },
             { 100, u"AcDbSymbolTableRecord"_qs }, { 100, u"AcDbRegAppTableRecord"_qs }, { 2, u"ACAD"_qs },
             { 70, 0 }, { 0, u"ENDTAB"_qs } };
    g << DxfTableHeader(u"DIMSTYLE"_qs, u"A"_qs, 1)
      << DxfGroupList { { 100, u"AcDbDimStyleTable"_qs }, { 71, 1 }, { 0, u"ENDTAB"_qs } };
    g << DxfTableHeader(u"BLOCK_RECORD"_qs, u"1"_qs, 2) << DxfBlockRecord(u"*Model_Space"_qs, u"1F"_qs)
      << DxfBlockRecord(u"*Paper_Space"_qs, u"1E"_qs) << DxfGroup { 0, u"ENDTAB"_qs }
      << DxfGroup { 0, u"ENDSEC"_qs };
    WriteDxfGroups(out, g);
    return Healthy(out, device);
}

bool DXFWriter::WriteBlocks(QIODevice* device)
{
    auto blockEnd = [](const QString& handle, const QString& owner) {
        return DxfGroupList { { 0, u"ENDBLK"_qs }, { 5, handle }, { 330, owner }, { 100, u"AcDbEntity"_qs },
            { 8, u"0"_qs }, { 100, u"AcDbBlockEnd"_qs } };
    };
    DxfGroupList g { { 0, u"SECTION"_qs }, { 2, u"BLOCKS"_qs } };
    g << BuildBlockBeginGroups(u"20"_qs, u"1F"_qs, u"*Model_Space"_qs) << blockEnd(u"21"_qs, u"1F"_qs)
      << BuildBlockBeginGroups(u"1C"_qs, u"1E"_qs, u"*Paper_Space"_qs) << blockEnd(u"1D"_qs, u"1E"_qs)
      << DxfGroup { 0, u"ENDSEC"_qs };
    QTextStream out(device);
    WriteDxfGroups(out, g);
    return Healthy(out, device);
}

bool DXFWriter::WriteObjects(QIODevice* device)
{
    const DxfGroupList g { { 0, u"SECTION"_qs }, { 2, u"OBJECTS"_qs }, { 0, u"DICTIONARY"_qs },
        { 5, u"C"_qs }, { 330, u"0"_qs }, { 100, u"AcDbDictionary"_qs }, { 281, 1 }, { 3, u"ACAD_GROUP"_qs },
        { 350, u"D"_qs }, { 0, u"DICTIONARY"_qs }, { 5, u"D"_qs }, { 330, u"C"_qs },
        { 100, u"AcDbDictionary"_qs }, { 281, 1 }, { 0, u"ENDSEC"_qs }, { 0, u"EOF"_qs } };
    QTextStream out(device);
    WriteDxfGroups(out, g);
    return Healthy(out, device);
}

bool DXFWriter::WriteShape(Shape* shape, QTextStream& out)
{
    if (!shape) return false;
    switch (shape->GetType()) {
    case ShapeType::Ellipse:
        current = RecordOf(shape);
        return WriteEllipse(shape, out);
    case ShapeType::Bitmap:
    case ShapeType::Model:
        leftOut.Add(shape);
        return true;
    case ShapeType::Group: {
        // A member that cannot be written does not keep the others out.
        bool all = true;
        for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
            all = WriteShape(static_cast<Shape*>(n), out) && all;
        return all;
    }
    case ShapeType::VirtualArray: {
        // Each copy as its source would be written, on its source's layer.
        bool all = true;
        for (const std::unique_ptr<Shape>& copy : GetCopyVector(static_cast<ArrayShape*>(shape)))
            all = WriteShape(copy.get(), out) && all;
        return all;
    }
    default:
        current = RecordOf(shape);
        return legacy ? WriteFlatPolylines(shape, out) : WriteCurves(shape, out);
    }
}

void DXFWriter::WriteEntityStart(QTextStream& out)
{
    WriteDxfGroup(out, 5, NextHandle());
    if (!legacy) WriteDxfGroup(out, 100, u"AcDbEntity"_qs);
    WriteDxfGroup(out, 8, current.layerName);
    if (!legacy) WriteDxfGroup(out, 6, u"Continuous"_qs);
    WriteDxfGroup(out, 62, current.aciIndex);
    if (!legacy) WriteDxfGroup(out, 370, -1);
}

bool DXFWriter::WriteEllipse(Shape* shape, QTextStream& out)
{
    const auto* e = static_cast<const EllipseShape*>(shape);
    const Matrix2 w = shape->GetWorldTransform();
    float rotation = 0.0f, shear = 0.0f;
    Point2 t, s;
    w.Decompose(rotation, t, s, shear);
    const float scale = GetUnitScale();
    if (std::abs(e->Rx - e->Ry) < 0.0001f && std::abs(std::abs(s.x) - std::abs(s.y)) < 0.000001f
        && std::abs(shear) < 0.00001f) {
        WriteDxfGroup(out, 0, u"CIRCLE"_qs);
        WriteEntityStart(out);
        if (!legacy) WriteDxfGroup(out, 100, u"AcDbCircle"_qs);
        WriteDxfGroup(out, 10, float(OutX(t.x)));
        WriteDxfGroup(out, 20, float(OutY(t.y)));
        WriteDxfGroup(out, 30, 0.0f);
        WriteDxfGroup(out, 40, std::abs(s.x) * e->Rx / scale);
        return true;
    }
    if (legacy) return WriteFlatPolylines(shape, out);
    if (std::abs(shear) >= 0.00001f) return WriteCurves(shape, out);
    const DPoint2 a(double(e->Rx) * w.m11, double(e->Rx) * w.m12);
    const DPoint2 b(double(e->Ry) * w.m21, double(e->Ry) * w.m22);
    const double la = std::hypot(a.x, a.y);
    const double lb = std::hypot(b.x, b.y);
    const DPoint2 major = la >= lb ? a : b;
    const double longer = std::max(la, lb);
    const float ratio = longer > 0.0 ? float(std::min(la, lb) / longer) : 1.0f;
    WriteDxfGroup(out, 0, u"ELLIPSE"_qs);
    WriteEntityStart(out);
    WriteDxfGroup(out, 100, u"AcDbEllipse"_qs);
    WriteDxfGroup(out, 10, float(OutX(t.x)));
    WriteDxfGroup(out, 20, float(OutY(t.y)));
    WriteDxfGroup(out, 30, 0.0f);
    WriteDxfGroup(out, 11, float(major.x * xScale / scale));
    WriteDxfGroup(out, 21, float(major.y * yScale / scale));
    WriteDxfGroup(out, 31, 0.0f);
    WriteDxfGroup(out, 40, ratio);
    WriteDxfGroup(out, 41, 0.0f);
    WriteDxfGroup(out, 42, WholeTurn());
    return true;
}

bool DXFWriter::WriteCurves(Shape* shape, QTextStream& out)
{
    PathShape* p = shape->GetPath();
    if (!p || p->prims().isEmpty()) return false;
    std::unique_ptr<PathShape> c(static_cast<PathShape*>(p->Clone(nullptr)));
    c->SetTransform(shape->GetWorldTransform());
    c->BakeTransform(0);
    std::vector<std::unique_ptr<PathShape>> runs = GetSubPaths(*c);
    QList<PathShape*> list;
    for (const auto& r : runs)
        list.append(r.get());
    if (list.isEmpty()) list.append(c.get());
    for (PathShape* run : std::as_const(list)) {
        if (run->IsAllLines())
            WriteLwPolyline(*run, out);
        else
            WriteSpline(MakeSplineFromBeziers(GetWorldCubics(*run)), out);
    }
    return true;
}

bool DXFWriter::WriteLwPolyline(PathShape& path, QTextStream& out)
{
    if (path.verts().size() < 2 || path.prims().isEmpty()) return false;
    const Matrix2 w = path.GetWorldTransform();
    const QList<Point2> points = RunPoints(path);
    WriteDxfGroup(out, 0, u"LWPOLYLINE"_qs);
    WriteEntityStart(out);
    WriteDxfGroup(out, 100, u"AcDbPolyline"_qs);
    WriteDxfGroup(out, 90, int(points.size()));
    WriteDxfGroup(out, 70, path.IsClosed() ? 1 : 0);
    for (const Point2& p : points) {
        const Point2 q = w.Map(p);
        WriteDxfGroup(out, 10, float(OutX(q.x)));
        WriteDxfGroup(out, 20, float(OutY(q.y)));
        WriteDxfGroup(out, 30, 0.0);
    }
    return true;
}

void DXFWriter::WriteSpline(const DxfSpline& spline, QTextStream& out)
{
    WriteDxfGroup(out, 0, u"SPLINE"_qs);
    WriteEntityStart(out);
    WriteDxfGroup(out, 100, u"AcDbSpline"_qs);
    WriteDxfGroup(out, 70, (spline.periodic ? 2 : 0) + (spline.rational ? 4 : 0));
    WriteDxfGroup(out, 71, spline.degree);
    WriteDxfGroup(out, 72, int(spline.knots.size()));
    WriteDxfGroup(out, 73, int(spline.controlPoints.size()));
    WriteDxfGroup(out, 74, 0);
    for (double k : spline.knots)
        WriteDxfGroup(out, 40, k);
    for (const DPoint2& p : spline.controlPoints) {
        WriteDxfGroup(out, 10, OutX(p.x));
        WriteDxfGroup(out, 20, OutY(p.y));
        WriteDxfGroup(out, 30, 0.0);
    }
    for (double wgt : spline.weights)
        WriteDxfGroup(out, 41, wgt);
}

bool DXFWriter::WriteFlatPolylines(Shape* shape, QTextStream& out)
{
    PathShape* p = shape->GetPath();
    if (!p || p->verts().size() < 2 || p->prims().isEmpty()) return false;
    if (exportArcs) return WriteArcPolylines(shape, out);
    for (const std::unique_ptr<PathShape>& run : GetWorldSubPaths(shape, tolerance)) {
        WriteDxfGroup(out, 0, u"POLYLINE"_qs);
        WriteEntityStart(out);
        WriteDxfGroup(out, 70, run->IsClosed() ? 1 : 0);
        WriteDxfGroup(out, 66, 1);
        WriteDxfGroup(out, 10, 0.0f);
        WriteDxfGroup(out, 20, 0.0f);
        WriteDxfGroup(out, 30, 0.0f);
        for (const Point2& q : RunPoints(*run))
            WriteVertex(q.x, q.y, 0.0, out);
        WriteDxfGroup(out, 0, u"SEQEND"_qs);
        ++handleCounter;
    }
    return true;
}

bool DXFWriter::WriteArcPolylines(Shape* shape, QTextStream& out)
{
    PathShape* p = shape->GetPath();
    if (!p || p->prims().isEmpty()) return false;
    const Matrix2 w = shape->GetWorldTransform();
    auto map = [&](const Point2& q) { return w.Map(DPoint2(q.x, q.y)); };
    const QList<Vert>& verts = p->verts();
    QList<DxfPolylineVertex> list;
    int last = -1;
    int runStart = p->prims().first().p0;
    const bool flipped = xScale * yScale < 0.0f;
    for (const Prim& prim : p->prims()) {
        const int s = prim.p0, e = prim.p1;
        if (last != -1 && s != last) {
            WritePolyline(list, last == runStart, out);
            list.clear();
            runStart = s;
        }
        const DPoint2 p0 = map(verts[s].pos);
        const DPoint2 p3 = map(verts[e].pos);
        if (prim.type != Prim::Bezier) {
            if (last != s) list.append({ p0.x, p0.y, 0.0 });
            if (last != e) list.append({ p3.x, p3.y, 0.0 });
        } else {
            const DPoint2 p1 = map(verts[s].c0);
            const DPoint2 p2 = map(verts[e].c1);
            DPoint2 m;
            double radius = 0.0;
            if (BezierArcFit(p0, p1, p2, p3, m, radius)) {
                if (last != s) list.append({ p0.x, p0.y, 0.0 });
                const DPoint2 u = DPoint2(p0.x - m.x, p0.y - m.y).Normalized();
                const DPoint2 v = DPoint2(p3.x - m.x, p3.y - m.y).Normalized();
                double theta = std::acos(std::clamp(u.x * v.x + u.y * v.y, -1.0, 1.0));
                if ((u.x * v.y - u.y * v.x) * (flipped ? -1.0 : 1.0) < 0.0) theta = -theta;
                list.last().bulge = std::tan(theta / 4.0);
                list.append({ p3.x, p3.y, 0.0 });
            } else {
                QList<DPoint2> points;
                FlattenBezier(p0, p1, p2, p3, double(tolerance), points);
                for (qsizetype i = last == s ? 1 : 0; i < points.size(); ++i)
                    list.append({ points[i].x, points[i].y, 0.0 });
            }
        }
        last = e;
    }
    if (!list.isEmpty()) WritePolyline(list, runStart == last, out);
    return true;
}

void DXFWriter::WritePolyline(const QList<DxfPolylineVertex>& vertices, bool closed, QTextStream& out)
{
    WriteDxfGroup(out, 0, u"POLYLINE"_qs);
    WriteEntityStart(out);
    qsizetype n = vertices.size();
    if (closed && n > 1 && vertices.last().x == vertices.first().x && vertices.last().y == vertices.first().y)
        --n;
    WriteDxfGroup(out, 70, closed ? 1 : 0);
    WriteDxfGroup(out, 66, 1);
    WriteDxfGroup(out, 10, 0.0f);
    WriteDxfGroup(out, 20, 0.0f);
    WriteDxfGroup(out, 30, 0.0f);
    for (qsizetype i = 0; i < n; ++i)
        WriteVertex(vertices[i].x, vertices[i].y, vertices[i].bulge, out);
    WriteDxfGroup(out, 0, u"SEQEND"_qs);
    ++handleCounter;
}

void DXFWriter::WriteVertex(double x, double y, double bulge, QTextStream& out)
{
    WriteDxfGroup(out, 0, u"VERTEX"_qs);
    WriteDxfGroup(out, 5, NextHandle());
    WriteDxfGroup(out, 8, current.layerName);
    WriteDxfGroup(out, 10, OutX(x));
    WriteDxfGroup(out, 20, OutY(y));
    WriteDxfGroup(out, 30, 0.0);
    if (bulge != 0.0) WriteDxfGroup(out, 42, bulge);
}
