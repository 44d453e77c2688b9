/*
 * Connects the web tool windows to the rest of the program: it puts a maker for the manage dialog
 * into the dialog factory and builds a tool's browser window on request. Both routes load the
 * resources first. The browser route then depends on a check of the user id and two environment
 * variables, and gives null after a warning when that check fails. The check's rule takes its
 * inputs as arguments, apart from the function that reads them from the process, so it can be
 * tried with made-up values.
 */
#include "ui/webtools/WebToolsRegistration.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/MessageBoxes.h"
#include "ui/webtools/WebTool.h"
#include "ui/webtools/WebToolsManageDialog.h"

#include <QCoreApplication>
#include <QJsonObject>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

void InitWebToolsResources()
{
    // A local static runs its initializer once, on the first call, so both routes can call this
    // freely. Q_INIT_RESOURCE has to stand outside any namespace, as it does here.
    static const bool done = [] {
        Q_INIT_RESOURCE(webtools);
        return true;
    }();
    (void)done;
}

void RegisterWebToolsDialogs()
{
    InitWebToolsResources();
    // The types listed here must match the lambda's parameters after the parent, in the same
    // order.
    DialogFactory::instance().addDialog<QJsonObject, QJsonObject, QJsonObject*>(
        QLatin1String(DialogNames::WebToolsManage),
        [](QWidget* parent, QJsonObject userTools, QJsonObject officialTools,
            QJsonObject* result) -> QDialog* {
            auto* dialog = new WebToolsManageDialog(userTools, officialTools, parent);
            // The caller's result is written only on OK: Cancel leaves it.
            if (result)
                QObject::connect(
                    dialog, &QDialog::accepted, dialog, [dialog, result] { *result = dialog->toJson(); });
            return dialog;
        });
}

void UnregisterWebToolsDialogs()
{
    DialogFactory::instance().remove(QLatin1String(DialogNames::WebToolsManage));
}

bool WebEngineRefusesToStart(bool runsAsRoot, const QByteArray& disableSandbox, const QByteArray& engineFlags)
{
    // Only whether the variable is empty counts, not what it says.
    if (!runsAsRoot || !disableSandbox.isEmpty()) return false;
    // The flag must be a whole word between spaces: "--disable-gpu --no-sandbox" matches,
    // "--no-sandbox-x" does not.
    return !engineFlags.split(' ').contains(QByteArrayLiteral("--no-sandbox"));
}

bool WebEngineRefusesToStartHere()
{
#ifdef Q_OS_UNIX
    // The effective user id counts, so a program started by another user but running with root's
    // rights is root here.
    const bool root = geteuid() == 0;
#else
    const bool root = false;
#endif
    return WebEngineRefusesToStart(
        root, qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
}

WebToolWindow* MakeWebTool(const QString& name, const QUrl& url, const QStringList& allowedDomains,
    const QString& userAgentSuffix, bool allowAll, QWidget* parent)
{
    // Refused here rather than by the engine, which would end the program
    // and the work in it. The sandbox stays the user's choice.
    if (WebEngineRefusesToStartHere()) {
        ShowWarning(QObject::tr("Web Tools"),
            QObject::tr("Web pages cannot open while %1 runs as the administrator (root): the web engine "
                        "does not start without its sandbox then. Start %1 as your own user to use them.")
                .arg(QCoreApplication::applicationName()),
            false, false, parent);
        return nullptr;
    }
    InitWebToolsResources();
    return new WebTool(name, url, allowedDomains, userAgentSuffix, allowAll, parent);
}
