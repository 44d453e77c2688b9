#pragma once

#include <QObject>
#include <QPointer>

class CheckForUpdatesDialog;
class Core_WebToolsLoader;
class QWidget;

// The Help menu's update check over the main window: the dialog is kept
// until it closes, and the web files are fetched again beside it.
class UpdateCheck : public QObject
{
public:
    explicit UpdateCheck(QWidget& window);

    // The documentation index and the web-tools list fetched again.
    static void FetchWebFiles(Core_WebToolsLoader* webTools);

    // The update check dialog, kept until it closes; an automatic one stays
    // hidden unless a build is offered.
    void Show(bool automatic);
    CheckForUpdatesDialog* Dialog() const;

    // The dialog that closed goes, which need not be the one kept: a second
    // check may have started while the first was still open. Null stands
    // for the kept one.
    void Closed(CheckForUpdatesDialog* closed);

private:
    QWidget& window;
    QPointer<CheckForUpdatesDialog> dialog;
};
