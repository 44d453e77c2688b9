/*
 * Shows one stored switch for network access and opens the dialogs around it. Its owner calls
 * refresh to load the box and apply to store it; restarting the servers is left to the caller.
 */
#include "ui/widgets/settings/RestExtensionsWidget.h"

#include "app/Preferences.h"
#include "app/widgets/DialogFactory.h"
#include "core/AppContext.h"
#include "net/Core_Docs.h"
#include "net/widgets/RestSecurityDialog.h"
#include "ui_RestExtensionsWidget.h"

RestExtensionsWidget::RestExtensionsWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::RestExtensionsWidget>())
{
    ui->setupUi(this);
    // Connected by hand because the name does not follow the on_object_signal pattern. setupUi
    // connects on_pbViewDocs_clicked by its name alone, so renaming that slot or its button would
    // silently break the link.
    connect(ui->pbManageAuth, &QPushButton::clicked, this, &RestExtensionsWidget::manageAuthorizations);
}

RestExtensionsWidget::~RestExtensionsWidget() = default;

void RestExtensionsWidget::refresh()
{
    ui->retranslateUi(this);
    ui->cbAllowNetwork->setChecked(theApp.preferences && theApp.preferences->RestAllowNetwork);
}

bool RestExtensionsWidget::apply()
{
    Preferences* prefs = theApp.preferences;
    if (!prefs) return false;
    const bool allow = ui->cbAllowNetwork->isChecked();
    if (prefs->RestAllowNetwork == allow) return false;
    prefs->RestAllowNetwork = allow;
    return true;
}

void RestExtensionsWidget::on_pbViewDocs_clicked()
{
    if (TheDocs) TheDocs->OpenDoc(QStringLiteral("RestAPI"));
}

void RestExtensionsWidget::manageAuthorizations()
{
    RestSecurityDialog dialog(
        theApp.appApiManager, theApp.perDeviceAppApiManager, theApp.pendantApiManager, this);
    DialogFactory::instance().runModal(dialog);
}
