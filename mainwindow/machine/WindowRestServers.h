#pragma once

#include "core/AxisPosition.h"
#include "core/Point2.h"
#include "mainwindow/RestCommandRules.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class Preferences;
class QWidget;

// The window's side of the local REST servers: the bridge and the three
// managers made once, published in theApp and owned by the window; the
// pairings they report; the port hand-over to a sibling instance; and the
// REST commands, which reach the window through its actions and are answered
// on the bridge.
class WindowRestServers : public QObject
{
    Q_OBJECT

public:
    struct Actions
    {
        // The window's preferences: the import options, the device list and
        // the firewall answer.
        std::function<Preferences*()> preferences;
        // Where an import without both X and Y lands.
        std::function<Point2()> viewCentre;
        // The file imported at target, anchored there; true when imported.
        std::function<bool(const QString& path, const Point2& target, const RestImportAnchor& anchor)>
            importFile;
        // The project opened as the window's own; true when it is open now.
        std::function<bool(const QString& path)> openProject;
        // The job started as the job-control dock's Start would.
        std::function<void()> startJob;
    };

    // The window parents the servers and the dialogs they ask.
    WindowRestServers(Actions actions, QWidget* window);

    // The bridge and the managers, then the application API and the
    // device's API started; once only. False when they were set up before.
    bool SetUp();
    bool IsSetUp() const { return setUp; }
    // Asks for the network firewall rule once a run after the settings
    // window closed, while the application API runs; set with the servers.
    std::function<void()> checkFirewallPrompt;

    // After a device switch: the pendant server stops, the device's own API
    // follows the new device.
    void RestartForDevice();
    // The running servers start again on their ports: network access was
    // turned on or off. A port yielded to a sibling stays with the sibling.
    void RestartForNetworkAccess();
    // Asks again to set up the firewall, the user's earlier "no" forgotten.
    void RepairFirewall();

    // The REST commands, each answered on the bridge when it is there.
    // Imports at the position's point, anchored by origin, when both X and Y
    // are given; otherwise at the view centre.
    void ImportFile(
        const QString& filePath, bool groupShapes, const ToolPosition& position, const QString& origin);
    void OpenFile(const QString& filePath);
    void StartJob();

private:
    Preferences* Prefs() const { return actions.preferences ? actions.preferences() : nullptr; }
    void PairPendant(const QString& secret, const QString& url);
    void YieldAppApiPort();

    Actions actions;
    QWidget* window = nullptr;
    bool setUp = false;
};
