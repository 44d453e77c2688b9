/*
 * Runs the web tools menu and the windows it opens, together with the nesting command. Rebuild
 * fills the menu from the downloaded list and the user's own tools, and its entries lead back to
 * Open, which creates a tool's window on first use through Create and asks for the third-party
 * notice where needed. Create also routes downloads to the host's import. Manage changes the
 * user's tools and ends in Rebuild, so the menu follows the preferences.
 */
#include "mainwindow/window/WebTools.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/WebToolsMenu.h"

#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/StartupTables.h"
#include "formats/registry/TranslatorRegistry.h"
#include "net/Core_Docs.h"
#include "net/Core_WebToolsLoader.h"
#include "net/WebToolIndex.h"
#include "ui/nesting/SvgNestRoundTrip.h"
#include "ui/widgets/WebToolWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QIcon>
#include <QJsonObject>
#include <QMainWindow>
#include <QUrl>

namespace {

const QLatin1String SvgNestDisclosureKey("SVGNest_LastDisclosure");

} // namespace

WebTools::WebTools(WebToolsHost& host, QMainWindow& window, Preferences& preferences, ActionRegistry& actions)
    : host(host)
    , window(window)
    , preferences(preferences)
    , actions(actions)
    , toolWindows(window)
{
}

WebTools::~WebTools() = default;

bool WebTools::AskThirdPartyNotice()
{
    // The doubled ampersand shows as one; a single one would mark a keyboard mnemonic.
    return ShowWarningTwoButtons(QObject::tr("Third-Party Service Notice"), ThirdPartyNoticeText(),
        QObject::tr("Agree && Continue"), QObject::tr("Reject"), true, nullptr);
}

void WebTools::Rebuild()
{
    QMenu* toolsMenu = actions.Menu(QStringLiteral("menuWeb_Tools"));
    if (theApp.mainWindowClosing || !toolsMenu) return;
    QAction* manage = actions.Action(QStringLiteral("actManageWebTools"));
    // Made once and kept over later rebuilds. The documentation action's lambda is connected here
    // because Qt::UniqueConnection does not work with lambdas, so connecting on every rebuild
    // would open the page several times per click.
    if (!menu) {
        menu = std::make_unique<WebToolsMenu>();
        menu->openTool = [this](const QString& name) { Open(name); };
        //: %1 is the product name; keep it in the translation.
        documentation = new QAction(
            QCoreApplication::translate("MainWindow", "%1 Documentation").arg(ProductName), &window);
        connect(
            documentation, &QAction::triggered, this, [this] { OpenDocumentation(documentation->text()); });
    }
    // Rebuild runs repeatedly, and the manage action outlives each run; without the unique
    // connection, three rebuilds would make one click call Manage three times.
    if (manage) connect(manage, &QAction::triggered, this, &WebTools::Manage, Qt::UniqueConnection);
    // Gives the call below an object to point to when there is no loader; it is dropped on return.
    QJsonObject unusedOfficial;
    menu->Rebuild(toolsMenu, documentation, manage, ReadWebToolsFile(Core_WebToolsLoader::ListPath()),
        preferences.UserWebTools, loader ? &loader->officialTools : &unusedOfficial);
    // Without a browser window nothing of the menu can open but the manager.
    const bool canOpen = bool(makeWebTool);
    // Repeated on each rebuild, so a makeWebTool set or cleared in between takes effect with the
    // next one.
    documentation->setEnabled(canOpen);
    for (const auto& [name, entry] : menu->entries())
        entry.action->setEnabled(canOpen);
}

void WebTools::Open(const QString& name)
{
    // A name that is not in the menu, or a call before the first Rebuild, does nothing.
    WebToolsMenu::Entry* entry = menu ? menu->find(name) : nullptr;
    if (!entry) return;
    if (!entry->window) {
        const WebToolDescription& tool = entry->tool;
        // The guarded pointer clears itself with the window, so the next
        // trigger makes a new one.
        entry->window = Create(tool.name, tool.url, tool.allowAll ? QStringList() : tool.allowedDomains,
            tool.userAgentSuffix, WebToolIconFromBase64(tool.icon), tool.allowAll);
        if (!entry->window) return;
    }
    WebToolWindow* tool = entry->window;
    const QString hash = ThirdPartyNoticeHash();
    // A rejected notice leaves the window made and hidden.
    if (tool->disclosureHash() != hash && !AskThirdPartyNotice()) return;
    ShowToolWindow(tool);
    // Recorded only once the notice is agreed to or already matches, so a rejected notice is asked
    // again at the next opening. A different current hash also brings the question back.
    tool->setDisclosureHash(hash);
    tool->SaveState();
}

WebToolWindow* WebTools::Create(const QString& name, const QUrl& url, const QStringList& allowedDomains,
    const QString& userAgentSuffix, const QIcon& icon, bool allowAll)
{
    // Both an unset factory and a factory that returns null end in null, which the callers test.
    if (!makeWebTool) return nullptr;
    WebToolWindow* tool = makeWebTool(name, url, allowedDomains, userAgentSuffix, allowAll, &window);
    if (!tool) return nullptr;
    if (!icon.isNull()) tool->setWindowIcon(icon);
    tool->setDownloadHandler([this](const QString& path) { HandleDownload(path); });
    return tool;
}

void WebTools::HandleDownload(const QString& path)
{
    // A page decides what it downloads: only files the import reads as
    // designs or projects go in.
    if (!IsImportableFile(QFileInfo(path).suffix())) {
        // suffix takes what follows the last dot, so part.final.svg is judged as svg.
        qDebug().noquote() << QStringLiteral("Web tool download not imported (not a design file):") << path;
        return;
    }
    host.importWebToolDownload(path);
}

void WebTools::ShowToolWindow(WebToolWindow* tool)
{
    // The design view stays usable beside the tool.
    toolWindows.Show(tool, { window.centralWidget() });
}

void WebTools::OpenDocumentation(const QString& title)
{
    if (!documentationWindow) {
        // Without the documentation index the built-in home address is used. The address and title
        // are set only when the window is made; later calls just bring the existing one forward.
        const QString address = TheDocs ? TheDocs->Url(QStringLiteral("WebToolsDocumentation"))
                                        : QString::fromLatin1(Core_Docs::DefaultHomeAddress);
        WebToolWindow* tool = Create(QStringLiteral("AppDocumentation"), QUrl(address), {}, {}, {}, false);
        if (!tool) return;
        tool->setWindowTitle(title);
        documentationWindow = tool;
    }
    documentationWindow->show();
    documentationWindow->raise();
    documentationWindow->activateWindow();
}

void WebTools::Manage()
{
    const QJsonObject official = loader ? loader->officialTools : QJsonObject();
    QJsonObject result;
    // The dialog works on a copy of the user's tools and writes to result, so cancelling leaves
    // the preferences as they were.
    if (DialogFactory::instance().exec(QLatin1String(DialogNames::WebToolsManage), &window,
            QJsonObject(preferences.UserWebTools), official, &result)
        != QDialog::Accepted)
        return;
    preferences.UserWebTools = result;
    SavePreferences();
    // Comes after the assignment because Rebuild reads UserWebTools from the preferences.
    Rebuild();
}

void WebTools::SvgNest()
{
    const QString hash = ThirdPartyNoticeHash();
    // A reference, so the insert below changes the preferences themselves. A rejection returns
    // before it, and the old hash stays.
    QJsonObject& misc = preferences.Misc;
    if (misc.value(SvgNestDisclosureKey).toString() != hash && !AskThirdPartyNotice()) return;
    misc.insert(SvgNestDisclosureKey, hash);
    const QList<Shape*> shapes = host.svgNestShapes();
    // While no runner is set, the command ends here after the notice has been dealt with.
    if (runSvgNest) runSvgNest(shapes);
}

void WebTools::InstallSvgNest()
{
    // The round trip object lives for one run, so nothing carries over between runs. The function
    // keeps this and must not be called after the object is gone.
    runSvgNest = [this](const QList<Shape*>& shapes) {
        SvgNestRoundTrip trip;
        trip.parent = &window;
        trip.Run(shapes);
    };
    // Comes last so that the host updates its actions with the runner already set.
    host.updateDialogActions();
}
