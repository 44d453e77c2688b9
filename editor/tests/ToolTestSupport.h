#pragma once

// A headless design view and main window for the tool tests: the view maps
// like the design view (centre, pixels per millimetre, y up), records the
// cursor and the repaints, and renders the page and a tool's overlay into an
// image; the window keeps the selection and records what the tools ask of it.
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/ShapeSelection.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolView.h"
#include "editor/UITool.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/PolygonShape.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/text/BrailleShape.h"
#include "shapes/text/KXFont.h"
#include "undo/UndoManager.h"

#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

// Carries out none of the actions a tool triggers; each is noted in a flag, a counter or a list.
// Tests set pixelRatio, toolOption, answerYes and makeRefitPanel to choose what the tool gets
// back.
class FakeToolMainWindow : public ToolMainWindow
{
public:
    // Makes the window the current selection host from construction on, so this also holds for a
    // window used without the fixture.
    FakeToolMainWindow() { UndoSelectionHost::SetCurrent(this); }
    // The project owns the shapes and may be gone already.
    ~FakeToolMainWindow() override { selection.shapes.clear(); }

    // Hands out the real selection, so changes made through this reference are not counted in
    // selectionChanges.
    ShapeSelection& Selection() override { return selection; }
    // Counts calls, not differences: setting the same shapes twice adds two.
    void SetSelection(const QList<Shape*>& shapes) override
    {
        selection.Set(shapes);
        ++selectionChanges;
    }
    Point2 ProjectOriginOffset() const override { return origin; }
    qreal DevicePixelRatio() const override { return pixelRatio; }
    void ShowHighlitMessage(const QString& text, int style) override
    {
        hint = text;
        hintStyle = style;
    }
    // Clears the text but leaves hintStyle, so the style of the last message can still be checked.
    void ClearHighlitMessage_Slot() override { hint.clear(); }
    void SetTextEditing(bool on) override { textEditing = on; }
    bool ModelessToolOpen() const override { return modelessOpen; }
    // The widgets and the callback are ignored, and the callback is never run. The tool counts as
    // open until a test sets modelessOpen back to false.
    void ShowModelessTool(QWidget*, QWidget*, std::function<void()>) override { modelessOpen = true; }
    void ShowToolOption(bool show) override { toolOptionShown = show; }
    float ToolOptionValue() const override { return toolOption; }
    // Stores the bare pointer without taking ownership, so an entry is valid just as long as the
    // bar's owner keeps it.
    void AddToolToolBar(QToolBar* bar) override { toolBars << bar; }
    // Menu actions are logged by a short name in the order they arrive, so a test can check both
    // which were triggered and in what sequence. The names are the strings given here, not the
    // slot names.
    void ShowEditTextDialog() override { calls << QStringLiteral("ShowEditTextDialog"); }
    void on_actionEditText_triggered() override { calls << QStringLiteral("EditText"); }
    void on_actionEdit_BarCode_triggered() override { calls << QStringLiteral("EditBarCode"); }
    void EditBraille() override { calls << QStringLiteral("EditBraille"); }
    void on_actionEdit_Model_3D_triggered() override { calls << QStringLiteral("EditModel3D"); }
    void on_actionAlign_Bottom_triggered() override { calls << QStringLiteral("AlignBottom"); }
    void on_actionAlign_Vertical_Centers_triggered() override
    {
        calls << QStringLiteral("AlignVerticalCentres");
    }
    void on_actionAlign_Horizontal_Centers_triggered() override
    {
        calls << QStringLiteral("AlignHorizontalCentres");
    }
    void on_actionFlip_Horizontal_triggered() override { calls << QStringLiteral("FlipHorizontal"); }
    void on_actionAlign_Left_triggered() override { calls << QStringLiteral("AlignLeft"); }
    void on_actionMove_to_Page_Center_triggered() override { calls << QStringLiteral("PageCentre"); }
    void on_actionAlign_Right_triggered() override { calls << QStringLiteral("AlignRight"); }
    void on_actionAlign_Top_triggered() override { calls << QStringLiteral("AlignTop"); }
    void on_actionFlip_Vertical_triggered() override { calls << QStringLiteral("FlipVertical"); }
    // Notes the angle in radians; the selected shapes are not turned.
    void RotateSelection(float radians) override { rotations << radians; }
    void OpenBarCodeEditor(BarCodeShape* shape) override
    {
        editorShape = shape;
        calls << QStringLiteral("OpenBarCodeEditor");
        // From now on ModelessToolOpen answers true, as it would with the editor showing.
        modelessOpen = true;
    }
    void OpenBrailleEditor(BrailleShape* shape) override
    {
        editorShape = shape;
        calls << QStringLiteral("OpenBrailleEditor");
        modelessOpen = true;
    }
    void SetTextOptionsShape(TextShape* text, bool undoable) override
    {
        textOptionsShape = text;
        textOptionsUndoable = undoable;
    }
    void MarkFontRecent(const KXFont& font) override { recentFonts << font.name; }
    void SetToolMode(int mode) override { toolModes << mode; }
    RefitShapesPanel* CreateRefitShapesPanel() override
    {
        // Gives null until a test supplies a factory, so by default a tool has to cope without the
        // panel.
        return makeRefitPanel ? makeRefitPanel() : nullptr;
    }
    bool AskWarningQuestion(const QString& title, const QString& text) override
    {
        // Title and text are joined with a bar, so one string comparison covers both. The answer
        // is no unless a test sets answerYes.
        questions << title + QLatin1Char('|') + text;
        return answerYes;
    }

    ShapeSelection selection { 0 };
    int selectionChanges = 0;
    Point2 origin {};
    qreal pixelRatio = 1.0;
    QString hint;
    // A value of -1 means that no message has been shown yet.
    int hintStyle = -1;
    bool textEditing = false;
    bool modelessOpen = false;
    bool toolOptionShown = false;
    float toolOption = 5.0f;
    QStringList calls;
    QList<QToolBar*> toolBars;
    QList<float> rotations;
    Shape* editorShape = nullptr;
    TextShape* textOptionsShape = nullptr;
    bool textOptionsUndoable = false;
    QStringList recentFonts;
    QList<int> toolModes;
    std::function<RefitShapesPanel*()> makeRefitPanel;
    QStringList questions;
    bool answerYes = false;
};

// Does the design view's coordinate mapping with plain arithmetic on its public size, scale and
// centre, so a test can work out pixel positions by hand. Cursor changes, repaints and pans are
// recorded instead of shown.
class OffscreenToolView : public ToolView
{
public:
    explicit OffscreenToolView(ToolMainWindow* window, QSize size = QSize(800, 600), float pixelsPerMm = 4.0f,
        Point2 centre = Point2(100, 75))
        : window(window)
        , size(size)
        , scale(pixelsPerMm)
        , centre(centre)
    {
    }

    QTransform Transform() const
    {
        // QTransform applies the step added last first: a point is taken relative to the centre,
        // scaled with y flipped, then moved to the middle of the widget. With the defaults (110,
        // 80) becomes (10, 5), then (40, -20), then (440, 280).
        QTransform t;
        t.translate(size.width() * 0.5, size.height() * 0.5);
        t.scale(scale, -scale);
        t.translate(-centre.x, -centre.y);
        return t;
    }
    Point2 MapToScene(const QPointF& w) const override
    {
        const QPointF p = Transform().inverted().map(w);
        return Point2(float(p.x()), float(p.y()));
    }
    QPointF MapFromScene(const Point2& p) const override { return Transform().map(QPointF(p.x, p.y)); }
    QTransform SceneToWidget() const override { return Transform(); }
    float ViewPixelSize() const override { return 1.0f / scale; }
    Rect2 VisibleSceneRect() const override
    {
        // With the defaults the widget's top left is scene (0, 150) and its bottom right (200, 0),
        // so y falls from the first point to the second.
        return Rect2::FromPoints(MapToScene(QPointF(0, 0)), MapToScene(QPointF(size.width(), size.height())));
    }
    QSizeF WidgetSize() const override { return QSizeF(size); }
    void SetViewCursor(const QCursor& c) override
    {
        cursor = c;
        ++cursorChanges;
    }
    // Just counts; a test that wants pixels calls Render.
    void RequestRepaint() override { ++repaints; }
    void PanByPixels(float dx, float dy) override
    {
        // The content follows the pan, so the centre moves against it. A pan of 40 pixels right
        // and 40 down at 4 pixels per millimetre lowers centre.x by 10 and raises centre.y by 10,
        // because y points up in the scene.
        centre.x -= dx / scale;
        centre.y += dy / scale;
        pans << QPointF(dx, dy);
    }
    // Modifier keys come from the field, so a test holds a key down by setting it before it calls
    // the tool.
    Qt::KeyboardModifiers KeyboardModifiers() const override { return modifiers; }
    ToolMainWindow* MainWindow() const override { return window; }
    void SetToolTipText(const QString& text) override { toolTip = text; }

    // A scene point a number of pixels away from another.
    Point2 Offset(const Point2& p, float dxPixels, float dyPixels) const
    {
        // A positive dyPixels goes down the screen and so lowers the scene's y: 10 and 10 pixels
        // from (100, 75) give (102.5, 72.5).
        return Point2(p.x + dxPixels / scale, p.y - dyPixels / scale);
    }

    // The page's shapes as outlines (selected ones dashed) and the tool's
    // overlay, on white.
    QImage Render(UITool* tool, Project* project) const
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QTransform t = Transform();
        // A null project, or one without a current page, leaves just the tool's overlay on white.
        if (ProjectPage* page = project ? project->CurrentPage() : nullptr) {
            // Shapes are drawn in list order, so later ones cover earlier ones.
            for (MinNode* n = page->shapes.head; n; n = n->next)
                DrawShape(p, static_cast<Shape*>(n), t, false);
        }
        if (tool) {
            // Must be set before Paint, which is given no visible area through its arguments.
            tool->visibleSceneRect = VisibleSceneRect();
            tool->Paint(&p, t);
        }
        return image;
    }

    ToolMainWindow* window;
    QSize size;
    float scale;
    Point2 centre;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QCursor cursor;
    QString toolTip;
    int cursorChanges = 0;
    int repaints = 0;
    QList<QPointF> pans;

private:
    static void DrawShape(QPainter& p, Shape* s, const QTransform& t, bool selected)
    {
        // Selection is passed down, so the members of a selected group are dashed even if they are
        // not selected themselves.
        selected = selected || s->IsSelected();
        if (s->GetType() == ShapeType::Group) {
            for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
                DrawShape(p, static_cast<Shape*>(n), t, selected);
            return;
        }
        PathShape* path = s->GetPath();
        if (!path) return;
        QPainterPath outline = path->ToPainterPath();
        // The shape's own transform is combined with the view's, so the outline is mapped straight
        // to pixels. The painter stays unscaled, which keeps the pen 1.5 pixels wide at any zoom.
        const QTransform world = s->GetWorldTransform().ToQTransform(t);
        QPen pen(
            s->GetLayer() && s->GetLayer()->colour.isValid() ? s->GetLayer()->colour : QColor(20, 20, 20),
            1.5);
        if (selected) pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(world.map(outline));
    }
};

// Everything a tool needs: 32 layers, preferences, a project with one page,
// the main window and the view, and an empty history.
class ToolFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The layer list is global and the entries added below point into this fixture, so the old
        // list is kept for TearDown.
        savedLayers = theApp.layers;
        theApp.layers.clear();
        for (int i = 0; i < 32; ++i) {
            layers[i].index = i;
            // Steps of 47 degrees wrap at 360 without repeating within 32 layers: layer 1 has hue
            // 47, layer 8 has 376 - 360 = 16.
            layers[i].colour = QColor::fromHsv((i * 47) % 360, 220, 200);
            theApp.layers.append(&layers[i]);
        }
        theApp.currentLayerIndex = 0;
        // Grid snapping off unless a test wants it: positions stay where the
        // test puts them.
        prefs.GridSnapEnabled = false;
        // Tools read their settings through this pointer, so a test can change prefs at any time
        // and the tool sees it at its next read.
        theApp.preferences = &prefs;
        project.MakeCurrent();
        UndoSelectionHost::SetCurrent(&window);
        // The history is one instance for the whole process; clearing it makes UndoCount start at
        // zero in each test.
        UndoManager::Instance().Clear();
    }
    void TearDown() override
    {
        // The history goes first, while the project and its shapes still exist, since undo steps
        // may refer to them.
        UndoManager::Instance().Clear();
        window.selection.shapes.clear();
        // prefs and layers are members of this fixture, so the global context must let go of both
        // before they are destroyed.
        theApp.preferences = nullptr;
        theApp.layers = savedLayers;
        theApp.currentLayerIndex = -1;
    }

    // The project takes over the shape; the pointer returned is for the test's convenience and
    // must not be deleted. The layer number has to be 0 to 31, as it indexes the array directly.
    Shape* Add(Shape* s, int layer = 0)
    {
        s->SetLayer(&layers[layer]);
        // Anything the shape has cached from before its setup is dropped before the project gets
        // it.
        s->InvalidateAll();
        project.AddShape(s, false);
        return s;
    }
    RectShape* AddRect(float cx, float cy, float w, float h, int layer = 0)
    {
        auto* r = new RectShape;
        // Width and height are full sizes, while the shape stores half of each: a 20 by 10
        // rectangle gets Rx 10 and Ry 5, centred on (cx, cy).
        r->Rx = w / 2;
        r->Ry = h / 2;
        r->Transform = Matrix2(Point2(cx, cy));
        Add(r, layer);
        return r;
    }
    PathShape* AddPolyline(std::initializer_list<Point2> points, bool closed = false, int layer = 0)
    {
        auto* p = new PathShape;
        for (const Point2& q : points)
            p->AddVert(q);
        const int n = int(points.size());
        // Lines join neighbouring vertices, so n points give n - 1 lines. A closed triangle has
        // 0-1 and 1-2 from the loop and 2-0 from the closing line. With closed set the list must
        // not be empty, because that line starts at n - 1.
        for (int i = 0; i + 1 < n; ++i)
            p->AddPrim(Prim::Line, i, i + 1);
        if (closed) p->AddPrim(Prim::Line, n - 1, 0);
        Add(p, layer);
        return p;
    }
    // Goes through the window, so a selection made by the test also adds one to selectionChanges.
    void Select(const QList<Shape*>& shapes) { window.SetSelection(shapes); }
    int UndoCount() const { return UndoManager::Instance().undoList.count; }
    QString UndoText() const { return UndoManager::Instance().UndoText(); }
    int PageShapeCount() const { return project.CountPageShapes(); }

    // Layers are held by value in a fixed array, so the pointers kept by the shapes and the global
    // list stay valid for the whole test.
    std::array<Layer, 32> layers;
    QList<Layer*> savedLayers;
    Preferences prefs;
    // Members are destroyed in reverse order, so the project and its shapes go before the window.
    // That is why the window's destructor empties its list without touching the shapes.
    FakeToolMainWindow window;
    Project project;
    // Declared after the window it points to, so the window outlives it. By default it shows 800
    // by 600 pixels at 4 pixels per millimetre around (100, 75).
    OffscreenToolView view { &window };
};
