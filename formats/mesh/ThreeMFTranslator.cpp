#include "formats/mesh/ThreeMFTranslator.h"

#include "formats/mesh/MeshImport.h"
#include "net/bundles/ZipReader.h"
#include "shapes/model/ModelShape.h"

#include <QDebug>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

constexpr uint64_t MaxModelPartSize = 524288000; // 500 MiB

int32_t IntAttribute(const QXmlStreamReader& reader, const char* name)
{
    bool ok = false;
    const int32_t v = reader.attributes().value(QLatin1String(name)).toInt(&ok);
    return ok ? v : 0;
}

float FloatAttribute(const QXmlStreamReader& reader, const char* name)
{
    return reader.attributes().value(QLatin1String(name)).toFloat();
}

void DeleteMeshes(ThreeMFTranslator::ObjectTable& objects)
{
    for (ThreeMFObject& o : objects) {
        delete o.mesh;
        o.mesh = nullptr;
    }
}

} // namespace

Shape* ThreeMFTranslator::Import(const char* data, size_t size)
{
    if (!data || size < 20) return nullptr;
    cancelled = false;
    ZipReader zip(QStringLiteral("import.3mf"), QByteArray::fromRawData(data, qsizetype(size)));
    if (!zip.IsValid()) return nullptr;
    ModelShape* result = nullptr;
    const QByteArray main = zip.ReadFile(QStringLiteral("3D/3dmodel.model"), MaxModelPartSize);
    if (!main.isEmpty()) result = ReadModel(main);
    for (int i = 0; !result && !cancelled && i < zip.FileCount(); ++i) {
        QString name = zip.FileName(i);
        while (name.endsWith(QChar(0)))
            name.chop(1);
        if (!name.endsWith(QLatin1String(".model"), Qt::CaseInsensitive)
            || name.contains(QLatin1String("3dmodel.model")))
            continue;
        const QByteArray part = zip.ReadFile(i, MaxModelPartSize);
        if (!part.isEmpty()) result = ReadModel(part);
    }
    return result;
}

float ThreeMFTranslator::UnitScale(const QString& unit)
{
    if (unit == QLatin1String("inch") || unit == QLatin1String("in")) return 25.4f;
    if (unit == QLatin1String("foot") || unit == QLatin1String("ft")) return 304.8f;
    if (unit == QLatin1String("meter") || unit == QLatin1String("m")) return 1000.0f;
    if (unit == QLatin1String("micron")) return 0.001f;
    return 1.0f;
}

Matrix3 ThreeMFTranslator::ParseTransform(const QString& text, float scale)
{
    Matrix3 m;
    if (text.isEmpty()) return m;
    const QStringList pieces = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() < 12) return m;
    float v[12];
    for (int i = 0; i < 12; ++i)
        v[i] = pieces[i].toFloat();
    m.m11 = v[0], m.m12 = v[1], m.m13 = v[2];
    m.m21 = v[3], m.m22 = v[4], m.m23 = v[5];
    m.m31 = v[6], m.m32 = v[7], m.m33 = v[8];
    m.dx = v[9] * scale, m.dy = v[10] * scale, m.dz = v[11] * scale;
    return m;
}

ModelShape* ThreeMFTranslator::ReadModel(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    const int total = int(qMin<qsizetype>(xml.size(), INT32_MAX));
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("model")) return nullptr;
    const float scale = UnitScale(reader.attributes().value(QLatin1String("unit")).toString().toLower());
    ObjectTable objects;
    QList<ThreeMFComponent> items;
    while (reader.readNextStartElement()) {
        if (cancelled) {
            reader.skipCurrentElement();
        } else if (reader.name() == QLatin1String("resources")) {
            while (reader.readNextStartElement()) {
                if (!cancelled && reader.name() == QLatin1String("object"))
                    ReadObject(reader, scale, total, objects);
                else
                    reader.skipCurrentElement();
            }
        } else if (reader.name() == QLatin1String("build")) {
            ReadBuild(reader, scale, items);
        } else {
            reader.skipCurrentElement();
        }
    }
    if (reader.hasError())
        qDebug().noquote() << "3MF: XML error:" << reader.errorString() << "at line" << reader.lineNumber();
    if (cancelled) {
        DeleteMeshes(objects);
        return nullptr;
    }
    MeshPlacement placed;
    if (!items.isEmpty()) {
        for (const ThreeMFComponent& item : std::as_const(items)) {
            const auto found = objects.constFind(item.objectId);
            if (found == objects.constEnd()) continue;
            if (found->mesh) {
                placed.Place(found->mesh, item.transform);
                continue;
            }
            QSet<int32_t> path { item.objectId };
            for (const ThreeMFComponent& c : found->components)
                CollectComponent(
                    c.objectId, Matrix3::Multiply(c.transform, item.transform), objects, placed, path);
        }
    } else {
        QList<int32_t> ids = objects.keys();
        std::sort(ids.begin(), ids.end());
        for (int32_t id : std::as_const(ids))
            if (ModelShape* mesh = objects.value(id).mesh) placed.Place(mesh, Matrix3());
    }
    DeleteMeshes(objects);
    return placed.TakeResult("3MF");
}

void ThreeMFTranslator::CollectComponent(
    int32_t id, const Matrix3& t, const ObjectTable& objects, MeshPlacement& placed, QSet<int32_t>& path)
{
    if (placed.Exceeded()) return;
    const auto found = objects.constFind(id);
    if (found == objects.constEnd() || path.contains(id)) return;
    path.insert(id);
    if (found->mesh) {
        placed.Place(found->mesh, t);
        return;
    }
    for (const ThreeMFComponent& c : found->components)
        CollectComponent(c.objectId, Matrix3::Multiply(c.transform, t), objects, placed, path);
}

void ThreeMFTranslator::ReadObject(QXmlStreamReader& reader, float scale, int total, ObjectTable& objects)
{
    const int32_t id = IntAttribute(reader, "id");
    ThreeMFObject object;
    while (reader.readNextStartElement()) {
        if (cancelled) {
            reader.skipCurrentElement();
        } else if (reader.name() == QLatin1String("mesh")) {
            // Of several meshes the last one with triangles stands.
            if (ModelShape* mesh = ReadMesh(reader, scale, total)) {
                delete object.mesh;
                object.mesh = mesh;
            }
        } else if (reader.name() == QLatin1String("components")) {
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("component"))
                    object.components.append({ IntAttribute(reader, "objectid"),
                        ParseTransform(
                            reader.attributes().value(QLatin1String("transform")).toString(), scale) });
                reader.skipCurrentElement();
            }
        } else {
            reader.skipCurrentElement();
        }
    }
    auto existing = objects.find(id);
    if (existing != objects.end()) {
        delete existing->mesh;
        *existing = object;
    } else {
        objects.insert(id, object);
    }
}

ModelShape* ThreeMFTranslator::ReadMesh(QXmlStreamReader& reader, float scale, int total)
{
    auto mesh = std::make_unique<ModelShape>();
    QList<Point3> vertices;
    int counter = 0;
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("vertices")) {
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("vertex"))
                    vertices.append(Point3(FloatAttribute(reader, "x") * scale,
                        FloatAttribute(reader, "y") * scale, FloatAttribute(reader, "z") * scale));
                reader.skipCurrentElement();
            }
        } else if (reader.name() == QLatin1String("triangles")) {
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("triangle")) {
                    if (counter % 1000 == 0 && progressCallback
                        && !progressCallback(
                            int32_t(qMin<qint64>(reader.characterOffset(), INT32_MAX)), total)) {
                        cancelled = true;
                        return nullptr;
                    }
                    ++counter;
                    const int32_t v1 = IntAttribute(reader, "v1");
                    const int32_t v2 = IntAttribute(reader, "v2");
                    const int32_t v3 = IntAttribute(reader, "v3");
                    const qsizetype n = vertices.size();
                    if (v1 >= 0 && v2 >= 0 && v3 >= 0 && v1 < n && v2 < n && v3 < n) {
                        const Point3& p1 = vertices[v1];
                        const Point3& p2 = vertices[v2];
                        const Point3& p3 = vertices[v3];
                        mesh->AddTriangle(p1, p2, p3, FaceNormal(p1, p2, p3), 0);
                    }
                }
                reader.skipCurrentElement();
            }
        } else {
            reader.skipCurrentElement();
        }
    }
    if (mesh->Faces.isEmpty()) return nullptr;
    return mesh.release();
}

void ThreeMFTranslator::ReadBuild(QXmlStreamReader& reader, float scale, QList<ThreeMFComponent>& items)
{
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("item"))
            items.append({ IntAttribute(reader, "objectid"),
                ParseTransform(reader.attributes().value(QLatin1String("transform")).toString(), scale) });
        reader.skipCurrentElement();
    }
}
