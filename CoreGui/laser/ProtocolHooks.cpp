/*
 * Connects preferences and project code to the current protocol; the hooks look up theApp.protocol
 * when they fire, so replacing the protocol needs no new installation.
 */
#include "CoreGui/laser/ProtocolHooks.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/PreferencesStorage.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "project/RotaryConfigs.h"

void InstallProtocolHooks()
{
    SetCurrentDeviceClearedHook([] {
        if (theApp.protocol) theApp.protocol->SetDevice(nullptr);
    });
}

void ConnectProjectToProtocol(Project& project)
{
    project.applyGantryRotary = [](const GantryRotaryConfig& rotary) {
        if (theApp.protocol)
            theApp.protocol->SetRotarySettings(
                rotary.enabled, rotary.axis, rotary.stepsPerRotation, rotary.diameter);
    };
}

void ShareProjectStockWithProtocol(const CNCProjectSetup* setup)
{
    // The cast also accepts subclasses and gives null for other protocols. The pointer is stored,
    // not copied, so setup must outlive its use there.
    if (auto* custom = qobject_cast<Protocol_GCode_Custom*>(theApp.protocol)) custom->stockSetup = setup;
}
