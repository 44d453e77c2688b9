#pragma once

#include "machine/widgets/CNCProbeWizardWidget.h"

#include <QDialog>

#include <memory>

namespace Ui {
class CNCProbeWizardDialog;
}

// The modal probing wizard over a device's probe library. After it was
// accepted the caller reads the working probe and the axis selection from
// the wizard widget.
class CNCProbeWizardDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CNCProbeWizardDialog(ProbeLibrary* library, QWidget* parent = nullptr);
    ~CNCProbeWizardDialog() override;

    CNCProbeWizardWidget* wizard() const { return m_wizard; }

    // Starts on the first probe of the type in name order; false without a
    // current device or without such a probe.
    bool selectFirstProbeOfType(int type);

private:
    std::unique_ptr<Ui::CNCProbeWizardDialog> ui;
    ProbeLibrary* m_library;
    CNCProbeWizardWidget* m_wizard;
};
