#include "app/widgets/InputHold.h"

#include "app/widgets/MessageBoxes.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDropEvent>
#include <QEventLoop>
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

#ifdef QM_HAVE_XCB
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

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

// Counts the closes that reach it.
class ClosingWindow : public Window
{
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        QMainWindow::closeEvent(event);
    }
};

// Runs the job from an event loop, as the program runs its jobs from its
// own, and that loop on until done (0) or for 10 s at most (1).
int RunFromEventLoop(const std::function<void()>& job, const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, job);
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.exit(0);
    });
    poll.start();
    QTimer::singleShot(10000, &loop, [&] { loop.exit(1); });
    return loop.exec();
}

// What a job may still do after its hold: another modal dialog's loop.
void RunNextDialog(QWidget* parent)
{
    QDialog next(parent);
    QTimer::singleShot(0, &next, [&] { next.done(QDialog::Rejected); });
    next.exec();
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

struct HeldCloseCase
{
    const char* name;
    // A tool window of the main window, not the main window itself.
    bool toolWindow;
};

class HeldCloses : public ::testing::TestWithParam<HeldCloseCase>
{
};

// A close held off a window is carried out once the job has returned: not
// inside the job, not inside a dialog it still runs. Only the main window's
// close stops the job's next step meanwhile.
TEST_P(HeldCloses, AHeldCloseIsCarriedOutOnceTheJobHasReturned)
{
    ClosingWindow window;
    Activate(window);
    ClosingWindow tool;
    tool.setParent(&window, Qt::Tool);
    if (GetParam().toolWindow) Activate(tool);
    ClosingWindow& target = GetParam().toolWindow ? tool : window;
    bool refused = false;
    bool pendingInHold = false;
    bool pendingAfterHold = false;
    int closesAfterJob = -1;
    const int result = RunFromEventLoop(
        [&] {
            {
                const InputHold hold;
                // The title bar's close, through the window system.
                refused = !target.windowHandle()->close();
                pendingInHold = InputHold::EndPending();
            }
            pendingAfterHold = InputHold::EndPending();
            RunNextDialog(&window);
            closesAfterJob = target.closes;
        },
        [&] { return !target.isVisible(); });
    EXPECT_EQ(result, 0) << "the close was lost";
    EXPECT_TRUE(refused);
    EXPECT_EQ(closesAfterJob, 0);
    EXPECT_EQ(target.closes, 1);
    EXPECT_EQ(pendingInHold, !GetParam().toolWindow);
    EXPECT_EQ(pendingAfterHold, !GetParam().toolWindow);
    EXPECT_FALSE(InputHold::EndPending());
    EXPECT_EQ(window.isVisible(), GetParam().toolWindow);
}

INSTANTIATE_TEST_SUITE_P(Windows, HeldCloses,
    ::testing::Values(HeldCloseCase { "MainWindow", false }, HeldCloseCase { "ToolWindow", true }),
    [](const ::testing::TestParamInfo<HeldCloseCase>& info) { return std::string(info.param.name); });

// The program's end, kept while holds last: it runs once, after the last
// hold and the job are over, instead of the closes held meanwhile; until
// then no message box shows or reaches its responder.
TEST(InputHoldTest, ADeferredEndRunsOnceTheLastHoldIsOverAndTheJobHasReturned)
{
    EXPECT_FALSE(InputHold::DeferEnd([] { ADD_FAILURE() << "kept without a hold"; }));
    ClosingWindow window;
    Activate(window);
    RecordingMessageBoxResponder answers;
    SetMessageBoxResponder(&answers);
    int ends = 0;
    int endsAfterJob = -1;
    bool yes = true;
    const int result = RunFromEventLoop(
        [&] {
            auto outer = std::make_unique<InputHold>();
            {
                const InputHold inner;
                EXPECT_TRUE(InputHold::DeferEnd([&] { ++ends; }));
                window.close();
            }
            EXPECT_TRUE(InputHold::EndPending());
            outer.reset();
            EXPECT_TRUE(InputHold::EndPending());
            yes = ShowQuestion(QStringLiteral("Next"), QStringLiteral("Go on?"), true, true, &window);
            RunNextDialog(&window);
            endsAfterJob = ends;
        },
        [&] { return ends > 0; });
    SetMessageBoxResponder(nullptr);
    EXPECT_EQ(result, 0) << "the end was lost";
    EXPECT_EQ(endsAfterJob, 0);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(yes) << "a pending end answers Escape";
    EXPECT_TRUE(answers.requests.isEmpty());
    EXPECT_FALSE(InputHold::EndPending());
    // The end closes what it closes; the held close is not carried out too.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.closes, 0);
    EXPECT_TRUE(window.isVisible());
    // And the boxes ask again.
    SetMessageBoxResponder(&answers);
    EXPECT_TRUE(ShowQuestion(QStringLiteral("Next"), QStringLiteral("Go on?"), true, true, &window));
    SetMessageBoxResponder(nullptr);
    EXPECT_EQ(answers.requests.size(), 1);
}

#ifdef QM_HAVE_XCB

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Sees the window manager's closes as they are read from the connection,
// ahead of the hold's own look at them.
class CloseWatch : public QAbstractNativeEventFilter
{
public:
    explicit CloseWatch(xcb_atom_t deleteWindow)
        : deleteWindow(deleteWindow)
    {
    }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != QByteArrayLiteral("xcb_generic_event_t")) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->format == 32 && client->data.data32[0] == deleteWindow) ++seen;
        return false;
    }
    xcb_atom_t deleteWindow;
    int seen = 0;
};

class InputHoldX11 : public ::testing::TestWithParam<bool>
{
};

} // namespace

// The window manager's close of the main window that comes in the job's last
// stretch, when the job no longer looks at the events or looks at them
// leaving input for later (as Qt takes the close on X11): read only by the
// question the job asks next, it would be dropped, for a window the
// question blocks. It is read as the hold ends, and carried out after the job.
TEST_P(InputHoldX11, AWindowManagerCloseThatCameLateInTheJobIsKept)
{
    const bool lookLeavingInput = GetParam();
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) GTEST_SKIP() << "needs the xcb platform (the run under Xvfb)";
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t protocols = Atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = Atom(connection, "WM_DELETE_WINDOW");
    ClosingWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CloseWatch watch(deleteWindow);
    int closesAfterJob = -1;
    const int result = RunFromEventLoop(
        [&] {
            {
                const InputHold hold;
                // Installed after the hold's own filter: it looks first.
                qApp->installNativeEventFilter(&watch);
                xcb_client_message_event_t close {};
                close.response_type = XCB_CLIENT_MESSAGE;
                close.format = 32;
                close.window = xcb_window_t(window.winId());
                close.type = protocols;
                close.data.data32[0] = deleteWindow;
                close.data.data32[1] = XCB_CURRENT_TIME;
                xcb_send_event(connection, 0, close.window, XCB_EVENT_MASK_NO_EVENT,
                    reinterpret_cast<const char*>(&close));
                // A round trip: the server has sent the close back by its reply.
                std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
                if (lookLeavingInput) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
            // The job's question, until the close has been read.
            QDialog question(&window);
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &question, [&] {
                if (watch.seen > 0) question.done(QDialog::Rejected);
            });
            poll.start(5);
            QTimer::singleShot(10000, &question, [&] { question.done(QDialog::Rejected); });
            question.exec();
            closesAfterJob = window.closes;
        },
        [&] { return !window.isVisible(); });
    qApp->removeNativeEventFilter(&watch);
    EXPECT_EQ(watch.seen, 1);
    EXPECT_EQ(result, 0) << "the close was lost";
    EXPECT_EQ(closesAfterJob, 0);
    EXPECT_EQ(window.closes, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Looks, InputHoldX11, ::testing::Values(false, true), [](const ::testing::TestParamInfo<bool>& info) {
        return std::string(info.param ? "ALookThatLeavesInput" : "NoLookAtTheEvents");
    });

#endif
