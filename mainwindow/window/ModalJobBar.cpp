#include "mainwindow/window/ModalJobBar.h"

#include "ui_ModalJobBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int PollMs = 200;

// Holds the form for the bar's whole life: the bar is a plain widget owned by
// the modal window it lies over.
class BarWidget : public QWidget
{
public:
    explicit BarWidget(QWidget* modal)
        : QWidget(modal, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        ui.setupUi(this);
    }
    Ui::ModalJobBar ui;
};

void Follow(QAbstractButton* own, const QAbstractButton* panel)
{
    if (!panel) return;
    own->setEnabled(panel->isEnabled());
    if (own->icon().isNull()) own->setIcon(panel->icon());
}

} // namespace

ModalJobBar::ModalJobBar(Panel panel, QObject* parent)
    : QObject(parent)
    , panel(std::move(panel))
{
    poll.setInterval(PollMs);
    connect(&poll, &QTimer::timeout, this, &ModalJobBar::Update);
}

ModalJobBar::~ModalJobBar()
{
    delete bar;
}

QWidget* ModalJobBar::Bar() const
{
    return bar && bar->isVisible() ? bar.data() : nullptr;
}

bool ModalJobBar::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType() && watched != bar) {
        const auto* widget = static_cast<QWidget*>(watched);
        // The modal window list changes once the show or hide is done.
        if (widget->isWindow() && widget->isModal()) QTimer::singleShot(0, this, &ModalJobBar::Update);
    }
    return false;
}

void ModalJobBar::Update()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal) {
        if (!poll.isActive()) poll.start();
    } else {
        poll.stop();
    }
    if (!modal || !panel.machineRuns || !panel.machineRuns()) {
        if (bar) bar->hide();
        return;
    }
    if (bar && bar->parentWidget() != modal) delete bar;
    if (!bar) Build(modal);
    auto* own = static_cast<BarWidget*>(bar.data());
    Follow(own->ui.pbPause, panel.pause);
    Follow(own->ui.pbResume, panel.resume);
    Follow(own->ui.pbStop, panel.stop);
    Place(modal);
    if (!bar->isVisible()) bar->show();
    bar->raise();
}

void ModalJobBar::Build(QWidget* modal)
{
    auto* own = new BarWidget(modal);
    bar = own;
    const auto press = [](const std::function<void()>& job) {
        return [&job] {
            if (job) job();
        };
    };
    connect(own->ui.pbPause, &QPushButton::clicked, own, press(panel.pauseJob));
    connect(own->ui.pbResume, &QPushButton::clicked, own, press(panel.resumeJob));
    connect(own->ui.pbStop, &QPushButton::clicked, own, press(panel.stopJob));
    // The modal window has the focus; the keys still reach the bar, which is
    // the one window the modal one leaves usable beside itself.
    const auto bind = [own](const QList<QKeySequence>& keys, QAbstractButton* button) {
        for (const QKeySequence& key : keys) {
            if (key.isEmpty()) continue;
            auto* shortcut = new QShortcut(key, own);
            shortcut->setContext(Qt::ApplicationShortcut);
            connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
            connect(shortcut, &QShortcut::activatedAmbiguously, button, &QAbstractButton::click);
        }
    };
    bind(panel.pauseKeys, own->ui.pbPause);
    bind(panel.stopKeys, own->ui.pbStop);
}

void ModalJobBar::Place(QWidget* modal)
{
    bar->adjustSize();
    const QSize size = bar->sizeHint();
    const QRect frame = modal->frameGeometry();
    // Over the panel's own Pause, Resume and Stop while they show, where the
    // hand goes for them, unless that hides part of the modal window; else
    // just under it, or just above it where the screen ends below.
    if (panel.pause && panel.stop && panel.pause->isVisible() && panel.stop->isVisible()) {
        const QPoint left = panel.pause->mapToGlobal(QPoint(0, 0));
        const QPoint right = panel.stop->mapToGlobal(QPoint(panel.stop->width(), 0));
        const QRect over(left.x(), left.y(), std::max(size.width(), right.x() - left.x()),
            std::max(size.height(), panel.pause->height()));
        if (!over.intersects(frame)) {
            bar->setGeometry(over);
            return;
        }
    }
    bar->resize(size);
    QPoint at(frame.left(), frame.bottom() + 4);
    if (const QScreen* screen = modal->screen()) {
        const QRect room = screen->availableGeometry();
        if (at.y() + size.height() > room.bottom()) at.setY(frame.top() - size.height() - 4);
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - size.width())));
        at.setY(std::max(at.y(), room.top()));
    }
    bar->move(at);
}
