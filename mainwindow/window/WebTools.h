#pragma once

#include "mainwindow/window/SemiModalWindow.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ActionRegistry;
class Core_WebToolsLoader;
class Preferences;
class QAction;
class QIcon;
class QMainWindow;
class QMenu;
class QUrl;
class QWidget;
class Shape;
class WebToolsMenu;
class WebToolWindow;

// What the web tools need of the window beyond the window itself: the
// import of a page's download and the shapes the nest page gets.
class WebToolsHost
{
public:
    virtual ~WebToolsHost() = default;

    // A design file a tool's page downloaded, imported at the centre of the
    // design view as one undo step.
    virtual void importWebToolDownload(const QString& path) = 0;
    // The shapes SVG nest is handed: the selection, or with none the current
    // page's shapes.
    virtual QList<Shape*> svgNestShapes() const = 0;
    // The commands whose service came or went are enabled again.
    virtual void updateDialogActions() = 0;
};

// The Web Tools menu and the browser windows of its tools over the main
// window: the third-party notice before a tool's page, the semi-modal tool
// window, the import of its downloads, the documentation window, the manage
// dialog and the SVG nest command. The menu ("menuWeb_Tools") and the manage
// action ("actManageWebTools") are the window's, found in its registry.
class WebTools : public QObject
{
public:
    WebTools(WebToolsHost& host, QMainWindow& window, Preferences& preferences, ActionRegistry& actions);
    ~WebTools() override;

    // The kept web-tools list (not owned), for the official tools.
    void SetLoader(Core_WebToolsLoader* loader) { this->loader = loader; }

    // Builds the menu again from the kept index and the user's list; the
    // tool windows go with their entries. Nothing while the window closes
    // or without the menu.
    void Rebuild();
    const WebToolsMenu& Menu() const { return *menu; }

    // Opens the tool of the menu by name, after the third-party notice when
    // the tool's window has not accepted the current one yet.
    void Open(const QString& name);

    // The documentation in a browser window of its own (no notice, not
    // semi-modal); one window, reused while it exists.
    void OpenDocumentation(const QString& title);

    // A new tool window over the main window whose downloads are imported;
    // null without makeWebTool.
    WebToolWindow* Create(const QString& name, const QUrl& url, const QStringList& allowedDomains,
        const QString& userAgentSuffix, const QIcon& icon, bool allowAll);
    // Only files the import reads as designs or projects go in.
    void HandleDownload(const QString& path);

    // Shows the window semi-modally: the rest of the main window but the
    // design view is disabled until it closes. Nothing while one shows.
    void ShowToolWindow(WebToolWindow* window);
    void EndToolWindow() { toolWindows.End(); }
    QWidget* ToolWindow() const { return toolWindows.Shown(); }
    QWidget* DocumentationWindow() const { return documentationWindow; }

    // The manage dialog; an accepted list replaces the user's tools, is
    // saved and rebuilds the menu.
    void Manage();

    // Hands the selection (or the page) to the nest page after the same
    // notice, remembered apart from the tools' acceptance.
    void SvgNest();
    // Sets runSvgNest to the round trip through the external nesting page.
    void InstallSvgNest();

    // The answer to the notice; true when the user agreed.
    static bool AskThirdPartyNotice();

    // Makes a tool's browser window (name, start page, allowed domains, user
    // agent suffix, allow all, parent); while null no tool window opens and
    // the menu's tools are disabled (Rebuild after setting it).
    std::function<WebToolWindow*(const QString& name, const QUrl& url, const QStringList& allowedDomains,
        const QString& userAgentSuffix, bool allowAll, QWidget* parent)>
        makeWebTool;

    // Hands the shapes to the external nesting page and brings the result
    // back; while null the command stays disabled.
    std::function<void(const QList<Shape*>& shapes)> runSvgNest;

private:
    WebToolsHost& host;
    QMainWindow& window;
    Preferences& preferences;
    ActionRegistry& actions;
    Core_WebToolsLoader* loader = nullptr;
    std::unique_ptr<WebToolsMenu> menu;
    QAction* documentation = nullptr;
    QPointer<QWidget> documentationWindow;

    // The shown tool window and the context of its connections; declared
    // last, it goes first, before the windows that the menu deletes could
    // still call.
    SemiModalWindow toolWindows;
};
