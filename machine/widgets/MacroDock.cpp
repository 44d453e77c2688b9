#include "machine/widgets/MacroDock.h"

#include "machine/widgets/MacroWidget.h"

MacroDock::MacroDock(MachineDocksHost* host, QWidget* parent)
    : QDockWidget(parent)
{
    setObjectName(QStringLiteral("Macros"));
    setWindowTitle(tr("Macros", "Shortcut buttons to run more complex device instructions"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(
        QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setProperty("DockScrollsOwnContents", true);
    macros = new MacroWidget(host, this);
    setWidget(macros);
}

void MacroDock::refreshMacros()
{
    macros->refreshMacros();
}
