#include "ui/widgets/MultiActionButton.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QScreen>
#include <QTimerEvent>
#include <QToolBar>

#include <algorithm>
#include <utility>

namespace {

constexpr int LongPressMs = 250;

} // namespace

MultiActionButton::MultiActionButton(QWidget* parent)
    : QToolButton(parent)
{
    setSizePolicy(QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed, QSizePolicy::ToolButton));
    connect(this, &QToolButton::triggered, this, &MultiActionButton::button_triggered);
    connect(this, &QAbstractButton::clicked, this, &MultiActionButton::button_clicked);
}

MultiActionButton::~MultiActionButton() = default;

void MultiActionButton::addMenuAction(QAction* action)
{
    if (action && !m_actions.contains(action)) m_actions.append(action);
}

void MultiActionButton::setCurrentAction(QAction* action)
{
    if (action == m_current || !m_actions.contains(action)) return;
    if (m_current) {
        disconnect(m_current, &QAction::toggled, this, &MultiActionButton::action_toggled);
        disconnect(m_current, &QAction::changed, this, &MultiActionButton::action_changed);
    }
    m_current = action;
    updateFromAction();
    connect(m_current, &QAction::toggled, this, &MultiActionButton::action_toggled);
    connect(m_current, &QAction::changed, this, &MultiActionButton::action_changed);
}

bool MultiActionButton::inMenuCorner(const QPoint& point) const
{
    // The triangle lies in the lower-right corner of the centred square of
    // the button's smaller side; integer arithmetic throughout.
    const int w = width();
    const int h = height();
    const int s = std::min(w, h);
    const int a = int((1.0f - m_cornerFraction) * float(s));
    return (point.x() - (w - s) / 2 - a) + (point.y() - a) > a;
}

void MultiActionButton::button_clicked()
{
    // A mouse click is judged where the button was released; a click by
    // keyboard where the pointer happens to be.
    const QPoint at = m_haveReleasePos ? m_releasePos : mapFromGlobal(QCursor::pos());
    if (inMenuCorner(at))
        showActionMenu();
    else if (isEnabled() && m_current)
        m_current->trigger();
    followCheckedState();
}

void MultiActionButton::button_triggered(QAction* pAction)
{
    Q_UNUSED(pAction);
    followCheckedState();
}

void MultiActionButton::action_toggled(bool state)
{
    if (isChecked() != state) setChecked(state);
}

void MultiActionButton::action_changed()
{
    if (!m_current) return;
    if (isEnabled() != m_current->isEnabled()) setEnabled(m_current->isEnabled());
    if (toolTip() != m_current->toolTip()) setToolTip(m_current->toolTip());
}

void MultiActionButton::followCheckedState()
{
    if (isCheckable() && m_current) setChecked(m_current->isChecked());
}

void MultiActionButton::mousePressEvent(QMouseEvent* event)
{
    QToolButton::mousePressEvent(event);
    if (isDown()) {
        if (m_pressTimer) killTimer(m_pressTimer);
        m_pressTimer = startTimer(LongPressMs);
    }
}

void MultiActionButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressTimer) {
        killTimer(m_pressTimer);
        m_pressTimer = 0;
    }
    m_releasePos = event->position().toPoint();
    m_haveReleasePos = true;
    QToolButton::mouseReleaseEvent(event);
    m_haveReleasePos = false;
}

void MultiActionButton::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_pressTimer || m_pressTimer == 0) {
        QToolButton::timerEvent(event);
        return;
    }
    killTimer(m_pressTimer);
    m_pressTimer = 0;
    showActionMenu();
    followCheckedState();
}

bool MultiActionButton::inVerticalToolBar() const
{
    const auto* bar = qobject_cast<const QToolBar*>(parentWidget());
    return bar && bar->orientation() == Qt::Vertical;
}

QPoint MultiActionButton::menuPosition(const QSize& menuSize) const
{
    const QPoint centre = mapToGlobal(rect().center());
    QScreen* screen = QGuiApplication::screenAt(centre);
    if (!screen) screen = this->screen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(centre, QSize(1, 1));
    const QRect r(mapToGlobal(QPoint(0, 0)), size());
    const int mw = menuSize.width();
    const int mh = menuSize.height();
    const bool rtl = isRightToLeft();

    QPoint p;
    if (!inVerticalToolBar()) {
        if (!rtl) {
            p = r.bottomLeft();
            if (p.y() + mh > avail.bottom()) p = r.topLeft() - QPoint(0, mh);
        } else {
            p = r.bottomRight() - QPoint(mw, 0);
            if (p.y() + mh > avail.bottom()) p = r.topRight() - QPoint(mw, mh);
        }
    } else if (!rtl) {
        p = r.topRight();
        if (p.x() + mw > avail.right()) p = r.topLeft() - QPoint(mw, 0);
    } else {
        p = r.topLeft() - QPoint(mw, 0);
        if (p.x() < avail.left()) p = r.topRight();
    }
    p.setX(std::max(avail.left(), std::min(p.x(), avail.right() - mw)));
    p.ry() += 1;
    return p;
}

void MultiActionButton::showActionMenu()
{
    if (isCheckable()) setChecked(false);
    QMenu menu(this);
    for (QAction* action : std::as_const(m_actions))
        menu.addAction(action);
    QAction* picked = menu.exec(menuPosition(menu.sizeHint()));
    // The menu has triggered the pick itself.
    if (picked && picked != m_current && m_actions.contains(picked)) setCurrentAction(picked);
    setDown(false);
}

void MultiActionButton::updateFromAction()
{
    const QIcon source = m_current->icon();
    QIcon marked;
    const float f = m_cornerFraction;
    for (const QIcon::Mode mode : { QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected }) {
        const QColor fill = mode == QIcon::Disabled ? QColor(140, 140, 140, 192) : QColor(0, 192, 192, 192);
        for (const QIcon::State state : { QIcon::Off, QIcon::On }) {
            const QSize size = source.actualSize(QSize(128, 128), mode, state);
            QPixmap pixmap = source.pixmap(size, mode, state);
            if (pixmap.isNull()) continue;
            {
                QPainter painter(&pixmap);
                const QSizeF logical = pixmap.deviceIndependentSize();
                const qreal s = std::min(logical.width(), logical.height());
                painter.setBrush(fill);
                painter.drawPolygon(
                    QPolygonF({ QPointF(s, (1 - f) * s), QPointF(s, s), QPointF((1 - f) * s, s) }));
            }
            marked.addPixmap(pixmap, mode, state);
        }
    }
    setIcon(marked);
    setToolTip(m_current->toolTip());
    setCheckable(m_current->isCheckable());
    if (isCheckable()) setChecked(m_current->isChecked());
    setEnabled(m_current->isEnabled());
    updateMinimumWidth();
}

void MultiActionButton::updateMinimumWidth()
{
    const int iconWidth = iconSize().width();
    if (iconWidth == m_lastIconWidth) return;
    setMinimumWidth(0);
    setMinimumWidth(minimumSizeHint().width() + int(32 * devicePixelRatioF()));
    m_lastIconWidth = iconWidth;
}
