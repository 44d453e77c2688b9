/*
 * Lets a tool run without a visible editor by giving it a window and view that answer with fixed
 * values and ignore requests to show something. ToolBenchEnvironment builds the surroundings in
 * its constructor: it makes the application if there is none, fills the global theApp, makes the
 * project current and links the view to the window. A tool is then made on the view and reaches
 * the selection through the view's MainWindow. The globals keep bare pointers to the environment's
 * members, so the environment has to outlive the tools that use them.
 */
#pragma once

// The main window and view a tool runs in for the editor's benchmarks:
// nothing is shown, and the view is a fixed 800 x 600 pixel window on the page.
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/ShapeSelection.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolView.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "undo/UndoShapeHost.h"

#include <QByteArray>
#include <QCursor>
#include <QGuiApplication>
#include <QTransform>

#include <array>
#include <functional>
#include <memory>

class BenchWindow : public ToolMainWindow
{
public:
    ShapeSelection& Selection() override { return selection; }
    void SetSelection(const QList<Shape*>& shapes) override { selection.Set(shapes); }
    Point2 ProjectOriginOffset() const override { return Point2(); }
    qreal DevicePixelRatio() const override { return 1.0; }
    void ShowHighlitMessage(const QString&, int) override { }
    void ClearHighlitMessage_Slot() override { }
    void SetTextEditing(bool) override { }
    bool ModelessToolOpen() const override { return false; }
    void ShowModelessTool(QWidget*, QWidget*, std::function<void()>) override { }
    void ShowToolOption(bool) override { }
    float ToolOptionValue() const override { return 0; }
    void AddToolToolBar(QToolBar*) override { }
    void ShowEditTextDialog() override { }
    void on_actionEditText_triggered() override { }
    void on_actionEdit_BarCode_triggered() override { }
    void EditBraille() override { }
    void on_actionEdit_Model_3D_triggered() override { }
    void on_actionAlign_Bottom_triggered() override { }
    void on_actionAlign_Vertical_Centers_triggered() override { }
    void on_actionAlign_Horizontal_Centers_triggered() override { }
    void on_actionFlip_Horizontal_triggered() override { }
    void on_actionAlign_Left_triggered() override { }
    void on_actionMove_to_Page_Center_triggered() override { }
    void on_actionAlign_Right_triggered() override { }
    void on_actionAlign_Top_triggered() override { }
    void on_actionFlip_Vertical_triggered() override { }
    void RotateSelection(float) override { }
    ShapeSelection selection { 0 };
};

// 800 x 600 pixels at 4 pixels per millimetre: 200 x 150 mm of the page.
class BenchView : public ToolView
{
public:
    // Qt applies the last call first: the page point (100, 75) moves to the origin, is scaled by 4
    // with y turned upwards, and lands on the widget's centre. So (0, 0) goes to (-100, -75),
    // (-400, 300) and finally (0, 600), the bottom left corner, and (200, 150) ends at (800, 0).
    QTransform Transform() const
    {
        QTransform t;
        t.translate(400, 300);
        t.scale(4, -4);
        t.translate(-100, -75);
        return t;
    }
    Point2 MapToScene(const QPointF& w) const override
    {
        const QPointF p = Transform().inverted().map(w);
        return Point2(float(p.x()), float(p.y()));
    }
    QPointF MapFromScene(const Point2& p) const override { return Transform().map(QPointF(p.x, p.y)); }
    QTransform SceneToWidget() const override { return Transform(); }
    // The inverse of the scale of 4 in Transform. This value, VisibleSceneRect and WidgetSize
    // describe the same mapping, so a new scale has to change them together.
    float ViewPixelSize() const override { return 0.25f; }
    Rect2 VisibleSceneRect() const override { return Rect2::FromCoords(0, 0, 200, 150); }
    QSizeF WidgetSize() const override { return QSizeF(800, 600); }
    void SetViewCursor(const QCursor&) override { }
    void RequestRepaint() override { }
    void PanByPixels(float, float) override { }
    Qt::KeyboardModifiers KeyboardModifiers() const override { return modifiers; }
    ToolMainWindow* MainWindow() const override { return window; }
    ToolMainWindow* window = nullptr;
    // Returned as the keyboard state, so a benchmark can pretend that a key is held.
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// What a tool needs around it: an offscreen application, 32 layers, the
// preferences, a current project, the window with the selection and a view.
template<typename View = BenchView> struct ToolBenchEnvironment
{
    explicit ToolBenchEnvironment(const char* programName)
    {
        // Qt picks its platform plugin while the application is constructed, so this has to come
        // first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QGuiApplication::instance()) {
            // QGuiApplication keeps references to argc and argv for its whole life, so they are
            // static rather than locals of the constructor.
            static QByteArray name;
            static int argc = 1;
            static char* argv[] = { nullptr, nullptr };
            name = programName;
            argv[0] = name.data();
            app = std::make_unique<QGuiApplication>(argc, argv);
        }
        for (int i = 0; i < 32; ++i) {
            layers[i].index = i;
            theApp.layers.append(&layers[i]);
        }
        theApp.preferences = &prefs;
        project.MakeCurrent();
        UndoSelectionHost::SetCurrent(&window);
        view.window = &window;
    }

    // Stays null when an application already existed, which is then left to its owner. Being
    // declared first it is destroyed last, after the view, project and window. The members below
    // are constructed before the constructor body makes the application.
    std::unique_ptr<QGuiApplication> app;
    std::array<Layer, 32> layers;
    Preferences prefs;
    BenchWindow window;
    Project project;
    View view;
};
