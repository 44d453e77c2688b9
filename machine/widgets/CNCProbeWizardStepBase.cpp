/*
 * Supplies the defaults a page inherits: both buttons enabled and Next shown on activation,
 * leaving allowed in both directions, and not passed over. A page overrides what differs.
 */
#include "machine/widgets/CNCProbeWizardStepBase.h"

#include "machine/widgets/CNCProbeWizardWidget.h"

CNCProbeWizardStepBase::CNCProbeWizardStepBase(CNCProbeWizardWidget* wizard)
    : QWidget(wizard)
    , wizard(wizard)
{
}

void CNCProbeWizardStepBase::updateTexts() { }

void CNCProbeWizardStepBase::activate()
{
    emit requestNextEnabled(true);
    emit requestPrevEnabled(true);
    emit showNext(true);
}

bool CNCProbeWizardStepBase::acceptNext()
{
    return true;
}

bool CNCProbeWizardStepBase::acceptPrevious()
{
    return true;
}

bool CNCProbeWizardStepBase::isSkipped()
{
    return false;
}
