#include "ui/device/widgets/PendantControlWidget.h"

#include "app/UserDeviceDef.h"
#include "ui_PendantControlWidget.h"

PendantControlWidget::PendantControlWidget(QWidget* parent)
    : PendantBindingPanel(parent)
    , ui(std::make_unique<Ui::PendantControlWidget>())
{
    ui->setupUi(this);
    ui->pbBindPendant->setEnabled(ui->cbEnablePendant->isChecked());
    connect(ui->cbEnablePendant, &QCheckBox::toggled, ui->pbBindPendant, &QWidget::setEnabled);
    connect(ui->pbBindPendant, &QPushButton::clicked, this, [this] { emit bindRequested(device); });
}

PendantControlWidget::~PendantControlWidget() = default;

void PendantControlWidget::SetDevice(UserDeviceDef* value)
{
    device = value;
    ui->cbEnablePendant->setChecked(device && device->RestPendantEnabled);
}

bool PendantControlWidget::Apply()
{
    if (!device) return false;
    const bool enabled = ui->cbEnablePendant->isChecked();
    if (device->RestPendantEnabled == enabled) return false;
    device->RestPendantEnabled = enabled;
    return true;
}
