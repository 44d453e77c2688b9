#pragma once

class QWidget;

// Asks whether to add the inbound firewall rule for network access and adds
// it when the user agrees. 0 added, 1 skipped or the administrator prompt
// dismissed, 2 adding failed. A null parent means the main window.
int AskRestFirewallSetup(QWidget* parent);
