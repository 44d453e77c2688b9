#pragma once

#include "core/ToolSettings.h"
#include "core/ToolState.h"

#include <QObject>
#include <QSet>

class ToolSettingsListener;

// The one picture of the machine head: the reported state and the requested
// settings. Changes with a sender reach the main window as application events
// (1050 settings, 1051 state); the state's changes arrive on the GUI thread
// queued when a stream thread made them.
class ToolModel : public QObject
{
    Q_OBJECT

public:
    ToolModel();

    ToolState& state() { return state_; }
    const ToolState& state() const { return state_; }
    ToolSettings& settings() { return settings_; }
    const ToolSettings& settings() const { return settings_; }

    void AddListener(ToolSettingsListener* widget);
    void RemoveListener(ToolSettingsListener* widget);
    void NotifyListeners(void* sender);
    const QSet<ToolSettingsListener*>& listeners() const { return listeners_; }

    // Back to the initial values when the device is closed; no signal, no event.
    void Reset();

public slots:
    void _onSettingsChanged(void* sender);
    void _onStateChanged(void* sender);

private:
    ToolState state_;
    ToolSettings settings_;
    QSet<ToolSettingsListener*> listeners_;
};

// Connects the model's parts to its slots; called once before the main window exists.
void ConnectToolModel(ToolModel& model);
