// File > Import and the imports the document session runs itself: design
// files, pictures, 3-D models, boards and the pages of other projects.

#include "mainwindow/document/DocumentImport.h"

#include "app/Preferences.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/InputHold.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/ProjectOperationsBinding.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/StartupTables.h"
#include "formats/pcb/GerberTranslator.h"
#include "formats/registry/ImportRun.h"
#include "formats/registry/Translator.h"
#include "formats/registry/TranslatorRegistry.h"
#include "formats/widgets/TranslatorMessageBoxes.h"
#include "mainwindow/document/DocumentSession.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/undo/UndoImportPages.h"
#include "shapes/FiniteGeometry.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/bitmap/BitmapShape.h"
#include "undo/UndoAddNewShapes.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoMoveShapes.h"
#include "undo/UndoUngroupShapes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QSet>
#include <QUrl>

#include <memory>
#include <new>
#include <optional>

namespace {

// Files above this size may have failed for want of memory.
constexpr qint64 LargeImageBytes = 100000000;

// Out-of-workspace PCB warnings are shown at most once in this time.
constexpr qint64 OutsideWarningMs = 30000;

// Builds the pattern list of a dialog filter: "png" and "jpg" become "*.png *.jpg".
QString Patterns(const QStringList& extensions)
{
    QStringList out;
    for (const QString& e : extensions)
        out << QStringLiteral("*.") + e;
    return out.join(u' ');
}

QString SuffixOf(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

// The first box is taken as it is. Uniting it with the zero rectangle would pull the origin into
// the result, so art from 100 to 200 would measure from 0. An empty list gives the zero rectangle.
Rect2 UnitedBounds(const QList<Shape*>& shapes)
{
    Rect2 all {};
    bool have = false;
    for (Shape* s : shapes) {
        const Rect2 b = s->GetBounds();
        if (have) {
            all.Unite(b);
        } else {
            all = b;
            have = true;
        }
    }
    return all;
}

} // namespace

// ---- Rules without a window.

bool IsProjectSuffix(const QString& suffix)
{
    const QString s = suffix.toLower();
    return s == u"qnpj" || s == u"kxpj" || s == u"kxpj2";
}

bool IsMeshSuffix(const QString& suffix)
{
    return MeshExtensions().contains(suffix.toLower());
}

bool IsPcbSuffix(const QString& suffix)
{
    const QString s = suffix.toLower();
    return GerberExtensions().contains(s) || ExcellonExtensions().contains(s);
}

QString PcbFilePatterns()
{
    return Patterns(GerberExtensions() + ExcellonExtensions() + QStringList { QStringLiteral("gbrjob") });
}

QStringList BuildImportFilters()
{
    const QString vector = VectorImportPatterns();
    const QString image = ImageImportPatterns();
    const QString mesh = MeshImportPatterns();
    const QString pcb = PcbFilePatterns();
    QStringList all;
    // A kind without patterns is left out, or the joined list would hold stray spaces.
    for (const QString& p : { vector, image, mesh, pcb })
        if (!p.isEmpty()) all << p;
    const auto tr = [](const char* text) { return QCoreApplication::translate("MainWindow", text); };
    return { tr("All supported (%1)").arg(all.join(u' ')), tr("Image files (%1)").arg(image),
        tr("Vector files (%1)").arg(vector), tr("3D object files (%1)").arg(mesh),
        tr("PCB files (%1)").arg(pcb) };
}

// Files of an unknown type do not count either way: a gbrjob beside one is still a batch. A gbrjob
// beside an importable picture is not, and neither is an empty list.
bool IsPcbBatch(const QStringList& paths)
{
    bool anyPcb = false;
    for (const QString& path : paths) {
        const QString suffix = SuffixOf(path);
        if (IsPcbSuffix(suffix) || suffix == u"gbrjob")
            anyPcb = true;
        else if (IsImportableFile(suffix))
            return false;
    }
    return anyPcb;
}

QString ImageOpenFailedText(const QString& baseName, const QString& suffix, qint64 fileSize)
{
    // The macro only marks the texts for translation; the lookup happens in the return below. A
    // file of exactly LargeImageBytes still gets the plain text.
    const char* text = fileSize > LargeImageBytes
        ? QT_TRANSLATE_NOOP(
            "MainWindow", "Unable to open image '%1.%2', file is possibly too large or corrupt")
        : QT_TRANSLATE_NOOP("MainWindow", "Unable to open image '%1.%2', file is possibly corrupt");
    return QCoreApplication::translate("MainWindow", text).arg(baseName, suffix);
}

// A group gets the layer itself and then hands it down to its children, at whatever depth they
// lie. Null is ignored.
void AssignLayerRecursive(Shape* shape, int layerIndex)
{
    if (!shape) return;
    shape->SetLayer(theApp.GetCutSetting(layerIndex));
    if (shape->GetType() != ShapeType::Group) return;
    for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
        AssignLayerRecursive(static_cast<Shape*>(n), layerIndex);
}

StockFit FitStockToArt(const Rect2& art, float margin)
{
    StockFit fit;
    // Moves the art's lowest corner to (margin, margin). Art at (10, 20) of 100 x 50 with a margin
    // of 5 gives the offset (-5, -15) and a stock of 110 x 60.
    fit.offset = Point2(margin - art.x, margin - art.y);
    fit.width = art.width + 2 * margin;
    fit.height = art.height + 2 * margin;
    // Art of no extent (a single line) would leave no stock at all.
    if (margin == 0.0f) {
        fit.width = std::max(fit.width, 5.0f);
        fit.height = std::max(fit.height, 5.0f);
    }
    return fit;
}

namespace {

// The board import's progress is window-modal: a message box shown while it
// stands would sit under it and wait for its Cancel. It steps aside while
// the box is open and comes back unless the import was cancelled.
class ProgressAside
{
public:
    // Only a visible dialog is remembered. One that has not appeared yet, or that an outer
    // ProgressAside has hidden, is therefore not brought up by this one's end.
    explicit ProgressAside(QProgressDialog* dialog)
        : dialog(dialog && dialog->isVisible() ? dialog : nullptr)
    {
        if (this->dialog) this->dialog->hide();
    }
    ~ProgressAside()
    {
        if (dialog && !dialog->wasCanceled()) dialog->show();
    }
    ProgressAside(const ProgressAside&) = delete;
    ProgressAside& operator=(const ProgressAside&) = delete;

private:
    // Becomes null by itself if the dialog is destroyed while the message box is open.
    QPointer<QProgressDialog> dialog;
};

} // namespace

// ---- The import commands.

DocumentImport::DocumentImport(DocumentSession& session, DocumentSessionHost& host)
    : session(session)
    , host(host)
{
}

void DocumentImport::Import()
{
    Preferences* prefs = theApp.preferences;
    int filterIndex = 0;
    const QStringList paths = RunExternalFileDialog(host.documentDialogParent(), tr("Import a file"),
        BuildImportFilters(), &filterIndex, prefs ? prefs->LastImportPath : QString(), OpenFiles);
    if (paths.isEmpty()) return;
    if (prefs) prefs->LastImportPath = QFileInfo(paths.first()).absolutePath();
    // Asked once, so that all chosen files are placed at the same point even if the view moves
    // during the import.
    const Point2 centre = host.viewCentre();
    // Board files go in together, because placing each one at the centre would pull the layers
    // apart.
    if (IsPcbBatch(paths)) {
        ImportPcbFiles(paths, centre);
        return;
    }
    // Each file makes its own undo step, and one that fails does not stop the ones after it.
    for (const QString& path : paths)
        ImportFile(path, centre, true, false, ALIGN_HCENTER, ALIGN_VCENTER);
}

// True means the request has been dealt with, not that shapes were added: opening the project
// instead, or cancelling the question, returns true as well. False means the file gave no shape.
bool DocumentImport::ImportFile(const QString& path, const Point2& position, bool undoable,
    bool noProjectQuestion, ALIGN_H alignH, ALIGN_V alignV)
{
    const QFileInfo info(path);
    const QString baseName = info.completeBaseName();
    const QString suffix = info.suffix().toLower();
    const Preferences* prefs = theApp.preferences;

    // The questions and messages of an import run event loops of their own
    // (a shown box, the model wizard): a termination or a close read there
    // waits until the shapes are in the project it holds.
    const InputHold hold;
    Project* project = host.sessionProject();
    // Asked only while the project is a single empty page, where opening the file would lose no
    // shapes.
    if (suffix == u"qnpj" && !noProjectQuestion && project->PageCount() == 1
        && !project->CurrentPage()->shapes.head) {
        const int choice = host.askDocumentChoice(tr("Import %1 Project?").arg(ProductName),
            tr("You are about to import the vectors from another %1 project into your\nempty project. This "
               "will "
               "lose the cut settings and import ONLY the shapes.\nDid you mean to 'Open' the project file "
               "instead?")
                .arg(ProductName),
            tr("&Open"), tr("&Import"), tr("&Cancel"));
        if (choice == 0) {
            session.LoadProject(path, true, true);
            return true;
        }
        // Choice 1 goes on with the import; any other answer is a cancel and needs no error from
        // the caller.
        if (choice != 1) return true;
    }
    // A project that cannot be read this way, or that has fewer than two pages, returns false here
    // and goes on as ordinary shapes.
    if (IsProjectSuffix(suffix) && ImportProjectPages(path, undoable)) return true;

    Point2 at = position;
    // The preference overrides the caller's point: a stock of 400 x 300 puts the shapes at (200,
    // 150).
    if (prefs && prefs->CenterImportedShapes)
        at = Point2(theApp.workArea.stockSize.width / 2, theApp.workArea.stockSize.height / 2);
    Shape* result = ImportFileShapes(path, at, true, alignH, alignV);
    if (!result) return false;

    const bool select = prefs && prefs->SelectImportedShapes;
    // Must be worked out after ImportFileShapes, which resets the override for each file. 2
    // dissolves the group, 1 keeps it, and any other value leaves the choice to the preference.
    const bool dissolve = result->GetType() == ShapeType::Group
        && (importGroupingOverride == 2
            || (importGroupingOverride != 1 && !(prefs && prefs->GroupImportedShapes)));
    // Import and ungrouping form one undo group, so a single undo takes back both. The import step
    // comes first, because the group must be in the project before it can be dissolved there.
    if (undoable) {
        UndoManager& history = UndoManager::Instance();
        history.BeginGroup();
        auto* step = new UndoImportShape(result, tr("Import %1").arg(baseName), select);
        history.Push(step);
        if (dissolve) history.Push(new UndoUngroupShapes({ result }, select));
        // The group takes the import step's name, so the ungrouping does not show as a command of
        // its own.
        history.SetGroupName(step->DisplayName());
        history.EndGroup();
    } else {
        // Without undo the preferences for grouping and selecting are not consulted: a group is
        // dissolved in any case and the selection ends up empty.
        project->AddShape(result, true);
        if (result->GetType() == ShapeType::Group) {
            // Applied at once and forgotten: the step keeps the emptied group.
            delete new UndoUngroupShapes({ result }, false);
        }
        host.clearSelection();
    }
    project->ShareCurrentPageGeometry();
    return true;
}

Shape* DocumentImport::ImportFileShapes(
    const QString& path, const Point2& position, bool place, ALIGN_H alignH, ALIGN_V alignV)
{
    // Cleared for each file, or the choice made for one model would also decide the grouping of
    // the next file.
    importGroupingOverride = 0;
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();

    if (IsRasterFile(path)) {
        auto bitmap = std::make_unique<BitmapShape>();
        bitmap->SetLayer(theApp.GetCurrentCutSetting());
        bool loaded = false;
        bool outOfMemory = false;
        bool cancelled = false;
        {
            // The block takes down the own progress dialog and this hold before an error box opens
            // below.
            std::unique_ptr<QProgressDialog> own;
            QProgressDialog* dialog = ProgressFor(info, own);
            // The decoder gives no steps of its own: the window shows that it
            // works, and the load stops at the next ask after a Cancel.
            if (own) own->setRange(0, 0);
            const InputHold hold(dialog);
            const ImageLoadProgress asking([dialog, &cancelled] {
                QCoreApplication::processEvents();
                // Written at each ask, so that after a failed load a cancel can be told from a
                // damaged file. A cancel after the last ask has no effect, and the picture still
                // comes in.
                cancelled = dialog->wasCanceled();
                return !cancelled;
            });
            try {
                loaded = bitmap->LoadImageFile(path);
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
            }
            if (own) own->reset();
        }
        if (!loaded) {
            if (cancelled) {
                host.showDocumentStatus(tr("Nothing imported"));
                return nullptr;
            }
            const ProgressAside aside(importBatch.dialog);
            // The most exact reason wins: lack of memory, then the loader's own text, then the
            // general text chosen by the file's size.
            const QString why = outOfMemory ? NotEnoughMemoryText(info.fileName()) : bitmap->LoadError();
            host.showDocumentError(tr("Open failed"),
                why.isEmpty() ? ImageOpenFailedText(info.completeBaseName(), info.suffix(), info.size())
                              : tr("Unable to open image '%1.%2'.\n%3")
                                    .arg(info.completeBaseName(), info.suffix(), why));
            return nullptr;
        }
        // Placing reads the bounds, so they have to be computed first.
        bitmap->UpdateBounds(0);
        // Pictures are placed whatever the place argument says.
        PlaceShapeAtAnchor(bitmap.get(), position, alignH, alignV);
        return bitmap.release();
    }

    std::unique_ptr<Translator> translator(CreateTranslator(suffix, 1));
    if (!translator) {
        const ProgressAside aside(importBatch.dialog);
        host.showDocumentError(tr("Open failed"),
            tr("%1 doesn't recognize the extension %2\nin filename: %3").arg(ProductName, suffix, path));
        return nullptr;
    }
    // Also serves ImportMeshFile, which takes the file name for its messages from here.
    translator->filePath = path;
    // Only a Gerber file of a running batch gets its role from outside; imported alone, none is
    // set here.
    if (auto* gerber = dynamic_cast<GerberTranslator*>(translator.get()); gerber && importBatch.file)
        gerber->SetLayerRole(
            importBatch.file->layerFunction, importBatch.file->layerSide, importBatch.file->layerNumber);
    TranslatorMessageBoxes reporter(host.documentDialogParent());
    translator->setReporter(&reporter);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const ProgressAside aside(importBatch.dialog);
        host.showDocumentError(tr("Open failed"), tr("There was an error opening %1").arg(path));
        return nullptr;
    }
    const qint64 size = file.size();
    // An empty file cannot be mapped and gives no shape. The data is read in place, so it must
    // stay mapped until the translator is done.
    uchar* data = size > 0 ? file.map(0, size) : nullptr;
    if (!data) return nullptr;

    QElapsedTimer timer;
    timer.start();
    Shape* result = nullptr;
    bool crashed = false;
    bool outOfMemory = false;
    DroppedGeometry dropped;
    // The time of the reading, without the time a message stands open.
    std::optional<qint64> readMs;
    const bool model = IsMeshSuffix(suffix);
    if (model) {
        result = ImportMeshFile(*translator, reinterpret_cast<const char*>(data), size_t(size));
    } else {
        const bool inBatch = importBatch.dialog != nullptr;
        std::unique_ptr<QProgressDialog> own;
        QProgressDialog* dialog = ProgressFor(info, own);
        // The batch's bar has 100 steps for each file: half of the file with index 2 stands at
        // 250. The own dialog runs from 0 to 100.
        const int base = inBatch ? 100 * importBatch.index : 0;
        translator->setProgressCallback([dialog, base](int32_t done, int32_t total) {
            // Multiplied in 64 bits, since 30,000,000 steps done times 100 would not fit into 32.
            // Without a known total the bar stays put, but a cancel is still noticed.
            if (total > 0) dialog->setValue(int(qint64(done) * 100 / total) + base);
            QCoreApplication::processEvents();
            return !dialog->wasCanceled();
        });
        // Messages are collected while the file is read and shown by Release afterwards, when the
        // progress dialog is out of the way.
        reporter.Hold();
        // The callback runs the event loop: the user's input stays off the
        // window until the file is read, and a termination read meanwhile or
        // in the boxes of its messages waits for the shapes it made.
        const InputHold hold(dialog);
        try {
            // The reading and what its shapes need before they are placed
            // (the texts laid out, the bounds) in one budget, with progress.
            result = RunImport(*translator, reinterpret_cast<const char*>(data), size_t(size), dropped);
        } catch (const std::bad_alloc&) {
            // The translator has freed what it built on the way out.
            outOfMemory = true;
            result = nullptr;
        } catch (...) {
            // Remembered for the message further down, which waits until the progress dialog is
            // closed.
            crashed = true;
            result = nullptr;
        }
        // The callback holds a pointer to the dialog, which may be gone after this block, so it is
        // taken back here.
        translator->setProgressCallback(nullptr);
        // Taken before Release, which may keep a message open for any length of time.
        readMs = timer.elapsed();
        if (own) own->reset();
        {
            // The batch's dialog is hidden only if something will really be shown, so it does not
            // flicker with each file.
            std::optional<ProgressAside> aside;
            if (reporter.HasHeld() || crashed || outOfMemory) aside.emplace(importBatch.dialog);
            reporter.Release();
            if (outOfMemory)
                host.showDocumentError(tr("Import failed"), NotEnoughMemoryText(info.fileName()));
            if (crashed)
                host.showDocumentError(tr("Import Crash"),
                    tr("The import failed spectacularly.\nThe crash has been averted, but we recommend that "
                       "you save and restart %1.")
                        .arg(ProductName));
        }
        // A negative override leaves the shapes on the layers the reading gave them.
        if (!crashed && result && importBatch.layerOverride >= 0)
            AssignLayerRecursive(result, importBatch.layerOverride);
    }
    // The mapped bytes end here, so no shape may still point into them.
    file.unmap(data);
    file.close();
    // Freed while the reporter it was given still exists.
    translator.reset();
    // A model's window is the user's time as much as the reading's.
    const qint64 elapsed = readMs.value_or(timer.elapsed());

    // Before anything measures the shapes: one coordinate past what a design
    // can hold turned the box, and with it every shape placed by it, into
    // infinities and NaN. The reading has left those out; a model is
    // judged here.
    if (result && model && !DropUnboundedGeometry(result, dropped)) {
        // Nothing usable is left of the model, so it goes on as an empty import, after the warning
        // about what was dropped.
        delete result;
        result = nullptr;
    }
    if (!dropped.IsEmpty()) {
        const ProgressAside aside(importBatch.dialog);
        host.showDocumentWarning(DroppedGeometry::Title(), dropped.Message(), false);
    }
    if (!result) {
        // A crash and a lack of memory were reported above, and the status line does not repeat
        // them.
        if (!crashed && !outOfMemory) host.showDocumentStatus(tr("Nothing imported"));
        return nullptr;
    }
    qInfo().noquote() << "Import:" << elapsed << "msecs";
    host.showDocumentStatus(tr("File imported in %1 milliseconds").arg(elapsed));

    // Files read by RunImport come with their bounds; a model's are computed only here, before
    // placing needs them.
    if (model) result->UpdateBounds(0);
    // Within a batch the position is not checked, because ImportPcbFiles moves the whole board to
    // the centre of the stock afterwards.
    if (IsPcbSuffix(suffix)) {
        // Board layers keep the file's coordinates so that they stay aligned.
        if (!importBatch.dialog) WarnIfOutsideWorkspace(result, info.fileName());
    } else if (place) {
        // Taken before the move, as the precision check needs the box as the file had it, together
        // with the distance moved.
        const Rect2 box = result->GetBounds();
        const Point2 move = PlaceShapeAtAnchor(result, position, alignH, alignV);
        // Kept whole: what the file drew is the user's to judge, once told.
        if (const QString bent = PlacementPrecisionWarning(box, move); !bent.isEmpty()) {
            const ProgressAside aside(importBatch.dialog);
            host.showDocumentWarning(PlacementPrecisionTitle(), bent, false);
        }
    }

    const Preferences* prefs = theApp.preferences;
    if (prefs && prefs->GroupImportedShapes && result->GetType() == ShapeType::Group) {
        auto* group = static_cast<GroupShape*>(result);
        // First and last child being the same means exactly one child: a group around it would add
        // nothing. Only this one level is unwrapped, and a child that is itself a group stays as
        // it is.
        if (group->Children.head && group->Children.head == group->Children.tail) {
            auto* child = static_cast<Shape*>(group->Children.head);
            // Taken out before the group is deleted, so that the child outlives it.
            group->RemoveChild(child, false);
            // The group's transform moves into the child, which would otherwise jump when the
            // group goes. The bounds are then computed again.
            child->SetTransform(Matrix2::Multiply(child->Transform, group->Transform));
            delete group;
            child->UpdateBounds(0);
            result = child;
        }
    }
    return result;
}

// Returns the dialog to report to, without handing it over. own is filled only outside a batch, so
// a caller can tell by it whether it has to close the dialog itself.
QProgressDialog* DocumentImport::ProgressFor(const QFileInfo& info, std::unique_ptr<QProgressDialog>& own)
{
    if (QProgressDialog* dialog = importBatch.dialog) {
        dialog->setLabelText(tr("Importing %1 (%2 of %3)...")
                                 .arg(info.fileName())
                                 .arg(importBatch.index + 1)
                                 .arg(importBatch.count));
        return dialog;
    }
    own = std::make_unique<QProgressDialog>(
        tr("Importing %1...").arg(info.fileName()), tr("Cancel"), 0, 100, host.documentDialogParent());
    QProgressDialog* dialog = own.get();
    dialog->setWindowTitle(tr("Importing"));
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumWidth(300);
    // A Gerber file shows its progress at once; others only after 300 ms, so a quick import does
    // not flash a window.
    dialog->setMinimumDuration(GerberExtensions().contains(info.suffix().toLower()) ? 0 : 300);
    // The minimum duration is counted from this first value.
    dialog->setValue(0);
    return dialog;
}

QString DocumentImport::NotEnoughMemoryText(const QString& fileName)
{
    return tr("There was not enough memory to import %1.\nNothing was imported; the project is as it was.")
        .arg(fileName);
}

// Both failures end as null with a message already shown. importGroupingOverride goes along to the
// model window, and ImportFile reads it once the shape is back.
Shape* DocumentImport::ImportMeshFile(Translator& translator, const char* data, size_t size)
{
    // Without an installed model window there is nothing to read the file with, and the user is
    // told so.
    if (!runModelImport) {
        ShowFormatNotYetImportable(tr("3D model"));
        return nullptr;
    }
    // The window reads the file and says itself what failed there; what
    // throws around it (taking the model apart for "Separate objects", out
    // of memory among others) ends this import, not the program.
    try {
        return runModelImport(translator, data, size, importGroupingOverride);
    } catch (const std::bad_alloc&) {
        host.showDocumentError(
            tr("Import failed"), NotEnoughMemoryText(QFileInfo(translator.filePath).fileName()));
        return nullptr;
    } catch (...) {
        host.showDocumentError(tr("Import Crash"),
            tr("The import failed spectacularly.\nThe crash has been averted, but we recommend that you save "
               "and restart %1.")
                .arg(ProductName));
        return nullptr;
    }
}

void DocumentImport::ShowFormatNotYetImportable(const QString& kind)
{
    host.showDocumentWarning(tr("Import"), tr("%1 files cannot be imported yet.").arg(kind), false);
}

// Warns about a board layer that keeps its file coordinates but does not fit the view. Nothing is
// moved or refused.
void DocumentImport::WarnIfOutsideWorkspace(Shape* shape, const QString& fileName)
{
    const WorkArea& area = theApp.workArea;
    const float w = area.viewSize.width;
    const float h = area.viewSize.height;
    // Without a view size there is nothing to compare with.
    if (w <= 0 || h <= 0) return;
    const Rect2 b = shape->GetBounds();
    // The workspace starts at the negated origin: an origin of 50 in a view 400 wide spans -50 to
    // 350.
    const float x0 = float(-area.viewOrigin.x());
    const float y0 = float(-area.viewOrigin.y());
    // Art that just touches the border still counts as inside.
    if (b.x >= x0 && b.y >= y0 && b.x + b.width <= x0 + w && b.y + b.height <= y0 + h) return;
    qInfo().noquote() << "Import: placed outside the workspace at" << b.x << "," << b.y << "-"
                      << b.x + b.width << "," << b.y + b.height << "- workspace is" << w << "x" << h << "from"
                      << x0 << "," << y0;
    // Static, so the interval is shared by all imports of the process. The timer is invalid until
    // the first warning, which is therefore shown.
    static QElapsedTimer lastWarning;
    const bool show = !lastWarning.isValid() || lastWarning.elapsed() >= OutsideWarningMs;
    // Restarted for suppressed warnings too: files that follow each other in less than 30 s bring
    // up one box, however long the run lasts.
    lastWarning.start();
    if (!show) return;
    host.showDocumentWarning(tr("Imported outside the workspace"),
        tr("%1 was placed at the coordinates stored in the file, so that it lines up with the other layers "
           "of the same board.\n\nPart or all of it falls outside the current workspace (%2 x %3 mm).\n\n"
           "Select every layer of the board together before moving them - moving them separately will pull "
           "them out of alignment.")
            .arg(fileName)
            .arg(double(w))
            .arg(double(h)),
        false);
}

// Moves the shape so that its chosen anchor lands on the point: an anchor at (10, 10) and the
// point (200, 150) give a move of (190, 140), which is returned. With Shift held the shape keeps
// the file's coordinates. The shape's bounds must be current.
Point2 DocumentImport::PlaceShapeAtAnchor(Shape* shape, const Point2& point, ALIGN_H h, ALIGN_V v)
{
    if (host.shiftHeld() || !shape) return Point2();
    const Point2 anchor = shape->GetBounds().AnchorPoint(h, v);
    const Point2 move(point.x - anchor.x, point.y - anchor.y);
    shape->Translate(move);
    shape->UpdateBounds(0);
    return move;
}

// Imports the files one by one at their stored coordinates, adds the outline copies asked for and
// then moves everything together, all within one undo group. Returns whether at least one file
// brought shapes.
bool DocumentImport::ImportPcbFiles(const QStringList& paths, const Point2& position)
{
    QList<PcbImportFile> files;
    if (!runPcbImport) {
        ShowFormatNotYetImportable(tr("PCB"));
        return false;
    }
    // The board window fills in the files with their roles and layers; a false answer or an empty
    // list ends the import before anything is changed.
    if (!runPcbImport(paths, files) || files.isEmpty()) return false;

    const auto count = int(files.size());
    QProgressDialog dialog(tr("Importing"), tr("Cancel"), 0, 100 * count, host.documentDialogParent());
    dialog.setWindowTitle(tr("Importing"));
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumWidth(300);
    dialog.setMinimumDuration(0);
    dialog.setValue(0);
    // While this is set, ProgressFor uses the shared dialog and ImportFileShapes takes role and
    // layer from the batch. It points to local objects, so it has to be cleared before the return.
    importBatch.dialog = &dialog;
    importBatch.count = count;
    // The batch keeps an undo group open and lists of the page's shapes
    // while its dialog runs the event loop.
    const InputHold hold(&dialog);

    Project* project = host.sessionProject();
    UndoManager& history = UndoManager::Instance();
    // Each ImportFile call opens and closes a group of its own inside this one.
    history.BeginGroup();
    QList<QList<Shape*>> produced;
    QList<Shape*> imported;
    int importedFiles = 0;
    for (int i = 0; i < count; ++i) {
        const PcbImportFile& file = files.at(i);
        importBatch.index = i;
        importBatch.layerOverride = file.layerIndex;
        importBatch.file = &file;
        // ImportFile returns no shapes, so a file's own ones are found by comparing the page
        // before and after it.
        QSet<Shape*> before;
        project->CollectCurrentPageShapes(before);
        // A file that fails has told the user why; the others still come in.
        ImportFile(file.path, position, true, false, ALIGN_HCENTER, ALIGN_VCENTER);
        QList<Shape*> mine;
        for (MinNode* n = project->CurrentPage()->shapes.head; n; n = n->next)
            if (!before.contains(static_cast<Shape*>(n))) mine << static_cast<Shape*>(n);
        // Added even when empty, so that an index here matches the same index in files. After a
        // cancel this list is the shorter one, which is why the loops below run to its size.
        produced << mine;
        imported << mine;
        if (!mine.isEmpty()) ++importedFiles;
        dialog.setValue(100 * (i + 1));
        // A cancel skips the remaining files, but what has come in so far stays and is still moved
        // and selected.
        if (dialog.wasCanceled()) break;
    }

    // The outline is the first file that is not a drill file, has layerFunction 5 and brought
    // shapes. Without one no copies are made.
    int outline = -1;
    for (int i = 0; i < produced.size(); ++i)
        if (!files.at(i).drill && files.at(i).layerFunction == 5 && !produced.at(i).isEmpty()) {
            outline = i;
            break;
        }
    if (outline >= 0) {
        QList<Shape*> copies;
        for (int i = 0; i < produced.size(); ++i) {
            // Each file that asks for it gets a full set of clones on its own layer: an outline of
            // 4 shapes and two such files make 8 copies.
            if (!files.at(i).outlineCopy || produced.at(i).isEmpty()) continue;
            for (Shape* s : produced.at(outline)) {
                Shape* copy = s->Clone(nullptr);
                AssignLayerRecursive(copy, files.at(i).layerIndex);
                copies << copy;
            }
        }
        if (!copies.isEmpty()) {
            // The copies enter the project before the move and join the list, so they travel with
            // the shapes they were cloned from.
            history.Push(new UndoAddNewShapes(copies, nullptr, true));
            imported << copies;
        }
    }
    if (!imported.isEmpty()) {
        // One move for all shapes keeps the layers aligned: art from 100 to 200 on a stock 400
        // wide has its middle at 150 and moves by 50.
        const Rect2 all = UnitedBounds(imported);
        const Point2 centre(theApp.workArea.stockSize.width / 2, theApp.workArea.stockSize.height / 2);
        history.Push(new UndoMoveShapes(
            imported, Point2(centre.x - (all.x + all.width / 2), centre.y - (all.y + all.height / 2))));
        if (theApp.preferences && theApp.preferences->SelectImportedShapes)
            history.Push(new UndoChangeSelection(imported));
    }
    history.SetGroupName(QCoreApplication::translate("MainWindow", "Import PCB"));
    history.EndGroup();

    // Left set, it would make the next single import report to a dialog that no longer exists.
    importBatch = ImportBatch();
    dialog.reset();
    return importedFiles > 0;
}

// False leaves the drop to the caller's other handling. True means it was taken as a board, even
// if the user then cancelled the board window.
bool DocumentImport::ImportDroppedPcbFiles(const QMimeData* data, const Point2& position)
{
    if (!data || !data->hasUrls()) return false;
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        // A single address that is not a local file turns down the whole drop.
        if (!url.isLocalFile()) return false;
        paths << url.toLocalFile();
    }
    if (!IsPcbBatch(paths)) return false;
    ImportPcbFiles(paths, position);
    return true;
}

bool DocumentImport::ImportProjectPages(const QString& path, bool undoable)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The file is read into a project of its own, so a failure partway leaves the open one
    // untouched.
    auto temporary = std::make_unique<Project>();
    bool read = false;
    try {
        read = temporary->ReadShapeGroups(&file);
    } catch (const std::bad_alloc&) {
        // The file is then read as shapes, where running out again is told.
        return false;
    }
    // A project of one page has no page structure worth keeping, and ImportFile then brings it in
    // as shapes.
    if (!read || temporary->PageCount() < 2) return false;
    // The pages come in without the texts they could not hold: the user is told.
    if (!temporary->TextsLeftOutOnRead().isEmpty())
        host.showDocumentWarning(tr("Project file warnings:"), temporary->TextsLeftOutOnRead(), false);
    Project* project = host.sessionProject();
    QList<ProjectPage*> pages;
    // Taking from the front keeps the order, and the pages taken out outlive the temporary
    // project.
    while (temporary->PageCount() > 0)
        pages << temporary->TakePage(0);

    if (undoable) {
        UndoManager& history = UndoManager::Instance();
        history.BeginGroup();
        history.Push(new UndoImportPages(pages));
        history.SetGroupName(QCoreApplication::translate("MainWindow", "Import Pages"));
        history.EndGroup();
    } else {
        const int current = project->currentPage;
        // An empty current page gives way to the new ones. With index 1 empty, two pages go in at
        // 2 and 3 and move down to 1 and 2 once it is removed, so current then names the first of
        // them.
        const bool replace = !project->CurrentPage()->shapes.head;
        int at = replace ? current + 1 : project->PageCount();
        for (ProjectPage* page : pages)
            project->InsertPage(at++, page);
        // Removed only after the insertion, so the project is at no time without a page.
        if (replace) delete project->TakePage(current);
        // When appended, the first new page is the one shown: 3 pages and 2 more make 5, and 5 - 2
        // gives index 3.
        project->SetCurrentPage(replace ? current : project->PageCount() - int(pages.size()));
        sendLaserEvent(LE_PROJECT_MODIFIED);
    }
    project->ShareCurrentPageGeometry();
    return true;
}

// Shapes of every page count, not just those of the current one. With none there is no question.
void DocumentImport::AskResizeStockToArt()
{
    const Project* project = host.sessionProject();
    QList<Shape*> shapes;
    for (int i = 0; i < project->PageCount(); ++i)
        for (MinNode* n = project->Page(i)->shapes.head; n; n = n->next)
            shapes << static_cast<Shape*>(n);
    if (shapes.isEmpty()) return;

    Preferences* prefs = theApp.preferences;
    const UnitInfo& units = theApp.designUnits;
    // Margins are kept in millimetres and shown in design units. With a scale of 0.03937 a margin
    // of 5 shows as 0.197 and the limit as 3.937, and the answer is divided by the same scale
    // afterwards.
    const float scale = units.distanceScale > 0 ? units.distanceScale : 1.0f;
    const bool inches = scale != 1.0f;
    bool ok = false;
    const double value = host.askNumber(tr("Resize Stock"),
        tr("Resize the stock to fit the imported art?\nMargin on each side (%1):").arg(units.abbreviation),
        double((prefs ? prefs->FitStockMargin : 5.0f) * scale), 0.0, 100.0 * scale, inches ? 3 : 2, &ok);
    if (!ok) return;
    ResizeStockToArt(float(value / scale));
}

// The margin is in millimetres. The shapes are moved directly, with no undo step pushed here.
void DocumentImport::ResizeStockToArt(float margin)
{
    const Project* project = host.sessionProject();
    QList<Shape*> shapes;
    for (int i = 0; i < project->PageCount(); ++i)
        for (MinNode* n = project->Page(i)->shapes.head; n; n = n->next)
            shapes << static_cast<Shape*>(n);
    if (shapes.isEmpty()) return;
    // Saved only when it differs, so repeating the same margin does not trigger a save of the
    // preferences.
    if (Preferences* prefs = theApp.preferences; prefs && prefs->FitStockMargin != margin) {
        prefs->FitStockMargin = margin;
        sendLaserEvent(LE_SAVE_PREFS);
    }
    const StockFit fit = FitStockToArt(UnitedBounds(shapes), margin);
    // One offset for all pages, taken from their united bounds, so the art of different pages
    // keeps its relation.
    for (Shape* s : shapes) {
        s->Translate(fit.offset);
        s->UpdateBounds(0);
    }
    if (ProjectOperationsBinding* operations = ProjectOperationsBinding::Current()) {
        // Changed on a copy and set as a whole, so that the other values of the setup stay as they
        // were.
        CNCProjectSetup setup = operations->cncSetup;
        setup.StockWidth = fit.width;
        setup.StockHeight = fit.height;
        operations->SetProjectSetup(setup);
    }
    // The work area holds a stock size of its own, so it is set even without an operations
    // binding.
    theApp.workArea.SetStockSize({ fit.width, fit.height });
    sendLaserEvent(LE_PROJECT_MODIFIED);
}

QString DocumentImport::AskImageFile()
{
    const QString filter = tr("Image files (%1)").arg(ImageImportPatterns());
    const QStringList paths = RunExternalFileDialogSimple(host.documentDialogParent(), tr("Import an image"),
        filter, theApp.preferences ? theApp.preferences->LastImportPath : QString(), OpenFile);
    // Empty when the dialog was cancelled. The folder starts from the last import but is not
    // remembered here.
    return paths.value(0);
}
