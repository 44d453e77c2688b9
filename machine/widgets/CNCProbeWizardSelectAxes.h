#pragma once

#include "machine/widgets/CNCProbeWizardStepBase.h"

#include "core/AxisPosition.h"

#include <QImage>

#include <memory>

class QCheckBox;
class cncProbeDef;
namespace Ui {
class CNCProbeWizardSelectAxes;
}

// The wizard's axes page: +X, +Y and -Z over a picture of the probe block.
// The -X and -Y boxes stay hidden and only carry a stored negative direction.
// The boxes are loaded from the probe each time another probe was chosen (or
// after a forward step), so going back and forth keeps the user's ticks.
class CNCProbeWizardSelectAxes : public CNCProbeWizardStepBase
{
    Q_OBJECT

public:
    CNCProbeWizardSelectAxes(cncProbeDef* probe, CNCProbeWizardWidget* wizard);
    ~CNCProbeWizardSelectAxes() override;

    void updateTexts() override;
    void activate() override;
    bool acceptNext() override;
    bool isSkipped() override;

    void updateDiagram();
    QCheckBox* box(const char* name) const;
    // The composed picture last shown.
    QImage diagram() const;

public slots:
    void _onBtnAllAxes(bool checked = false);
    void _onCbXPosStateChanged(int state);
    void _onCbXNegStateChanged(int state);
    void _onCbYPosStateChanged(int state);
    void _onCbYNegStateChanged(int state);
    void _onCbZPosStateChanged(int state);

private:
    void untick(QCheckBox* other, int state);

    std::unique_ptr<Ui::CNCProbeWizardSelectAxes> ui;
    cncProbeDef* m_probe;
    AxisPosition m_selection;
    QString m_loadedName;
    bool m_updating = false;
};
