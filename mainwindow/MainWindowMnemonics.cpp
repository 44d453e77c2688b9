// Menu mnemonics that a user hotkey would collide with, and the hotkey
// editor that changes them.

#include "mainwindow/MainWindow.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/HotkeyManager.h"
#include "core/AppContext.h"
#include "mainwindow/MenuMnemonicRules.h"

#include <QDebug>
#include <QMenu>

namespace {

const char* const oldTitleProperty = "OldTitle";

} // namespace

void MainWindow::fixMenuMnemonicConflicts()
{
    const QList<int> altLetters
        = TheHotkeyTable ? MenuAltLetters(TheHotkeyTable->keyIndex.keys()) : QList<int>();
    QWidget* bar = menuWidget();
    if (!bar) return;
    for (QMenu* menu : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        const QVariant old = menu->property(oldTitleProperty);
        if (old.isValid() && MenuTitleRestorable(old.toString(), menu->title())) {
            qDebug().noquote() << QStringLiteral("Restoring previously modified menu title: Current: ")
                    + menu->title() + QStringLiteral("\tOld: ") + old.toString();
            menu->setTitle(old.toString());
        }
        const QString title = menu->title();
        if (!MenuTitleConflicts(title, altLetters)) continue;
        menu->setProperty(oldTitleProperty, title);
        qDebug().noquote() << QStringLiteral("Found HotKey conflict with Menu Item: - ") + title;
        menu->setTitle(MenuTitleWithoutMnemonics(title));
    }
}

void MainWindow::on_actionEdit_Hotkeys_triggered()
{
    if (DialogFactory::instance().exec(QLatin1String(DialogNames::HotkeyEditor), this) < 0) return;
    fixMenuMnemonicConflicts();
    UpdateShortcutToolTips();
}
