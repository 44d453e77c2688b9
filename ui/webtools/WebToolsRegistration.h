#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;
class WebToolWindow;

// The web tools' windows as the program hands them to the main window: the
// manage dialog under its dialog name, and the maker of a tool's browser
// window. Both register the pictures of the windows first.
void RegisterWebToolsDialogs();
void UnregisterWebToolsDialogs();
// Null, after telling the user why, when the web engine would refuse to start.
WebToolWindow* MakeWebTool(const QString& name, const QUrl& url, const QStringList& allowedDomains,
    const QString& userAgentSuffix, bool allowAll, QWidget* parent);
// The web engine ends the whole program when it starts as the administrator
// (root) with its sandbox on; the user can only switch the sandbox off with
// QTWEBENGINE_DISABLE_SANDBOX or the "--no-sandbox" engine flag.
bool WebEngineRefusesToStart(
    bool runsAsRoot, const QByteArray& disableSandbox, const QByteArray& engineFlags);
bool WebEngineRefusesToStartHere();
void InitWebToolsResources();
