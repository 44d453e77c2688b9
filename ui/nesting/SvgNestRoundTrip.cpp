/*
 * Run drives the whole exchange in one call: outline copies of the shapes are sorted into a
 * containment tree, the top ones are written with numeric ids, and after the dialogs the ids in
 * the chosen file lead back through the tree and the source map to the shapes that move. The
 * copies, the tree, the maps and the exported file belong to one run and pass between the steps as
 * members. Release drops them once the run succeeds or stops early after gathering anything. The
 * URL opener is shared by all objects instead.
 */
#include "ui/nesting/SvgNestRoundTrip.h"

#include "app/Preferences.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "formats/svg/SVGTranslator.h"
#include "formats/svg/SvgTransform.h"
#include "geometry/ShapeOffsetter.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/Shape.h"
#include "undo/UndoManager.h"
#include "undo/UndoSetShapeTransforms.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace {

// Built on first use and empty until SetUrlOpener fills it; Run tests for that before calling it.
SvgNestRoundTrip::UrlOpener& Opener()
{
    static SvgNestRoundTrip::UrlOpener opener;
    return opener;
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("Nesting", text);
}

// Makes the file with that exact name; false when it exists or cannot be made.
bool CreateNew(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

// Grows the outline outward by distance when the offset gives one path back;
// otherwise it keeps its outline.
void Grow(PathShape& outline, float distance)
{
    ShapeOffsetter offsetter;
    offsetter.inputs = { &outline };
    offsetter.delta = distance;
    offsetter.Offset(false, false);
    QList<Shape*> results;
    offsetter.TakeResultShapes(results);
    offsetter.inputs.clear();
    if (results.size() == 1)
        if (PathShape* grown = results.first()->GetPath()) {
            outline.Verts = grown->Verts;
            outline.Prims = grown->Prims;
            outline.InvalidateAll();
        }
    // The results were taken over from the offsetter, so they are freed here, after the outline
    // has been given their geometry.
    qDeleteAll(results);
}

} // namespace

void SvgNestRoundTrip::SetUrlOpener(UrlOpener opener)
{
    Opener() = std::move(opener);
}

SvgNestRoundTrip::SvgNestRoundTrip() = default;

SvgNestRoundTrip::~SvgNestRoundTrip()
{
    Release();
}

QUrl SvgNestRoundTrip::PageUrl(const QString& address)
{
    // StrictMode turns malformed text into an invalid URL instead of repairing it; only blanks
    // around the address are forgiven.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return {};
    return url;
}

QString SvgNestRoundTrip::CreateFreeExportFile(const QString& folder)
{
    if (folder.isEmpty()) return {};
    const QDir dir(folder);
    // A user's own file of the name stays untouched: the next free number is
    // taken instead, and the file is made in one step so that nothing else
    // can take the name in between.
    for (int n = 1; n <= 1000; ++n) {
        const QString name
            = n == 1 ? QStringLiteral("QuenmarkNest.svg") : QStringLiteral("QuenmarkNest (%1).svg").arg(n);
        const QString path = dir.filePath(name);
        if (CreateNew(path)) return path;
        // The file could not be made although the name is free, so the folder itself is at fault
        // (missing or not writable) and further numbers would fail too. If the name is taken, the
        // loop goes on.
        if (!QFile::exists(path)) return {};
    }
    return {};
}

void SvgNestRoundTrip::Run(const QList<Shape*>& shapes)
{
    Release();
    // A missing preferences object or a value that is not a string falls back to the default page.
    // An empty string is still a string, so it reaches PageUrl and ends the run.
    const QJsonValue configured
        = theApp.preferences ? theApp.preferences->Misc.value(QLatin1String(PageAddressKey)) : QJsonValue();
    const QString address
        = configured.isString() ? configured.toString() : QString::fromLatin1(DefaultPageAddress);
    const QUrl page = PageUrl(address);
    if (page.isEmpty()) {
        qWarning().noquote() << QStringLiteral(
            "SVG nest: the page address is not an https URL, nothing exported:")
                             << address;
        return;
    }

    const Preferences fallback;
    const Preferences& prefs = theApp.preferences ? *theApp.preferences : fallback;
    // MakeNestOutlines also fills the source map, which ApplyNodeTransform later uses to get from
    // an outline back to its shape. The outlines are kept in copies because Release has to delete
    // them.
    for (Shape* copy : MakeNestOutlines(shapes, prefs, sources))
        if (copy) copies.append(copy);
    tree.Build(copies, false, nullptr, 0, 0);
    // Only outlines that lie in no other are exported. What lies inside them stays in the tree and
    // follows its outermost outline when the result is applied.
    for (const PathTree::Node* node : std::as_const(tree.nodes))
        if (node && !node->parent && node->shape) exportList.append(node->shape);

    // Each outline grows by half the spacing, so two grown outlines that touch leave the full
    // distance between the parts: 0.5 + 0.5 for a spacing of 1.
    if (spacing > 0.0f)
        for (Shape* outline : std::as_const(exportList))
            if (PathShape* path = outline->GetPath()) Grow(*path, spacing / 2.0f);

    const QString folder = downloadsFolder.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
        : downloadsFolder;
    // Stored before anything is written, so that a failed export is removed by Release as well.
    exportedPath = CreateFreeExportFile(folder);
    if (exportedPath.isEmpty()) return Release();

    SVGTranslator writer;
    writer.writeIds = true;
    writer.keepPocketShapes = true;
    {
        // The block closes the file, which puts its contents on disk before the user is sent to
        // the page.
        QFile file(exportedPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !writer.Export(exportList, &file))
            return Release();
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QDir::toNativeSeparators(exportedPath));

    if (Opener())
        Opener()(page);
    else
        qInfo().noquote() << QStringLiteral("SVG nest: open") << page.toString()
                          << QStringLiteral("in a browser");

    ShowInfo(Tr("Waiting for nesting..."),
        Tr("The filename to import has been copied to the Clipboard.  Click OK when nesting is complete."),
        false, false, parent);
    const QStringList chosen = RunExternalFileDialogSimple(
        parent, Tr("Import Nested SVG"), Tr("SVG files (*.svg)"), folder, OpenFiles);
    if (chosen.isEmpty()) return Release();

    flip = Matrix2();
    // With neither mirror set this is a scale of (1, -1), which turns the y axis over; mirrorY
    // takes that turn away and mirrorX turns x over.
    flip.Scale(prefs.mirrorX ? -1.0f : 1.0f, prefs.mirrorY ? 1.0f : -1.0f);
    unflip = flip.Inverted();

    QDomDocument document;
    {
        QFile nested(chosen.first());
        if (!nested.open(QIODevice::ReadOnly) || !document.setContent(&nested)) return Release();
    }
    const QDomElement root = document.documentElement();
    if (root.isNull()) return Release();
    ReadPathTransforms(root, Matrix2::Identity);

    QList<Shape*> moved;
    QList<Matrix2> transforms;
    for (Shape* outline : std::as_const(exportList)) {
        // The writer's numbers are keyed by the exported outline, so the writer has to live until
        // here. An outline without a number, or whose number the result lacks, leaves its shapes
        // where they are.
        const int id = writer.exportNumbers.value(outline);
        if (id <= 0 || !idTransforms.contains(id)) continue;
        // A path's transform as read includes the flip it was written with,
        // so it already is the page's movement taken from the design's
        // frame into the page's.
        ApplyNodeTransform(tree.byShape.value(outline), idTransforms.value(id), moved, transforms);
    }
    UndoManager& history = theApp.undoManager ? *theApp.undoManager : UndoManager::Instance();
    history.Push(new UndoSetShapeTransforms(
        moved, transforms, QCoreApplication::translate("SvgNestRoundTrip", "Nest Shapes")));
    Release();
}

void SvgNestRoundTrip::ReadPathTransforms(const QDomElement& element, const Matrix2& parentTransform)
{
    Matrix2 own;
    ParseSvgTransform(element, own);
    // The element's own transform is applied first, then the enclosing ones, so the product handed
    // down already holds all outer groups.
    const Matrix2 transform = Matrix2::Multiply(own, parentTransform);
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        // Drops a namespace prefix: "svg:path" becomes "path". Elements other than "g" and "path"
        // are skipped with everything inside them.
        const QString tag = child.tagName().section(QLatin1Char(':'), -1);
        if (tag == QLatin1String("g")) {
            ReadPathTransforms(child, transform);
        } else if (tag == QLatin1String("path")) {
            Matrix2 pathOwn;
            ParseSvgTransform(child, pathOwn);
            // An id that is not a number reads as 0, which Run ignores because it accepts positive
            // ids only. If an id occurs twice, the later path wins.
            if (child.hasAttribute(QStringLiteral("id")))
                idTransforms.insert(
                    child.attribute(QStringLiteral("id")).toInt(), Matrix2::Multiply(pathOwn, transform));
        }
    }
}

void SvgNestRoundTrip::ApplyNodeTransform(const PathTree::Node* node, const Matrix2& movement,
    QList<Shape*>& shapes, QList<Matrix2>& transforms) const
{
    if (!node) return;
    // An outline without a source adds nothing itself, but its children are still visited.
    if (Shape* source = sources.value(node->shape)) {
        const Matrix2 parentWorld = source->Parent
            ? static_cast<const Shape*>(source->Parent)->GetWorldTransform()
            : Matrix2::Identity;
        const Matrix2 world = source->GetWorldTransform();
        shapes.append(source);
        // Read from the inside out: into the design, along the page's movement, back through the
        // flip, then into the parent's frame. With a world x of 110, a movement of +5 in x, no
        // mirrorX and a parent at 100, the new local x is 110 + 5 - 100 = 15.
        transforms.append(Matrix2::Multiply(
            Matrix2::Multiply(Matrix2::Multiply(world, movement), flip), parentWorld.Inverted()));
    }
    for (const PathTree::Node* child : node->children)
        ApplyNodeTransform(child, movement, shapes, transforms);
}

// The tree, the list and the map refer to the copies, so they are emptied before the copies are
// deleted. A second call finds nothing left to do, which lets both Run and the destructor call it.
void SvgNestRoundTrip::Release()
{
    if (!exportedPath.isEmpty()) QFile::remove(exportedPath);
    exportedPath.clear();
    tree.Reset();
    exportList.clear();
    idTransforms.clear();
    sources.clear();
    qDeleteAll(copies);
    copies.clear();
}
