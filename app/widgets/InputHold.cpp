#include "app/widgets/InputHold.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

#ifdef QM_HAVE_XCB
#include <QGuiApplication>
#if QT_CONFIG(xcb)
#define QM_WATCH_X11_CLOSES 1
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QTimer>

#include <cstdlib>
#include <xcb/xcb.h>
#endif
#endif

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::Gesture:
    case QEvent::NativeGesture:
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
    // The title bar's close comes as the window system's, and so does the
    // program's own close of a window: both wait, as a termination does.
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

QWindow* RootWindow(QWindow* window)
{
    while (window && window->parent())
        window = window->parent();
    return window;
}

// What one hold keeps input from: the windows that showed as it began.
struct HoldRecord
{
    const InputHold* hold = nullptr;
    QPointer<QWidget> own;
    QList<QPointer<QWidget>> widgets;
    QList<QPointer<QWindow>> windows;

    bool IsOwn(const QWidget* top, const QWindow* window) const
    {
        const QWidget* ownTop = own ? own->window() : nullptr;
        if (!ownTop) return false;
        return (top && top == ownTop) || (window && window == ownTop->windowHandle());
    }

    bool HoldsWidget(const QWidget* top) const
    {
        if (IsOwn(top, nullptr)) return false;
        return std::any_of(widgets.cbegin(), widgets.cend(),
            [top](const QPointer<QWidget>& w) { return w && w.data() == top; });
    }

    bool HoldsWindow(const QWindow* window) const
    {
        if (IsOwn(nullptr, window)) return false;
        return std::any_of(windows.cbegin(), windows.cend(),
            [window](const QPointer<QWindow>& w) { return w && w.data() == window; });
    }

    // Objects that are neither widgets nor windows (an action, a shortcut)
    // count by the widget or window they belong to; with none, they are held.
    bool Holds(QObject* receiver) const
    {
        if (receiver->isWidgetType()) return HoldsWidget(static_cast<QWidget*>(receiver)->window());
        if (receiver->isWindowType()) return HoldsWindow(RootWindow(static_cast<QWindow*>(receiver)));
        if (auto* action = qobject_cast<QAction*>(receiver)) {
            // A hidden owner (a menu that is not open) is no way in.
            const QList<QObject*> owners = action->associatedObjects();
            return std::none_of(owners.cbegin(), owners.cend(), [this](QObject* owner) {
                if (owner->isWidgetType()) return static_cast<QWidget*>(owner)->isVisible() && !Holds(owner);
                if (owner->isWindowType()) return static_cast<QWindow*>(owner)->isVisible() && !Holds(owner);
                return false;
            });
        }
        for (QObject* up = receiver->parent(); up; up = up->parent())
            if (up->isWidgetType() || up->isWindowType()) return Holds(up);
        return true;
    }
};

// A shown window that belongs to no other one: closing it ends the user's
// work in the program, where a floating panel, a tool or a dialog closes on
// its own.
bool ShownAndAlone(const QObject* target)
{
    if (target->isWindowType()) {
        const auto* window = static_cast<const QWindow*>(target);
        return window->isVisible() && !window->parent() && !window->transientParent();
    }
    if (target->isWidgetType()) {
        const auto* widget = static_cast<const QWidget*>(target);
        return widget->isVisible() && widget->isWindow() && !widget->parentWidget();
    }
    return false;
}

class InputHoldFilter : public QObject
#ifdef QM_WATCH_X11_CLOSES
    ,
                        public QAbstractNativeEventFilter
#endif
{
public:
    using QObject::QObject;

    std::vector<HoldRecord> records;

    bool Held(QObject* receiver) const
    {
        return std::any_of(
            records.cbegin(), records.cend(), [receiver](const HoldRecord& r) { return r.Holds(receiver); });
    }

    // What came while a hold lasted and waits for the last one to end.
    std::function<void()> pendingEnd;
    QList<QPointer<QObject>> pendingCloses;
    QPointer<QObject> replay;

    bool EndPending() const
    {
        return pendingEnd
            || std::any_of(pendingCloses.cbegin(), pendingCloses.cend(),
                [](const QPointer<QObject>& o) { return o && ShownAndAlone(o.data()); });
    }

    // Called as the last hold ends.
    void PostReplay();

    void CarryOut()
    {
        replay = nullptr;
        // A hold that began meanwhile keeps them for its own end.
        if (!records.empty()) return;
        const std::function<void()> end = std::exchange(pendingEnd, {});
        const QList<QPointer<QObject>> closes = std::exchange(pendingCloses, {});
        if (end) {
            // The end closes every window itself, in its own way.
            end();
            return;
        }
        for (const QPointer<QObject>& target : closes) {
            if (!target) continue;
            if (target->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(target.data());
                if (widget->isVisible()) widget->close();
            } else if (target->isWindowType()) {
                auto* window = static_cast<QWindow*>(target.data());
                if (window->isVisible()) window->close();
            }
        }
    }

    void KeepClose(QObject* receiver)
    {
        if (!receiver->isWidgetType() && !receiver->isWindowType()) return;
        const bool known = std::any_of(pendingCloses.cbegin(), pendingCloses.cend(),
            [receiver](const QPointer<QObject>& o) { return o.data() == receiver; });
        if (!known) pendingCloses.append(receiver);
    }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (!IsUserInput(type) || !receiver) return false;
        if (!Held(receiver)) return false;
        if (type == QEvent::Close) KeepClose(receiver);
        if (type == QEvent::ShortcutOverride) {
            // Taken as overridden, the key goes on as a plain key press,
            // which is held here too, instead of to the shortcut map.
            event->accept();
        } else {
            event->ignore();
        }
        return true;
    }

#ifdef QM_WATCH_X11_CLOSES
    // On X11 the window manager's close of a window that a modal dialog
    // blocks (the job's progress) is dropped by Qt before it becomes an
    // event: it is taken here from the connection instead, while a hold
    // lasts.
    xcb_connection_t* connection = nullptr;
    xcb_atom_t deleteWindow = XCB_ATOM_NONE;
    // A message the program sends itself: it comes back after everything
    // the window system sent before it.
    xcb_atom_t mark = XCB_ATOM_NONE;
    quint32 marksSent = 0;
    quint32 marksSeen = 0;

    static xcb_atom_t Intern(xcb_connection_t* connection, const QByteArray& name)
    {
        const xcb_intern_atom_cookie_t cookie
            = xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData());
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    void WatchWindowManagerCloses(QGuiApplication& app)
    {
        auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
        connection = x11 ? x11->connection() : nullptr;
        if (!connection) return;
        deleteWindow = Intern(connection, QByteArrayLiteral("WM_DELETE_WINDOW"));
        if (deleteWindow == XCB_ATOM_NONE) return;
        mark = Intern(connection, QByteArrayLiteral("_QUENMARK_INPUT_HOLD_MARK"));
        app.installNativeEventFilter(this);
    }

    // Sends the mark to one of the program's own windows; false when there
    // is none to send it to.
    bool SendMark()
    {
        if (!connection || mark == XCB_ATOM_NONE) return false;
        const QWindowList windows = QGuiApplication::topLevelWindows();
        const auto own = std::find_if(
            windows.cbegin(), windows.cend(), [](const QWindow* w) { return w->handle() && w->winId(); });
        if (own == windows.cend()) return false;
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = xcb_window_t((*own)->winId());
        message.type = mark;
        message.data.data32[0] = ++marksSent;
        // With no event mask the server hands it to the window's creator.
        xcb_send_event(
            connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
        return true;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != QByteArrayLiteral("xcb_generic_event_t")) return false;
        const auto* generic = static_cast<const xcb_generic_event_t*>(message);
        if ((generic->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->format == 32 && client->type == mark && mark != XCB_ATOM_NONE) {
            marksSeen = std::max(marksSeen, quint32(client->data.data32[0]));
            return true;
        }
        if (records.empty()) return false;
        if (client->format != 32 || client->data.data32[0] != deleteWindow) return false;
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (QWindow* window : windows) {
            if (!window->handle() || window->winId() != WId(client->window)) continue;
            if (!Held(window)) return false;
            KeepClose(window);
            return true;
        }
        return false;
    }
#endif
};

QPointer<InputHoldFilter> filter;

// Deferred deletion runs only once control is back in the event loop that
// was running when it was asked for, not in one a modal dialog opens
// meanwhile: the held close or end runs after the job has returned, never
// inside the next dialog it might still open.
class EndReplay : public QObject
{
public:
    using QObject::QObject;

    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::DeferredDelete && filter) filter->CarryOut();
        return QObject::event(event);
    }
};

void InputHoldFilter::PostReplay()
{
    if (replay || (!pendingEnd && pendingCloses.isEmpty())) return;
    auto* carrier = new EndReplay(this);
    replay = carrier;
    carrier->deleteLater();
}

} // namespace

InputHold::InputHold(QWidget* own)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    if (!filter) {
        filter = new InputHoldFilter(app);
#ifdef QM_WATCH_X11_CLOSES
        filter->WatchWindowManagerCloses(*app);
#endif
    }
    HoldRecord record;
    record.hold = this;
    record.own = own;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops)
        if (w->isVisible()) record.widgets.append(w);
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* w : windows)
        if (w->isVisible()) record.windows.append(w);
    filter->records.push_back(std::move(record));
    // The filter installed last sees events first: ahead of any filter that
    // acts on keys (the menu bar's Alt, the program's hotkeys).
    app->removeEventFilter(filter);
    app->installEventFilter(filter);
}

InputHold::~InputHold()
{
    if (!filter) return;
    auto& records = filter->records;
    if (records.size() == 1 && records.front().hold == this) {
        // What the window system sent while the job ran without looking at
        // the events (its last stretch, or a look that left input for later,
        // as a close from the window manager is on X11) is read now, still
        // under the hold: read by the next modal loop, a close would be
        // dropped as one for a blocked window.
        // Woken first: the window system's queue is read only by a loop
        // that was woken since input was last left in it.
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
        QCoreApplication::processEvents();
#ifdef QM_WATCH_X11_CLOSES
        // On X11 what the server sent is read from the connection on a
        // thread of Qt's own and may not have reached the event loop yet:
        // the loop goes on until the mark sent now has come back.
        if (filter && filter->SendMark()) {
            const quint32 sent = filter->marksSent;
            QTimer wake;
            wake.start(10);
            const QDeadlineTimer giveUp(2000);
            while (filter && filter->marksSeen < sent && !giveUp.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
#endif
        if (!filter) return;
    }
    records.erase(std::remove_if(
                      records.begin(), records.end(), [this](const HoldRecord& r) { return r.hold == this; }),
        records.end());
    if (!records.empty()) return;
    QCoreApplication::instance()->removeEventFilter(filter);
    filter->PostReplay();
}

bool InputHold::Active()
{
    return filter && !filter->records.empty();
}

bool InputHold::EndPending()
{
    return filter && filter->EndPending();
}

bool InputHold::DeferEnd(std::function<void()> end)
{
    if (!Active()) return false;
    filter->pendingEnd = std::move(end);
    return true;
}
