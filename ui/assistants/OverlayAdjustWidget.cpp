#include "ui/assistants/OverlayAdjustWidget.h"

#include "ui_OverlayAdjustWidget.h"

#include <QDoubleSpinBox>

OverlayAdjustWidget::OverlayAdjustWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::OverlayAdjustWidget>())
{
    ui->setupUi(this);
    for (QDoubleSpinBox* box : { ui->sbWidth, ui->sbHeight, ui->sbXShift, ui->sbYShift })
        connect(box, &QDoubleSpinBox::valueChanged, this, &OverlayAdjustWidget::onValueChanged);
}

OverlayAdjustWidget::~OverlayAdjustWidget() = default;

void OverlayAdjustWidget::onValueChanged()
{
    emit adjustChanged(
        { ui->sbWidth->value(), ui->sbHeight->value(), ui->sbXShift->value(), ui->sbYShift->value() });
}
