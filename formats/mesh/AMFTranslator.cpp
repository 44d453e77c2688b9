#include "formats/mesh/AMFTranslator.h"

#include "formats/mesh/MeshAssembly.h"
#include "formats/mesh/MeshImport.h"
#include "formats/registry/ImportBudget.h"
#include "formats/registry/XmlReadingGauge.h"
#include "shapes/model/ModelShape.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>

namespace {

float ElementFloat(QXmlStreamReader& reader)
{
    return reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed().toFloat();
}

int ElementInt(QXmlStreamReader& reader)
{
    return reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed().toInt();
}

int Channel(float c)
{
    const float v = c * 31.0f;
    const int r = int(v >= 0 ? v + 0.5f : v - 0.5f);
    return qBound(0, r, 31);
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("AMFTranslator", text);
}

QString Title()
{
    return Tr("AMF Import");
}

// The meshes of the object table are the import's until it returns, also
// when it ends in an exception.
struct ObjectTableOwner
{
    AMFTranslator::ObjectTable& objects;
    ~ObjectTableOwner()
    {
        for (const QList<ModelShape*>& list : std::as_const(objects))
            qDeleteAll(list);
    }
};

struct MeshListOwner
{
    QList<ModelShape*>& list;
    ~MeshListOwner() { qDeleteAll(list); }
};

} // namespace

float AMFTranslator::UnitScale(const QString& unit)
{
    if (unit == QLatin1String("inch") || unit == QLatin1String("in")) return 25.4f;
    if (unit == QLatin1String("feet") || unit == QLatin1String("foot") || unit == QLatin1String("ft"))
        return 304.8f;
    if (unit == QLatin1String("meter") || unit == QLatin1String("m")) return 1000.0f;
    if (unit == QLatin1String("micrometer") || unit == QLatin1String("micron")) return 0.001f;
    return 1.0f;
}

uint16_t AMFTranslator::ReadColor(QXmlStreamReader& reader)
{
    float r = 0, g = 0, b = 0;
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("r"))
            r = ElementFloat(reader);
        else if (reader.name() == QLatin1String("g"))
            g = ElementFloat(reader);
        else if (reader.name() == QLatin1String("b"))
            b = ElementFloat(reader);
        else
            reader.skipCurrentElement();
    }
    return uint16_t(0x8000 + 1024 * Channel(b) + 32 * Channel(g) + Channel(r));
}

Shape* AMFTranslator::Import(const char* data, size_t size)
{
    if (!data) return nullptr;
    if (size < 20) {
        ReportCritical(Title(), TooShortText(size));
        return nullptr;
    }
    // One budget for the reading and the placing of the copies.
    ImportBudgetScope scope(*this, qint64(size));
    return scope.Run([&] { return ImportFile(data, size); });
}

Shape* AMFTranslator::ImportFile(const char* data, size_t size)
{
    triangleCount = 0;
    cancelled = false;
    unusable = UnusableTriangles();
    const QByteArray bytes = QByteArray::fromRawData(data, qsizetype(size));
    const int total = int(qMin<size_t>(size, INT32_MAX));
    // The XML reader's own work on the markup is not bounded from outside
    // once it has a tag: a file that would take more is not read.
    if (const QString refusal = XmlReadingGauge::Refusal(bytes, Budget()); !refusal.isEmpty()) {
        ReportCritical(Title(), NoModelText(refusal));
        return nullptr;
    }
    // The readers read the file as a device, a piece at a time: given the
    // bytes whole, each would hold all of their text at once.
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&device);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("amf")) {
        ReportCritical(
            Title(), NoModelText(Tr("The file is not an AMF file: its first element is not amf.")));
        return nullptr;
    }
    const float scale = UnitScale(reader.attributes().value(QLatin1String("unit")).toString().toLower());

    // Materials first, so that volumes may name materials defined after them.
    MaterialTable materials;
    {
        QBuffer passDevice;
        passDevice.setData(bytes);
        passDevice.open(QIODevice::ReadOnly);
        QXmlStreamReader pass(&passDevice);
        if (pass.readNextStartElement() && pass.name() == QLatin1String("amf")) {
            while (pass.readNextStartElement()) {
                if (pass.name() != QLatin1String("material")) {
                    pass.skipCurrentElement();
                    continue;
                }
                const QString id = pass.attributes().value(QLatin1String("id")).toString();
                uint16_t colour = 0;
                while (pass.readNextStartElement()) {
                    if (pass.name() == QLatin1String("color"))
                        colour = ReadColor(pass);
                    else
                        pass.skipCurrentElement();
                }
                materials.insert(id, colour);
            }
        }
    }

    ObjectTable objects;
    const ObjectTableOwner owner { objects };
    ConstellationTable constellations;
    while (reader.readNextStartElement()) {
        if (cancelled) {
            reader.skipCurrentElement();
        } else if (reader.name() == QLatin1String("object")) {
            ReadObject(reader, scale, total, objects, materials);
        } else if (reader.name() == QLatin1String("constellation")) {
            const QString id = reader.attributes().value(QLatin1String("id")).toString();
            QList<AMFInstance> instances;
            ReadConstellation(reader, scale, instances);
            constellations.insert(id, instances);
        } else {
            reader.skipCurrentElement();
        }
    }
    if (reader.hasError())
        qDebug().noquote() << "AMF: XML error:" << reader.errorString() << "at line" << reader.lineNumber();
    if (cancelled) return nullptr;

    // The placements as a graph, counted before anything is copied: a few
    // kilobytes of constellations of constellations place billions of copies.
    MeshAssembly assembly;
    QHash<QString, int> objectNodes;
    QHash<QString, int> constellationNodes;
    for (auto o = objects.cbegin(); o != objects.cend(); ++o)
        objectNodes.insert(o.key(), assembly.AddObject({ o->cbegin(), o->cend() }));
    for (auto c = constellations.cbegin(); c != constellations.cend(); ++c)
        constellationNodes.insert(c.key(), assembly.AddAssembly());
    // An id names an object first, else a constellation; ids naming nothing are left out.
    auto node = [&](const QString& id) {
        const auto object = objectNodes.constFind(id);
        if (object != objectNodes.cend()) return *object;
        return constellationNodes.value(id, -1);
    };
    for (auto c = constellations.cbegin(); c != constellations.cend(); ++c) {
        const int assemblyNode = constellationNodes.value(c.key());
        for (const AMFInstance& i : *c)
            if (const int n = node(i.objectId); n >= 0) assembly.AddPart(assemblyNode, n, i.transform);
    }
    if (!constellations.isEmpty()) {
        QSet<QString> nested;
        for (const QList<AMFInstance>& list : std::as_const(constellations))
            for (const AMFInstance& i : list)
                if (!objects.contains(i.objectId)) nested.insert(i.objectId);
        QStringList ids = constellations.keys();
        std::sort(ids.begin(), ids.end());
        for (const QString& cid : std::as_const(ids)) {
            if (nested.contains(cid)) continue;
            for (const AMFInstance& outer : constellations.value(cid))
                if (const int n = node(outer.objectId); n >= 0) assembly.AddTop(n, outer.transform);
        }
    } else {
        QStringList ids = objects.keys();
        std::sort(ids.begin(), ids.end());
        for (const QString& id : std::as_const(ids))
            assembly.AddTop(objectNodes.value(id), Matrix3());
    }
    const MeshAssembly::Bound bound = assembly.Measure();
    if (bound != MeshAssembly::Bound::None) {
        ReportCritical(Title(), MeshAssembly::BoundText(bound, Tr("constellations")));
        return nullptr;
    }
    MeshPlacement placed(Budget());
    assembly.Expand(placed);
    ModelShape* result = placed.TakeResult("AMF");
    QStringList leftOut;
    if (placed.Cut() && result) leftOut << placed.CutText(Tr("constellations"));
    if (const QString text = unusable.Text(); !text.isEmpty()) leftOut << text;
    if (placed.Unusable() > 0) leftOut << placed.UnusableText();
    if (!leftOut.isEmpty()) {
        if (result)
            ReportWarning(Title(), leftOut.join(QLatin1Char('\n')));
        else
            ReportCritical(Title(), leftOut.join(QLatin1Char('\n')));
    } else if (!result && !(Budget() && Budget()->Stopped())) {
        ReportCritical(Title(), NoModelText(Tr("The file holds no mesh that can be read.")));
    }
    return result;
}

void AMFTranslator::ReadObject(
    QXmlStreamReader& reader, float scale, int total, ObjectTable& objects, const MaterialTable& materials)
{
    const QString id = reader.attributes().value(QLatin1String("id")).toString();
    QList<ModelShape*> meshes;
    const MeshListOwner owner { meshes };
    while (reader.readNextStartElement()) {
        if (!cancelled && reader.name() == QLatin1String("mesh"))
            ReadMesh(reader, scale, total, materials, meshes);
        else
            reader.skipCurrentElement();
    }
    auto existing = objects.find(id);
    if (existing == objects.end()) existing = objects.insert(id, {});
    qDeleteAll(*existing);
    *existing = std::exchange(meshes, {});
}

void AMFTranslator::ReadMesh(
    QXmlStreamReader& reader, float scale, int total, const MaterialTable& materials, QList<ModelShape*>& out)
{
    QList<Point3> vertices;
    while (reader.readNextStartElement()) {
        if (cancelled) {
            reader.skipCurrentElement();
        } else if (reader.name() == QLatin1String("vertices")) {
            ReadVertices(reader, scale, total, vertices);
        } else if (reader.name() == QLatin1String("volume")) {
            const uint16_t start
                = materials.value(reader.attributes().value(QLatin1String("materialid")).toString(), 0);
            if (ModelShape* mesh = ReadVolume(reader, vertices, total, start)) out.append(mesh);
        } else {
            reader.skipCurrentElement();
        }
    }
}

void AMFTranslator::ReadVertices(QXmlStreamReader& reader, float scale, int total, QList<Point3>& vertices)
{
    while (reader.readNextStartElement()) {
        // Long vertex lists ask as often as triangles do.
        if (!cancelled && vertices.size() % 1000 == 999 && progressCallback
            && !progressCallback(int32_t(qMin<qint64>(reader.characterOffset(), INT32_MAX)), total))
            cancelled = true;
        if (cancelled || reader.name() != QLatin1String("vertex")) {
            reader.skipCurrentElement();
            continue;
        }
        Point3 p;
        while (reader.readNextStartElement()) {
            if (reader.name() != QLatin1String("coordinates")) {
                reader.skipCurrentElement();
                continue;
            }
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("x"))
                    p.x = ElementFloat(reader);
                else if (reader.name() == QLatin1String("y"))
                    p.y = ElementFloat(reader);
                else if (reader.name() == QLatin1String("z"))
                    p.z = ElementFloat(reader);
                else
                    reader.skipCurrentElement();
            }
        }
        vertices.append(p * scale);
    }
}

ModelShape* AMFTranslator::ReadVolume(
    QXmlStreamReader& reader, const QList<Point3>& vertices, int total, uint16_t colour)
{
    auto mesh = std::make_unique<ModelShape>();
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("color")) {
            colour = ReadColor(reader);
        } else if (reader.name() == QLatin1String("triangle")) {
            if (triangleCount % 1000 == 0 && progressCallback
                && !progressCallback(int32_t(qMin<qint64>(reader.characterOffset(), INT32_MAX)), total)) {
                cancelled = true;
                reader.skipCurrentElement();
                return nullptr;
            }
            ++triangleCount;
            int v[3] = { -1, -1, -1 };
            uint16_t triangleColour = colour;
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("v1"))
                    v[0] = ElementInt(reader);
                else if (reader.name() == QLatin1String("v2"))
                    v[1] = ElementInt(reader);
                else if (reader.name() == QLatin1String("v3"))
                    v[2] = ElementInt(reader);
                else if (reader.name() == QLatin1String("color"))
                    triangleColour = ReadColor(reader);
                else
                    reader.skipCurrentElement();
            }
            const qsizetype n = vertices.size();
            if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[0] >= n || v[1] >= n || v[2] >= n) continue;
            const Point3& p1 = vertices[v[0]];
            const Point3& p2 = vertices[v[1]];
            const Point3& p3 = vertices[v[2]];
            if (!unusable.Accept(p1, p2, p3)) continue;
            mesh->AddTriangle(p1, p2, p3, FaceNormal(p1, p2, p3), triangleColour);
        } else {
            reader.skipCurrentElement();
        }
    }
    if (mesh->Faces.isEmpty()) return nullptr;
    return mesh.release();
}

void AMFTranslator::ReadConstellation(QXmlStreamReader& reader, float scale, QList<AMFInstance>& instances)
{
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("instance")) {
            reader.skipCurrentElement();
            continue;
        }
        const QString id = reader.attributes().value(QLatin1String("objectid")).toString();
        float dx = 0, dy = 0, dz = 0, rx = 0, ry = 0, rz = 0;
        while (reader.readNextStartElement()) {
            const auto name = reader.name();
            if (name == QLatin1String("deltax"))
                dx = ElementFloat(reader);
            else if (name == QLatin1String("deltay"))
                dy = ElementFloat(reader);
            else if (name == QLatin1String("deltaz"))
                dz = ElementFloat(reader);
            else if (name == QLatin1String("rx"))
                rx = ElementFloat(reader);
            else if (name == QLatin1String("ry"))
                ry = ElementFloat(reader);
            else if (name == QLatin1String("rz"))
                rz = ElementFloat(reader);
            else
                reader.skipCurrentElement();
        }
        Matrix3 x, y, z;
        x.SetRotationX(rx);
        y.SetRotationY(ry);
        z.SetRotationZ(rz);
        Matrix3 t = Matrix3::Multiply(Matrix3::Multiply(x, y), z);
        t.SetTranslation(Point3(dx, dy, dz) * scale);
        instances.append({ id, t });
    }
}
