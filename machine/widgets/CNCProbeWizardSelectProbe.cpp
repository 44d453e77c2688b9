/*
 * Turns a click on a probe type into the wizard's working probe. refreshProbeNames scans the
 * library for a probe of each type and notes which types can be used; the click slots pass that
 * result to choose, which copies the probe and asks the wizard to go on, or warns and opens the
 * configuration. The library is reached through the caller's pointer, so an accepted edit replaces
 * its content for the caller too. After such an edit the names must be collected again, since they
 * are keys into it.
 */
#include "machine/widgets/CNCProbeWizardSelectProbe.h"
#include "ui_CNCProbeWizardSelectProbe.h"

#include "CoreGui/laser/DeviceProbes.h"
#include "app/Core_Theme.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "controls/StyleSheetNamed.h"
#include "core/AppContext.h"
#include "machine/Core_MachineControl.h"
#include "machine/ProbeLibraryRules.h"
#include "machine/widgets/MachineWidgetResources.h"
#include "machine/widgets/ProbePictures.h"

CNCProbeWizardSelectProbe::CNCProbeWizardSelectProbe(
    cncProbeDef* probe, ProbeLibrary* library, CNCProbeWizardWidget* wizard)
    : CNCProbeWizardStepBase(wizard)
    , ui(std::make_unique<Ui::CNCProbeWizardSelectProbe>())
    , m_probe(probe)
    , m_library(library)
{
    InitMachineWidgetResources();
    ui->setupUi(this);
    ui->lblTitle->setStyleSheet(StyleSheetNamed(QStringLiteral("LabelSettingsItemName")));
    ui->lblDescription->setStyleSheet(StyleSheetNamed(QStringLiteral("SettingLabelHeadGroup")));
    for (QToolButton* button : { ui->pbProbeBlock, ui->pbProbeZBlock, ui->pbProbeTool })
        button->setStyleSheet(StyleSheetNamed(QStringLiteral("ToolButtonSettingsItemSelect")));
    loadPictures();
    updateTexts();

    const ToolProbeOffer offer = ToolLengthProbeOffer();
    m_toolAvailable = offer.available;
    ui->pbProbeTool->setToolTip(offer.reason);
    if (!m_toolAvailable) {
        ui->pbProbeTool->setEnabled(false);
        // updateTexts does not touch this button's text, so the suffix stays when the wizard calls
        // updateTexts again.
        ui->pbProbeTool->setText(ui->pbProbeTool->text() + tr(" (disabled)"));
    }

    refreshProbeNames();
    connect(ui->pbProbeLibrary, &QPushButton::clicked, this,
        &CNCProbeWizardSelectProbe::_on_pbProbeLibraryClicked);
    connect(
        ui->pbProbeBlock, &QToolButton::clicked, this, &CNCProbeWizardSelectProbe::_on_pbProbeBlockClicked);
    connect(
        ui->pbProbeZBlock, &QToolButton::clicked, this, &CNCProbeWizardSelectProbe::_on_pbProbeZBlockClicked);
    connect(ui->pbProbeTool, &QToolButton::clicked, this, &CNCProbeWizardSelectProbe::_on_pbProbeToolClicked);
}

CNCProbeWizardSelectProbe::~CNCProbeWizardSelectProbe() = default;

QToolButton* CNCProbeWizardSelectProbe::blockButton() const
{
    return ui->pbProbeBlock;
}

QToolButton* CNCProbeWizardSelectProbe::zBlockButton() const
{
    return ui->pbProbeZBlock;
}

QToolButton* CNCProbeWizardSelectProbe::toolButton() const
{
    return ui->pbProbeTool;
}

void CNCProbeWizardSelectProbe::loadPictures()
{
    const bool dark = theApp.theme && theApp.theme->colorScheme() == 1;
    ui->pbProbeBlock->setIcon(QIcon(ProbeTypePicture(PT_BLOCK, dark)));
    ui->pbProbeZBlock->setIcon(QIcon(ProbeTypePicture(PT_ZBLOCK, dark)));
    ui->pbProbeTool->setIcon(QIcon(ProbeTypePicture(PT_TOOL, dark)));
}

void CNCProbeWizardSelectProbe::updateTexts()
{
    ui->lblTitle->setText(tr("Please select the probe type to use:"));
    ui->pbProbeLibrary->setText(tr("Manage Probe Configuration"));
    ui->lblDescription->setText(tr(
        "\n\nXYZ Probe Blocks are used to set the X, Y, or Z coordinate offset: the workpiece origin. They "
        "are a "
        "portable touch-off plate that can be positioned by hand. In some cases they are designed only for Z "
        "offset.\n\nZ Probe Blocks work the same way but only set the Z coordinate offset, ideal for "
        "entry-level "
        "machines.\n\nTool Length Probes are fixed-mounted to the machine bed, typically in a corner of the "
        "work "
        "area. They are used only to measure tool length offsets during automated tool changes. They are not "
        "used to set the workpiece origin (work coordinate zero)."));
}

// Next is hidden here because choosing a usable type moves on by itself through doNext.
void CNCProbeWizardSelectProbe::activate()
{
    emit showNext(false);
}

// True as soon as one type can be used. choose relies on it: doNext leads to goNext, which asks
// this page before moving on.
bool CNCProbeWizardSelectProbe::acceptNext()
{
    return m_blockUsable || m_zBlockUsable || m_toolUsable;
}

void CNCProbeWizardSelectProbe::refreshProbeNames()
{
    m_blockName.clear();
    m_zBlockName.clear();
    m_toolName.clear();
    // Without a library the usable flags keep their initial false, so a click on a type leads to
    // the warning.
    if (!m_library) return;
    // A later entry replaces an earlier one of its type: with two PT_BLOCK probes under "A" and
    // "B", visited in that order, m_blockName ends as "B".
    for (auto it = m_library->cbegin(); it != m_library->cend(); ++it) {
        switch (it.value().Type()) {
        case PT_BLOCK:
            m_blockName = it.key();
            break;
        case PT_ZBLOCK:
            m_zBlockName = it.key();
            break;
        case PT_TOOL:
            m_toolName = it.key();
            break;
        default:
            break;
        }
    }
    // An empty name means that no probe of the type was found, and the lookup is left out.
    const auto usable = [this](const QString& name, int type) {
        return !name.isEmpty() && m_library->value(name).Type() == type;
    };
    m_blockUsable = usable(m_blockName, PT_BLOCK);
    m_zBlockUsable = usable(m_zBlockName, PT_ZBLOCK);
    m_toolUsable = usable(m_toolName, PT_TOOL);
}

// Shows the type held by the working probe, not the last button clicked.
void CNCProbeWizardSelectProbe::updateTypeButtons()
{
    ui->pbProbeBlock->setChecked(m_probe->Type() == PT_BLOCK);
    ui->pbProbeZBlock->setChecked(m_probe->Type() == PT_ZBLOCK);
    ui->pbProbeTool->setChecked(m_probe->Type() == PT_TOOL);
}

bool CNCProbeWizardSelectProbe::editLibrary()
{
    // False covers both a missing machine control and a configuration that was not accepted; the
    // library is then left as it was.
    if (!TheMachineControl || !TheMachineControl->EditProbeLibrary(this)) return false;
    if (m_library && theApp.currentDevice) *m_library = DeviceProbeMap(*theApp.currentDevice);
    return true;
}

void CNCProbeWizardSelectProbe::choose(const QString& name, bool usable, const QString& unconfigured)
{
    // The copy must come before doNext: the connected slot runs at once, and the next page's
    // activate already reads the type and axes from the working probe.
    if (usable) {
        *m_probe = m_library->value(name);
        emit doNext();
    } else {
        ShowWarning(tr("Unconfigured Probe Type"), unconfigured, false, false, this);
        // The edit may have added the wanted type, but nothing is chosen from it here; the user
        // clicks the button again.
        if (editLibrary()) {
            refreshProbeNames();
            activate();
        }
    }
    // Runs on both paths, so after a warning the buttons again show the type chosen before.
    updateTypeButtons();
}

void CNCProbeWizardSelectProbe::_on_pbProbeLibraryClicked()
{
    if (!editLibrary()) return;
    refreshProbeNames();
    activate();
}

void CNCProbeWizardSelectProbe::_on_pbProbeBlockClicked()
{
    choose(m_blockName, m_blockUsable,
        tr("Your probe block is not yet configured.\nPlease configure it before proceeding."));
}

void CNCProbeWizardSelectProbe::_on_pbProbeZBlockClicked()
{
    choose(m_zBlockName, m_zBlockUsable,
        tr("Your Z probe block is not yet configured.\nPlease configure it before proceeding."));
}

void CNCProbeWizardSelectProbe::_on_pbProbeToolClicked()
{
    choose(m_toolName, m_toolUsable,
        tr("Your tool length probe is not yet configured.\nPlease configure it before proceeding."));
}
