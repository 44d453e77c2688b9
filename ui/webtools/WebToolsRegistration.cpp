#include "ui/webtools/WebToolsRegistration.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "ui/webtools/WebTool.h"
#include "ui/webtools/WebToolsManageDialog.h"

#include <QJsonObject>

void InitWebToolsResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(webtools);
        return true;
    }();
    (void)done;
}

void RegisterWebToolsDialogs()
{
    InitWebToolsResources();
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

WebToolWindow* MakeWebTool(const QString& name, const QUrl& url, const QStringList& allowedDomains,
    const QString& userAgentSuffix, bool allowAll, QWidget* parent)
{
    InitWebToolsResources();
    return new WebTool(name, url, allowedDomains, userAgentSuffix, allowAll, parent);
}
