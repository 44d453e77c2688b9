// The prompts the tick queues: the answer to a paused job, the device-size
// mismatch and the connection-lost help.

#include "mainwindow/window/MachinePrompts.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "machine/widgets/JobControlWidget.h"

#include <utility>

namespace {
bool IsPortPlaceholder(const QString& port)
{
    return port == QLatin1String("(Auto)") || port == QLatin1String("(Choose)");
}
} // namespace

bool MachinePrompts::ShowMachineStatus()
{
    auto* gcode = dynamic_cast<Protocol_GCode_Base*>(theApp.protocol);
    bool skip = false;
    bool abort = false;
    for (;;) {
        bool proceed = false;
        // The first pause of a job offers to skip the tool change, later ones not.
        if (!gcode || gcode->toolChangePromptShown) {
            proceed = ShowWarningTwoButtons(
                tr("Machine Status"), pendingStatus, tr("Continue"), tr("Abort"), false, host.PromptParent());
        } else {
            gcode->toolChangePromptShown = true;
            const int choice = ShowWarningChoice(tr("Machine Status"), pendingStatus, tr("Continue"),
                tr("Skip Tool Change"), tr("Abort"), 0, host.PromptParent());
            proceed = choice != 2;
            skip = choice == 1;
        }
        if (proceed) break;
        if (ShowWarning(tr("Abort Job?"), tr("Are you sure you want to abort the job?"), true, false,
                host.PromptParent())) {
            abort = true;
            break;
        }
        skip = false;
        // The box may have gone with its protocol meanwhile.
        gcode = dynamic_cast<Protocol_GCode_Base*>(theApp.protocol);
    }
    gcode = dynamic_cast<Protocol_GCode_Base*>(theApp.protocol);
    if (gcode) {
        if (abort) {
            gcode->abortBetweenChunks = true;
        } else {
            // The stream thread reads the answer once it sees the wait end.
            gcode->skipNextToolProbe.store(skip, std::memory_order_relaxed);
            gcode->chunkBreakPending.store(false, std::memory_order_release);
        }
    }
    return !abort;
}

void MachinePrompts::ShowSizeMismatch()
{
    auto* gcode = dynamic_cast<Protocol_GCode_Base*>(theApp.protocol);
    if (!gcode || !gcode->sizeMismatch) return;
    UserDeviceDef* device = theApp.currentDevice;
    if (!device) return;
    // Once per device chosen: every reconnect reads the sizes again.
    if (sizeMismatchAskedFor == device) return;
    sizeMismatchAskedFor = device;
    const UnitInfo& units = theApp.controlUnits;
    const float scale = units.type > 1 ? 0.03937008f : 1.0f;
    const auto number = [scale](float millimetres) { return QString::number(millimetres * scale, 'f', 3); };
    const float travelX = gcode->firmwareTravel[0];
    const float travelY = gcode->firmwareTravel[1];
    const QString text = QCoreApplication::translate("QObject",
        "You have set the working size of this device to %1%3 x %2%3 in device settings.\n\n"
        "Your firmware is reporting your actual axis travel as %4%3 x %5%3.\n\n"
        "Having your device setup larger than your travel area may cause accidental crashes or limit errors.")
                             .arg(number(device->Width), number(device->Height), units.abbreviation,
                                 number(travelX), number(travelY));
    const int choice = ShowWarningChoice(QCoreApplication::translate("QObject", "Device Size Mismatch"), text,
        //: Update the in-software definition of the connected device
        QCoreApplication::translate("QObject", "Update Device Settings"),
        //: Open documentation page about the warning
        QCoreApplication::translate("QObject", "Read More"),
        //: Disable this dialog for this device in the future
        QCoreApplication::translate("QObject", "Ignore"), 0, host.PromptParent());
    if (choice == 0) {
        device->Width = travelX;
        device->Height = travelY;
        // The device keeps its own connection: only a serial or USB device
        // takes the port of the port list, a network one its own host.
        const bool usesPortList = device->ConnectionType == ConnectionType_Serial
            || device->ConnectionType == ConnectionType_LibUSB;
        const QString port = usesPortList ? host.SelectedPort() : QString();
        host.ReconnectDevice(device, IsPortPlaceholder(port) ? QString() : port);
        return;
    }
    if (choice == 1) {
        host.OpenDocTopic(QStringLiteral("MachineSizeMismatch"));
        return;
    }
    const bool sure = ShowWarning(QCoreApplication::translate("QObject", "Are you sure?"),
        QCoreApplication::translate("QObject",
            "If you ignore, you will disable Fetch configuration on connect.\n\n"
            "This will disable the warning, but also disable the dimension checks on this device profile.\n\n"
            "Are you sure?"),
        true, false, host.PromptParent());
    if (sure)
        device->Settings.insert(QStringLiteral("AllowSettingsFetch"), false);
    else
        host.OpenDocTopic(QStringLiteral("MachineSizeMismatch"));
}

void MachinePrompts::ShowConnectionLostHelp()
{
    // The link's own kind: a network link is no USB cable.
    QString link = tr("USB");
    if (const UserDeviceDef* device = theApp.currentDevice) {
        switch (device->ConnectionType) {
        case ConnectionType_Serial:
            link = tr("serial");
            break;
        case ConnectionType_LibUSB:
            link = tr("USB");
            break;
        default:
            link = tr("network");
            break;
        }
    }
    const QString lost = std::exchange(lostLinkName, QString());
    const QString port = lost.isEmpty() ? JobControlWidget::LinkDescription(theApp.protocol) : lost;
    const int choice = ShowCriticalChoice(tr("Connection Lost - Common hardware issue"),
        tr("Connection lost means that your %1 connection (%2) was dropped, either\n"
           "by your controller, or your computer. This is relatively common and\n"
           "there are a number of things that can cause it.  Would you like to\n"
           "see help on troubleshooting this issue?")
            .arg(link, port),
        tr("Yes"), tr("No"), tr("Don't ask again"), 0, nullptr);
    if (choice == 0)
        host.OpenDocTopic(QStringLiteral("ConnLost"));
    else if (choice == 2 && host.PromptPreferences())
        host.PromptPreferences()->ShowConnectionLostHelper = false;
}
