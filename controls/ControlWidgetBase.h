#pragma once

#include "core/ToolSettingsListener.h"

#include <QWidget>

struct AxisPosition;

// The base of the machine control panels: every living panel is a listener
// of the tool model, which tells all of them when the jog settings change.
// The panel leaves the listener set in this destructor, before its child
// widgets are destroyed, so no notification reaches a half-destroyed panel.
class ControlWidgetBase : public QWidget, public ToolSettingsListener
{
    Q_OBJECT

public:
    explicit ControlWidgetBase(QWidget* parent = nullptr);
    ~ControlWidgetBase() override;

    // Refreshes the panel from the tool settings, skipping the sender's own control.
    void ToolSettingsChanged(void* sender) override = 0;
    // Shows the position in the machine read-out.
    virtual void onMachinePosition(const AxisPosition& position) = 0;
    // Makes the connections; called once after construction.
    virtual void connectSignals() = 0;
};
