// Copy, cut, paste and duplicate of shapes. Shapes travel on the system
// clipboard as a shapes document, so that another running instance can paste
// them; 3D models, which are large, are also kept as ready copies for a
// paste into this process.

#include "mainwindow/design/DesignCommands.h"

#include "app/Preferences.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "core/ShapeSelection.h"
#include "formats/registry/ImportRun.h"
#include "formats/registry/Translator.h"
#include "formats/registry/TranslatorRegistry.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/XmlValues.h"
#include "shapes/ArrayShape.h"
#include "shapes/FiniteGeometry.h"
#include "shapes/GroupShape.h"
#include "shapes/ShapeCopier.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/LayOutTexts.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoDuplicateShapes.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoPasteShapes.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

static_assert(DesignCommands::MaxPastedTextLength == TextShape::MaxLength);

namespace {

const QString ModelClipSourceMimeType = QStringLiteral("Kestrix/modelClipSource");

// Exactly one of the number fields whose own text the edit keys work on.
bool IsNumberField(const QWidget* w)
{
    if (!w) return false;
    const QMetaObject* m = w->metaObject();
    return m == &QNumEntry::staticMetaObject || m == &QDoubleSpinBox::staticMetaObject
        || m == &QSpinBox::staticMetaObject;
}

// The field's own copy, cut or paste, made on its line edit: a key event
// sent to a field that does not take the key would reach these commands
// again through their shortcuts.
void SendEditKey(QWidget* field, QKeySequence::StandardKey key)
{
    auto* edit = field->findChild<QLineEdit*>();
    if (!edit) return;
    if (key == QKeySequence::Copy)
        edit->copy();
    else if (key == QKeySequence::Cut)
        edit->cut();
    else if (key == QKeySequence::Paste)
        edit->paste();
}

bool IsModelOnly(const Shape* shape)
{
    if (!shape) return false;
    if (shape->GetType() == ShapeType::Model) return true;
    if (shape->GetType() != ShapeType::Group) return false;
    const MinNode* child = static_cast<const GroupShape*>(shape)->Children.head;
    if (!child) return false;
    for (; child; child = child->next)
        if (!IsModelOnly(static_cast<const Shape*>(child))) return false;
    return true;
}

Rect2 UnionBounds(const QList<Shape*>& shapes)
{
    Rect2 all;
    bool have = false;
    for (Shape* s : shapes) {
        if (!s) continue;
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

Point2 Centre(const Rect2& r)
{
    return Point2(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
}

void SetOffsetTo(float placement[2], const Point2& target, const Point2& from)
{
    placement[0] = target.x - from.x;
    placement[1] = target.y - from.y;
}

// A paste places its shapes as an import does, in the floats they hold:
// the user hears when the move cannot keep their points.
void SayIfPlacementBends(DesignCommandsHost& host, const Rect2& box, const float placement[2])
{
    const QString bent = PlacementPrecisionWarning(box, Point2(placement[0], placement[1]));
    if (!bent.isEmpty()) host.showDesignRefusal(bent);
}

// Arrays go first: their sources tell them of every change.
void DeleteCopies(QList<Shape*>& copies)
{
    for (Shape* s : std::as_const(copies))
        if (s->GetType() == ShapeType::VirtualArray) static_cast<ArrayShape*>(s)->ReleaseSources();
    qDeleteAll(copies);
    copies.clear();
}

void Push(UndoNode* step)
{
    if (theApp.undoManager)
        theApp.undoManager->Push(step);
    else
        delete step;
}

bool HoldsSvgMarkup(const QString& text)
{
    // A view: the markup of a large drawing is not copied to be looked at.
    const QStringView t = QStringView(text).trimmed();
    return t.size() > 10 && t.startsWith(u'<') && t.contains(QLatin1String("<svg "))
        && t.contains(QLatin1String("xmlns=\"http://www.w3.org/2000/svg\""));
}

} // namespace

void DesignCommands::ReleaseClipboards()
{
    clipboard.Clear();
    DeleteCopies(modelClipList);
}

void DesignCommands::SetPasteTargetPoint(bool use, const QPoint& globalPoint)
{
    pasteAtStoredPoint = use;
    storedPastePoint = globalPoint;
}

void DesignCommands::on_actionCopy_triggered()
{
    QWidget* focus = QApplication::focusWidget();
    if (IsNumberField(focus))
        SendEditKey(focus, QKeySequence::Copy);
    else
        CopySelection();
}

void DesignCommands::on_actionCut_triggered()
{
    QWidget* focus = QApplication::focusWidget();
    if (IsNumberField(focus)) {
        SendEditKey(focus, QKeySequence::Cut);
        return;
    }
    CopySelection();
    DeleteSelection(true);
}

void DesignCommands::on_actionPaste_triggered()
{
    QWidget* focus = QApplication::focusWidget();
    if (IsNumberField(focus))
        SendEditKey(focus, QKeySequence::Paste);
    else
        PasteClipboard(true, pasteAtStoredPoint);
}

void DesignCommands::on_actionPaste_in_place_triggered()
{
    PasteClipboard(false, false);
}

void DesignCommands::on_actionDuplicate_triggered()
{
    DuplicateSelection(false);
}

void DesignCommands::on_actionDuplicateWithOperations_triggered()
{
    DuplicateSelection(true);
}

void DesignCommands::CopySelection()
{
    if (!host.designProject()) return;
    if (host.designPreferences().UseSystemClipboard) {
        QList<Shape*> list = selection.shapes;
        AppendArraysUsingShapes(list);
        QByteArray document;
        QBuffer buffer(&document);
        buffer.open(QIODevice::WriteOnly);
        host.designProject()->WriteShapeList(&buffer, list);
        auto* data = new QMimeData;
        data->setData(Project::ShapeListMimeType, document);

        DeleteCopies(modelClipList);
        const bool onlyModels = !selection.shapes.isEmpty()
            && std::all_of(selection.shapes.cbegin(), selection.shapes.cend(), IsModelOnly);
        if (onlyModels) {
            modelClipList = CloneShapesWithArrays(selection.shapes);
            data->setData(ModelClipSourceMimeType, QByteArray::number(QApplication::applicationPid()));
        }
        QClipboard* system = QApplication::clipboard();
        system->clear();
        system->setMimeData(data);
    } else {
        clipboard.Clear();
        for (Shape* copy : CloneShapesWithArrays(selection.shapes))
            clipboard.Add(copy);
    }
    host.updateSelectionActions();
}

void DesignCommands::PasteClipboard(bool offset, bool useStoredPoint)
{
    if (!host.designProject()) return;
    const QClipboard* system = QApplication::clipboard();
    if (host.textToolActive()) {
        const QString text = system->text();
        if (const QString refusal = PastedTextTooLongText(TextShape::ShownLength(text)); !refusal.isEmpty()) {
            host.showDesignRefusal(refusal);
            return;
        }
        try {
            if (!text.isEmpty() && host.pasteTextToTool(text)) return;
        } catch (const std::bad_alloc&) {
            host.showDesignRefusal(tr("There was not enough memory to paste the text."));
            return;
        }
    }

    // Replaced whenever the shapes are centred on a target, so 5 mm to the
    // right survives only for the internal clipboard with the cursor outside
    // the view.
    float placement[2] = { offset ? 5.0f : 0.0f, 0.0f };
    bool pointInView = false;
    const Point2 scenePoint
        = host.designScenePoint(useStoredPoint ? storedPastePoint : QCursor::pos(), pointInView);

    if (host.designPreferences().UseSystemClipboard) {
        const QMimeData* data = system->mimeData();
        if (!data) return;
        if (!modelClipList.isEmpty()
            && data->data(ModelClipSourceMimeType) == QByteArray::number(QApplication::applicationPid())) {
            if (offset) {
                const Point2 at = pointInView ? scenePoint : host.designViewCentre();
                SetOffsetTo(placement, at, Centre(UnionBounds(modelClipList)));
            }
            SayIfPlacementBends(host, UnionBounds(modelClipList), placement);
            Push(new UndoPasteShapes(modelClipList, placement));
            return;
        }
        PasteMimeData(data, scenePoint, pointInView, offset, placement);
        return;
    }

    if (clipboard.shapes.isEmpty()) return;
    const Rect2 box = UnionBounds(clipboard.shapes);
    if (offset && pointInView) SetOffsetTo(placement, scenePoint, Centre(box));
    SayIfPlacementBends(host, box, placement);
    Push(new UndoPasteShapes(clipboard.shapes, placement));
}

void DesignCommands::PasteMimeData(
    const QMimeData* data, const Point2& scenePoint, bool pointInView, bool offset, float placement[2])
{
    if (!data || !host.designProject()) return;
    const Point2 target = pointInView ? scenePoint : host.designViewCentre();

    // Rows copied from the art library's list: the graphic of the first one
    // the open library holds.
    QByteArray artGraphic;
    if (data->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist"))
        && host.draggedArtGraphic(data, artGraphic)) {
        PasteShapeList(artGraphic, offset, pointInView, placement, scenePoint);
        return;
    }
    if (data->hasFormat(Project::ShapeListMimeType)) {
        PasteShapeList(data->data(Project::ShapeListMimeType), offset, pointInView, placement, scenePoint);
        return;
    }

    const auto importWith = [&](const QString& extension, const QByteArray& bytes, const QString& name) {
        std::unique_ptr<Translator> translator(CreateTranslator(extension, 1));
        Shape* shape = nullptr;
        // As an imported file: shapes past what a design can hold, which
        // would carry every pasted shape with them to infinity, are left
        // out, and the texts are laid out within the import's budget.
        DroppedGeometry dropped;
        try {
            shape = translator ? RunImport(*translator, bytes.constData(), size_t(bytes.size()), dropped)
                               : nullptr;
        } catch (const std::bad_alloc&) {
            host.showDesignRefusal(tr("There was not enough memory to paste the drawing."));
            return;
        }
        if (!dropped.IsEmpty()) host.showDesignRefusal(dropped.Message());
        if (!shape) return;
        const Rect2 box = shape->GetBounds();
        if (offset) SetOffsetTo(placement, target, Centre(box));
        SayIfPlacementBends(host, box, placement);
        shape->Translate(Point2(placement[0], placement[1]));
        Push(new UndoImportShape(shape, name, true));
    };

    QByteArray svg;
    if (data->hasFormat(QStringLiteral("image/svg+xml")))
        svg = data->data(QStringLiteral("image/svg+xml"));
    else if (const QString text = data->hasText() ? data->text() : QString(); HoldsSvgMarkup(text))
        svg = QStringView(text).trimmed().toUtf8();
    if (!svg.isEmpty()) {
        importWith(QStringLiteral("svg"), svg, tr("Paste SVG"));
        return;
    }
    if (data->hasFormat(QStringLiteral("ADOBE AI3"))) {
        importWith(QStringLiteral("ai"), data->data(QStringLiteral("ADOBE AI3")), tr("Paste AI"));
        return;
    }
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        auto* bitmap = new BitmapShape;
        if (image.isNull() || !bitmap->SetImage(image, true, false)) {
            if (!bitmap->LoadError().isEmpty()) host.showDesignRefusal(bitmap->LoadError());
            delete bitmap;
            return;
        }
        bitmap->SetLayer(theApp.GetCurrentCutSetting());
        if (offset) SetOffsetTo(placement, target, Centre(bitmap->GetBounds()));
        bitmap->Translate(Point2(placement[0], placement[1]));
        Push(new UndoImportShape(bitmap, QCoreApplication::translate("MainWindow", "Paste Bitmap"), true));
        return;
    }
    if (data->hasUrls()) {
        // Pasted files open as dropped ones do; a device profile is
        // confirmed first.
        host.openDroppedUrls(data, scenePoint);
        return;
    }
    if (data->hasText() && !data->text().isEmpty()) {
        const QString pasted = data->text();
        if (const QString refusal = PastedTextTooLongText(TextShape::ShownLength(pasted));
            !refusal.isEmpty()) {
            host.showDesignRefusal(refusal);
            return;
        }
        // Laying the text out makes its outlines: running out of memory on
        // the way ends the paste, never the program.
        std::unique_ptr<TextShape> text;
        try {
            text.reset(host.createTextShape());
            if (!text) {
                // Without the text options panel: the defaults a fresh panel has.
                text = std::make_unique<TextShape>();
                text->font = FontRegistry::Instance().font(host.designPreferences().DefaultFontName);
                if (text->font.name.isEmpty()) {
                    text->font.name = host.designPreferences().DefaultFontName;
                    text->font.description = host.designPreferences().DefaultFontName;
                    text->font.font = QFont(host.designPreferences().DefaultFontName);
                }
                text->Height = host.designPreferences().DefaultFontHeight;
            }
            text->SetText(pasted);
            text->SetLayer(theApp.GetCurrentCutSetting());
            Matrix2 placementMatrix = text->Transform;
            placementMatrix.SetTranslation(target);
            text->SetTransform(placementMatrix);
            text->InvalidateAll();
            // Laid out here, within what a text read from a file may hold:
            // a font whose glyphs run long makes a short text a vast one.
            const PastedLayout laid = LayOutPastedText(*text);
            if (laid == PastedLayout::TooCostly) {
                text.reset();
                host.showDesignRefusal(tr("Laid out in its font, the text would hold more outline, or take "
                                          "more work, than a pasted text may.\nNothing was pasted."));
                return;
            }
            if (laid == PastedLayout::Unwelded)
                host.showDesignRefusal(tr("The text was pasted with the outlines of its letters unwelded: "
                                          "welding them would take more work than a pasted text may."));
        } catch (const std::bad_alloc&) {
            text.reset();
            host.showDesignRefusal(tr("There was not enough memory to paste the text."));
            return;
        }
        Push(new UndoImportShape(
            text.release(), QCoreApplication::translate("MainWindow", "Paste Text"), true));
    }
}

void DesignCommands::PasteShapeList(
    const QByteArray& document, bool offset, bool pointInView, float placement[2], const Point2& scenePoint)
{
    if (!host.designProject()) return;
    auto incoming = std::make_unique<Project>();
    QByteArray bytes = document;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The reader's warnings belong to this paste, not to the open project.
    const QStringList earlier = std::exchange(ProjectLoadWarnings, {});
    bool read = false;
    try {
        read = incoming->ReadShapeList(&buffer, false);
    } catch (const std::bad_alloc&) {
        ProjectLoadWarnings = earlier;
        host.showDesignRefusal(tr("There was not enough memory to paste the shapes."));
        return;
    }
    ProjectLoadWarnings = earlier;
    if (!incoming->DroppedOnRead().IsEmpty()) host.showDesignRefusal(incoming->DroppedOnRead().Message());
    if (!incoming->TextsLeftOutOnRead().isEmpty()) host.showDesignRefusal(incoming->TextsLeftOutOnRead());
    if (!read) return;
    QList<Shape*> shapes;
    if (const ProjectPage* page = incoming->CurrentPage())
        for (MinNode* n = page->shapes.head; n; n = n->next)
            shapes.append(static_cast<Shape*>(n));
    if (shapes.isEmpty()) return;

    // Copied under other mirror settings of the device: flipped about the
    // centre of the shapes, before anything is recorded.
    incoming->AdaptMirrorToPreferences();
    const Rect2 box = UnionBounds(shapes);
    if (offset) {
        const Point2 target = pointInView ? scenePoint : host.designViewCentre();
        SetOffsetTo(placement, target, Centre(box));
    }
    SayIfPlacementBends(host, box, placement);
    Push(new UndoPasteShapes(shapes, placement));
    host.designProject()->AssignShapeIds();
}

QString DesignCommands::PastedTextTooLongText(qsizetype length)
{
    if (length <= MaxPastedTextLength) return QString();
    return tr("The clipboard holds %L1 characters of text, more than a pasted text may hold (%L2).\n"
              "Nothing was pasted.")
        .arg(length)
        .arg(MaxPastedTextLength);
}

void DesignCommands::DuplicateSelection(bool withOperations)
{
    if (selection.shapes.isEmpty()) return;
    QList<Shape*> list = selection.shapes;
    AppendArraysUsingShapes(list);
    CopyShapeOperations carryOperations;
    auto* step = new UndoDuplicateShapes(list, withOperations ? &carryOperations : nullptr);
    // The copies are made; the callback goes out of scope.
    step->copier.Callback = nullptr;
    Push(step);
}

void DesignCommands::WatchMenuForPaste(QMenu& menu)
{
    // Paste chosen from the menu places by where the menu was opened, not
    // by the menu item under the cursor, which may lie over the design view.
    // The menu closes before its command runs, so the point is let go only
    // once that command is done.
    QObject::connect(
        &menu, &QMenu::aboutToShow, &menu, [this] { SetPasteTargetPoint(true, QCursor::pos()); });
    QObject::connect(&menu, &QMenu::aboutToHide, &menu, [this, watched = &menu] {
        QTimer::singleShot(0, watched, [this] { SetPasteTargetPoint(false, QPoint()); });
    });
}
