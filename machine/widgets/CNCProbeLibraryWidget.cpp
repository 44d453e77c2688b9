#include "machine/widgets/CNCProbeLibraryWidget.h"
#include "ui_CNCProbeLibraryWidget.h"

#include "app/Core_Theme.h"
#include "controls/StyleSheetNamed.h"
#include "core/AppContext.h"
#include "machine/ProbeLibraryRules.h"
#include "machine/widgets/CNCProbeSettingsWidget.h"
#include "machine/widgets/MachineWidgetResources.h"
#include "machine/widgets/ProbePictures.h"

CNCProbeLibraryWidget::CNCProbeLibraryWidget(
    QList<cncProbeDef>* probes, bool* toolProbeEdited, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CNCProbeLibraryWidget>())
    , m_probes(probes)
    , m_toolProbeEdited(toolProbeEdited)
{
    InitMachineWidgetResources();
    ui->setupUi(this);
    const bool dark = theApp.theme && theApp.theme->colorScheme() == 1;
    const QString style = StyleSheetNamed(QStringLiteral("ToolButtonSettingsItemSelect"));
    for (int kind : { PT_BLOCK, PT_ZBLOCK, PT_TOOL }) {
        QToolButton* button = kindButton(kind);
        button->setStyleSheet(style);
        button->setIcon(QIcon(ProbeTypePicture(kind, dark)));
    }
    ui->pbProbeBlock->setText(tr("XYZ Probe Block"));
    ui->pbProbeZBlock->setText(tr("Z Probe Block"));
    ui->pbProbeTool->setText(tr("Tool Length Probe"));
    const ToolProbeOffer offer = ToolLengthProbeOffer();
    if (!offer.available) {
        ui->pbProbeTool->setEnabled(false);
        ui->pbProbeTool->setText(ui->pbProbeTool->text() + tr(" (disabled)"));
        ui->pbProbeTool->setToolTip(offer.reason);
    }
    ui->settingsWidget->SetProbe(m_editing);
    connect(ui->pbProbeBlock, &QToolButton::clicked, this, &CNCProbeLibraryWidget::onProbeBlockClicked);
    connect(ui->pbProbeZBlock, &QToolButton::clicked, this, &CNCProbeLibraryWidget::onProbeZBlockClicked);
    connect(ui->pbProbeTool, &QToolButton::clicked, this, &CNCProbeLibraryWidget::onProbeToolClicked);
}

CNCProbeLibraryWidget::~CNCProbeLibraryWidget() = default;

CNCProbeSettingsWidget* CNCProbeLibraryWidget::settingsWidget() const
{
    return ui->settingsWidget;
}

QToolButton* CNCProbeLibraryWidget::kindButton(int kind) const
{
    switch (kind) {
    case PT_BLOCK:
        return ui->pbProbeBlock;
    case PT_ZBLOCK:
        return ui->pbProbeZBlock;
    case PT_TOOL:
        return ui->pbProbeTool;
    default:
        return nullptr;
    }
}

cncProbeDef CNCProbeLibraryWidget::ProbeOfType(int kind)
{
    return ::ProbeOfType(*m_probes, kind);
}

void CNCProbeLibraryWidget::CommitCurrent()
{
    if (m_editing.Type() == PT_NONE) return;
    const cncProbeDef probe = ui->settingsWidget->GetProbe();
    if (probe.Type() == PT_TOOL && m_toolProbeEdited) *m_toolProbeEdited = true;
    ReplaceFirstOfKind(*m_probes, probe);
}

void CNCProbeLibraryWidget::onRowChanged()
{
    ui->settingsWidget->SetProbe(m_editing);
}

void CNCProbeLibraryWidget::edit(int kind)
{
    CommitCurrent();
    m_editing = ProbeOfType(kind);
    ui->settingsWidget->SetProbe(m_editing);
    ui->settingsWidget->setEnabled(true);
    for (int each : { PT_BLOCK, PT_ZBLOCK, PT_TOOL })
        kindButton(each)->setChecked(m_editing.Type() == each);
}

void CNCProbeLibraryWidget::onProbeBlockClicked()
{
    edit(PT_BLOCK);
}

void CNCProbeLibraryWidget::onProbeZBlockClicked()
{
    edit(PT_ZBLOCK);
}

void CNCProbeLibraryWidget::onProbeToolClicked()
{
    edit(PT_TOOL);
}
