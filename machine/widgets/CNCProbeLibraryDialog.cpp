#include "machine/widgets/CNCProbeLibraryDialog.h"
#include "ui_CNCProbeLibraryDialog.h"

#include "CoreGui/laser/DeviceProbes.h"
#include "CoreGui/laser/GCodeTemplateEngine.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "machine/ProbeLibraryRules.h"
#include "machine/widgets/CNCProbeLibraryWidget.h"

#include <QPushButton>

CNCProbeLibraryDialog::CNCProbeLibraryDialog(const QMap<QString, cncProbeDef>& probes, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CNCProbeLibraryDialog>())
    , m_probes(ProbeListFromMap(probes))
{
    ui->setupUi(this);
    setWindowTitle(tr("Probe Configuration"));
    m_library = new CNCProbeLibraryWidget(&m_probes, &m_toolProbeEdited, this);
    ui->verticalLayout->insertWidget(0, m_library);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &CNCProbeLibraryDialog::ValidateAndAccept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CNCProbeLibraryDialog::~CNCProbeLibraryDialog() = default;

void CNCProbeLibraryDialog::WriteProbes(QMap<QString, cncProbeDef>& probes) const
{
    WriteProbeList(m_probes, probes);
}

void CNCProbeLibraryDialog::ValidateAndAccept()
{
    m_library->CommitCurrent();
    const QString problems = ProbeListProblems(m_probes);
    if (!problems.isEmpty()) {
        ShowCritical(tr("Cannot Apply Settings"), problems, false, false, this);
        return;
    }
    const cncProbeDef* toolProbe = nullptr;
    for (const cncProbeDef& probe : std::as_const(m_probes))
        if (probe.Type() == PT_TOOL) toolProbe = &probe;
    auto* custom = qobject_cast<Protocol_GCode_Custom*>(theApp.protocol);
    if (toolProbe && m_toolProbeEdited && custom) {
        const QString block = QStringLiteral("tool_probe");
        if (custom->Engine()->HasBlock(block)
            && !ShowWarning(tr("Overwrite Tool Length Probe G-code Block?"),
                tr("Applying these settings will overwrite the current Tool Length Probe G-code block.\nDo "
                   "you "
                   "want to continue?"),
                true, true, this))
            return;
        custom->SetBlockText(block, QString::fromLatin1(custom->BuildToolSetterCommands(*toolProbe)));
    }
    accept();
}

bool EditDeviceProbes(QWidget* parent)
{
    UserDeviceDef* device = theApp.currentDevice;
    if (!device) return false;
    QMap<QString, cncProbeDef> probes = DeviceProbeMap(*device);
    CNCProbeLibraryDialog dialog(probes, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.WriteProbes(probes);
    SetDeviceProbeMap(*device, probes);
    return true;
}
