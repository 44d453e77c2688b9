#pragma once

// The design view with a recording main window and a recording tool: the
// tests drive the widget with QTest events and read what reached whom.
#include "core/tests/EventRecorder.h"
#include "editor/EditWindowHost.h"
#include "editor/ToolFactory.h"
#include "editor/ToolMode.h"
#include "editor/tests/ToolTestSupport.h"
#include "editor/widgets/EditWindow.h"
#include "editor/widgets/tests/ViewInput.h"

#include <QKeyEvent>
#include <QStringList>
#include <QTest>
#include <QWheelEvent>

#include <memory>

// Records every call the view makes and answers as set up.
class RecordingTool : public UITool
{
public:
    // The list is held by reference and belongs to the fixture, so entries survive a change of
    // tool; it has to outlive every tool made with it.
    RecordingTool(ToolView* view, QStringList& log)
        : UITool(view)
        , log(log)
    {
    }
    void MousePress(const Point2& p) override { Log("MousePress", p); }
    void ModifiersChanged() override { log << QStringLiteral("ModifiersChanged"); }
    void MouseMove(const Point2& p) override
    {
        Log("MouseMove", p);
        // Asks for a redraw only when the test wants one, so the view's answer to either case can
        // be checked.
        redrawRequested = requestRedraw;
    }
    void MouseRelease(const Point2& p) override { Log("MouseRelease", p); }
    bool IsBusy() override { return busy; }
    void RightPress(const Point2& p) override { Log("RightPress", p); }
    void RightRelease(const Point2& p) override { Log("RightRelease", p); }
    bool DoubleClick(const Point2& p) override
    {
        Log("DoubleClick", p);
        return true;
    }
    void ViewChanged() override { log << QStringLiteral("ViewChanged"); }
    void DocumentChanged() override { log << QStringLiteral("DocumentChanged"); }
    bool Cancel() override
    {
        log << QStringLiteral("Cancel");
        return cancels;
    }
    void Paint(QPainter*, const QTransform&) override { }
    bool StatusText(QString& text, bool& replaceIt) override
    {
        // With no status set both outputs are left untouched, and the view shows the coordinates
        // alone.
        if (status.isEmpty()) return false;
        text = status;
        replaceIt = replace;
        return true;
    }
    bool KeyPress(QKeyEvent* e) override
    {
        // Logged in hexadecimal and before the answer, so a key the tool declines shows up too:
        // Qt::Key_A gives "KeyPress 41".
        log << QStringLiteral("KeyPress %1").arg(e->key(), 0, 16);
        return consumedKeys.contains(e->key());
    }
    bool KeyRelease(QKeyEvent* e) override
    {
        log << QStringLiteral("KeyRelease %1").arg(e->key(), 0, 16);
        return consumedKeys.contains(e->key());
    }
    bool TextInput(const QString& text) override
    {
        log << QStringLiteral("TextInput ") + text;
        return true;
    }
    bool Wheel(QWheelEvent*) override
    {
        log << QStringLiteral("Wheel");
        return takesWheel;
    }
    const char* ToolName() const override { return "Recording"; }

    QStringList& log;
    bool busy = false;
    bool cancels = false;
    bool requestRedraw = false;
    bool takesWheel = false;
    bool replace = false;
    QString status;
    QList<int> consumedKeys;

private:
    void Log(const char* what, const Point2& p)
    {
        // One decimal place, so a press at (10, -2.5) is logged as "MousePress 10.0,-2.5".
        log << QStringLiteral("%1 %2,%3")
                   .arg(QLatin1String(what))
                   .arg(double(p.x), 0, 'f', 1)
                   .arg(double(p.y), 0, 'f', 1);
    }
};

// The main window as the view sees it; its mode switch calls the view back.
class RecordingHost : public EditWindowHost
{
public:
    void SetToolMode(int mode) override
    {
        modes << mode;
        // The mode is noted before the view switches. A host without a view only records.
        if (view) view->setToolMode(mode);
    }
    void UpdateSelectionInfo() override { ++selectionInfoUpdates; }
    void DeleteSelection(bool cut) override { deletes << cut; }
    void FrameSelection() override { ++frames; }
    void ShowCursorReadout(const QString& text) override { readouts << text; }
    void ApplyToolButtonSize(int size, QToolBar*) override { buttonSizes << size; }
    bool TickSuspended() const override { return suspended; }
    void SetBackgroundCaptureSaveEnabled(bool enabled) override { captureSaveEnabled = enabled; }
    CutSetting* FocusedOperation() const override { return focused; }

    EditWindow* view = nullptr;
    QList<int> modes;
    int selectionInfoUpdates = 0;
    QList<bool> deletes;
    int frames = 0;
    QStringList readouts;
    QList<int> buttonSizes;
    bool suspended = false;
    bool captureSaveEnabled = false;
    CutSetting* focused = nullptr;
};

// A 400 x 200 design view over a 200 x 100 mm work area at 1 px/mm (zoom
// 0.5): scene (x, y) lies at pixel (100 + x, 150 - y). Modes get recording
// tools unless a test restores the real tools.
class EditWindowFixture : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        // Saved before the overrides below, as the work area and the units are globals that
        // outlast the test.
        savedArea = theApp.workArea;
        theApp.workArea.viewOrigin = QPointF(0, 0);
        theApp.workArea.viewSize = { 200, 100 };
        theApp.workArea.stockSize = { 200, 100 };
        theApp.workArea.useDeviceArea = false;
        savedUnits = theApp.designUnits;
        MainWindowReceiver = &events;
        edit = std::make_unique<EditWindow>();
        edit->resize(400, 200);
        edit->Attach(&window, &host);
        host.view = edit.get();
        edit->toolFactory = [this](int mode, ToolView* v) -> UITool* {
            // These two modes yield no tool, which lets a test see how the view manages without
            // one.
            if (mode == 12 || mode == 32) return nullptr;
            // Keeps a plain pointer to the newest recording tool, so a test can set its answers;
            // the fixture does not delete it.
            tool = new RecordingTool(v, log);
            return tool;
        };
        edit->show();
        // 400 x 200 mm on as many pixels gives the 1:1 scale. The left edge is x = -100 and the
        // top edge y = 150, which is where the offsets in Pixel() come from.
        edit->SetViewRect(-100, -50, 400, 200);
        SetMode(1);
        // Drops what the set-up itself caused, so a test starts with an empty record.
        log.clear();
        host.modes.clear();
    }
    void TearDown() override
    {
        // The view goes first, while the host, the log and the globals it may still use are there.
        edit.reset();
        MainWindowReceiver = nullptr;
        theApp.workArea = savedArea;
        theApp.designUnits = savedUnits;
        // A test may have set this to null, and the base TearDown runs after it.
        theApp.project = &project;
        ToolFixture::TearDown();
    }

    void SetMode(int mode) { edit->setToolMode(mode); }
    PathShape* Square(float x, float y, float side, int layer = 0)
    {
        // (x, y) is the lower left corner; the path is closed and runs anticlockwise from there.
        return AddPolyline(
            { { x, y }, { x + side, y }, { x + side, y + side }, { x, y + side } }, true, layer);
    }
    // The fractions are cut off, not rounded: (20.6, 0) gives pixel (120, 150).
    QPoint Pixel(float x, float y) const { return QPoint(int(100 + x), int(150 - y)); }
    void Key(int key, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(edit.get(), Qt::Key(key), m);
    }
    // Sends a single press or release, where Key() sends the pair, and can mark it as an
    // auto-repeat.
    void SendKey(
        QEvent::Type type, int key, bool autoRepeat = false, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QKeyEvent e(type, key, m, QString(), autoRepeat);
        QApplication::sendEvent(edit.get(), &e);
    }
    void Wheel(int delta)
    {
        // The wheel turns at the widget's centre, which is scene (100, 50) in the starting view.
        // Only the angle delta is set; the pixel delta stays null.
        QWheelEvent e(QPointF(200, 100), edit->mapToGlobal(QPointF(200, 100)), QPoint(), QPoint(0, delta),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(edit.get(), &e);
    }

    WorkArea savedArea;
    UnitInfo savedUnits;
    EventRecorder events;
    RecordingHost host;
    QStringList log;
    RecordingTool* tool = nullptr;
    // Declared last, so even without the reset in TearDown it would be destroyed before the host
    // and the log it refers to.
    std::unique_ptr<EditWindow> edit;
};

// The design view with the program's own tools, driven through view input;
// every test ends with no modifier held, back in the selection tool.
class ViewToolsFixture : public EditWindowFixture
{
protected:
    void SetUp() override
    {
        EditWindowFixture::SetUp();
        // Takes effect at the next mode switch; until then the recording tool made by the base
        // SetUp stays active.
        edit->toolFactory = &CreateToolForMode;
        input = ViewInput(edit.get());
        edit->setFocus();
    }
    void TearDown() override
    {
        input.Hold(Qt::NoModifier, false);
        SetMode(ToolMode_Select);
        EditWindowFixture::TearDown();
    }

    ViewInput input { nullptr };
};
