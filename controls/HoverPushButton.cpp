/*
 * Restarts one timer on each enter and kills it on leave, so HoverTrigger comes at most once per
 * stay.
 */
#include "controls/HoverPushButton.h"

#include <QTimerEvent>

HoverPushButton::HoverPushButton(QWidget* parent)
    : QPushButton(parent)
{
}

void HoverPushButton::stopHoverTimer()
{
    if (m_hoverTimer != 0) {
        killTimer(m_hoverTimer);
        m_hoverTimer = 0;
    }
}

void HoverPushButton::enterEvent(QEnterEvent* event)
{
    stopHoverTimer();
    m_hoverTimer = startTimer(200, Qt::CoarseTimer);
    emit HoverEnter();
    QPushButton::enterEvent(event);
}

void HoverPushButton::leaveEvent(QEvent* event)
{
    stopHoverTimer();
    emit HoverLeave();
    QPushButton::leaveEvent(event);
}

void HoverPushButton::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_hoverTimer) {
        // Qt timers repeat until killed; stopping before the signal also leaves a handler with
        // clean state.
        stopHoverTimer();
        emit HoverTrigger();
        return;
    }
    QPushButton::timerEvent(event);
}
