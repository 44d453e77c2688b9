/*
 * Stacks the coolant check box above the vacuum one, both owned by the widget, and connects no
 * signals: users reach them through the public pointers.
 */
#include "ui/operations/widgets/VacuumAndCoolantWidget.h"

#include <QCheckBox>
#include <QVBoxLayout>

VacuumAndCoolantWidget::VacuumAndCoolantWidget(QWidget* parent)
    : QWidget(parent)
{
    cbCoolant = new QCheckBox(tr("Enable Coolant"), this);
    cbCoolant->setObjectName(QStringLiteral("cbCoolant"));
    cbVacuum = new QCheckBox(tr("Enable Vacuum"), this);
    cbVacuum->setObjectName(QStringLiteral("cbVacuum"));
    auto* box = new QVBoxLayout(this);
    box->addWidget(cbCoolant);
    box->addWidget(cbVacuum);
}
