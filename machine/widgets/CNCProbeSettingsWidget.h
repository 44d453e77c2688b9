#pragma once

#include "cnc/cncProbeDef.h"

#include <QWidget>

#include <memory>

class QDoubleSpinBox;
namespace Ui {
class CNCProbeSettingsWidget;
}

// The fields of one probe in the probe library: the rows its kind uses, in
// the control-panel units. The name is shown, not edited.
class CNCProbeSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CNCProbeSettingsWidget(QWidget* parent = nullptr);
    ~CNCProbeSettingsWidget() override;

    void SetProbe(const cncProbeDef& probe);
    // The shown probe read back in millimetres and millimetres per second;
    // values of hidden rows are left absent.
    cncProbeDef GetProbe() const;

private:
    void configureFields();
    float speedToStore(const QDoubleSpinBox* box, int index) const;

    std::unique_ptr<Ui::CNCProbeSettingsWidget> ui;
    cncProbeDef m_probe;
    // See CNCProbeWizardExecute: unedited speeds keep their stored value.
    float m_loadedSpeed[3] = { 0, 0, 0 };
    double m_shownSpeed[3] = { 0, 0, 0 };
};
