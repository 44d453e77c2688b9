#include "mainwindow/window/SemiModalWindow.h"
#include "mainwindow/window/ModelessTools.h"

#include <QDialog>

SemiModalWindow::SemiModalWindow(QWidget& window)
    : window(window)
{
}

void SemiModalWindow::Show(QDialog* dialog, const QList<QWidget*>& kept)
{
    if (!dialog || shown) return;
    shown = dialog;
    shownObject = dialog;
    disabled = ModelessTools::DisableChildrenExcept(window, QList<QWidget*>(kept) << dialog);
    QObject::disconnect(dialog, nullptr, this, nullptr);
    connect(dialog, &QDialog::finished, this, [this] { End(); });
    connect(dialog, &QObject::destroyed, this, [this](QObject* gone) {
        if (gone == shownObject) End();
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void SemiModalWindow::End()
{
    ModelessTools::EnableAgain(disabled);
    shown = nullptr;
    shownObject = nullptr;
}
