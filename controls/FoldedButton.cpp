/*
 * Opens a panel of actions beside the button while the pointer is over either, and folds it away
 * afterwards. Entering starts a short show timer, and leaving starts a hide check that looks at
 * the cursor again and again until it is over neither. Presses toggle the panel only when the
 * button is not hovered. m_panel is null when no panel is open, and the handlers rely on that to
 * avoid opening a second one.
 */
#include "controls/FoldedButton.h"

#include "controls/FoldedButtonPanel.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimerEvent>
#include <QToolBar>

namespace {

// Serves both as the delay before opening and as the interval of the hide check.
constexpr int FoldTimerMs = 50;

bool inVerticalToolBar(const QWidget* button)
{
    const auto* bar = qobject_cast<const QToolBar*>(button->parentWidget());
    return bar && bar->orientation() == Qt::Vertical;
}

} // namespace

FoldedButton::FoldedButton(QWidget* parent)
    : QToolButton(parent)
{
}

FoldedButton::~FoldedButton()
{
    if (m_panel) m_panel->deleteLater();
}

FoldedButtonPanel* FoldedButton::panel() const
{
    return m_panel;
}

void FoldedButton::addPanelAction(QAction* action, const QString& caption)
{
    // A repeated action is dropped together with its caption, which keeps the two lists matched by
    // position.
    if (!action || m_actions.contains(action)) return;
    m_actions.append(action);
    m_captions.append(caption);
}

void FoldedButton::setGrid(int rows, int columns)
{
    m_rows = rows;
    m_columns = columns;
}

void FoldedButton::setTitle(const QString& title)
{
    m_title = title;
}

// Takes the id by reference so that it goes back to 0, the mark for "not running" that the start
// conditions test.
void FoldedButton::stopTimer(int& id)
{
    if (id != 0) {
        killTimer(id);
        id = 0;
    }
}

void FoldedButton::startHideCheck()
{
    if (m_hideTimer == 0) m_hideTimer = startTimer(FoldTimerMs, Qt::CoarseTimer);
}

void FoldedButton::stopHideCheck()
{
    stopTimer(m_hideTimer);
}

void FoldedButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    stopTimer(m_hideTimer);
    if (!m_panel && m_showTimer == 0 && !m_actions.isEmpty())
        m_showTimer = startTimer(FoldTimerMs, Qt::CoarseTimer);
    QToolButton::enterEvent(event);
}

void FoldedButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    // A pointer that crosses the button before the timer fires opens nothing.
    stopTimer(m_showTimer);
    if (m_panel && m_hideTimer == 0) startHideCheck();
    QToolButton::leaveEvent(event);
}

void FoldedButton::mousePressEvent(QMouseEvent* event)
{
    // Under the mouse the panel follows the pointer; a click must not undo that.
    if (m_hovered) return;
    if (event->button() == Qt::LeftButton && !m_actions.isEmpty()) {
        if (m_panel)
            closePanel();
        else
            showPanel();
        event->accept();
        return;
    }
    QToolButton::mousePressEvent(event);
}

// Removes the panel at once, without the folding animation. Clearing the pointer lets showPanel
// build a new one before the old is deleted.
void FoldedButton::closePanel()
{
    if (m_panel) m_panel->deleteLater();
    m_panel = nullptr;
}

void FoldedButton::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_showTimer) {
        // Qt timers repeat until killed, so each is stopped first and acts as a single shot.
        stopTimer(m_showTimer);
        showPanel();
        return;
    }
    if (event->timerId() == m_hideTimer) {
        stopTimer(m_hideTimer);
        if (!m_panel || m_panel->isFolding()) return;
        // Leaving the button may just mean moving onto the panel, so the cursor's position
        // decides, not the leave event.
        const QPoint cursor = QCursor::pos();
        const bool overPanel = m_panel->frameGeometry().contains(cursor);
        const bool overButton = rect().contains(mapFromGlobal(cursor));
        if (!overPanel && !overButton) {
            m_panel->setFolding(true);
            m_panel->animateTo(QSize(m_panel->fullSize().width(), 0));
        } else {
            startHideCheck();
        }
        return;
    }
    QToolButton::timerEvent(event);
}

void FoldedButton::showPanel()
{
    if (m_panel || m_actions.isEmpty()) return;
    auto* panel = new FoldedButtonPanel(this, m_actions, m_captions, m_rows, m_columns, iconSize(), m_title);
    m_panel = panel;
    connect(panel, &FoldedButtonPanel::ActionTriggered, this, &FoldedButton::ActionTriggered);
    connect(panel, &FoldedButtonPanel::HideFinished, this, [this, panel] {
        panel->deleteLater();
        // After closePanel a newer panel may already be in place; a late signal from the old one
        // must not clear it.
        if (m_panel == panel) m_panel = nullptr;
    });
    const QSize full = panel->fullSize();
    // The place is worked out from the full size although the panel starts with no height, so it
    // need not move while unfolding.
    const QPoint at = panelPosition(this, !inVerticalToolBar(this), full);
    panel->resize(full.width(), 0);
    panel->show();
    panel->move(at);
    panel->setFolding(false);
    panel->setPanelSize(QSize(full.width(), 0));
    panel->animateTo(full);
}

// Centres the panel on the button along one axis and puts it next to the button on the other,
// switching sides when room runs out. A 40 by 40 button at (100, 100) with a 120 by 80 panel below
// gives x = 100 + (40 - 120) / 2 = 60 and y = 140. With the button at y 1000 and the screen ending
// at 1079, 1000 + 40 + 80 goes past the end, so the panel moves above, to 920.
QPoint FoldedButton::panelPosition(const QWidget* button, bool belowOrAbove, const QSize& panelSize)
{
    const QPoint g = button->mapToGlobal(QPoint(0, 0));
    const int bw = button->width();
    const int bh = button->height();
    const int w = panelSize.width();
    const int h = panelSize.height();
    QScreen* screen = QGuiApplication::screenAt(g);
    // screenAt finds nothing when the button's corner lies outside every screen.
    if (!screen) screen = button->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(g, QSize(w + bw, h + bh));

    int x = 0;
    int y = 0;
    if (belowOrAbove) {
        x = g.x() + (bw - w) / 2;
        y = available.bottom() < g.y() + h + bh ? g.y() - h : g.y() + bh;
    } else {
        y = g.y() + (bh - h) / 2;
        x = available.right() < g.x() + w + bw ? g.x() - w : g.x() + bw;
    }
    // Left and top win when the panel is larger than the screen.
    x = std::max(std::min(x, available.right() - w), available.left());
    y = std::max(std::min(y, available.bottom() - h), available.top());
    return { x, y };
}
