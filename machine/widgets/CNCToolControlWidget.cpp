#include "machine/widgets/CNCToolControlWidget.h"
#include "ui_CNCToolControlWidget.h"

#include "core/AppContext.h"
#include "machine/ControlUnits.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/MachineWidgetResources.h"
#include "machine/widgets/RunProbeWizard.h"

#include <QEvent>

CNCToolControlWidget::CNCToolControlWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CNCToolControlWidget>())
{
    InitMachineWidgetResources();
    ui->setupUi(this);
    ui->sbSpindleSpeed->setMaximum(MaxSpindleSpeed);
    ui->cmbControlUnits->installEventFilter(this);
    RebuildUnits();
}

CNCToolControlWidget::~CNCToolControlWidget() = default;

void CNCToolControlWidget::RebuildUnits()
{
    m_rebuilding = true;
    ui->chkLinkUnits->setChecked(DesignUnitsLinked());
    QComboBox* chooser = ui->cmbControlUnits;
    chooser->clear();
    for (int type : ControlUnitTypes()) {
        UnitInfo info;
        info.SetType(type);
        chooser->addItem(info.ModeLabel(), type);
    }
    const int current = chooser->findData(theApp.controlUnits.type);
    if (current >= 0) chooser->setCurrentIndex(current);
    m_rebuilding = false;
}

void CNCToolControlWidget::_onSbSpindleSpeedValueChanged(int value)
{
    if (value >= 0) theApp.toolModel.settings().setSpindleSpeed(float(value), this);
}

void CNCToolControlWidget::_onPbSpindleClicked()
{
    if (TheMachineControl) TheMachineControl->ToolEnable_clicked();
    ui->pbSpindle->setChecked(theApp.toolModel.settings().spindleEnabled());
}

void CNCToolControlWidget::_onPbProbingClicked()
{
    RunProbeWizard(TheMachineControl, this);
}

void CNCToolControlWidget::_onCmbControlUnitsChanged(int index)
{
    if (m_rebuilding || index < 0) return;
    ChooseControlUnits(ui->cmbControlUnits->itemData(index).toInt());
}

void CNCToolControlWidget::_onChkLinkUnitsClicked(bool checked)
{
    if (m_rebuilding) return;
    LinkDesignUnits(checked);
}

bool CNCToolControlWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->cmbControlUnits && event->type() == QEvent::Wheel) return true;
    return QWidget::eventFilter(watched, event);
}

void CNCToolControlWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        RebuildUnits();
    }
    QWidget::changeEvent(event);
}
