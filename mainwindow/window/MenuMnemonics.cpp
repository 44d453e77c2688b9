#include "mainwindow/window/MenuMnemonics.h"
#include "mainwindow/MenuMnemonicRules.h"

#include <QDebug>
#include <QMenu>
#include <QVariant>

namespace {

const char* const oldTitleProperty = "OldTitle";

} // namespace

void FixMenuMnemonicConflicts(QWidget* menuBar, const QList<int>& altLetters)
{
    if (!menuBar) return;
    for (QMenu* menu : menuBar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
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
