// The layer palette: the user's colours and the 32 layer buttons of the
// palette toolbar; their checks and the move of the selection to a clicked
// layer are the design commands'.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/SettingsPaths.h"
#include "core/AppContext.h"
#include "mainwindow/LayerTable.h"
#include "mainwindow/WindowChromeRules.h"
#include "mainwindow/design/LayerPalette.h"

#include <QFile>
#include <QToolButton>

void MainWindow::LoadPalette()
{
    theApp.currentLayerIndex = -1;
    QFile file(GetSettingsDir() + QStringLiteral("/palette.json"));
    if (file.exists() && file.open(QIODevice::ReadOnly)) ApplyPaletteDocument(file.readAll());
    // The table publishes its 32 layers in the application context.
    m_layers.reset();
    m_layers = std::make_unique<LayerTable>();
    QList<QAction*> buttons;
    for (QAction* action : ui->tbCutPalette->actions())
        if (!action->isSeparator()) buttons.append(action);
    design->Palette().SetActions(buttons);
    RefreshCutPaletteIcons();
}

QToolButton* MainWindow::PaletteButton(int index) const
{
    const QList<QAction*>& buttons = design->Palette().Actions();
    if (index < 0 || index >= buttons.size()) return nullptr;
    return qobject_cast<QToolButton*>(ui->tbCutPalette->widgetForAction(buttons[index]));
}
