// Wiring of the window helpers while the window is built: usage events of
// the actions, the F1 key, the side-panel hook and the dialog factory's
// commands.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "mainwindow/DockPanels.h"
#include "mainwindow/window/ActionUsage.h"

#include <QAction>
#include <QShortcut>

void MainWindow::InstrumentActions()
{
    RecordActionUse(*this);
}

void MainWindow::SetupWindowHelpers()
{
    // Bundles dropped, pasted or chosen as preferences go to the bundle import.
    documents->importBundle = [this](const QString& path) {
        DialogFactory::instance().run(QLatin1String(DialogNames::BundleImport), this, path);
    };
    connect(f1Shortcut, &QShortcut::activated, this, &MainWindow::f1_action_triggered);
    connect(ui->actEditVendorBundle, &QAction::triggered, this, &MainWindow::EditVendorBundle);
    connect(&DialogFactory::instance(), &DialogFactory::changed, this, [this] { UpdateDialogActions(); });
    UpdateDialogActions();
}

void MainWindow::AfterRetranslation()
{
    // The form's texts came back without the key the help command shows.
    ui->actionHelp_and_Notes->setText(ui->actionHelp_and_Notes->text() + QStringLiteral("\tF1"));
    fixMenuMnemonicConflicts();
}
