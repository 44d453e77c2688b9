#pragma once

#include <QFrame>
#include <QPointer>
#include <QPropertyAnimation>

class FoldedButton;
class QAction;
class QGridLayout;
class QToolButton;

// The frameless panel of a FoldedButton: a grid of tool buttons, one per
// action, with an optional title below. It never takes the focus, unfolds and
// folds by animating its height and deletes itself when closed.
class FoldedButtonPanel : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QSize panelSize READ panelSize WRITE setPanelSize)

public:
    FoldedButtonPanel(FoldedButton* button, const QList<QAction*>& actions, const QStringList& captions,
        int rows, int columns, const QSize& iconSize, const QString& title);
    ~FoldedButtonPanel() override;

    QSize panelSize() const { return m_fullSize; }
    void setPanelSize(const QSize& size) { setFixedSize(size); }
    QSize fullSize() const { return m_fullSize; }
    bool isFolding() const { return m_folding; }
    void setFolding(bool folding) { m_folding = folding; }
    QPropertyAnimation& animation() { return m_animation; }
    QGridLayout* grid() const { return m_grid; }
    const QList<QToolButton*>& buttons() const { return m_buttons; }

    // Both fold and unfold run from the current size to the target.
    void animateTo(const QSize& target);

signals:
    void ActionTriggered(QAction* pAction);
    void HideFinished();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* makeButton(QAction* action, const QString& caption, const QSize& iconSize);

    QPointer<FoldedButton> m_button;
    QGridLayout* m_grid = nullptr;
    QPropertyAnimation m_animation;
    QSize m_fullSize;
    bool m_folding = false;
    QList<QToolButton*> m_buttons;
};
