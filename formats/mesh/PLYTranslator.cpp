#include "formats/mesh/PLYTranslator.h"

#include "formats/mesh/MeshImport.h"
#include "formats/registry/ImportBudget.h"
#include "shapes/model/ModelShape.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QDebug>
#include <QList>

#include <cstring>
#include <memory>

namespace {

constexpr size_t HeaderWindow = 8192;
// Body bytes read between two progress reports.
constexpr size_t ProgressStep = 1 << 18;

// Asks for progress once another step of the body was read; false to stop.
class BodyProgress
{
public:
    BodyProgress(PlyReading* reading, size_t size)
        : reading(reading)
        , size(size)
    {
    }
    bool At(size_t pos)
    {
        if (!reading || !reading->progress || pos - reported < ProgressStep) return true;
        reported = pos;
        if (!reading->progress(int32_t(qMin<size_t>(pos, INT32_MAX)), int32_t(qMin<size_t>(size, INT32_MAX))))
            reading->stopped = true;
        return !reading->stopped;
    }

private:
    PlyReading* reading;
    size_t size;
    size_t reported = 0;
};

// Adds the fan (f1, fk, fk+1) over the indices, dropping triangles that name
// a vertex not read or one that is not usable; false once the budget has no
// room for the next.
bool AddFan(ModelShape& model, const QList<Point3>& vertices, const int32_t* indices, int n,
    UnusableTriangles* unusable, ImportBudget* budget)
{
    for (int k = 1; k + 1 < n; ++k) {
        const int32_t a = indices[0], b = indices[k], c = indices[k + 1];
        const qsizetype count = vertices.size();
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
        const Point3& pa = vertices[a];
        const Point3& pb = vertices[b];
        const Point3& pc = vertices[c];
        if (unusable ? !unusable->Accept(pa, pb, pc)
                     : !IsUsablePoint(pa) || !IsUsablePoint(pb) || !IsUsablePoint(pc))
            continue;
        if (!AddHeldTriangle(budget, model, pa, pb, pc, FaceNormal(pa, pb, pc), 0)) return false;
    }
    return true;
}

QList<QByteArray> Fields(QByteArray line)
{
    return line.simplified().split(' ');
}

ModelShape* Finish(std::unique_ptr<ModelShape> model, const char* kind, qsizetype vertices)
{
    if (model->Faces.isEmpty()) return nullptr;
    FinishMeshImport(model.get());
    qDebug().noquote() << QStringLiteral("PLY Import (%1):").arg(QLatin1String(kind)) << vertices
                       << "vertices," << model->Faces.size() << "faces";
    return model.release();
}

// Lines of a text from a start offset, without copying the whole body.
class TextLines
{
public:
    TextLines(const char* data, size_t size, size_t start)
        : data(data)
        , size(size)
        , pos(start)
    {
    }
    bool AtEnd() const { return pos >= size; }
    size_t Position() const { return pos; }
    QByteArray Next()
    {
        const char* s = data + pos;
        const void* nl = std::memchr(s, '\n', size - pos);
        const size_t len = nl ? size_t(static_cast<const char*>(nl) - s) : size - pos;
        pos += nl ? len + 1 : len;
        return QByteArray(s, qsizetype(len));
    }

private:
    const char* data;
    size_t size;
    size_t pos;
};

} // namespace

Shape* PLYTranslator::Import(const char* data, size_t size)
{
    if (!data) return nullptr;
    const QString title = QCoreApplication::translate("PLYTranslator", "PLY Import");
    if (size <= 9 || std::memcmp(data, "ply", 3) != 0) {
        ReportCritical(title,
            NoModelText(QCoreApplication::translate("PLYTranslator", "The file does not begin with ply.")));
        return nullptr;
    }
    bool binary = false;
    bool littleEndian = true;
    qint64 vertexCount = 0;
    qint64 faceCount = 0;
    size_t bodyOffset = 0;
    const size_t window = qMin(size, HeaderWindow);
    TextLines lines(data, window, 0);
    while (!lines.AtEnd()) {
        const QByteArray line = lines.Next().trimmed();
        if (line.startsWith("format ")) {
            if (line.contains("binary_little_endian")) {
                binary = true;
                littleEndian = true;
            } else if (line.contains("binary_big_endian")) {
                binary = true;
                littleEndian = false;
            }
        } else if (line.startsWith("element vertex ")) {
            vertexCount = HeaderCount(QByteArrayView(line).sliced(15));
        } else if (line.startsWith("element face ")) {
            faceCount = HeaderCount(QByteArrayView(line).sliced(13));
        } else if (line == "end_header") {
            // The first occurrence anywhere counts, a comment holding it too.
            const qsizetype at = QByteArrayView(data, qsizetype(size)).indexOf("end_header");
            size_t p = size_t(at) + 10;
            while (p < size && (data[p] == '\r' || data[p] == '\n'))
                ++p;
            bodyOffset = p;
            break;
        }
    }
    if (vertexCount <= 0 || bodyOffset == 0) {
        ReportCritical(title,
            NoModelText(bodyOffset == 0
                    ? QCoreApplication::translate(
                        "PLYTranslator", "The file's header does not end (end_header).")
                    : QCoreApplication::translate("PLYTranslator", "The file's header counts no vertices.")));
        return nullptr;
    }
    ImportBudgetScope scope(*this, qint64(size));
    return scope.Run([&]() -> Shape* {
        PlyReading reading;
        reading.progress = progressCallback;
        reading.budget = &scope.Budget();
        ModelShape* model = binary
            ? BinaryPlyReader(data, size, vertexCount, faceCount, bodyOffset, littleEndian, &reading)
            : AsciiPlyReader(data, size, vertexCount, faceCount, bodyOffset, &reading);
        if (reading.stopped || scope.Budget().Stopped()) return model;
        bool said = false;
        // A header counting more than the body holds: the faces were cut
        // off, or never there (the face lines were read as vertices).
        if (reading.verticesRead < vertexCount || reading.facesRead < faceCount) {
            const bool vertices = reading.verticesRead < vertexCount;
            const QString text = CountPastFileText(vertices ? MeshElement::Vertices : MeshElement::Faces,
                vertices ? vertexCount : faceCount, vertices ? reading.verticesRead : reading.facesRead,
                model);
            said = true;
            if (model)
                ReportWarning(title, text);
            else
                ReportCritical(title, text);
        }
        if (const QString text = reading.unusable.Text(); !text.isEmpty()) {
            said = true;
            if (model)
                ReportWarning(title, text);
            else
                ReportCritical(title, text);
        }
        if (!model && !said)
            ReportCritical(title,
                NoModelText(QCoreApplication::translate("PLYTranslator",
                    "The file holds no face of three corners or more on the vertices it gives.")));
        return model;
    });
}

ModelShape* AsciiPlyReader(const char* data, size_t size, qint64 vertexCount, qint64 faceCount,
    size_t bodyOffset, PlyReading* reading)
{
    auto model = std::make_unique<ModelShape>();
    QList<Point3> vertices;
    TextLines lines(data, size, bodyOffset);
    BodyProgress progress(reading, size);
    UnusableTriangles* unusable = reading ? &reading->unusable : nullptr;
    ImportBudget* budget = reading ? reading->budget : nullptr;
    qint64 read = 0;
    for (; read < vertexCount && !lines.AtEnd(); ++read) {
        if (!progress.At(lines.Position())) return nullptr;
        const QList<QByteArray> f = Fields(lines.Next());
        if (f.size() < 3) continue;
        if (!HoldListedVertex(budget)) return nullptr;
        vertices.append(Point3(f[0].toFloat(), f[1].toFloat(), f[2].toFloat()));
    }
    if (reading) reading->verticesRead = read;
    QList<int32_t> indices;
    for (read = 0; read < faceCount && !lines.AtEnd(); ++read) {
        if (!progress.At(lines.Position())) return nullptr;
        const QList<QByteArray> f = Fields(lines.Next());
        if (f.size() < 4) continue;
        const int n = f[0].toInt();
        if (n < 3 || f.size() < qsizetype(n) + 1) continue;
        indices.resize(n);
        for (int k = 0; k < n; ++k)
            indices[k] = f[k + 1].toInt();
        if (!AddFan(*model, vertices, indices.constData(), n, unusable, budget)) return nullptr;
    }
    if (reading) reading->facesRead = read;
    return Finish(std::move(model), "ASCII", vertices.size());
}

ModelShape* BinaryPlyReader(const char* data, size_t size, qint64 vertexCount, qint64 faceCount,
    size_t bodyOffset, bool littleEndian, PlyReading* reading)
{
    auto model = std::make_unique<ModelShape>();
    size_t pos = bodyOffset;
    BodyProgress progress(reading, size);
    UnusableTriangles* unusable = reading ? &reading->unusable : nullptr;
    ImportBudget* budget = reading ? reading->budget : nullptr;
    auto read32 = [&](uint32_t& out) {
        if (size - pos < 4) return false;
        const auto* b = reinterpret_cast<const unsigned char*>(data + pos);
        out = littleEndian
            ? uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24
            : uint32_t(b[3]) | uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 24;
        pos += 4;
        return true;
    };
    auto readFloat = [&]() {
        uint32_t bits = 0;
        if (!read32(bits)) return 0.0f;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    };
    QList<Point3> vertices;
    // A count larger than the data would otherwise append vertices of zeros
    // far past the end (billions for a lying header): stop where the data does.
    for (qint64 i = 0; i < vertexCount && size - pos >= 4; ++i) {
        if (!progress.At(pos) || !HoldListedVertex(budget)) return nullptr;
        const float x = readFloat();
        const float y = readFloat();
        const float z = readFloat();
        vertices.append(Point3(x, y, z));
    }
    if (reading) reading->verticesRead = vertices.size();
    int32_t indices[256];
    qint64 read = 0;
    for (; read < faceCount && pos < size; ++read) {
        if (!progress.At(pos)) return nullptr;
        const int c = uint8_t(data[pos++]);
        if (c < 3) {
            pos += qMin<size_t>(size - pos, 4 * size_t(c));
            continue;
        }
        int n = 0;
        uint32_t v = 0;
        while (n < c && read32(v))
            indices[n++] = int32_t(v);
        if (!AddFan(*model, vertices, indices, n, unusable, budget)) return nullptr;
    }
    if (reading) reading->facesRead = read;
    return Finish(std::move(model), "binary", vertices.size());
}
