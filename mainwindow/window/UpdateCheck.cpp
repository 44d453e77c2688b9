/*
 * Opens update dialogs, remembers the latest in a guarded pointer and disposes of each when it
 * finishes.
 */
#include "mainwindow/window/UpdateCheck.h"

#include "core/AppContext.h"
#include "net/Core_Docs.h"
#include "net/Core_WebToolsLoader.h"
#include "net/widgets/CheckForUpdatesDialog.h"

UpdateCheck::UpdateCheck(QWidget& window)
    : window(window)
{
}

void UpdateCheck::FetchWebFiles(Core_WebToolsLoader* webTools)
{
    if (TheDocs) TheDocs->Fetch();
    if (webTools) webTools->Fetch();
}

void UpdateCheck::Show(bool automatic)
{
    auto* made = new CheckForUpdatesDialog(&window);
    dialog = made;
    made->automatic = automatic;
    // Captures made rather than reading dialog later: if A closes after B was opened, A is deleted
    // and B stays the kept one.
    connect(made, &QDialog::finished, this, [this, made] { Closed(made); });
    made->Begin();
}

CheckForUpdatesDialog* UpdateCheck::Dialog() const
{
    return dialog;
}

void UpdateCheck::Closed(CheckForUpdatesDialog* closed)
{
    if (!closed) closed = dialog;
    if (!closed) return;
    if (closed == dialog) dialog = nullptr;
    // Deletion is deferred because this can run inside the dialog's own finished signal.
    closed->deleteLater();
}
