#include "ui/device/widgets/ProjectSetupHost.h"

namespace {

ProjectSetupHost* installedHost = nullptr;

} // namespace

ProjectSetupHost* ProjectSetupHost::instance()
{
    return installedHost;
}

void ProjectSetupHost::install(ProjectSetupHost* host)
{
    installedHost = host;
}
