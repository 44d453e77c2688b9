// The update check and the online indexes of the Help menu, and saving the
// camera picture behind the design.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "editor/widgets/EditWindow.h"
#include "net/Core_Docs.h"
#include "net/Core_WebToolsLoader.h"
#include "net/widgets/CheckForUpdatesDialog.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QImage>

void MainWindow::on_actionCheck_for_Updates_triggered()
{
    UpdateWebFiles();
    ShowUpdateDialog(false);
}

void MainWindow::UpdateWebFiles()
{
    if (TheDocs) TheDocs->Fetch();
    if (m_webTools) m_webTools->Fetch();
}

void MainWindow::start_auto_update_check()
{
    ShowUpdateDialog(true);
}

void MainWindow::ShowUpdateDialog(bool automatic)
{
    auto* dialog = new CheckForUpdatesDialog(this);
    updateDialog = dialog;
    dialog->automatic = automatic;
    connect(dialog, &QDialog::finished, this, &MainWindow::update_dialog_closed);
    dialog->Begin();
}

CheckForUpdatesDialog* MainWindow::UpdateDialog() const
{
    return updateDialog;
}

void MainWindow::update_dialog_closed(int result)
{
    Q_UNUSED(result);
    // The dialog that closed goes, which need not be the one kept: a second
    // check may have started while the first was still open.
    auto* dialog = qobject_cast<CheckForUpdatesDialog*>(sender());
    if (!dialog) dialog = updateDialog;
    if (!dialog) return;
    if (dialog == updateDialog) updateDialog = nullptr;
    dialog->deleteLater();
}

void MainWindow::on_actionSave_Background_Capture_triggered()
{
    SaveBackgroundCapture();
}

void MainWindow::SaveBackgroundCapture()
{
    const BitmapShape* capture = ui->ewEdit->BackgroundCapture();
    if (!capture) return;
    const QImage& picture = capture->ProcessedImage.isNull() ? capture->SourceImage : capture->ProcessedImage;
    if (picture.isNull()) return;
    // The design's y axis points up, the picture's rows down.
    const bool mirrorX = m_preferences && m_preferences->mirrorX;
    const bool mirrorY = m_preferences && m_preferences->mirrorY;
    SaveImageFile(picture.mirrored(mirrorX, !mirrorY), QString());
}
