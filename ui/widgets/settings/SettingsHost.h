#pragma once

// What the settings window needs of the main window, which sits above it:
// previews of the font and tool-button sizes, reloading the SHX fonts, the
// REST servers and the restart question. The main window installs itself;
// without a host these calls do nothing.
class SettingsHost
{
public:
    virtual ~SettingsHost() = default;

    virtual void ApplyFontScale(float fontSize) = 0;
    virtual void ApplyToolButtonSize(int size) = 0;
    virtual void ReloadShxFonts() = 0;
    // Network access of the application API changed: restart its servers
    // (the application server on port 19521 when it runs, the current
    // device's server for its device).
    virtual void RestartRestServers() = 0;
    // Asks whether to restart now (never forced).
    virtual void RequestRestart() = 0;

    static SettingsHost* current();
    // Not owned; null removes it.
    static void setCurrent(SettingsHost* host);
};
