#pragma once

#include "ui/device/widgets/PendantBindingPanel.h"

#include <memory>

namespace Ui {
class PendantControlWidget;
}

// Whether a phone pendant may control the device, and the button that starts
// pairing one (the owner shows the code).
class PendantControlWidget : public PendantBindingPanel
{
    Q_OBJECT
public:
    explicit PendantControlWidget(QWidget* parent = nullptr);
    ~PendantControlWidget() override;

    void SetDevice(UserDeviceDef* device) override;
    // Stores the switch in the device; true when it changed.
    bool Apply() override;

private:
    std::unique_ptr<Ui::PendantControlWidget> ui;
    UserDeviceDef* device = nullptr;
};
