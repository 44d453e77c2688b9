#pragma once

#include "machine/widgets/CNCProbeWizardStepBase.h"

#include <memory>

class ProbeSequence;
class QDoubleSpinBox;
class QNumEntry;
class cncProbeDef;
namespace Ui {
class CNCProbeWizardExecute;
}

// The wizard's last page: the probing parameters of the working probe and
// the actions that run the jobs (the X and Y edges, the Z surface, the tool
// length, or all selected axes in the order Z, X, Y and back to the start).
// The fields are loaded from the working probe on entering and written back
// before every refresh and action. Each action refuses while the device
// reports an alarm, then waits for its job behind a cancellable popup
// without blocking the event loop.
class CNCProbeWizardExecute : public CNCProbeWizardStepBase
{
    Q_OBJECT

public:
    CNCProbeWizardExecute(cncProbeDef* probe, CNCProbeWizardWidget* wizard);
    ~CNCProbeWizardExecute() override;

    void updateTexts() override;
    void activate() override;

    void applyFields();
    void loadFields();
    void setXYButtonsEnabled(bool enabled);
    bool checkDeviceAlarm();
    // Shows a popup with the text while the protocol is busy; false when the
    // connection was lost (after "Comms Error." under the title) or the user
    // cancelled.
    bool waitForProbeJob(const QString& text, const QString& failureTitle);

    bool zProbed() const { return m_zProbed; }

public slots:
    void probeXPos();
    void probeXNeg();
    void probeYPos();
    void probeYNeg();
    void probeZ();
    void probeTool();
    void probeAll();
    void updateInstructions();

private:
    void configureFields();
    void probeEdge(char axis, int direction);
    std::unique_ptr<ProbeSequence> sequence();
    float toolDiameter() const;
    bool zZeroAtBottom() const;
    void settle();
    void setRow(QWidget* label, QWidget* field, bool visible);
    float speedToStore(const QDoubleSpinBox* box, int index) const;

    std::unique_ptr<Ui::CNCProbeWizardExecute> ui;
    cncProbeDef* m_probe;
    bool m_zProbed = false;
    // Speeds as stored and as shown when the fields were loaded: a speed
    // above its field's maximum is kept unless the user changed the field.
    float m_loadedSpeed[3] = { 0, 0, 0 };
    double m_shownSpeed[3] = { 0, 0, 0 };
};
