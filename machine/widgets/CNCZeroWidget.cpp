#include "machine/widgets/CNCZeroWidget.h"
#include "ui_CNCZeroWidget.h"

#include "core/AppContext.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/WorkpieceOriginDialog.h"

#include <QEvent>

#include <cmath>

namespace {

// A change of 0.001 mm or more is a new origin; the margin takes up the float
// error of the values (and of an inch round trip) over a machine's travel.
constexpr float kOriginTolerance = 0.001f - 0.00005f;

} // namespace

CNCZeroWidget::CNCZeroWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CNCZeroWidget>())
{
    ui->setupUi(this);
}

CNCZeroWidget::~CNCZeroWidget() = default;

void CNCZeroWidget::Connect()
{
    if (Core_MachineControl* control = TheMachineControl) {
        connect(ui->pbZeroAll, &QPushButton::clicked, control, &Core_MachineControl::ZeroAll_clicked);
        connect(ui->pbZeroX, &QPushButton::clicked, control, &Core_MachineControl::ZeroX_clicked);
        connect(ui->pbZeroY, &QPushButton::clicked, control, &Core_MachineControl::ZeroY_clicked);
        connect(ui->pbZeroZ, &QPushButton::clicked, control, &Core_MachineControl::ZeroZ_clicked);
    }
    connect(ui->pbZeroEdit, &QPushButton::clicked, this, &CNCZeroWidget::ZeroEdit_clicked);
}

void CNCZeroWidget::SetZeroable(bool all, bool x, bool y, bool z)
{
    ui->pbZeroAll->setEnabled(all);
    ui->pbZeroX->setEnabled(x);
    ui->pbZeroY->setEnabled(y);
    ui->pbZeroZ->setEnabled(z);
    ui->pbZeroEdit->setEnabled(x || y || z);
}

void CNCZeroWidget::ZeroEdit_clicked()
{
    const ToolState& state = theApp.toolModel.state();
    const AxisPosition work = state.GetPosition(OT_WORKPIECE);
    const AxisPosition machine = state.GetPosition(OT_MACHINE);
    auto offset = [](const AxisPosition::Axis& m, const AxisPosition::Axis& w) {
        return m.hasValue && w.hasValue ? m.value - w.value : 0.0f;
    };
    const std::array<float, 3> origin { offset(machine.x, work.x), offset(machine.y, work.y),
        offset(machine.z, work.z) };

    WorkpieceOriginDialog dialog(origin, theApp.currentDevice, this);
    dialog.move(ui->pbZeroX->mapToGlobal(QPoint(0, 30)));
    if (dialog.exec() != QDialog::Accepted) return;
    const std::array<float, 3> values = dialog.values();
    for (int axis = 0; axis < 3; ++axis) {
        const float value = values[size_t(axis)];
        if (!(std::fabs(value - origin[size_t(axis)]) >= kOriginTolerance)) continue;
        if (TheMachineControl) TheMachineControl->SetWorkpieceZero(axis, value);
    }
}

void CNCZeroWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
