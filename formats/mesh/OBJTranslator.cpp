/*
 * Reads two text mesh formats, OBJ and OFF, into models. Both readers go through the file line by
 * line, list the vertices first and split each polygon into a fan of triangles around its first
 * corner. Triangles with unusable corners are counted and reported at the end, and vertices and
 * triangles are held in the import's budget as they are read. They differ when that budget runs
 * out: the OBJ reader keeps the meshes it had finished, while the OFF reader returns nothing.
 */
#include "formats/mesh/OBJTranslator.h"

#include "formats/mesh/MeshImport.h"
#include "formats/registry/ImportBudget.h"
#include "shapes/model/ModelShape.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <memory>

namespace {

// Why a file of vertices gave no model.
QString NoFaceText(qsizetype vertices)
{
    // Worked out before the call: lupdate's parser does not end on a
    // template argument list among translate()'s arguments.
    const int shown = int(std::min(vertices, qsizetype(INT32_MAX)));
    return QCoreApplication::translate("OBJTranslator",
        "The file holds no face of three corners or more on the %Ln vertices it gives.", nullptr, shown);
}

QList<QByteArray> Fields(const QByteArray& line)
{
    // Runs of blanks count as one separator, so "v  1 2 3" gives four fields. An empty line still
    // gives one empty field, which is why callers may take the first without a check.
    return line.simplified().split(' ');
}

// A reference to one of n points: its 0-based index, or -1 when it names none.
qsizetype Resolve(int32_t r, qsizetype n)
{
    // Positive references count from 1 and negative ones back from the end. With n = 8, 1 gives 0,
    // 8 and -1 both give 7, and -8 gives 0, while 0, 9 and -9 name nothing. The reference is
    // widened before it is negated because the smallest int32_t has no positive counterpart.
    if (r > 0 && r <= n) return r - 1;
    if (r < 0 && -qsizetype(r) <= n) return n + r;
    return -1;
}

// A leading decimal integer with an optional sign; false when there is none.
bool LeadingInt(const QByteArray& s, qsizetype& pos, int32_t& out)
{
    const qsizetype start = pos;
    if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) ++pos;
    const qsizetype digits = pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9')
        ++pos;
    // Without digits the position goes back to the start, so a lone sign is not consumed.
    if (pos == digits) {
        pos = start;
        return false;
    }
    bool ok = false;
    out = s.mid(start, pos - start).toInt(&ok);
    // Digits too large for an int still count as a number read, but give 0, which Resolve turns
    // down as naming no point.
    if (!ok) out = 0;
    return true;
}

// "v", "v/t", "v/t/n" or "v//n" into a vertex and a normal reference.
bool ParseCorner(const QByteArray& field, int32_t& vertex, int32_t& normal)
{
    // "7/2/3" and "7//3" both give vertex 7 and normal 3; "7" and "7/2" give normal 0, meaning
    // none. The texture reference is read only to get past it.
    qsizetype pos = 0;
    if (!LeadingInt(field, pos, vertex)) return false;
    normal = 0;
    if (pos == field.size()) return true;
    if (field.mid(pos, 2) == "//") {
        pos += 2;
        if (!LeadingInt(field, pos, normal)) normal = 0;
        return true;
    }
    // Anything but a slash after the vertex number, as in "7x", rejects the corner.
    if (field[pos] != '/') return false;
    ++pos;
    int32_t texture = 0;
    LeadingInt(field, pos, texture);
    if (pos < field.size() && field[pos] == '/') {
        ++pos;
        if (!LeadingInt(field, pos, normal)) normal = 0;
    }
    return true;
}

// Text bytes read between two progress reports.
constexpr qsizetype ProgressStep = 1 << 18;

} // namespace

// Returns false only when the budget has no room left; a face that is left out still returns true,
// so the reader goes on. References are resolved against the points read so far, so a face has to
// be added before further vertices are: -1 means the latest one at that moment.
bool OBJTranslator::AddFace(ModelShape* model, const QList<Point3>& positions, const QList<Point3>& normals,
    const QList<int32_t>& vertexRefs, const QList<int32_t>& normalRefs, UnusableTriangles* unusable,
    ImportBudget* budget)
{
    if (!model || vertexRefs.size() < 3) return true;
    const qsizetype np = positions.size();
    Point3 faceNormal(0, 0, 1);
    // One normal serves the whole face. When the first corner names none, it is worked out from
    // the first three corners; otherwise it is the first reference that resolves.
    if (normalRefs.isEmpty() || normalRefs.first() == 0) {
        auto at = [&](int32_t r) {
            const qsizetype i = Resolve(r, np);
            return i < 0 ? Point3() : positions[i];
        };
        faceNormal = FaceNormal(at(vertexRefs[0]), at(vertexRefs[1]), at(vertexRefs[2]));
    } else {
        for (int32_t r : normalRefs) {
            const qsizetype i = Resolve(r, normals.size());
            if (i >= 0) {
                faceNormal = normals[i];
                break;
            }
        }
    }
    const qsizetype a = Resolve(vertexRefs[0], np);
    // Every triangle of the fan uses the first corner, so without it the whole face is dropped.
    if (a < 0) return true;
    // Five corners give the triangles (0,1,2), (0,2,3) and (0,3,4). Another corner that resolves
    // to nothing costs only the one or two triangles that use it.
    for (qsizetype k = 1; k + 1 < vertexRefs.size(); ++k) {
        const qsizetype b = Resolve(vertexRefs[k], np);
        const qsizetype c = Resolve(vertexRefs[k + 1], np);
        if (b < 0 || c < 0) continue;
        const Point3& pa = positions[a];
        const Point3& pb = positions[b];
        const Point3& pc = positions[c];
        // Without a counter the same test applies, but nothing is counted.
        if (unusable ? !unusable->Accept(pa, pb, pc)
                     : !IsUsablePoint(pa) || !IsUsablePoint(pb) || !IsUsablePoint(pc))
            continue;
        if (!AddHeldTriangle(budget, *model, pa, pb, pc, UsableNormal(faceNormal, pa, pb, pc), 0))
            return false;
    }
    return true;
}

Shape* OBJTranslator::Import(const char* data, size_t size)
{
    if (!data) return nullptr;
    if (size < 10) {
        ReportCritical(QCoreApplication::translate("OBJTranslator", "OBJ Import"), TooShortText(size));
        return nullptr;
    }
    ImportBudgetScope scope(*this, qint64(size));
    return scope.Run([&] { return ReadFile(data, size, scope.Budget()); });
}

Shape* OBJTranslator::ReadFile(const char* data, size_t size, ImportBudget& budget)
{
    QList<Point3> positions;
    QList<Point3> normals;
    auto current = std::make_unique<ModelShape>();
    QList<ModelShape*> meshes;
    // Deletes the finished meshes on every early return. The paths that return a result empty the
    // list first, so that nothing handed over is deleted.
    struct Owner
    {
        QList<ModelShape*>& list;
        ~Owner() { qDeleteAll(list); }
    } owner { meshes };
    QList<int32_t> vertexRefs;
    QList<int32_t> normalRefs;
    // Wraps the caller's buffer without copying it, so data must stay valid until reading ends.
    const QByteArray text = QByteArray::fromRawData(data, qsizetype(size));
    UnusableTriangles unusable;
    qsizetype pos = 0;
    qsizetype reported = 0;
    while (pos < text.size()) {
        // A refused progress report ends the import with nothing, even if meshes were already
        // finished. Position and size are both clamped to fit the report's 32-bit numbers.
        if (pos - reported >= ProgressStep) {
            reported = pos;
            if (!ReportProgress(
                    int32_t(qMin<qsizetype>(pos, INT32_MAX)), int32_t(qMin<qsizetype>(size, INT32_MAX))))
                return nullptr;
        }
        qsizetype end = text.indexOf('\n', pos);
        if (end < 0) end = text.size();
        const QByteArray line = text.mid(pos, end - pos).trimmed();
        pos = end + 1;
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QList<QByteArray> f = Fields(line);
        const QByteArray& key = f.first();
        if (key == "v" && f.size() >= 4) {
            // The room is held before the point is stored, so the lists do not grow past the
            // budget.
            if (!HoldListedVertex(&budget)) break;
            positions.append(Point3(f[1].toFloat(), f[2].toFloat(), f[3].toFloat()));
        } else if (key == "vn" && f.size() >= 4) {
            if (!HoldListedVertex(&budget)) break;
            normals.append(Point3(f[1].toFloat(), f[2].toFloat(), f[3].toFloat()));
        } else if (key == "o" || key == "g") {
            // Only a model that has faces is closed, so an "o" line followed directly by a "g"
            // line makes no empty mesh. The vertex and normal lists are kept, because references
            // count through the whole file and not per object.
            if (!current->Faces.isEmpty()) {
                meshes.append(current.release());
                current = std::make_unique<ModelShape>();
            }
        } else if (key == "f" && f.size() >= 4) {
            vertexRefs.clear();
            normalRefs.clear();
            for (qsizetype i = 1; i < f.size(); ++i) {
                int32_t v = 0, n = 0;
                // A corner that cannot be parsed is skipped, and the face is still built if three
                // or more remain. Both lists grow together, so their entries stay paired by
                // corner.
                if (!ParseCorner(f[i], v, n)) continue;
                vertexRefs.append(v);
                normalRefs.append(n);
            }
            if (vertexRefs.size() >= 3
                && !AddFace(current.get(), positions, normals, vertexRefs, normalRefs, &unusable, &budget))
                break;
        }
    }
    // At the budget the meshes the file finished are kept, the scope saying
    // so; the one being read is not.
    if (budget.Stopped())
        current.reset();
    else if (!current->Faces.isEmpty())
        meshes.append(current.release());
    const QString title = QCoreApplication::translate("OBJTranslator", "OBJ Import");
    if (const QString text = unusable.Text(); !text.isEmpty() && !budget.Stopped()) {
        if (meshes.isEmpty())
            ReportCritical(title, text);
        else
            ReportWarning(title, text);
    } else if (meshes.isEmpty() && !budget.Stopped()) {
        ReportCritical(title, NoModelText(NoFaceText(positions.size())));
    }
    if (meshes.isEmpty()) return nullptr;
    ModelShape* result = nullptr;
    // Both branches empty the list before the result is returned, which leaves the Owner above
    // nothing to delete.
    if (meshes.size() == 1) {
        result = meshes.takeFirst();
    } else {
        auto* group = new GroupModelShape;
        group->ShowAll = false; // each member where the file put it
        group->SetMeshes(std::exchange(meshes, {}), {});
        result = group;
    }
    FinishMeshImport(result);
    qDebug().noquote() << "OBJ Import: " << positions.size() << "vertices,"
                       << (result->IsModelGroup() ? static_cast<GroupModelShape*>(result)->Meshes.size() : 1)
                       << "mesh(es)";
    return result;
}

Shape* OFFTranslator::Import(const char* data, size_t size)
{
    if (!data) return nullptr;
    const QString title = QCoreApplication::translate("OBJTranslator", "OFF Import");
    const auto unreadable = [&](const QString& why) {
        ReportCritical(title, NoModelText(why));
        return nullptr;
    };
    if (size < 10) {
        ReportCritical(title, TooShortText(size));
        return nullptr;
    }
    // Line by line in place: a list of every line would hold the file again,
    // in a small allocation per line.
    const QByteArrayView text(data, qsizetype(size));
    qsizetype pos = 0;
    bool more = true;
    // Returns a view into the file's bytes and moves pos past the line. After the last line pos
    // lies beyond the text, where sliced would be out of range, so this must not be called again
    // once more is false.
    auto takeLine = [&] {
        qsizetype end = text.indexOf('\n', pos);
        if (end < 0) {
            end = text.size();
            more = false;
        }
        const QByteArrayView line = text.sliced(pos, end - pos).trimmed();
        pos = end + 1;
        return line;
    };
    const QByteArray first = takeLine().toByteArray();
    if (!first.startsWith("OFF") && !first.startsWith("COFF"))
        return unreadable(QCoreApplication::translate("OBJTranslator", "The file does not begin with OFF."));
    // The next line that is neither empty nor a comment. (When the text ends
    // first, its last line would not give two counts anyway.)
    auto nextContentLine = [&](QByteArray& out) {
        while (more) {
            const QByteArrayView line = takeLine();
            if (!line.isEmpty() && !line.startsWith('#')) {
                out = line.toByteArray();
                return true;
            }
        }
        return false;
    };
    // Some writers put the counts on the keyword's own line ("OFF 8 6 0");
    // otherwise they stand on the next line.
    QList<QByteArray> counts = Fields(first);
    // Drops the keyword itself: "OFF 8 6 0" leaves 8, 6 and 0, while a bare "OFF" leaves nothing
    // and sends the reader to the next content line.
    counts.removeFirst();
    if (counts.size() < 2) {
        QByteArray countsLine;
        if (nextContentLine(countsLine)) counts = Fields(countsLine);
    }
    if (counts.size() < 2)
        return unreadable(
            QCoreApplication::translate("OBJTranslator", "The file gives no counts of vertices and faces."));
    const qint64 vertexCount = HeaderCount(counts[0]);
    const qint64 faceCount = HeaderCount(counts[1]);
    // HeaderCount also gives 0 for text that is no number, so such a vertex count is refused here
    // too.
    if (vertexCount == 0)
        return unreadable(
            QCoreApplication::translate("OBJTranslator", "The file's header counts no vertices."));
    ImportBudgetScope scope(*this, qint64(size));
    ImportBudget* budget = &scope.Budget();
    // The return type is written out because the body returns both nullptr and a ModelShape*,
    // which could not be deduced as one type. The lambda shares pos and more with the header code,
    // and so continues right after the counts.
    return scope.Run([&]() -> Shape* {
        auto model = std::make_unique<ModelShape>();
        QList<Point3> vertices;
        UnusableTriangles unusable;
        qsizetype reported = 0;
        bool stopped = false;
        // Fails both at the end of the text and when a progress report is refused; stopped tells
        // the two apart afterwards.
        auto nextBodyLine = [&](QByteArray& out) {
            if (pos - reported >= ProgressStep) {
                reported = pos;
                stopped = !ReportProgress(
                    int32_t(qMin<qsizetype>(pos, INT32_MAX)), int32_t(qMin<size_t>(size, INT32_MAX)));
            }
            return !stopped && nextContentLine(out);
        };
        QByteArray line;
        qint64 verticesRead = 0;
        // The count is tested before a line is taken, so the first face line is left for the next
        // loop. If the header says 8 and the text ends after 5 lines, verticesRead stays at 5 for
        // the report below.
        for (; verticesRead < vertexCount && nextBodyLine(line); ++verticesRead) {
            const QList<QByteArray> f = Fields(line);
            if (f.size() < 3) continue;
            if (!HoldListedVertex(budget)) return nullptr;
            vertices.append(Point3(f[0].toFloat(), f[1].toFloat(), f[2].toFloat()));
        }
        qint64 facesRead = 0;
        for (; facesRead < faceCount && nextBodyLine(line); ++facesRead) {
            const QList<QByteArray> f = Fields(line);
            if (f.size() < 4) continue;
            const int n = f[0].toInt();
            // Fields after the listed corners are allowed and ignored. The sum is made in
            // qsizetype, so that a huge corner count cannot overflow an int.
            if (n < 3 || f.size() < qsizetype(n) + 1) continue;
            const qsizetype count = vertices.size();
            auto index = [&](int k) { return f[k].toInt(); };
            const int32_t a = index(1);
            // The line "4 0 1 2 3" gives (0,1,2) at k = 2 and (0,2,3) at k = 3. The size check
            // above keeps k + 1 within the fields.
            for (int k = 2; k < n; ++k) {
                const int32_t b = index(k), c = index(k + 1);
                // Indices count from 0 here, and a negative one is not relative to the end as in
                // OBJ, so it drops the triangle.
                if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
                if (!unusable.Accept(vertices[a], vertices[b], vertices[c])) continue;
                if (!AddHeldTriangle(budget, *model, vertices[a], vertices[b], vertices[c],
                        FaceNormal(vertices[a], vertices[b], vertices[c]), 0))
                    return nullptr;
            }
        }
        // Comes before the reports, since a reader that was stopped would otherwise blame the file
        // for ending early.
        if (stopped) return nullptr;
        bool said = false;
        auto report = [&](const QString& text) {
            said = true;
            if (model->Faces.isEmpty())
                ReportCritical(title, text);
            else
                ReportWarning(title, text);
        };
        // A header counting more than the file holds: the faces were cut
        // off, or never there (face lines were read as vertices).
        if (verticesRead < vertexCount)
            report(
                CountPastFileText(MeshElement::Vertices, vertexCount, verticesRead, !model->Faces.isEmpty()));
        else if (facesRead < faceCount)
            report(CountPastFileText(MeshElement::Faces, faceCount, facesRead, !model->Faces.isEmpty()));
        if (const QString text = unusable.Text(); !text.isEmpty()) report(text);
        // The text about missing faces is used only if no report has explained the empty model
        // already, so the user is not given two reasons for it.
        if (model->Faces.isEmpty() && !said) return unreadable(NoFaceText(vertices.size()));
        if (model->Faces.isEmpty()) return nullptr;
        FinishMeshImport(model.get());
        qDebug().noquote() << "OFF Import:" << vertices.size() << "vertices," << model->Faces.size()
                           << "faces";
        // Ownership leaves the unique_ptr only here, so each earlier return frees the partly built
        // model.
        return model.release();
    });
}
