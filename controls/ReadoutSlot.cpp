#include "controls/ReadoutSlot.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>

ReadoutSlot::ReadoutSlot(QLabel* label, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
{
    setSizePolicy(label->sizePolicy());
    // Replaced before the label leaves the parent, which would take it out
    // of the layout.
    if (parent && parent->layout()) delete parent->layout()->replaceWidget(label, this);
    const bool hidden = label->testAttribute(Qt::WA_WState_ExplicitShowHide) && label->isHidden();
    label->setParent(this);
    label->move(0, 0);
    // Hidden, it shows the slot again when it is shown.
    if (hidden) {
        label->hide();
        hide();
    } else {
        label->show();
    }
    label->installEventFilter(this);
    m_hint = label->sizeHint();
    m_minimumHint = label->minimumSizeHint();
}

QSize ReadoutSlot::sizeHint() const
{
    return m_label->sizeHint();
}

QSize ReadoutSlot::minimumSizeHint() const
{
    return m_label->minimumSizeHint();
}

void ReadoutSlot::followLabelSize()
{
    const QSize hint = m_label->sizeHint();
    const QSize minimumHint = m_label->minimumSizeHint();
    if (hint == m_hint && minimumHint == m_minimumHint) return;
    m_hint = hint;
    m_minimumHint = minimumHint;
    updateGeometry();
}

bool ReadoutSlot::event(QEvent* event)
{
    // The label's new text (or font, or style) asks its parent to lay out
    // again: only a change of its size hints goes on to the layout.
    if (event->type() == QEvent::LayoutRequest) {
        followLabelSize();
        return true;
    }
    return QWidget::event(event);
}

bool ReadoutSlot::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label) {
        if (event->type() == QEvent::HideToParent)
            hide();
        else if (event->type() == QEvent::ShowToParent)
            show();
    }
    return QWidget::eventFilter(watched, event);
}

void ReadoutSlot::resizeEvent(QResizeEvent* event)
{
    m_label->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void ReadoutSlot::showEvent(QShowEvent* event)
{
    // Styled while the slot was hidden, the label posted no request.
    followLabelSize();
    QWidget::showEvent(event);
}
