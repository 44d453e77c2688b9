/*
 * Compares an exported drawing with the shapes it came from, using outside programs as readers.
 * One reader gets flattened curves from a DXF file through Python, the other draws each SVG
 * element alone and takes its visible pixels as points. Both fill the same entity list and return
 * an empty string, or the reason why they could not. The final check flattens the page's shapes,
 * gives each entity to a shape by its box, and then measures how far the two outlines lie apart.
 */
#include "WriterTestSupport.h"

#include "shapes/WriterShapes.h"

#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Projects p onto the line and clamps to the segment. For p (12, 5) and a segment from (0, 0) to
// (10, 0), t is 1.2, cut to 1, and the distance is that to the end point, about 5.39.
double DistanceToSegment(const DPoint2& p, const DPoint2& a, const DPoint2& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // A segment without length would divide by zero, so it counts as its start point.
    double t = length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// An outline without points is infinitely far away, so a shape of which nothing was drawn cannot
// pass a tolerance.
double DistanceToOutline(const DPoint2& p, const Outline& outline)
{
    double best = std::numeric_limits<double>::infinity();
    for (const OutlineRun& run : outline) {
        // A run of one point has no segment to measure. Rendered pixels arrive in this form.
        if (run.size() == 1) best = std::min(best, std::hypot(p.x - run[0].x, p.y - run[0].y));
        for (qsizetype i = 1; i < run.size(); ++i)
            best = std::min(best, DistanceToSegment(p, run[i - 1], run[i]));
    }
    return best;
}

// Runs a program to its end, however long a loaded machine takes; empty
// when it ran and succeeded, else why not.
QString Run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // -1 waits without a time limit.
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1))
        return program + QStringLiteral(" did not run: ") + process.errorString();
    if (output) *output = process.readAllStandardOutput();
    // The exit code means nothing after a crash, so the way the program ended is tested first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError());
    return {};
}

// Takes the file's path as its argument and prints one JSON object: the number of audit errors
// and, for each entity of the model space, its layer and its runs of x and y, flattened to 0.001.
// The raw string keeps the line breaks and indents that Python depends on.
const char* const EzdxfScript = R"(
import sys, json, ezdxf
from ezdxf import path
doc = ezdxf.readfile(sys.argv[1])
errors = len(doc.audit().errors)
entities = []
for e in doc.modelspace():
    if e.dxftype() == "SPLINE":
        # The curve itself: its path is an approximation when weights are given.
        runs = [list(e.construction_tool().flattening(0.001))]
    else:
        runs = [list(sub.flattening(0.001)) for sub in path.make_path(e).sub_paths()]
    runs = [[[v.x, v.y] for v in run] for run in runs]
    entities.append({"layer": e.dxf.layer, "runs": runs})
print(json.dumps({"errors": errors, "entities": entities}))
)";

} // namespace

void OutlineBox::Add(const DPoint2& p)
{
    // The first point sets all four sides, since the values of an empty box must not take part in
    // min and max.
    if (IsEmpty()) {
        left = right = p.x;
        top = bottom = p.y;
        return;
    }
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
}

void OutlineBox::Add(const OutlineBox& b)
{
    // Adding the corners of an empty box would stretch this one to a place where nothing is.
    if (b.IsEmpty()) return;
    // Two opposite corners are enough to take in the whole box. Here top is the smaller y,
    // whichever way the axis points.
    Add(DPoint2(b.left, b.top));
    Add(DPoint2(b.right, b.bottom));
}

OutlineBox BoxOf(const Outline& outline)
{
    OutlineBox box;
    for (const OutlineRun& run : outline)
        for (const DPoint2& p : run)
            box.Add(p);
    return box;
}

// Only the two end vertices of a prim are read, so each one counts as a straight line between
// them.
Outline WorldOutline(Shape* shape, float tolerance)
{
    Outline out;
    for (const std::unique_ptr<PathShape>& run : GetWorldSubPaths(shape, tolerance)) {
        // The runs are in world coordinates already; a run that turns back
        // to a vertex it left starts a new line there.
        OutlineRun line;
        // No vertex has this index, so the first prim always counts as a new start.
        int last = -1;
        for (const Prim& p : run->prims()) {
            if (p.p0 != last && !line.isEmpty()) {
                out.append(line);
                line.clear();
            }
            if (line.isEmpty()) line.append(DPoint2(run->verts()[p.p0].pos));
            line.append(DPoint2(run->verts()[p.p1].pos));
            last = p.p1;
        }
        if (!line.isEmpty()) out.append(line);
    }
    return out;
}

Outline Translated(const Outline& outline, const DPoint2& by)
{
    Outline out = outline;
    for (OutlineRun& run : out)
        for (DPoint2& p : run)
            p = DPoint2(p.x + by.x, p.y + by.y);
    return out;
}

// Measures one way only: a missing piece shows up from the shape to the drawing, a surplus one
// from the drawing to the shape, so a full comparison needs both calls. An empty first outline
// gives 0, an empty second one infinity. The step must be above zero.
double FarthestFrom(const Outline& from, const Outline& to, double step, DPoint2* at)
{
    double farthest = 0.0;
    const auto measure = [&](const DPoint2& p) {
        const double d = DistanceToOutline(p, to);
        // The point is handed out only for a distance above the best so far, so it stays untouched
        // when everything coincides.
        if (d <= farthest) return;
        farthest = d;
        if (at) *at = p;
    };
    for (const OutlineRun& run : from) {
        for (qsizetype i = 0; i < run.size(); ++i) {
            measure(run[i]);
            if (i + 1 == run.size()) break;
            const DPoint2 a = run[i], b = run[i + 1];
            // A segment of length 1 with a step of 0.3 is cut into 4 pieces, and the points at
            // 0.25, 0.5 and 0.75 are measured. Its ends are measured as vertices, and a segment
            // without length adds nothing.
            const int pieces = int(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / step));
            for (int k = 1; k < pieces; ++k) {
                const double t = double(k) / pieces;
                measure(DPoint2(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)));
            }
        }
    }
    return farthest;
}

QString ReadDxfWithEzdxf(const QByteArray& file, QList<ReadEntity>& entities, int& auditErrors)
{
    entities.clear();
    const QString python = QStringLiteral("/usr/bin/python3");
    // Tried on its own first, so that a missing module is told apart from a drawing that cannot be
    // read.
    if (!Run(python, { QStringLiteral("-c"), QStringLiteral("import ezdxf") }).isEmpty())
        return QStringLiteral("python3-ezdxf is not installed");
    QTemporaryDir dir;
    if (!dir.isValid()) return QStringLiteral("no temporary folder");
    QFile out(dir.filePath(QStringLiteral("drawing.dxf")));
    // A short write counts as a failure too, or the reader would be blamed for half a file.
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) return out.errorString();
    out.close();
    QByteArray json;
    if (QString failed
        = Run(python, { QStringLiteral("-c"), QLatin1String(EzdxfScript), out.fileName() }, &json);
        !failed.isEmpty())
        return failed;
    const QJsonObject result = QJsonDocument::fromJson(json).object();
    // Stays at -1 if the output held no count, so that unreadable output is not taken for a
    // drawing without errors.
    auditErrors = result.value(QLatin1String("errors")).toInt(-1);
    for (const QJsonValue& e : result.value(QLatin1String("entities")).toArray()) {
        ReadEntity entity;
        entity.layer = e[QLatin1String("layer")].toString();
        for (const QJsonValue& r : e[QLatin1String("runs")].toArray()) {
            OutlineRun run;
            for (const QJsonValue& p : r.toArray())
                run.append(DPoint2(p[0].toDouble(), p[1].toDouble()));
            entity.outline.append(run);
        }
        entities.append(entity);
    }
    return {};
}

QString RenderSvgElements(const QByteArray& file, double pixelsPerMm, QList<ReadEntity>& entities)
{
    entities.clear();
    const QString rsvg = QStringLiteral("/usr/bin/rsvg-convert");
    if (!QFile::exists(rsvg)) return QStringLiteral("librsvg2-bin is not installed");
    QDomDocument document;
    if (!document.setContent(file)) return QStringLiteral("not an XML document");
    const QDomElement root = document.documentElement();
    const QStringList viewBox = root.attribute(QStringLiteral("viewBox")).split(QLatin1Char(' '));
    QString width = root.attribute(QStringLiteral("width"));
    if (viewBox.size() != 4 || !width.endsWith(QLatin1String("mm"))) return QStringLiteral("no page size");
    width.chop(2);
    const double left = viewBox[0].toDouble(), top = viewBox[1].toDouble();
    // A page 100 mm wide with a viewBox 100 wide has 10 pixels a unit at 10 pixels a millimetre.
    // This factor turns pixel positions back into page coordinates.
    const double pixelsPerUnit = pixelsPerMm * width.toDouble() / viewBox[2].toDouble();
    // Rendered at more pixels an inch, a length given in millimetres would
    // be drawn wider than on paper.
    const QString zoom = QString::number(pixelsPerMm * 25.4 / 96.0, 'g', 10);
    QTemporaryDir dir;
    if (!dir.isValid()) return QStringLiteral("no temporary folder");
    const QDomNodeList children = root.childNodes();
    // The index counts text and comment nodes as well, so that it finds the same node in the copy
    // below.
    for (int n = 0; n < children.size(); ++n) {
        if (!children.at(n).isElement()) continue;
        // The document with this element alone under its root.
        QDomDocument alone = document.cloneNode(true).toDocument();
        // The root keeps its size and viewBox, so an element drawn alone lands on the same pixels
        // as in the whole page.
        QDomElement aloneRoot = alone.documentElement();
        const QDomNodeList all = aloneRoot.childNodes();
        // The node list is live and shrinks with each removal. Going backwards, the indices still
        // to be visited stay valid.
        for (int k = all.size() - 1; k >= 0; --k)
            if (k != n && all.at(k).isElement()) aloneRoot.removeChild(all.at(k));
        QFile svg(dir.filePath(QStringLiteral("alone.svg")));
        if (!svg.open(QIODevice::WriteOnly)) return svg.errorString();
        svg.write(alone.toByteArray());
        svg.close();
        const QString png = dir.filePath(QStringLiteral("alone.png"));
        // The zoom is relative to 96 pixels an inch: 10 pixels a millimetre is 10 * 25.4 / 96,
        // about 2.646.
        if (QString failed
            = Run(rsvg, { QStringLiteral("-z"), zoom, QStringLiteral("-o"), png, svg.fileName() });
            !failed.isEmpty())
            return failed;
        // In this format a scan line is an array of QRgb, which the cast below needs. A picture
        // that failed to load stays null through the conversion.
        const QImage image = QImage(png).convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) return QStringLiteral("rsvg-convert wrote no picture");
        ReadEntity entity;
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = qAlpha(line[x]);
                // Leaves out the faintest edge pixels, which would widen the outline.
                if (alpha < 16) continue;
                // Uses the pixel's centre: at 10 pixels a unit, the first one lies 0.05 from the
                // left edge. Each pixel is a run of its own, so no lines are drawn between them.
                entity.outline.append(
                    { DPoint2(left + (x + 0.5) / pixelsPerUnit, top + (y + 0.5) / pixelsPerUnit) });
                // The most opaque pixel decides the colour, as faint ones hold it less exactly.
                // The colour's name stands in for the layer.
                if (alpha > opaque) {
                    opaque = alpha;
                    entity.layer = QColor(line[x]).name();
                }
            }
        }
        entities.append(entity);
    }
    return {};
}

// Returns void because ASSERT needs it; after a fatal failure the caller goes on unless it checks.
void ExpectReadAsDrawn(
    const QList<DrawnShape>& page, const QList<ReadEntity>& read, double tolerance, bool movesTheDrawing)
{
    QList<Outline> outlines;
    OutlineBox pageBox, readBox;
    for (const DrawnShape& d : page) {
        outlines.append(WorldOutline(d.shape));
        pageBox.Add(BoxOf(outlines.last()));
    }
    for (const ReadEntity& e : read)
        readBox.Add(BoxOf(e.outline));
    ASSERT_FALSE(readBox.IsEmpty()) << "nothing read back";
    // Brings the smallest corners of both boxes together for a format that moves its drawing.
    // Nothing is scaled, so a wrong size still fails.
    const DPoint2 shift = movesTheDrawing ? DPoint2(pageBox.left - readBox.left, pageBox.top - readBox.top)
                                          : DPoint2(0.0, 0.0);

    // Points into the caller's list, which does not change during the check.
    QList<QList<const ReadEntity*>> entitiesOf(page.size());
    for (const ReadEntity& e : read) {
        const OutlineBox b = BoxOf(Translated(e.outline, shift));
        qsizetype owner = -1;
        // The first shape whose box, widened by the tolerance, holds the whole entity gets it. A
        // shape lying inside another one must therefore come earlier in the page.
        for (qsizetype i = 0; i < page.size() && owner < 0; ++i) {
            const OutlineBox o = BoxOf(outlines[i]);
            if (b.left >= o.left - tolerance && b.right <= o.right + tolerance && b.top >= o.top - tolerance
                && b.bottom <= o.bottom + tolerance)
                owner = i;
        }
        if (owner < 0)
            ADD_FAILURE() << "an entity on layer " << e.layer.toStdString() << " from (" << b.left << ", "
                          << b.top << ") to (" << b.right << ", " << b.bottom
                          << ") that no shape of the page accounts for";
        else
            entitiesOf[owner].append(&e);
    }
    for (qsizetype i = 0; i < page.size(); ++i) {
        SCOPED_TRACE(page[i].name);
        const QList<const ReadEntity*>& mine = entitiesOf[i];
        if (mine.isEmpty()) {
            ADD_FAILURE() << "not read back";
            continue;
        }
        // Without this flag, a shape may come back in several entities, which are measured
        // together.
        if (page[i].single) {
            EXPECT_EQ(mine.size(), 1) << "one entity";
        }
        Outline drawn;
        for (const ReadEntity* e : mine) {
            EXPECT_EQ(e->layer, page[i].layer) << "on its layer";
            drawn.append(Translated(e->outline, shift));
        }
        const OutlineBox want = BoxOf(outlines[i]), got = BoxOf(drawn);
        EXPECT_NEAR(got.left, want.left, tolerance) << "in its place, at its size";
        EXPECT_NEAR(got.top, want.top, tolerance) << "in its place, at its size";
        EXPECT_NEAR(got.right, want.right, tolerance) << "in its place, at its size";
        EXPECT_NEAR(got.bottom, want.bottom, tolerance) << "in its place, at its size";
        DPoint2 at;
        // Looks at the shape every 0.1, so a gap in the drawing is found even where the boxes
        // agree.
        EXPECT_LE(FarthestFrom(outlines[i], drawn, 0.1, &at), tolerance)
            << "drawn whole; nothing drawn near (" << at.x << ", " << at.y << ")";
        // A filled shape has points far from its outline, 15 mm in the middle of a 30 mm square,
        // so this direction would fail although the drawing is right.
        if (!page[i].filled) {
            EXPECT_LE(FarthestFrom(drawn, outlines[i], 0.1, &at), tolerance)
                << "nothing but the shape; drawn at (" << at.x << ", " << at.y << ")";
        }
    }
}
