#pragma once

#include "controls/ControlWidgetBase.h"

#include <memory>
#include <optional>

class CNCJogWidget;
class EasyFloatWidget;
class CNCPositionWidget;
class CNCZeroWidget;
class EasySpeedWidget;
class PositionDisplayWidget;
class QTimer;
class SpeedOverrideWidget;
class UserDeviceDef;
namespace Ui {
class CNCControlWidget;
}

// The machine control panel: machine and workpiece read-outs, the jog
// speeds and the control units, probing and zeroing, and the Jog, Go To and
// Override tabs. It keeps no machine state: it mirrors the tool model and
// sends every action to the machine-control object.
//
// An owner calls connectSignals once, then UpdateUnitLabels,
// ToolSettingsChanged with the panel itself, UpdateForDevice and SetIconSizes.
class CNCControlWidget : public ControlWidgetBase
{
    Q_OBJECT

public:
    static constexpr int MaxSpindleSpeed = 60000;
    enum Tab
    {
        JogTab = 0,
        GoToTab = 1,
        OverrideTab = 2
    };

    explicit CNCControlWidget(QWidget* parent = nullptr);
    ~CNCControlWidget() override;

    void ToolSettingsChanged(void* sender) override;
    void onMachinePosition(const AxisPosition& position) override;
    void connectSignals() override;

    void UpdateUnitLabels();
    // Enables the machine sections for a device and fits them to its protocol.
    void UpdateForDevice(const UserDeviceDef* device);
    // With a Grbl-family protocol a job brings the Override tab forward and
    // hides the all-outputs-off button; only a change of the flag does.
    void setJobRunning(bool running);
    // A jog speed of 0 runs at the controller's maximum rate (mm/s): the
    // fields say so, with the rate that is sent; 0 when unknown.
    void ShowMaximumJogRates(float xyRate, float zRate);
    void ShowHomingOff(bool off);
    // The controller reports its alarm lock: the jogs and go-to moves send
    // nothing and say why; Home and Stop stay.
    void ShowMotionLocked(bool locked);
    void RebuildUnitsChooser();
    void SetIconSizes(const QSize& jogIcon, const QSize& smallIcon);
    // Both override read-outs from the machine-control object's percentages.
    void UpdateOverrideLabels();

    CNCJogWidget* jogWidget() const;
    CNCPositionWidget* positionWidget() const;
    CNCZeroWidget* zeroWidget() const;
    EasySpeedWidget* xySpeed() const { return m_xySpeed; }
    EasySpeedWidget* zSpeed() const { return m_zSpeed; }
    SpeedOverrideWidget* feedOverride() const { return m_feedOverride; }
    SpeedOverrideWidget* spindleOverride() const { return m_spindleOverride; }
    PositionDisplayWidget* machineReadout() const { return m_machineReadout; }
    PositionDisplayWidget* workpieceReadout() const { return m_workpieceReadout; }
    bool jobRunning() const { return m_jobRunning; }

public slots:
    void _onXYSpeedValueChanged(float value);
    void _onZSpeedValueChanged(float value);
    void _onCboControlUnitsChanged(int index);
    void _onPbProbingClicked();
    void _onPbAuxStopClicked();
    void _onSbSpindleSpeedValueChanged(int value);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslate();
    void refreshReadouts();
    // Shows a stored value (millimetres, or millimetres per second) scaled
    // into the field; what to store instead when the field could not hold it.
    std::optional<float> showStored(EasyFloatWidget* field, float stored, float scale) const;

    std::unique_ptr<Ui::CNCControlWidget> ui;
    SpeedOverrideWidget* m_feedOverride = nullptr;
    SpeedOverrideWidget* m_spindleOverride = nullptr;
    PositionDisplayWidget* m_machineReadout = nullptr;
    PositionDisplayWidget* m_workpieceReadout = nullptr;
    EasySpeedWidget* m_xySpeed = nullptr;
    EasySpeedWidget* m_zSpeed = nullptr;
    QTimer* m_refreshTimer = nullptr;
    bool m_rebuilding = false;
    // The fields have the ranges of the control units (UpdateUnitLabels):
    // before, a value they clamp says nothing.
    bool m_unitsShown = false;
    bool m_jobRunning = false;
};
