// The web tools' browser windows, the third-party notice before them, the
// import of their downloads, the manage dialog and the SVG nest command.

#include "mainwindow/MainWindow.h"
#include "mainwindow/WebToolsMenu.h"

#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "formats/registry/TranslatorRegistry.h"
#include "net/Core_Docs.h"
#include "net/Core_WebToolsLoader.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Shape.h"
#include "ui/nesting/SvgNestRoundTrip.h"
#include "ui/widgets/WebToolWindow.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonObject>

namespace {

const QLatin1String SvgNestDisclosureKey("SVGNest_LastDisclosure");

} // namespace

// Callers take true as agreement. The doubled ampersand shows as a single one on the button.
bool MainWindow::AskThirdPartyNotice()
{
    return ShowWarningTwoButtons(QObject::tr("Third-Party Service Notice"), ThirdPartyNoticeText(),
        QObject::tr("Agree && Continue"), QObject::tr("Reject"), true, nullptr);
}

// Makes the tool's window on first use, asks for the notice if needed, then shows the window. An
// unknown name or a menu not yet built does nothing.
void MainWindow::OpenWebTool(const QString& name)
{
    WebToolsMenu::Entry* entry = m_webToolsMenu ? m_webToolsMenu->find(name) : nullptr;
    if (!entry) return;
    if (!entry->window) {
        const WebToolDescription& tool = entry->tool;
        // The guarded pointer clears itself with the window, so the next
        // trigger makes a new one.
        entry->window
            = createWebTool(tool.name, tool.url, tool.allowAll ? QStringList() : tool.allowedDomains,
                tool.userAgentSuffix, WebToolIconFromBase64(tool.icon), tool.allowAll);
        // The entry stays without a window, so the next trigger tries again.
        if (!entry->window) return;
    }
    WebToolWindow* window = entry->window;
    // The window carries the hash of the notice last agreed to. A different current hash, as after
    // a changed notice text, brings the question up again.
    const QString hash = ThirdPartyNoticeHash();
    // A rejected notice leaves the window made and hidden.
    if (window->disclosureHash() != hash && !AskThirdPartyNotice()) return;
    ShowToolWindow(window);
    // Recorded only after agreement, and before SaveState so that the saved state can include it.
    // After a rejection the old hash stays and the next trigger asks again.
    window->setDisclosureHash(hash);
    window->SaveState();
}

// Returns null when no maker is installed or the maker fails; callers must check. The icon is set
// only if it holds a picture, and downloads are routed to this window's import.
WebToolWindow* MainWindow::createWebTool(const QString& name, const QUrl& url,
    const QStringList& allowedDomains, const QString& userAgentSuffix, const QIcon& icon, bool allowAll)
{
    if (!makeWebTool) return nullptr;
    WebToolWindow* window = makeWebTool(name, url, allowedDomains, userAgentSuffix, allowAll, this);
    if (!window) return nullptr;
    if (!icon.isNull()) window->setWindowIcon(icon);
    window->setDownloadHandler([this](const QString& path) { handleWebToolDownload(path); });
    return window;
}

void MainWindow::handleWebToolDownload(const QString& path)
{
    // A page decides what it downloads: only files the import reads as
    // designs or projects go in.
    if (!IsImportableFile(QFileInfo(path).suffix())) {
        // The file is only logged and stays where the download put it.
        qDebug().noquote() << QStringLiteral("Web tool download not imported (not a design file):") << path;
        return;
    }
    // The design lands centred on the middle of the current view.
    ImportFile(path, ViewCentre(), true, false, ALIGN_HCENTER, ALIGN_VCENTER);
}

void MainWindow::ShowToolWindow(WebToolWindow* window)
{
    // The design view stays usable beside the tool.
    toolWindows.Show(window, { centralWidget() });
}

void MainWindow::EndToolWindow()
{
    toolWindows.End();
}

// One documentation window is kept and brought to the front on later calls. The title applies only
// when the window is made; a later call with another title does not rename it. No third-party
// notice is asked for here.
void MainWindow::OpenDocumentationTool(const QString& title)
{
    if (!documentationWindow) {
        const QString address = TheDocs ? TheDocs->Url(QStringLiteral("WebToolsDocumentation"))
                                        : QString::fromLatin1(Core_Docs::DefaultHomeAddress);
        WebToolWindow* window
            = createWebTool(QStringLiteral("AppDocumentation"), QUrl(address), {}, {}, {}, false);
        if (!window) return;
        window->setWindowTitle(title);
        documentationWindow = window;
    }
    documentationWindow->show();
    documentationWindow->raise();
    documentationWindow->activateWindow();
}

void MainWindow::onManageWebToolsTriggered()
{
    const QJsonObject official = m_webTools ? m_webTools->officialTools : QJsonObject();
    QJsonObject result;
    // The dialog gets a copy of the user's tools and writes into result, so cancelling leaves the
    // preferences untouched.
    if (DialogFactory::instance().exec(QLatin1String(DialogNames::WebToolsManage), this,
            QJsonObject(m_preferences->UserWebTools), official, &result)
        != QDialog::Accepted)
        return;
    m_preferences->UserWebTools = result;
    SavePreferences();
    // Runs after the new set is stored, so the tools are set up from it.
    SetupWebTools();
}

// Here the agreed hash lives in the preferences, not on a window as for the web tools. The nest
// works on the selection or, with nothing selected, on the current page's shapes.
void MainWindow::on_actionSVGNest_triggered()
{
    const QString hash = ThirdPartyNoticeHash();
    QJsonObject& misc = m_preferences->Misc;
    if (misc.value(SvgNestDisclosureKey).toString() != hash && !AskThirdPartyNotice()) return;
    // Reached only if the hash already matched or the user has just agreed.
    misc.insert(SvgNestDisclosureKey, hash);

    QList<Shape*> shapes = selection.shapes;
    if (shapes.isEmpty() && m_project)
        if (const ProjectPage* page = m_project->CurrentPage())
            for (MinNode* n = page->shapes.head; n; n = n->next)
                shapes << static_cast<Shape*>(n);
    // Does nothing until InstallSvgNest has set the function. The list may be empty here.
    if (runSvgNest) runSvgNest(shapes);
}

// Sets the function before refreshing the actions, so the refresh can see that nesting is
// available. Each run gets a fresh round trip that lives only for that call.
void MainWindow::InstallSvgNest()
{
    runSvgNest = [this](const QList<Shape*>& shapes) {
        SvgNestRoundTrip trip;
        trip.parent = this;
        trip.Run(shapes);
    };
    UpdateDialogActions();
}
