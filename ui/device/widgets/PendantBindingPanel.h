#pragma once

#include <QWidget>

class UserDeviceDef;

// The phone pendant binding shown on a device's extensions tab. The pendant
// widget derives from this; until one is installed the tab shows this empty
// base, which binds nothing and reports no change.
class PendantBindingPanel : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual void SetDevice(UserDeviceDef* device) { Q_UNUSED(device); }
    // Writes the panel's changes into the device; true when the binding changed.
    virtual bool Apply() { return false; }

signals:
    void bindRequested(UserDeviceDef* pUserDevice);
};
