/*
 * Embeds the machine control panel in a wizard page. The constructor readies the panel for the
 * current device before hiding the parts this page leaves out, and isSkipped reads the shared
 * working probe at the moment the wizard moves.
 */
#include "machine/widgets/CNCProbeWizardJog.h"
#include "ui_CNCProbeWizardJog.h"

#include "app/UiStyle.h"
#include "cnc/cncProbeDef.h"
#include "core/AppContext.h"
#include "machine/widgets/CNCControlWidget.h"
#include "machine/widgets/CNCZeroWidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

CNCProbeWizardJog::CNCProbeWizardJog(cncProbeDef* probe, CNCProbeWizardWidget* wizard)
    : CNCProbeWizardStepBase(wizard)
    , ui(std::make_unique<Ui::CNCProbeWizardJog>())
    , m_probe(probe)
{
    ui->setupUi(this);
    CNCControlWidget* panel = ui->controlWidget;
    panel->connectSignals();
    panel->UpdateUnitLabels();
    panel->ToolSettingsChanged(this);
    panel->UpdateForDevice(theApp.currentDevice);
    const UiStyle& style = theApp.uiStyle ? *theApp.uiStyle : UiStyle::global();
    panel->SetIconSizes(style.toolbarIconSize(), style.buttonIconSize());
    panel->zeroWidget()->hide();
    // Looked up by object name; a panel without such a button is left as it is.
    if (auto* probing = panel->findChild<QPushButton*>(QStringLiteral("pbProbing"))) probing->hide();
}

CNCProbeWizardJog::~CNCProbeWizardJog() = default;

CNCControlWidget* CNCProbeWizardJog::controlWidget() const
{
    return ui->controlWidget;
}

void CNCProbeWizardJog::updateTexts()
{
    // sendEvent delivers before it returns, so the event can live on the stack.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(ui->controlWidget, &change);
}

bool CNCProbeWizardJog::isSkipped()
{
    return m_probe->Type() == PT_TOOL;
}
