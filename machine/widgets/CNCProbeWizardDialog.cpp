/*
 * Hosts the wizard widget in a dialog that closes as accepted when the wizard reports it is
 * finished; the library is borrowed, not owned.
 */
#include "machine/widgets/CNCProbeWizardDialog.h"
#include "ui_CNCProbeWizardDialog.h"

#include "core/AppContext.h"

CNCProbeWizardDialog::CNCProbeWizardDialog(ProbeLibrary* library, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CNCProbeWizardDialog>())
    , m_library(library)
{
    ui->setupUi(this);
    setWindowTitle(tr("Probing Wizard"));
    m_wizard = new CNCProbeWizardWidget(library, this);
    ui->verticalLayout->addWidget(m_wizard);
    connect(m_wizard, &CNCProbeWizardWidget::finished, this, &QDialog::accept);
}

CNCProbeWizardDialog::~CNCProbeWizardDialog() = default;

bool CNCProbeWizardDialog::selectFirstProbeOfType(int type)
{
    if (!theApp.currentDevice || !m_library) return false;
    for (const cncProbeDef& probe : std::as_const(*m_library)) {
        if (probe.Type() != type) continue;
        // Must come before goNext, so the wizard moves on with this probe. The assignment copies;
        // the library entry stays as it is.
        m_wizard->workingProbe() = probe;
        m_wizard->goNext();
        return true;
    }
    return false;
}
