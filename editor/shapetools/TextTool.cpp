/*
 * Edits one text in the page with a caret, from the mouse release that finds or creates it until
 * Commit. KeyPress and TextInput build a whole new string and hand it to ApplyString, which pushes
 * a step for an existing text or sets the string directly on a new one. The fields edited,
 * editingExisting and caret describe the running edit, and pushing marks the moments when the tool
 * itself pushes a step. MousePress, Cancel and the destructor all end the edit through Commit,
 * which decides whether the text is kept, discarded or deleted.
 */
#include "editor/shapetools/TextTool.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/ShapeContext.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/TextShape.h"
#include "undo/ShapesOutsideHistory.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"
#include "undo/text/UndoChangeTextString.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>

namespace {

constexpr int TextCursor = 14;

// Typing edits one text live: its layout skips welding and the work on
// texts set along paths until the edit ends.
void SetLiveTyping(bool on)
{
    ShapeContext::SetLiveEditInProgress(on);
    TextEditInProgress = on;
}

} // namespace

TextTool::TextTool(ToolView* view)
    : UIToolWithGuides(view)
{
}

TextTool::~TextTool()
{
    // Without this, a new text still being typed would stay in the page with no step of its own.
    Commit();
}

const char* TextTool::ToolName() const
{
    return "Text";
}

void TextTool::ModifiersChanged() { }

void TextTool::MousePress(const Point2&)
{
    // The old edit has to end here, because MouseRelease does nothing while edited is set.
    Commit();
    pressed = true;
}

// Looks first for a text among the shapes hit at the point, then for the first visible text on the
// current page whose box contains it. The project must not be null; MouseRelease checks that.
// Locked texts can be returned, and the caller turns them away.
TextShape* TextTool::TextAt(const Point2& point) const
{
    const Project* project = theApp.project;
    const float tolerance = ToolPrefs().GetClickSelTolerance() * PixelSize();
    QList<Shape*> under;
    if (project->ShapesAtPoint(point, tolerance, under, false, false)) {
        for (Shape* s : std::as_const(under))
            if (s->GetType() == ShapeType::Text) return static_cast<TextShape*>(s);
    }
    // Between the letters the outline is far; the text's box counts too.
    for (Shape* s = project->FirstShapeOfCurrentPage(); s; s = static_cast<Shape*>(s->next)) {
        if (s->GetType() != ShapeType::Text || s->IsHidden()) continue;
        if (s->GetBounds().ContainsNear(point, tolerance)) return static_cast<TextShape*>(s);
    }
    return nullptr;
}

TextShape* TextTool::MakeText() const
{
    ToolMainWindow* window = MainWindow();
    if (TextShape* text = window ? window->CreateTextShape() : nullptr) return text;
    // No text options panel: the defaults a fresh panel starts with.
    const Preferences& prefs = ToolPrefs();
    auto* text = new TextShape;
    text->font = FontRegistry::Instance().font(prefs.DefaultFontName);
    // A font without a name is filled in from the default font's name, so the new text still has a
    // font to draw with.
    if (text->font.name.isEmpty()) {
        text->font.name = prefs.DefaultFontName;
        text->font.description = prefs.DefaultFontName;
        text->font.font = QFont(prefs.DefaultFontName);
    }
    text->Height = prefs.DefaultFontHeight;
    return text;
}

void TextTool::MouseRelease(const Point2& point)
{
    pressed = false;
    clickPoint = point;
    Project* project = theApp.project;
    if (!project || edited) return;
    if (TextShape* found = TextAt(point)) {
        // Locked texts, and texts drawn from their stored outline because
        // their font is missing, keep their string.
        if (found->IsLocked() || found->FontMissing) return;
        edited = found;
        editingExisting = true;
        // A negative index puts the caret at the start.
        caret = std::max(0, found->CharIndexAt(point));
    } else {
        Point2 at = point;
        snap.Reset();
        SnapPointToGuides(bool(Modifiers() & Qt::AltModifier), false, snap, at);
        TextShape* text = MakeText();
        text->SetText(QString());
        text->SetLayer(theApp.GetCurrentCutSetting());
        // Only the translation is replaced, so whatever else the transform from MakeText holds is
        // kept.
        Matrix2 placement = text->Transform;
        placement.SetTranslation(at);
        text->SetTransform(placement);
        text->InvalidateAll();
        // In the page so that it is drawn, but no shape of the user's until
        // its step makes it: nothing selects it meanwhile.
        text->SetNewText(true);
        project->AddShape(text, true);
        edited = text;
        editingExisting = false;
        caret = 0;
        sendLaserEvent(LE_PROJECT_MODIFIED);
    }
    if (ToolMainWindow* window = MainWindow()) {
        window->SetTextOptionsShape(edited, editingExisting);
        window->SetTextEditing(true);
    }
    SetLiveTyping(true);
    guidesVisible = false;
    redrawRequested = true;
}

void TextTool::Commit()
{
    // Switched off before the Rebuild below, so that the final layout includes the work skipped
    // while typing.
    SetLiveTyping(false);
    ToolMainWindow* window = MainWindow();
    if (window) window->SetTextEditing(false);
    TextShape* text = edited;
    const bool existing = editingExisting;
    // The fields are cleared before any step is pushed, so a Commit that runs during the push, or
    // later from the destructor, finds no edit to end.
    edited = nullptr;
    editingExisting = false;
    Project* project = theApp.project;
    // Without a project the text went with it. A step that took a new text
    // off the page's list meanwhile holds it now, as a shape of the user's.
    const bool taken = text && project && (existing ? !project->HasShape(text) : project->PageOf(text) < 0);
    // An existing text counts as taken when the project no longer has it, a new one when it is on
    // no page. Nothing is pushed for it in either case.
    if (taken && !existing) text->SetNewText(false);
    if (!text || !project || taken) {
        if (window) window->SetTextOptionsShape(nullptr, false);
        return;
    }
    UndoManager& history = UndoManager::Instance();
    // A string of only spaces and line breaks counts as empty and is removed too.
    if (!text->Text.trimmed().isEmpty()) {
        text->InvalidateAll();
        text->Rebuild();
        // An existing text needs no step here, as ApplyString pushed one for each change.
        if (!existing) {
            pushing = true;
            // Added back by the step, so that one undo takes the whole text;
            // until now it was in the page without one.
            TakeShapesOutsideHistory({ text });
            text->SetNewText(false);
            history.Push(
                new UndoImportShape(text, QCoreApplication::translate("TextTool", "Create Text"), true));
            if (window) window->MarkFontRecent(text->font);
            pushing = false;
        }
        if (window) window->SetTextOptionsShape(text, false);
        return;
    }
    if (window) window->SetTextOptionsShape(nullptr, false);
    if (!existing) {
        // Gone without a trace.
        DiscardShapesOutsideHistory({ text });
        sendLaserEvent(LE_REDRAW);
        return;
    }
    pushing = true;
    // This step removes only the text; the changes that emptied it are earlier steps of their own.
    history.Push(new UndoDeleteShapes(text));
    pushing = false;
}

bool TextTool::Cancel()
{
    // A cancel that arrives while a step is being pushed is reported as handled and otherwise
    // ignored. Going on to Commit would end the edit in the middle of ApplyString. Outside a push,
    // cancelling keeps what was typed.
    if (pushing) return true;
    if (!edited) return false;
    Commit();
    sendLaserEvent(LE_REDRAW);
    return true;
}

void TextTool::MouseMove(const Point2& point)
{
    Point2 p = point;
    snap.Reset();
    // Only snap is wanted from this call; the cursor test below uses the unsnapped point.
    SnapPointToGuides(bool(Modifiers() & Qt::AltModifier), false, snap, p);
    if (pressed) return;
    const Project* project = theApp.project;
    if (!project) return;
    const float tolerance = ToolPrefs().GetClickSelTolerance() * PixelSize();
    for (Shape* s = project->FirstShapeOfCurrentPage(); s; s = static_cast<Shape*>(s->next)) {
        if (s->GetType() != ShapeType::Text || s->IsHidden()) continue;
        if (s->GetBounds().ContainsNear(point, tolerance)) {
            SetCursor(TextCursor);
            return;
        }
    }
    SetArrowCursor();
}

void TextTool::ApplyString(const QString& text)
{
    if (editingExisting) {
        pushing = true;
        UndoManager::Instance().Push(new UndoChangeTextString(edited, text));
        pushing = false;
    } else {
        edited->SetText(text);
    }
}

void TextTool::Changed()
{
    edited->InvalidateAll();
    edited->Rebuild();
    sendLaserEvent(LE_REDRAW);
}

bool TextTool::KeyPress(QKeyEvent* event)
{
    if (!edited || !event) return false;
    const QString keyText = event->text();
    const bool paste = event->key() == Qt::Key_V && event->modifiers() == Qt::ControlModifier;
    // Enter, Backspace and Delete carry control characters or no text, which are not printable, so
    // they reach the switch below. Paste needs Ctrl as the only modifier.
    if (paste || (!keyText.isEmpty() && keyText.front().isPrint())) {
        if (!paste) return TextInput(keyText);
        const QClipboard* clipboard = QGuiApplication::clipboard();
        return TextInput(clipboard ? clipboard->text() : QString());
    }
    QString string = edited->Text;
    const int length = int(string.size());
    // The string may have become shorter since the last key: a caret at 8 in a text of 5
    // characters moves to 5.
    caret = std::clamp(caret, 0, length);
    bool changed = false;
    switch (event->key()) {
    case Qt::Key_Backspace:
        if (caret > 0) {
            // The caret moves first, so that it is the index of the character to remove: at 3 in
            // "word" it becomes 2, which leaves "wod".
            --caret;
            string.remove(caret, 1);
            changed = true;
        }
        break;
    case Qt::Key_Tab:
        // Tab inserts nothing but still counts as handled.
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        string.insert(caret, QChar(10));
        ++caret;
        changed = true;
        break;
    case Qt::Key_Delete:
        if (caret < length) {
            string.remove(caret, 1);
            changed = true;
        }
        break;
    case Qt::Key_Home:
        caret = 0;
        break;
    case Qt::Key_End:
        caret = length;
        break;
    case Qt::Key_Left:
        // In right-to-left text the next character lies to the left, so Left takes the caret from
        // 2 to 3 there and from 2 to 1 otherwise.
        caret = edited->RightToLeft ? std::min(caret + 1, length) : std::max(caret - 1, 0);
        break;
    case Qt::Key_Right:
        caret = edited->RightToLeft ? std::max(caret - 1, 0) : std::min(caret + 1, length);
        break;
    case Qt::Key_Up:
        caret = edited->CaretIndexLinesAway(caret, -1);
        break;
    case Qt::Key_Down:
        caret = edited->CaretIndexLinesAway(caret, 1);
        break;
    default:
        return false;
    }
    // Moving the caret alone skips this, so the arrow keys, Home and End add no undo steps.
    if (changed) {
        ApplyString(string);
        edited->InvalidateAll();
        edited->Rebuild();
    }
    sendLaserEvent(LE_REDRAW);
    return true;
}

bool TextTool::TextInput(const QString& text)
{
    if (!edited) return false;
    if (text.isEmpty()) return true;
    QString string = edited->Text;
    caret = std::clamp(caret, 0, int(string.size()));
    string.insert(caret, text);
    // The caret ends behind the inserted text: "bb" typed at 1 in "ac" gives "abbc" with the caret
    // at 3.
    caret += int(text.size());
    ApplyString(string);
    Changed();
    return true;
}

void TextTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    if (!painter) return;
    PaintGuides(painter, sceneToWidget);
    if (!edited) return;
    Point2 base, top;
    edited->CaretLine(caret, base, top);
    const Point2 rise = top - base;
    const float length = rise.Length();
    // Written this way round, the test also rejects a length that is not a number.
    if (!(length > 0.0f)) return;
    // Bars across both ends, reaching a 12.5th of the height to either side.
    const Point2 across = Point2(rise.y, -rise.x) * (1.0f / 12.5f);
    painter->save();
    QPen pen(QColor(255, 0, 255));
    pen.setCosmetic(true);
    painter->setPen(pen);
    auto line = [&](const Point2& a, const Point2& b) {
        painter->drawLine(sceneToWidget.map(QPointF(a.x, a.y)), sceneToWidget.map(QPointF(b.x, b.y)));
    };
    line(base, top);
    line(base - across, base + across);
    line(top - across, top + across);
    painter->restore();
}
