#pragma once

#include <QList>
#include <QToolButton>

class QAction;

// A tool button that stands for a group of actions. A click runs the current
// action; a press held for 250 ms, or a click in the lower-right corner
// triangle of the icon square, opens a menu of all the actions, and the one
// picked there becomes current. The button shows the current action's icon
// with the corner triangle painted on, its tooltip, and its checkable,
// checked and enabled states. The actions are not owned.
class MultiActionButton : public QToolButton
{
    Q_OBJECT

public:
    explicit MultiActionButton(QWidget* parent = nullptr);
    ~MultiActionButton() override;

    // Appends the action to the menu unless it is there already.
    void addMenuAction(QAction* action);
    // Only an action of the menu can become current.
    void setCurrentAction(QAction* action);
    QAction* currentAction() const { return m_current; }
    const QList<QAction*>& menuActions() const { return m_actions; }
    // Size of the corner region and triangle, as a fraction of the icon's smaller side.
    float cornerFraction() const { return m_cornerFraction; }

    // Re-fits the minimum width when the icon size changed since the last fit.
    void updateMinimumWidth();
    // Runs the action menu under (or beside) the button.
    void showActionMenu();
    // Global position of an action menu of the given size.
    QPoint menuPosition(const QSize& menuSize) const;
    // Whether a click at the point (button coordinates) falls into the corner
    // triangle that opens the menu.
    bool inMenuCorner(const QPoint& point) const;

public slots:
    void button_clicked();
    void button_triggered(QAction* pAction);
    void action_toggled(bool state);
    void action_changed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void updateFromAction();
    void followCheckedState();
    bool inVerticalToolBar() const;

    QList<QAction*> m_actions;
    QAction* m_current = nullptr;
    int m_pressTimer = 0;
    float m_cornerFraction = 0.5f;
    int m_lastIconWidth = 0;
    // Where the mouse released the button, for the click that follows.
    QPoint m_releasePos;
    bool m_haveReleasePos = false;
};
