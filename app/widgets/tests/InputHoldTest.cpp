#include "app/widgets/InputHold.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDropEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Counts what reaches it of each kind of input.
class Pad : public QWidget
{
public:
    Pad()
    {
        setFocusPolicy(Qt::StrongFocus);
        setAcceptDrops(true);
        setMinimumSize(200, 150);
    }
    int keys = 0;
    int presses = 0;
    int wheels = 0;
    int menus = 0;
    int drags = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void wheelEvent(QWheelEvent*) override { ++wheels; }
    void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        ++drags;
        event->acceptProposedAction();
    }
};

// A window as the program's: an Undo entry with its key in a menu of the
// menu bar, and a view that takes the rest.
class Window : public QMainWindow
{
public:
    Window()
    {
        undo = new QAction(QStringLiteral("Undo"), this);
        undo->setShortcut(QKeySequence::Undo);
        menuBar()->addMenu(QStringLiteral("Edit"))->addAction(undo);
        addAction(undo);
        pad = new Pad;
        setCentralWidget(pad);
        resize(400, 300);
    }
    QAction* undo = nullptr;
    Pad* pad = nullptr;
};

void Activate(QWidget& w)
{
    w.show();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Ctrl+Z as the keyboard gives it: through the window system's key path,
// where the shortcut map looks at it before any widget.
void PressUndo(QWidget& w)
{
    QTest::keyClick(w.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
}

struct InputCase
{
    const char* name;
    std::function<void(Pad& pad)> send;
    std::function<int(const Pad& pad)> reached;
};

class InputHoldKinds : public ::testing::TestWithParam<InputCase>
{
};

} // namespace

TEST(InputHoldTest, AShortcutFromTheKeyboardDoesNotFireWhileAHoldLasts)
{
    Window window;
    Activate(window);
    QSignalSpy fired(window.undo, &QAction::triggered);
    // Without a hold the key reaches the entry: the path is the real one.
    PressUndo(window);
    ASSERT_EQ(fired.count(), 1);
    window.pad->keys = 0;
    {
        const InputHold hold;
        EXPECT_TRUE(InputHold::Active());
        PressUndo(window);
        QTest::keyClick(window.pad, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(fired.count(), 1);
        EXPECT_EQ(window.pad->keys, 0);
    }
    EXPECT_FALSE(InputHold::Active());
    PressUndo(window);
    EXPECT_EQ(fired.count(), 2);
}

TEST(InputHoldTest, KeysPostedBeforeAJobThatRunsTheEventLoopDoNotActInsideIt)
{
    Window window;
    Activate(window);
    QSignalSpy fired(window.undo, &QAction::triggered);
    bool insideJob = false;
    int firedInside = -1;
    // Delivered by the job's own event processing, as keys typed ahead are.
    QTimer::singleShot(0, &window, [&] {
        if (!insideJob) return;
        PressUndo(window);
        PressUndo(window);
        firedInside = int(fired.count());
    });
    {
        insideJob = true;
        const InputHold hold;
        QCoreApplication::processEvents();
        insideJob = false;
    }
    EXPECT_EQ(firedInside, 0);
    EXPECT_EQ(fired.count(), 0);
}

TEST_P(InputHoldKinds, NoneReachesAHeldWindowAllReachALaterOne)
{
    Window window;
    Activate(window);
    const InputHold hold;
    GetParam().send(*window.pad);
    EXPECT_EQ(GetParam().reached(*window.pad), 0);

    // A window that shows once the job runs (its dialog, a question it
    // asks) is the job's own.
    Pad later;
    Activate(later);
    GetParam().send(later);
    EXPECT_EQ(GetParam().reached(later), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, InputHoldKinds,
    ::testing::Values(InputCase { "Key",
                          [](Pad& p) {
                              p.setFocus();
                              QTest::keyClick(p.window()->windowHandle(), Qt::Key_Delete);
                          },
                          [](const Pad& p) { return p.keys; } },
        InputCase { "MousePress", [](Pad& p) { QTest::mouseClick(&p, Qt::LeftButton, {}, QPoint(20, 20)); },
            [](const Pad& p) { return p.presses; } },
        InputCase { "Wheel",
            [](Pad& p) {
                QWheelEvent wheel(QPointF(20, 20), p.mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(&p, &wheel);
            },
            [](const Pad& p) { return p.wheels; } },
        InputCase { "ContextMenu",
            [](Pad& p) {
                QContextMenuEvent menu(
                    QContextMenuEvent::Mouse, QPoint(20, 20), p.mapToGlobal(QPoint(20, 20)));
                QApplication::sendEvent(&p, &menu);
            },
            [](const Pad& p) { return p.menus; } },
        InputCase { "DragEnter",
            [](Pad& p) {
                QMimeData data;
                data.setText(QStringLiteral("dropped"));
                QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(&p, &enter);
            },
            [](const Pad& p) { return p.drags; } }),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

TEST(InputHoldTest, TheJobsOwnDialogKeepsItsCancelWhenItShowedBeforeTheHold)
{
    Window window;
    Activate(window);
    QDialog progress(&window);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &progress);
    QSignalSpy clicked(cancel, &QPushButton::clicked);
    Activate(progress);
    const InputHold hold(&progress);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    // The window behind stays held.
    QTest::mouseClick(window.pad, Qt::LeftButton);
    EXPECT_EQ(window.pad->presses, 0);
}

TEST(InputHoldTest, AQuestionTheJobAsksIsAnswered)
{
    Window window;
    Activate(window);
    const InputHold hold;
    QDialog question(&window);
    int result = -1;
    // Escape from the keyboard ends the question's own loop.
    QTimer::singleShot(0, &question, [&] {
        question.activateWindow();
        QApplication::setActiveWindow(&question);
        QTest::keyClick(question.windowHandle(), Qt::Key_Escape);
    });
    QTimer::singleShot(5000, &question, [&] { question.done(99); });
    result = question.exec();
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST(InputHoldTest, HoldsNestAndEndInAnyOrder)
{
    Window window;
    Activate(window);
    QSignalSpy fired(window.undo, &QAction::triggered);
    auto outer = std::make_unique<InputHold>();
    auto inner = std::make_unique<InputHold>();
    outer.reset();
    PressUndo(window);
    EXPECT_EQ(fired.count(), 0);
    inner.reset();
    EXPECT_FALSE(InputHold::Active());
    PressUndo(window);
    EXPECT_EQ(fired.count(), 1);
}

TEST(InputHoldTest, AHeldWindowStaysOpenUntilTheHoldEnds)
{
    Window window;
    Activate(window);
    {
        const InputHold hold;
        // What the close button of the title bar sends, and the program's
        // own close, which goes the same way.
        QCloseEvent event;
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::sendEvent(window.windowHandle(), &event);
        EXPECT_TRUE(window.isVisible());
        window.close();
        EXPECT_TRUE(window.isVisible());
    }
    window.close();
    EXPECT_FALSE(window.isVisible());
}
