// The export side of AITranslator: an Illustrator 5-style PostScript file of
// stroked outlines, coloured by layer, on one layer "Layer 1".
#include "formats/postscript/AITranslator.h"

#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "formats/registry/ExportLeftOut.h"
#include "project/Project.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/WriterShapes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIODevice>
#include <QTextStream>

#include <cmath>

namespace {

// 72 points to the inch over 25.4 mm to the inch.
constexpr float PointsPerMm = 2.8346457f;

// Writes shapes as stroked paths to the stream it refers to, which must outlive it. Groups and
// arrays are walked down to single shapes, and leftOut gathers across the whole walk what could
// not be written.
struct AIWriter
{
    QTextStream& out;
    Point2 scale;
    // Pictures: the file holds outlines only.
    ExportLeftOut leftOut;

    // The matrix is applied before the scale, so p goes from shape space to world millimetres and
    // then to points. A negative factor in scale flips that axis.
    void WritePoint(const Matrix2& m, const Point2& p)
    {
        const Point2 q = m.Map(p);
        out << q.x * scale.x << ' ' << q.y * scale.y;
    }

    void WriteShape(Shape* shape)
    {
        // Containers write nothing of their own: each leaf is mapped by its own world transform
        // below, so no nesting has to be expressed in the file.
        switch (shape->GetType()) {
        case ShapeType::Group:
            for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
                WriteShape(static_cast<Shape*>(n));
            return;
        case ShapeType::VirtualArray:
            for (const std::unique_ptr<Shape>& copy : GetCopyVector(static_cast<ArrayShape*>(shape)))
                WriteShape(copy.get());
            return;
        case ShapeType::Bitmap:
            leftOut.Add(shape);
            return;
        default:
            break;
        }
        PathShape* path = shape->GetPath();
        if (!path) return;
        const QList<Vert>& verts = path->verts();
        const QList<Prim>& prims = path->prims();
        if (verts.size() < 2 || prims.isEmpty()) return;
        // K sets the CMYK stroke colour from fractions of 0 to 1: pure red gives "0 1 1 0 K". It
        // comes before the first m, as colour is not set inside a path. A shape without a layer
        // writes none, and the colour set last stays in force.
        if (const Layer* layer = shape->GetLayer()) {
            const QColor cmyk = layer->colour.toCmyk();
            out << cmyk.cyanF() << ' ' << cmyk.magentaF() << ' ' << cmyk.yellowF() << ' ' << cmyk.blackF()
                << " K\n";
        }
        const Matrix2 m = shape->GetWorldTransform();
        // Both hold vertex indices, with -1 for none. As a valid p0 is never -1, the first usable
        // primitive always opens a run.
        int runStart = -1;
        int previousEnd = -1;
        // "s" closes the path and strokes it, "S" strokes it open. Primitives 0-1, 1-2, 2-0 give
        // one m, three L and "s"; 0-1, 2-3 give two runs, each ending in "S".
        auto endRun = [&] {
            if (runStart >= 0) out << (previousEnd == runStart ? "s\n" : "S\n");
        };
        for (const Prim& prim : prims) {
            // A skipped primitive leaves previousEnd alone, so the next one joins the run only if
            // it starts where the last written one ended.
            if (prim.p0 < 0 || prim.p1 < 0 || prim.p0 >= verts.size() || prim.p1 >= verts.size()) continue;
            if (prim.p0 != previousEnd) {
                endRun();
                WritePoint(m, verts[prim.p0].pos);
                out << " m\n";
                runStart = prim.p0;
            }
            // C takes two control points and the end; the start is the current point, left by the
            // m or the segment before.
            if (prim.type == Prim::Bezier) {
                WritePoint(m, verts[prim.p0].c0);
                out << ' ';
                WritePoint(m, verts[prim.p1].c1);
                out << ' ';
                WritePoint(m, verts[prim.p1].pos);
                out << " C\n";
            } else {
                WritePoint(m, verts[prim.p1].pos);
                out << " L\n";
            }
            previousEnd = prim.p1;
        }
        endRun();
    }
};

QString ProjectTitle()
{
    const Project* project = theApp.project;
    if (!project || project->fileName.isEmpty()) return QString();
    return QFileInfo(project->fileName).completeBaseName();
}

} // namespace

bool AITranslator::Export(const QList<Shape*>& shapes, QIODevice* device)
{
    if (shapes.isEmpty() || !device) return false;
    const Preferences* prefs = theApp.preferences;
    Point2 scale(PointsPerMm, PointsPerMm);
    // Mirroring goes into the scale once, so that the bounding box and every written point agree.
    if (prefs) {
        const QPointF s = prefs->MirrorPoint(QPointF(scale.x, scale.y));
        scale = Point2(float(s.x()), float(s.y()));
    }

    Rect2 bounds;
    // The first box is taken as it is, so the initial value of bounds never counts.
    bool have = false;
    for (Shape* s : shapes) {
        const Rect2 b = s->GetBounds();
        if (have)
            bounds.Unite(b);
        else
            bounds = b;
        have = true;
    }
    const float x0 = bounds.x * scale.x, x1 = (bounds.x + bounds.width) * scale.x;
    const float y0 = bounds.y * scale.y, y1 = (bounds.y + bounds.height) * scale.y;
    // A mirrored axis swaps the corners: y 10 with height 20 at -2.8346 gives -28.3 and -85.0, so
    // lly must be -85.0.
    const float llx = std::min(x0, x1), urx = std::max(x0, x1);
    const float lly = std::min(y0, y1), ury = std::max(y0, y1);

    QTextStream out(device);
    // The title is Latin-1; everything else is ASCII.
    out.setEncoding(QStringConverter::Latin1);
    out << "%!PS-Adobe-3.0\n";
    out << "%%Creator: " << QStringLiteral("Quenmark ") + AppVersionNumber() << '\n';
    out << "%%Title: " << ProjectTitle() << '\n';
    // Rounded outwards so the whole-number box still encloses the drawing. The integer casts also
    // keep large values out of exponent notation.
    out << "%%BoundingBox: " << qint64(std::floor(llx)) << ' ' << qint64(std::floor(lly)) << ' '
        << qint64(std::ceil(urx)) << ' ' << qint64(std::ceil(ury)) << '\n';
    out << "%%HiResBoundingBox: " << llx << ' ' << lly << ' ' << urx << ' ' << ury << '\n';
    // The last line sets the pen for every path, as WriteShape sets none: width 1, solid, miter
    // limit 10. The layer opened here is ended by LB after the shapes.
    for (const char* line : { "%%DocumentProcessColors: Cyan Magenta Yellow Black",
             "%%DocumentSuppliedResources: procset Adobe_level2_AI5 1.2 0",
             "%%+ procset Adobe_typography_AI5 1.0 1", "%%+ procset Adobe_ColorImage_AI6 1.1 0",
             "%%+ procset Adobe_Illustrator_AI5 1.2 0", "%%+ procset Adobe_cshow 2.0 8",
             "%AI3_ColorUsage: Color", "%AI3_DocumentPreview: None", "%AI5_NumLayers: 1",
             "%AI5_FileFormat 2.0", "%%EndComments", "%%BeginProlog",
             "%%IncludeResource: procset Adobe_level2_AI5 1.2 0",
             "%%IncludeResource: procset Adobe_typography_AI5 1.0 1",
             "%%IncludeResource: procset Adobe_ColorImage_AI6 1.1 0",
             "%%IncludeResource: procset Adobe_Illustrator_AI5 1.2 0",
             "%%IncludeResource: procset Adobe_cshow 2.0 8", "%%EndProlog", "%%BeginSetup",
             "Adobe_level2_AI5 /initialize get exec", "Adobe_cshow /initialize get exec",
             "Adobe_Illustrator_AI5_vars Adobe_Illustrator_AI5 Adobe_typography_AI5 /initialize get exec",
             "Adobe_ColorImage_AI6 /initialize get exec", "Adobe_Illustrator_AI5 /initialize get exec",
             "%%EndSetup", "%AI5_BeginLayer", "1 1 1 1 0 0 0 0 0 0 Lb", "(Layer 1) Ln", "1 XR", "0 A", "0 O",
             "0 J 0 j 1 w 10 M []0 d" })
        out << line << '\n';

    // Eight significant digits keep 1234.5678 whole, where the default six would give 1234.57.
    out.setRealNumberPrecision(8);
    AIWriter writer { out, scale, {} };
    for (Shape* s : shapes)
        if (s) writer.WriteShape(s);
    out.setRealNumberPrecision(6);

    // The procsets are terminated in the reverse of the order they were initialized in.
    for (const char* line : { "LB", "%AI5_EndLayer--", "%%PageTrailer",
             "gsave annotatepage grestore showpage", "%%Trailer", "Adobe_Illustrator_AI5 /terminate get exec",
             "Adobe_ColorImage_AI6 /terminate get exec", "Adobe_typography_AI5 /terminate get exec",
             "Adobe_cshow /terminate get exec", "Adobe_level2_AI5 /terminate get exec", "%%EOF" })
        out << line << '\n';
    // The stream buffers its text, so a failed write may show in its status only after this.
    out.flush();
    // A device that failed (a full disk) must not look like a written file.
    if (out.status() != QTextStream::Ok) return false;
    if (!writer.leftOut.IsEmpty())
        ReportWarning(QCoreApplication::translate("AITranslator", "Illustrator Export"),
            writer.leftOut.Text(u"Illustrator"_qs));
    return true;
}
