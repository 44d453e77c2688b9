#include "net/rest/AppApiManager.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "net/rest/RestFirewall.h"

AppApiManager::AppApiManager(RestBridge* bridge, QObject* parent)
    : RestApiManagerBase(RestServerKind::AppApi, bridge, parent)
    , firewallRuleExists(&RestFirewallRuleExists)
{
}

void AppApiManager::checkFirewallPrompt()
{
    Preferences* prefs = theApp.preferences;
    if (firewallPromptShown || !prefs || !prefs->RestAllowNetwork || prefs->FirewallSetupDeclined) return;
    if (firewallRuleExists && firewallRuleExists()) return;
    if (!askFirewallSetup) return;
    firewallPromptShown = true;
    if (askFirewallSetup() == 1) {
        prefs->FirewallSetupDeclined = true;
        sendLaserEvent(LE_UNITS_CHANGED);
    }
}
