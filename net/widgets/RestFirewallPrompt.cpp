/*
 * Explains the rule in a two-button box and goes on to the firewall call only when the first
 * button is chosen; that call's result is passed on unchanged.
 */
#include "net/widgets/RestFirewallPrompt.h"

#include "app/widgets/MessageBoxes.h"
#include "core/LaserEventDelivery.h"
#include "net/rest/RestFirewall.h"

#include <QCoreApplication>
#include <QWidget>

int AskRestFirewallSetup(QWidget* parent)
{
    // The cast gives null when the receiver is no widget, and the box then opens without a parent.
    if (!parent) parent = qobject_cast<QWidget*>(MainWindowReceiver);
    const auto tr = [](const char* text) { return QCoreApplication::translate("RestFirewall", text); };
    const QString text
        = tr("The Pendant API needs an inbound firewall rule so devices on your network can connect.")
        + QStringLiteral("\n\n")
        + tr("Click \"Set Up Firewall Rule\" to add the rule to the system's firewall (firewalld), which "
             "asks for "
             "administrator permission. You can skip this step and set it up later if you prefer.");
    if (!ShowTwoButtonMessage(AlertIcon::Information, tr("Firewall Setup"), text, tr("Set Up Firewall Rule"),
            tr("Cancel"), true, parent))
        return 1;
    return RestFirewallAddRule();
}
