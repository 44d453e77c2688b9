/*
 * Maps nine radio buttons to a pair of alignments and back. Clicks pass through picked, which
 * stores the pair and emits the signal; setAlignment stores it and checks the button without
 * emitting.
 */
#include "ui/widgets/OriginWidget.h"

#include "ui_OriginWidget.h"

OriginWidget::OriginWidget(QWidget* parent)
    : QFrame(parent)
    , ui(std::make_unique<Ui::OriginWidget>())
{
    ui->setupUi(this);
    setAlignment(ALIGN_LEFT, ALIGN_BOTTOM);
}

OriginWidget::~OriginWidget() = default;

void OriginWidget::alignment(ALIGN_H& horizontal, ALIGN_V& vertical) const
{
    horizontal = m_horizontal;
    vertical = m_vertical;
}

// The pair is stored before the button lookup, so alignment returns even a value that has no
// button. setChecked does not emit clicked, so picked is not reached from here.
void OriginWidget::setAlignment(ALIGN_H horizontal, ALIGN_V vertical)
{
    m_horizontal = horizontal;
    m_vertical = vertical;
    if (QRadioButton* button = buttonAt(horizontal, vertical)) {
        button->setChecked(true);
        return;
    }
    // Exclusive radio buttons refuse to be unchecked one by one.
    const QList<QRadioButton*> buttons = ui->grpOrigin->findChildren<QRadioButton*>();
    for (QRadioButton* b : buttons) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

void OriginWidget::hideTitle()
{
    m_titleHidden = true;
    applyHiddenTitle();
}

void OriginWidget::retranslate()
{
    // This sets the group title again, so a hidden title has to be cleared once more afterwards.
    ui->retranslateUi(this);
    if (m_titleHidden) applyHiddenTitle();
}

void OriginWidget::applyHiddenTitle()
{
    ui->grpOrigin->setTitle(QString());
    setFrameShape(QFrame::NoFrame);
}

QRadioButton* OriginWidget::buttonAt(int horizontal, int vertical) const
{
    if (horizontal < 0 || horizontal > 2 || vertical < 0 || vertical > 2) return nullptr;
    QRadioButton* const grid[3][3] = {
        { ui->rb_UL, ui->rb_UM, ui->rb_UR },
        { ui->rb_ML, ui->rb_MM, ui->rb_MR },
        { ui->rb_BL, ui->rb_BM, ui->rb_BR },
    };
    // Rows come first: horizontal 2 and vertical 0 give grid[0][2], the upper right button.
    return grid[vertical][horizontal];
}

// Takes the same column and row numbers as buttonAt, so each slot below must match its button's
// place in the grid.
void OriginWidget::picked(int horizontal, int vertical)
{
    m_horizontal = ALIGN_H(horizontal);
    m_vertical = ALIGN_V(vertical);
    emit originChanged(m_horizontal, m_vertical);
}

void OriginWidget::on_rb_UL_clicked()
{
    picked(0, 0);
}
void OriginWidget::on_rb_UM_clicked()
{
    picked(1, 0);
}
void OriginWidget::on_rb_UR_clicked()
{
    picked(2, 0);
}
void OriginWidget::on_rb_ML_clicked()
{
    picked(0, 1);
}
void OriginWidget::on_rb_MM_clicked()
{
    picked(1, 1);
}
void OriginWidget::on_rb_MR_clicked()
{
    picked(2, 1);
}
void OriginWidget::on_rb_BL_clicked()
{
    picked(0, 2);
}
void OriginWidget::on_rb_BM_clicked()
{
    picked(1, 2);
}
void OriginWidget::on_rb_BR_clicked()
{
    picked(2, 2);
}
