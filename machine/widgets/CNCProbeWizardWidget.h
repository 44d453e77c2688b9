#pragma once

#include "cnc/cncProbeDef.h"
#include "core/AxisPosition.h"

#include <QMap>
#include <QWidget>

#include <memory>

class CNCProbeWizardExecute;
class CNCProbeWizardJog;
class CNCProbeWizardSelectAxes;
class CNCProbeWizardSelectProbe;
class CNCProbeWizardStepBase;
class QPushButton;
namespace Ui {
class CNCProbeWizardWidget;
}

using ProbeLibrary = QMap<QString, cncProbeDef>;

// The probing wizard's frame: four pages (probe, axes, jog, probing) in a
// stack with Previous and Next. The pages share the working probe, a copy of
// the library probe chosen first and edited on the way, and the axis
// selection (valid axes are selected; x and y hold the direction, z -1),
// both read by the caller after the wizard finished.
class CNCProbeWizardWidget : public QWidget
{
    Q_OBJECT

public:
    // The library is not owned and must outlive the wizard.
    explicit CNCProbeWizardWidget(ProbeLibrary* library, QWidget* parent = nullptr);
    ~CNCProbeWizardWidget() override;

    ProbeLibrary* probeLibrary() const { return m_library; }
    cncProbeDef& workingProbe() { return m_probe; }
    AxisPosition& axisSelection() { return m_axes; }
    int currentIndex() const { return m_currentIndex; }
    CNCProbeWizardStepBase* currentStep() const;
    CNCProbeWizardSelectProbe* probePage() const { return m_selectProbe; }
    CNCProbeWizardSelectAxes* axesPage() const { return m_selectAxes; }
    CNCProbeWizardJog* jogPage() const { return m_jog; }
    CNCProbeWizardExecute* probingPage() const { return m_execute; }
    QPushButton* nextButton() const;
    QPushButton* previousButton() const;

signals:
    void finished();

public slots:
    void goNext();
    void goPrevious();
    void _onNextEnabledRequest(bool enabled);
    void _onPrevEnabledRequest(bool enabled);
    void _onShowNext(bool show);

private:
    void addStep(CNCProbeWizardStepBase* step);
    void showCurrentStep();

    std::unique_ptr<Ui::CNCProbeWizardWidget> ui;
    ProbeLibrary* m_library;
    cncProbeDef m_probe;
    AxisPosition m_axes;
    int m_currentIndex = 0;
    QList<CNCProbeWizardStepBase*> m_steps;
    CNCProbeWizardSelectProbe* m_selectProbe = nullptr;
    CNCProbeWizardSelectAxes* m_selectAxes = nullptr;
    CNCProbeWizardJog* m_jog = nullptr;
    CNCProbeWizardExecute* m_execute = nullptr;
};
