/*
 * Keeps one unowned host pointer; install replaces it, and null clears it.
 */
#include "controls/MainWindowPanelHost.h"

namespace {

MainWindowPanelHost* installedHost = nullptr;

} // namespace

MainWindowPanelHost* MainWindowPanelHost::instance()
{
    return installedHost;
}

void MainWindowPanelHost::install(MainWindowPanelHost* host)
{
    installedHost = host;
}
