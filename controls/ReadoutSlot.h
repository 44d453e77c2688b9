#pragma once

#include <QSize>
#include <QWidget>

class QLabel;

// The place of a read-out label, one whose text changes often (positions,
// job times): the label fills the slot, and the slot stands for it in the
// layout with the label's size policy and size hints. A new text of the
// same size lays out the slot alone; the layout around it (and so the
// window) is told only when the label's size hints changed. Hiding or
// showing the label hides or shows the slot.
class ReadoutSlot : public QWidget
{
    Q_OBJECT

public:
    // Takes the label's place in the parent's layout (when it is in it)
    // and holds the label; the label keeps its name, text and style.
    ReadoutSlot(QLabel* label, QWidget* parent);

    QLabel* label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Tells the layout when the label's size hints are not the ones it had.
    void followLabelSize();

    QLabel* m_label = nullptr;
    QSize m_hint;
    QSize m_minimumHint;
};
