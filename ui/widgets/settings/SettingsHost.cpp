#include "ui/widgets/settings/SettingsHost.h"

namespace {
SettingsHost* installedHost = nullptr;
}

SettingsHost* SettingsHost::current()
{
    return installedHost;
}

void SettingsHost::setCurrent(SettingsHost* host)
{
    installedHost = host;
}
