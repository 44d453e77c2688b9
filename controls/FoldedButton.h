#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QToolButton>

class FoldedButtonPanel;
class QAction;

// A tool bar button that stands for a group of actions: resting the pointer
// on it for 50 ms unfolds a panel with one button per action; the panel folds
// away once the pointer has left both. A left press without a preceding enter
// (a touch, a pen) toggles the panel instead.
class FoldedButton : public QToolButton
{
    Q_OBJECT

public:
    explicit FoldedButton(QWidget* parent = nullptr);
    ~FoldedButton() override;

    // Ignored for a null action or one already listed; an empty caption shows the icon alone.
    void addPanelAction(QAction* action, const QString& caption = QString());
    // 0 or less chooses the grid from the number of actions.
    void setGrid(int rows, int columns);
    void setTitle(const QString& title);

    const QList<QAction*>& panelActions() const { return m_actions; }
    FoldedButtonPanel* panel() const;
    bool isHovered() const { return m_hovered; }

    // Where a panel of the given size opens: below (or above when the screen
    // has no room) centred on the button, or beside it (right, else left),
    // clamped into the available area of the screen under the button.
    static QPoint panelPosition(const QWidget* button, bool belowOrAbove, const QSize& panelSize);

    void showPanel();
    // The panel asks for the fold check when the pointer leaves it.
    void startHideCheck();
    void stopHideCheck();

signals:
    void ActionTriggered(QAction* pAction);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void stopTimer(int& id);
    void closePanel();

    QList<QAction*> m_actions;
    QStringList m_captions;
    QPointer<FoldedButtonPanel> m_panel;
    int m_showTimer = 0;
    int m_hideTimer = 0;
    int m_rows = 0;
    int m_columns = 0;
    QString m_title;
    bool m_hovered = false;
};
