#pragma once

#include "machine/widgets/CNCProbeWizardStepBase.h"

#include <memory>

class CNCControlWidget;
class cncProbeDef;
namespace Ui {
class CNCProbeWizardJog;
}

// The wizard's jog page: the machine control panel without its zero panel and
// probing button, to bring the tool to the probe. Tool length probes sit at a
// fixed place, so their runs pass over it.
class CNCProbeWizardJog : public CNCProbeWizardStepBase
{
    Q_OBJECT

public:
    CNCProbeWizardJog(cncProbeDef* probe, CNCProbeWizardWidget* wizard);
    ~CNCProbeWizardJog() override;

    void updateTexts() override;
    bool isSkipped() override;

    CNCControlWidget* controlWidget() const;

private:
    std::unique_ptr<Ui::CNCProbeWizardJog> ui;
    cncProbeDef* m_probe;
};
