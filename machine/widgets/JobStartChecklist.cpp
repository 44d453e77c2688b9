// The questions a Start press asks before a job streams to the machine.

#include "machine/widgets/JobControlWidget.h"

#include "ui_JobControlWidget.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/JobChecklistPrompt.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/CutSetting.h"
#include "cnc/cncProbeDef.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/JsonMembers.h"
#include "machine/Core_MachineControl.h"

#include <QCoreApplication>

int JobControlWidget::CountToolRuns(const QList<QByteArray>& toolHashes)
{
    if (toolHashes.isEmpty()) return 0;
    int runs = 1;
    for (qsizetype i = 1; i < toolHashes.size(); ++i)
        if (toolHashes.at(i) != toolHashes.at(i - 1)) ++runs;
    return runs;
}

QString JobControlWidget::ProbingIncompleteText(bool zOffsetSet, bool toolOk)
{
    QString text;
    if (!zOffsetSet && toolOk)
        text = tr("You have not yet set the Z workspace offset this session.\n");
    else if (!zOffsetSet)
        text = tr("You have not yet set the Z workspace offset or probed the tool length this session.\n");
    else if (!toolOk)
        text = tr("You have not yet probed the tool length this session.\n");
    else
        return QString();
    return text
        + tr("Be absolutely sure your offsets are correct before choosing ignore.\n"
             "Otherwise choose Probe Now to go back to probing.");
}

namespace {

// The tool identities of the operations set to output, in list order.
QList<QByteArray> OutputToolHashes()
{
    QList<QByteArray> hashes;
    if (!theApp.cutRegistry) return hashes;
    for (CutSetting* operation : theApp.cutRegistry->Cuts()) {
        if (!operation || !operation->doOutput) continue;
        cncToolDef tool = operation->ToolDef;
        tool.UpdateHash();
        hashes.append(tool.hash);
    }
    return hashes;
}

// "SpindleManualCtrl" counts only when present; anything but a bool is on.
bool ManualSpindle(const QJsonObject& settings)
{
    const auto it = settings.constFind(QLatin1String("SpindleManualCtrl"));
    if (it == settings.constEnd()) return false;
    return !it->isBool() || it->toBool();
}

} // namespace

void JobControlWidget::RunStartChecklist()
{
    UserDeviceDef* device = theApp.currentDevice;
    Protocol* protocol = theApp.protocol;
    JobControlHost* h = Host();

    // A locked controller answers every job line with an error; nothing is
    // sent until the user unlocks or homes it.
    if (RefuseWhileLocked()) return;

    if (!ConfirmJobChecklist(device, false)) return;

    if (!protocol) return;
    if (!protocol->IsConnected()) {
        if (!protocol->ConnectionPortAvailable()) {
            ShowCritical(tr("No device found"),
                tr("The machine does not appear to be connected to your computer.\nMake sure it is "
                   "plugged in, and any required drivers are installed."));
            return;
        }
        if (device && device->ConnectionType == ConnectionType_Serial && !protocol->SupportsAutoPort()
            && ui->cbSerialPort->currentData().toString() == QLatin1String("(Choose)")) {
            ShowWarning(tr("No communication port chosen"),
                tr("Please choose a communication port to connect to\nin the drop down that says "
                   "'(Choose)' in the Device window."));
            return;
        }
    }

    ToolState& state = theApp.toolModel.state();
    const bool zOffsetSet = state.flagA();
    if (device) {
        const bool hasLengthProbe = DeviceBool("HasToolLengthProbe", false);
        const bool toolChange = DeviceBool("OutputToolChange", false);
        const bool hasAtc = DeviceBool("HasATC", false);
        cncProbeDef lengthProbe;
        if (hasLengthProbe && !protocol->GetToolLengthProbe(lengthProbe)) {
            ShowWarning(tr("Missing Tool Length Probe"),
                tr("You have no tool length probe configured. Please configure one now."));
            h->OpenProbeSettings();
            return;
        }

        if (CountToolRuns(OutputToolHashes()) > 1) {
            QString question;
            if (!toolChange) {
                question
                    = tr("Your job uses multiple tools, but your machine <em>is not set up for tool "
                         "changes</em> with Quenmark. <br/>Please disable all operations that do not use the "
                         "current tool.<br/><br/>Do you wish to continue?");
            } else if (!hasLengthProbe && !hasAtc) {
                question = tr(
                    "Your job uses more than one tool and you have <em>'Output Tool Change'</em> "
                    "selected <br/>but not <em>'Has Automatic Tool Changer'</em> or <em>'Has Tool Length "
                    "Probe'</em>.<br/><br/>Please check Device Settings to correct your machine "
                    "configuration.<br/><br/>Do you wish to continue?");
            } else if (hasLengthProbe && !hasAtc) {
                auto* custom = dynamic_cast<Protocol_GCode_Custom*>(protocol);
                if (custom && custom->IsBlockAtDefault(QStringLiteral("tool_change")))
                    question
                        = tr("Your job uses more than one tool, but your machine may not be set up to handle "
                             "tool changes: <ul><li>'Has Automatic Tool Changer' is not enabled.</li> "
                             "<li>Your 'Tool Change' block is still set to its default value.</li></ul><br/>"
                             "Tool changes will likely not occur during the job.<br/><br/>Do you wish to "
                             "continue?");
            }
            if (!question.isEmpty()
                && !ShowWarning(
                    tr("Multiple Tools Output Configuration Problem"), question, true, false, this))
                return;
        }

        const bool toolOk = !hasLengthProbe || state.flagB();
        if (!zOffsetSet || !toolOk) {
            const int choice = ShowWarningChoice(
                QCoreApplication::translate("JobControlWidget", "Z Axis Probing Incomplete",
                    "Probing is the action of setting the zero point on the Z movement axis"),
                ProbingIncompleteText(zOffsetSet, toolOk), tr("Ignore"), tr("Probe Now"), tr("Cancel"), 0,
                this);
            if (choice == 0) {
                state.SetFlagA(true);
                state.SetFlagB(true);
            } else if (choice == 1) {
                h->RunProbeWizard(this);
                if (!ShowWarning(QCoreApplication::translate("JobControlWidget", "Remove the Probe",
                                     "Warning shown after probing, before a CNC job starts"),
                        tr("The job is about to start.\n\nRemove the probe and any wires from the spindle "
                           "before continuing.\n\nStart the job now?"),
                        true, false, this))
                    return;
            } else {
                return;
            }
        }

        if (ManualSpindle(device->Settings)
            && !ShowInfoChoice(tr("Spindle Power"),
                QCoreApplication::translate("JobControlWidget",
                    "Ensure spindle has been started then click Ok to continue.",
                    "Message to prompt user to power on the machine's spindle manually."),
                tr("&Ok"), tr("&Cancel"), true, this))
            return;
    }

    if (TheMachineControl) TheMachineControl->FireOffIfOn();
    if (h->RequestJob(1)) h->RaiseControlDock();
}
