#include "formats/mesh/ThreeMFTranslator.h"

#include "formats/mesh/MeshAssembly.h"
#include "formats/mesh/XmlMarkupFilter.h"
#include "formats/registry/ImportBudget.h"
#include "formats/registry/XmlReadingGauge.h"
#include "net/bundles/ZipReader.h"
#include "shapes/model/ModelShape.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QScopeGuard>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

constexpr uint64_t MaxModelPartSize = 524288000; // 500 MiB
// No tag of a model part comes near this; an attribute that does would be
// held by the XML reader whole, twice over.
constexpr qsizetype MaxTagLength = 1 << 20;
// Inflated bytes between two progress reports.
constexpr qint64 InflateProgressStep = 1 << 20;

QString Tr(const char* text)
{
    return QCoreApplication::translate("ThreeMFTranslator", text);
}

QString Title()
{
    return Tr("3MF Import");
}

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

// The meshes of the object table are the reader's until it returns, also
// when it ends in an exception.
struct ObjectTableOwner
{
    ThreeMFTranslator::ObjectTable& objects;
    ~ObjectTableOwner()
    {
        for (ThreeMFObject& o : objects)
            delete std::exchange(o.mesh, nullptr);
    }
};

// A part in UTF-16 has no byte-wise markup to filter.
bool LooksLikeUtf16(QByteArrayView start)
{
    if (start.size() < 2) return false;
    const auto b0 = uchar(start[0]), b1 = uchar(start[1]);
    return (b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF) || b0 == 0 || b1 == 0;
}

} // namespace

Shape* ThreeMFTranslator::Import(const char* data, size_t size)
{
    if (!data) return nullptr;
    if (size < 20) {
        ReportCritical(Title(), TooShortText(size));
        return nullptr;
    }
    // One budget for the reading and the placing of the copies.
    ImportBudgetScope scope(*this, qint64(size));
    return scope.Run([&] { return ImportPackage(data, size); });
}

Shape* ThreeMFTranslator::ImportPackage(const char* data, size_t size)
{
    cancelled = false;
    partCut = false;
    unusable = UnusableTriangles();
    said = false;
    partsTried = 0;
    partsTooLarge.clear();
    ZipReader zip(QStringLiteral("import.3mf"), QByteArray::fromRawData(data, qsizetype(size)));
    if (!zip.IsValid()) {
        Say(false, NoModelText(Tr("The file does not open as a 3MF package (a zip archive).")));
        return nullptr;
    }
    ModelShape* result = nullptr;
    const int main = zip.IndexOf(QStringLiteral("3D/3dmodel.model"));
    if (main >= 0) {
        const QByteArray part = ReadPart(zip, main);
        if (!part.isEmpty()) result = ReadModel(part);
    }
    for (int i = 0; !result && !cancelled && i < zip.FileCount(); ++i) {
        QString name = zip.FileName(i);
        while (name.endsWith(QChar(0)))
            name.chop(1);
        if (!name.endsWith(QLatin1String(".model"), Qt::CaseInsensitive)
            || name.contains(QLatin1String("3dmodel.model")))
            continue;
        const QByteArray part = ReadPart(zip, i);
        if (!part.isEmpty()) result = ReadModel(part);
    }
    partSize = 0;
    if (cancelled || (Budget() && Budget()->Stopped())) return result;
    if (partCut) {
        const QString text
            = Tr("The model part holds a tag longer than %L1 bytes; it was read up to that tag.")
                  .arg(MaxTagLength);
        Say(result, result ? text : text + QLatin1Char(' ') + Tr("Nothing was imported."));
    }
    // Parts past the bound are named, whether another part gave the model
    // or none did.
    constexpr qint64 MiB = 1024 * 1024;
    for (const auto& [name, bytes] : std::as_const(partsTooLarge)) {
        const QString text = Tr("The model part %1 unpacks to %L2 MB, more than the %L3 MB a model part may "
                                "take; it was left out.")
                                 .arg(name)
                                 .arg((bytes + MiB - 1) / MiB)
                                 .arg(MaxModelPartSize / MiB);
        Say(result, result ? text : NoModelText(text));
    }
    if (!result && !said)
        Say(false,
            NoModelText(partsTried == 0 ? Tr("The package holds no model part (3D/3dmodel.model).")
                                        : Tr("The model part holds no mesh that can be read.")));
    return result;
}

void ThreeMFTranslator::Say(bool warning, const QString& text)
{
    said = true;
    if (warning)
        ReportWarning(Title(), text);
    else
        ReportCritical(Title(), text);
}

QByteArray ThreeMFTranslator::ReadPart(ZipReader& zip, int index)
{
    ++partsTried;
    const uint64_t size = zip.FileSize(index);
    if (size > MaxModelPartSize) {
        partsTooLarge.append({ zip.FileName(index), qint64(size) });
        return {};
    }
    if (size == 0) return {};
    partSize = qint64(size);
    XmlMarkupFilter filter(MaxTagLength);
    QByteArray raw;
    bool filtering = true;
    bool first = true;
    qint64 inflated = 0;
    qint64 reported = 0;
    inflating = true;
    const bool whole = zip.ReadChunks(index, MaxModelPartSize, [&](QByteArrayView piece) {
        if (first) {
            filtering = !LooksLikeUtf16(piece);
            first = false;
        }
        if (filtering) {
            if (!filter.Add(piece)) return false;
        } else {
            raw.append(piece);
        }
        inflated += piece.size();
        if (inflated - reported >= InflateProgressStep) {
            reported = inflated;
            if (!Progress(inflated, partSize)) return false;
        }
        return true;
    });
    inflating = false;
    if (cancelled) return {};
    if (filtering && filter.Cut()) {
        // Read up to the tag, as up to an XML error.
        partCut = true;
        return filter.Take();
    }
    if (!whole) {
        // Past the bound while it was unpacked, the directory having said
        // less.
        if (inflated > qint64(MaxModelPartSize)) partsTooLarge.append({ zip.FileName(index), inflated });
        return {};
    }
    return filtering ? filter.Take() : raw;
}

bool ThreeMFTranslator::Progress(qint64 offset, qint64 length)
{
    if (!progressCallback) return true;
    qint64 done = offset, total = length;
    if (partSize > 0) {
        // Inflating counts bytes of the part, reading counts characters of
        // its markup: one sweep over both.
        total = partSize;
        const qint64 half = partSize / 2;
        done = inflating ? offset / 2
                         : half + (length > 0 ? qint64(double(offset) / double(length) * half) : 0);
    }
    if (progressCallback(int32_t(qMin<qint64>(done, INT32_MAX)), int32_t(qMin<qint64>(total, INT32_MAX))))
        return true;
    cancelled = true;
    return false;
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
    // The part unpacked is held while it is read.
    ImportBudget* budget = Budget();
    if (budget && !budget->Hold(xml.size())) return nullptr;
    const auto giveBack = qScopeGuard([&] {
        if (budget) budget->Release(xml.size());
    });
    // The XML reader's own work on the markup is not bounded from outside
    // once it has a tag: a part that would take more is not read.
    if (const QString refusal = XmlReadingGauge::Refusal(xml, budget); !refusal.isEmpty()) {
        Say(false, NoModelText(refusal));
        return nullptr;
    }
    // The part is read as a device, a piece at a time: given the bytes
    // whole, the reader would hold all of their text at once.
    QBuffer device;
    device.setData(xml);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&device);
    const int total = int(qMin<qsizetype>(xml.size(), INT32_MAX));
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("model")) return nullptr;
    const float scale = UnitScale(reader.attributes().value(QLatin1String("unit")).toString().toLower());
    ObjectTable objects;
    const ObjectTableOwner owner { objects };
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
    if (cancelled) return nullptr;

    // The placements as a graph, counted before anything is copied: every
    // use of an object is placed, each with its own transform.
    MeshAssembly assembly;
    QHash<int32_t, int> nodes;
    for (auto o = objects.cbegin(); o != objects.cend(); ++o)
        nodes.insert(o.key(), o->mesh ? assembly.AddObject({ o->mesh }) : assembly.AddAssembly());
    for (auto o = objects.cbegin(); o != objects.cend(); ++o) {
        if (o->mesh) continue;
        const int node = nodes.value(o.key());
        for (const ThreeMFComponent& c : o->components)
            if (const auto part = nodes.constFind(c.objectId); part != nodes.cend())
                assembly.AddPart(node, *part, c.transform);
    }
    if (!items.isEmpty()) {
        for (const ThreeMFComponent& item : std::as_const(items))
            if (const auto node = nodes.constFind(item.objectId); node != nodes.cend())
                assembly.AddTop(*node, item.transform);
    } else {
        QList<int32_t> ids = objects.keys();
        std::sort(ids.begin(), ids.end());
        for (int32_t id : std::as_const(ids))
            if (objects.value(id).mesh) assembly.AddTop(nodes.value(id), Matrix3());
    }
    const MeshAssembly::Bound bound = assembly.Measure();
    if (bound != MeshAssembly::Bound::None) {
        Say(false, MeshAssembly::BoundText(bound, Tr("components and build items")));
        return nullptr;
    }
    MeshPlacement placed(Budget());
    assembly.Expand(placed);
    ModelShape* result = placed.TakeResult("3MF");
    ReportLeftOut(result, placed);
    return result;
}

void ThreeMFTranslator::ReportLeftOut(const ModelShape* result, const MeshPlacement& placed)
{
    QStringList leftOut;
    if (const QString text = unusable.Text(); !text.isEmpty()) leftOut << text;
    if (placed.Unusable() > 0) leftOut << placed.UnusableText();
    if (placed.Cut() && result) leftOut << placed.CutText(Tr("components and build items"));
    unusable = UnusableTriangles();
    if (leftOut.isEmpty()) return;
    Say(result, leftOut.join(QLatin1Char('\n')));
}

void ThreeMFTranslator::ReadObject(QXmlStreamReader& reader, float scale, int total, ObjectTable& objects)
{
    const int32_t id = IntAttribute(reader, "id");
    ThreeMFObject object;
    std::unique_ptr<ModelShape> mesh;
    while (reader.readNextStartElement()) {
        if (cancelled) {
            reader.skipCurrentElement();
        } else if (reader.name() == QLatin1String("mesh")) {
            // Of several meshes the last one with triangles stands.
            if (ModelShape* read = ReadMesh(reader, scale, total)) mesh.reset(read);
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
    if (existing == objects.end()) existing = objects.insert(id, {});
    delete existing->mesh;
    object.mesh = mesh.release();
    *existing = object;
}

ModelShape* ThreeMFTranslator::ReadMesh(QXmlStreamReader& reader, float scale, int total)
{
    auto mesh = std::make_unique<ModelShape>();
    QList<Point3> vertices;
    int counter = 0;
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("vertices")) {
            while (reader.readNextStartElement()) {
                // Long vertex lists ask as often as triangles do.
                if (vertices.size() % 1000 == 999 && !Progress(reader.characterOffset(), total))
                    return nullptr;
                if (reader.name() == QLatin1String("vertex"))
                    vertices.append(Point3(FloatAttribute(reader, "x") * scale,
                        FloatAttribute(reader, "y") * scale, FloatAttribute(reader, "z") * scale));
                reader.skipCurrentElement();
            }
        } else if (reader.name() == QLatin1String("triangles")) {
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("triangle")) {
                    if (counter % 1000 == 0 && !Progress(reader.characterOffset(), total)) return nullptr;
                    ++counter;
                    const int32_t v1 = IntAttribute(reader, "v1");
                    const int32_t v2 = IntAttribute(reader, "v2");
                    const int32_t v3 = IntAttribute(reader, "v3");
                    const qsizetype n = vertices.size();
                    if (v1 >= 0 && v2 >= 0 && v3 >= 0 && v1 < n && v2 < n && v3 < n) {
                        const Point3& p1 = vertices[v1];
                        const Point3& p2 = vertices[v2];
                        const Point3& p3 = vertices[v3];
                        if (unusable.Accept(p1, p2, p3))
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
