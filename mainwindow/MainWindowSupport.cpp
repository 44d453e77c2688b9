// The Help menu's agreement, support-data, bug-report, feature-request and
// usage-data commands, and its links to the documentation and the forum.
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "app/SupportReport.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "net/Core_Docs.h"

#include <QClipboard>
#include <QGuiApplication>

void MainWindow::on_actionEnd_User_License_Agreement_triggered()
{
    DialogFactory::instance().exec(QLatin1String(DialogNames::LicenceAgreement), this);
}

void MainWindow::on_actionGenerate_Support_Data_triggered()
{
    const QString sealed = BuildSupportDataText(AppVersionNumber(), *m_preferences);
    if (sealed.isEmpty()) {
        ShowCritical(tr("Support Data"),
            tr("The support data key in the preferences (\"%1\") is not a 2048-bit RSA modulus in "
               "hexadecimal, so no support data was made. The clipboard is unchanged.")
                .arg(QLatin1String(SupportDataKeySetting)),
            false, false, this);
        return;
    }
    QGuiApplication::clipboard()->setText(sealed);
    ShowInfo(tr("Support Data"),
        tr("Support Data has been copied to the clipboard. Please paste into support ticket."), false, false,
        this);
}

void MainWindow::on_actionReport_a_Bug_triggered()
{
    const QString report = BuildSupportReport(AppVersionNumber(), *m_preferences);
    DialogFactory::instance().run(QLatin1String(DialogNames::ReportProblem), this, report, false);
}

void MainWindow::on_actionSubmit_Feature_Request_triggered()
{
    OpenHelpLink(QStringLiteral("FeatureRequest"), ui->actionSubmit_Feature_Request);
}

void MainWindow::OpenHelpLink(const QString& key, const QAction* command)
{
    const QString name = command->text().remove(QLatin1Char('&'));
    if (!TheDocs || TheDocs->Url(key).isEmpty()) {
        ShowInfo(name, tr("This build has no address for %1.").arg(name), false, false, this);
        return;
    }
    if (!TheDocs->OpenDoc(key))
        ShowWarning(name, tr("The web browser could not open %1:\n%2").arg(name, TheDocs->Url(key)), false,
            false, this);
}

void MainWindow::on_actionView_Usage_Data_triggered()
{
    DialogFactory::instance().exec(QLatin1String(DialogNames::UsageDataViewer), this);
}
