// Menu mnemonics that a user hotkey would collide with, the hotkey editor
// that changes them, and the usage events of the actions.

#include "mainwindow/MainWindow.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/HotkeyManager.h"
#include "core/AppContext.h"
#include "mainwindow/MenuMnemonicRules.h"
#include "mainwindow/window/ActionUsage.h"
#include "mainwindow/window/MenuMnemonics.h"

#include <QAction>

void MainWindow::fixMenuMnemonicConflicts()
{
    FixMenuMnemonicConflicts(
        menuWidget(), TheHotkeyTable ? MenuAltLetters(TheHotkeyTable->keyIndex.keys()) : QList<int>());
}

void MainWindow::on_actionEdit_Hotkeys_triggered()
{
    if (DialogFactory::instance().exec(QLatin1String(DialogNames::HotkeyEditor), this) < 0) return;
    fixMenuMnemonicConflicts();
    UpdateShortcutToolTips();
}

void MainWindow::InstrumentActions()
{
    RecordActionUse(*this);
}
