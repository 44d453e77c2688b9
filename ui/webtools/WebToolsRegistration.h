#pragma once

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
WebToolWindow* MakeWebTool(const QString& name, const QUrl& url, const QStringList& allowedDomains,
    const QString& userAgentSuffix, bool allowAll, QWidget* parent);
void InitWebToolsResources();
