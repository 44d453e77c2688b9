/*
 * Builds the machine control panel and keeps it in step with the tool model, the protocol and the
 * control units, all reached through theApp. An edit goes from a field's signal to a slot that
 * converts it to millimetres per second and stores it in the tool settings, naming the panel as
 * sender; ToolSettingsChanged shows stored values in the fields and skips those of the sender.
 * Positions arrive on two paths: a timer that reads the tool state, and onMachinePosition. The
 * panel's own signals are wired in connectSignals, and clamped values are stored back only after
 * UpdateUnitLabels has run.
 */
#include "machine/widgets/CNCControlWidget.h"
#include "ui_CNCControlWidget.h"

#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "app/UserDeviceDef.h"
#include "controls/EasyDistanceWidget.h"
#include "controls/EasySpeedWidget.h"
#include "controls/PositionDisplayWidget.h"
#include "controls/SpeedOverrideWidget.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "machine/ControlUnits.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/CNCJogWidget.h"
#include "machine/widgets/CNCPositionWidget.h"
#include "machine/widgets/CNCZeroWidget.h"
#include "machine/widgets/MachineWidgetResources.h"
#include "machine/widgets/RunProbeWizard.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QStyle>
#include <QTimer>

#include <cmath>
#include <optional>

namespace {

constexpr int kRefreshMs = 500;

// An axis without a known value becomes nullopt and not 0, so that the read-out can tell it from a
// real zero.
std::optional<float> axisValue(const AxisPosition::Axis& axis)
{
    return axis.hasValue ? std::optional<float>(axis.value) : std::nullopt;
}

void showPosition(PositionDisplayWidget* readout, const AxisPosition& position)
{
    readout->setPosition(axisValue(position.x), axisValue(position.y), axisValue(position.z));
}

// Press-and-hold is offered where the protocol supports it; a Grbl-style
// controller also needs its jog command and the device must not have it off.
bool continuousOffered(Protocol& protocol, const UserDeviceDef& device)
{
    // A protocol of another class goes straight to the last line, so the jog command setting has
    // no effect on it.
    if (auto* gcode = dynamic_cast<Protocol_GCode_Base*>(&protocol)) {
        bool jogCommand = true;
        ReadJsonBool(device.Settings, QLatin1StringView("EnableGrblJCommand"), jogCommand);
        return gcode->SupportsJogCommand() && jogCommand && protocol.SupportsContinuousJog();
    }
    return protocol.SupportsContinuousJog();
}

} // namespace

CNCControlWidget::CNCControlWidget(QWidget* parent)
    : ControlWidgetBase(parent)
    , ui(std::make_unique<Ui::CNCControlWidget>())
{
    InitMachineWidgetResources();
    ui->setupUi(this);

    // Both read-outs start without a title. It contains the unit's abbreviation, so retranslate
    // sets it at the end of the constructor and UpdateUnitLabels renews it.
    m_machineReadout = new PositionDisplayWidget(QString(), this);
    m_workpieceReadout = new PositionDisplayWidget(QString(), this);
    m_machineReadout->setObjectName(QStringLiteral("machineReadout"));
    m_workpieceReadout->setObjectName(QStringLiteral("workpieceReadout"));
    ui->panelLayout->insertWidget(0, m_machineReadout);
    ui->panelLayout->insertWidget(1, m_workpieceReadout);

    m_xySpeed = new EasySpeedWidget(tr("Speed: XY"), { 4, 16, 25, 42 }, { 250, 800, 1500, 2500 },
        { 0.2f, 0.5f, 1, 16 }, { 10, 30, 60, 100 }, 1, this);
    m_zSpeed = new EasySpeedWidget(QStringLiteral("Z:"), { 1, 4, 16, 25 }, { 100, 250, 800, 1500 },
        { 0.1f, 0.2f, 0.5f, 1 }, { 5, 10, 30, 60 }, 1, this);
    m_xySpeed->setObjectName(QStringLiteral("xySpeed"));
    m_zSpeed->setObjectName(QStringLiteral("zSpeed"));
    m_xySpeed->setShowUnits(false);
    m_zSpeed->setShowUnits(false);
    ui->speedRow->insertWidget(0, m_xySpeed);
    ui->speedRow->insertWidget(1, m_zSpeed);

    m_feedOverride = new SpeedOverrideWidget(2, tr("Feed:"), ui->tabOverride);
    m_spindleOverride = new SpeedOverrideWidget(2, tr("Spindle:"), ui->tabOverride);
    m_feedOverride->setObjectName(QStringLiteral("feedOverride"));
    m_spindleOverride->setObjectName(QStringLiteral("spindleOverride"));
    ui->overrideRow->insertWidget(0, m_feedOverride);
    ui->overrideRow->insertWidget(1, m_spindleOverride);
    // The two insertions push what the form had in this row to index 2 and beyond; equal stretch
    // gives the first three columns the same share of the width.
    for (int column = 0; column < 3; ++column)
        ui->overrideRow->setStretch(column, 1);
    ui->overrideColumn->setContentsMargins(0, style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing), 0, 0);

    ui->sbSpindleSpeed->setMaximum(MaxSpindleSpeed);
    ui->cboControlUnits->installEventFilter(this);
    m_refreshTimer = new QTimer(this);
    // A coarse timer may be about 5% off, some 25 ms here, which does not matter for a read-out.
    // It stands still until connectSignals starts it.
    m_refreshTimer->setTimerType(Qt::CoarseTimer);
    m_refreshTimer->setInterval(kRefreshMs);
    retranslate();
}

// Defined here, where the Ui class is complete; the header only declares it, and the unique_ptr
// could not delete it there.
CNCControlWidget::~CNCControlWidget() = default;

CNCJogWidget* CNCControlWidget::jogWidget() const
{
    return ui->jogWidget;
}

CNCPositionWidget* CNCControlWidget::positionWidget() const
{
    return ui->positionWidget;
}

CNCZeroWidget* CNCControlWidget::zeroWidget() const
{
    return ui->zeroWidget;
}

// A second call would connect the signals again, and one click would then run its slot twice.
void CNCControlWidget::connectSignals()
{
    connect(m_xySpeed, &EasyFloatWidget::valueChanged, this, &CNCControlWidget::_onXYSpeedValueChanged);
    connect(m_zSpeed, &EasyFloatWidget::valueChanged, this, &CNCControlWidget::_onZSpeedValueChanged);
    // The override widgets and the output buttons are wired to the machine-control object just
    // here, so it has to exist before this call; without it they stay unconnected.
    if (Core_MachineControl* control = TheMachineControl) {
        using MC = Core_MachineControl;
        connect(m_feedOverride, &SpeedOverrideWidget::overrideRequested, control, &MC::OverrideSpeed_clicked);
        connect(
            m_spindleOverride, &SpeedOverrideWidget::overrideRequested, control, &MC::OverridePower_clicked);
        connect(control, &MC::speedOverridePercentUpdated, m_feedOverride, &SpeedOverrideWidget::setPercent);
        connect(
            control, &MC::powerOverridePercentUpdated, m_spindleOverride, &SpeedOverrideWidget::setPercent);
        connect(ui->pbSpindle, &QPushButton::clicked, control, &MC::OverrideSpindle_clicked);
        connect(ui->pbCoolant, &QPushButton::clicked, control, &MC::OverrideCoolant_clicked);
        connect(ui->pbVacuum, &QPushButton::clicked, control, &MC::OverrideVacuum_clicked);
    }
    connect(ui->cboControlUnits, &QComboBox::currentIndexChanged, this,
        &CNCControlWidget::_onCboControlUnitsChanged);
    connect(ui->pbProbing, &QPushButton::clicked, this, &CNCControlWidget::_onPbProbingClicked);
    connect(
        ui->sbSpindleSpeed, &QSpinBox::valueChanged, this, &CNCControlWidget::_onSbSpindleSpeedValueChanged);
    connect(ui->pbAuxStop, &QPushButton::clicked, this, &CNCControlWidget::_onPbAuxStopClicked);
    jogWidget()->Connect();
    positionWidget()->Connect();
    zeroWidget()->Connect();
    RebuildUnitsChooser();
    connect(m_refreshTimer, &QTimer::timeout, this, &CNCControlWidget::refreshReadouts);
    m_refreshTimer->start();
}

// Polling keeps the workpiece read-out current to about half a second. onMachinePosition updates
// the machine read-out alone, between the ticks.
void CNCControlWidget::refreshReadouts()
{
    const ToolState& state = theApp.toolModel.state();
    showPosition(m_workpieceReadout, state.GetPosition(OT_WORKPIECE));
    showPosition(m_machineReadout, state.GetPosition(OT_MACHINE));
}

void CNCControlWidget::onMachinePosition(const AxisPosition& position)
{
    showPosition(m_machineReadout, position);
}

std::optional<float> CNCControlWidget::showStored(EasyFloatWidget* field, float stored, float scale) const
{
    const double shown = double(stored) * scale;
    field->setValue(float(shown));
    // Settings of no device yet are placeholders that move nothing.
    if (!m_unitsShown || !theApp.toolModel.settings().loadedFromDevice()) return std::nullopt;
    // The spin box rounds to its decimals, which is no difference; beyond
    // that it clamped the value to its range.
    const double halfStep = 0.5 * std::pow(10.0, -field->spinBox()->decimals());
    // With two decimals half a step is 0.005. A stored 1.234 shows as 1.23, a gap of 0.004, and
    // nothing is returned. A stored 0 in a field that starts at 0.1 shows 0.1, so 0.1 divided by
    // the scale is returned for storing. The factor 1.001 lets a value exactly halfway between two
    // steps pass despite floating-point error.
    if (std::abs(double(field->value()) - shown) <= halfStep * 1.001) return std::nullopt;
    return float(double(field->value()) / scale);
}

// The sender is the widget the change came from, and its fields are skipped so that an edit under
// way is not overwritten. The panel, the jog widget and the position widget are checked one by
// one: called with the panel itself, this leaves the two speed fields alone but still refreshes
// the jog steps, the continuous box and the position frame.
void CNCControlWidget::ToolSettingsChanged(void* sender)
{
    ToolSettings& settings = theApp.toolModel.settings();
    const UnitInfo& units = theApp.controlUnits;
    // A stored value that a field cannot hold (a jog step of 0 under the
    // field's least one, say) is stored as the field shows it: what the
    // panel says is what a click moves. Stored once every field shows, as
    // each store tells the panels again.
    std::optional<float> xySpeed, zSpeed, xyStep, zStep;
    if (sender != this) {
        // While fast jog is on the settings read 0; the fields keep their
        // values for when it is off again.
        const bool fast = settings.fastJog();
        if (!fast) {
            xySpeed = showStored(m_xySpeed, settings.xyJogSpeed(), units.speedScale);
            zSpeed = showStored(m_zSpeed, settings.zJogSpeed(), units.speedScale);
        }
        m_xySpeed->setEnabled(!fast);
        m_zSpeed->setEnabled(!fast);
    }
    CNCJogWidget* jog = jogWidget();
    if (sender != jog) {
        xyStep = showStored(jog->xyDistance(), settings.xyJogDistance(), units.distanceScale);
        zStep = showStored(jog->zDistance(), settings.zJogDistance(), units.distanceScale);
        {
            // Without the blocker setChecked would emit its signals, and showing the setting could
            // be taken for a user's click.
            const QSignalBlocker blocker(jog->continuousBox());
            jog->continuousBox()->setChecked(settings.continuousJog());
        }
        // The setting and what the protocol offers are kept apart: with the setting on and
        // continuousOffered false, the box stays checked but the buttons are told false.
        jog->_updateButtonStates(jog->continuousOffered && settings.continuousJog());
    }
    if (sender != positionWidget()) positionWidget()->ShowFrame(settings.positionFrame());
    RebuildUnitsChooser();
    // Each store names the widget that holds the field, this for the speeds and jog for the steps,
    // so the notification that follows skips the field just read.
    if (xySpeed) settings.setXYJogSpeed(*xySpeed, this);
    if (zSpeed) settings.setZJogSpeed(*zSpeed, this);
    if (xyStep) settings.setXYJogDistance(*xyStep, jog);
    if (zStep) settings.setZJogDistance(*zStep, jog);
}

void CNCControlWidget::UpdateUnitLabels()
{
    // From here on showStored may hand back a clamped value for storing. Earlier, the limit of a
    // range in other units could have replaced a good setting.
    m_unitsShown = true;
    m_xySpeed->updateUnits();
    m_zSpeed->updateUnits();
    jogWidget()->xyDistance()->updateUnits();
    jogWidget()->zDistance()->updateUnits();
    positionWidget()->UpdateUnitSuffixes();
    RebuildUnitsChooser();
    const QString abbreviation = theApp.controlUnits.abbreviation;
    m_machineReadout->setTitle(tr("Machine (%1):").arg(abbreviation));
    m_workpieceReadout->setTitle(tr("Workpiece (%1):").arg(abbreviation));
    m_machineReadout->refresh();
    m_workpieceReadout->refresh();
}

void CNCControlWidget::RebuildUnitsChooser()
{
    // Filling a combo box emits currentIndexChanged: the first addItem alone selects row 0.
    // Without this flag _onCboControlUnitsChanged would take that for the user's choice and switch
    // the units.
    m_rebuilding = true;
    QComboBox* chooser = ui->cboControlUnits;
    chooser->clear();
    for (int type : ControlUnitTypes()) {
        UnitInfo info;
        info.SetType(type);
        chooser->addItem(info.ModeLabel(), type);
    }
    const int current = chooser->findData(theApp.controlUnits.type);
    // findData gives -1 for a type that is not in the list; the row Qt selected during filling
    // then stays.
    if (current >= 0) chooser->setCurrentIndex(current);
    m_rebuilding = false;
}

void CNCControlWidget::_onCboControlUnitsChanged(int index)
{
    // An emptied chooser reports index -1, which has no data. For a real row the type comes from
    // the item's data, because a row number need not equal its type.
    if (m_rebuilding || index < 0) return;
    ChooseControlUnits(ui->cboControlUnits->itemData(index).toInt());
}

void CNCControlWidget::UpdateForDevice(const UserDeviceDef* device)
{
    const bool hasDevice = device != nullptr;
    CNCJogWidget* jog = jogWidget();
    zeroWidget()->setEnabled(hasDevice);
    jog->setEnabled(hasDevice);
    positionWidget()->setEnabled(hasDevice);
    Protocol* protocol = theApp.protocol;
    // Needs both. With a device but no protocol the sections are enabled above, while the zero
    // buttons, the Z jog and the continuous box keep their last state.
    if (hasDevice && protocol) {
        zeroWidget()->SetZeroable(protocol->CanZeroAxis(-1), protocol->CanZeroAxis(0),
            protocol->CanZeroAxis(1), protocol->CanZeroAxis(2));
        const bool z = protocol->SupportsZJog();
        // In Qt a child disabled by itself stays disabled when its parent is enabled again, so the
        // Z buttons are set on each call that has a protocol, to true as well as to false.
        jog->button("pbJogZPos")->setEnabled(z);
        jog->button("pbJogZNeg")->setEnabled(z);
        jog->continuousOffered = continuousOffered(*protocol, *device);
        const bool continuous = theApp.toolModel.settings().continuousJog();
        jog->continuousBox()->setVisible(jog->continuousOffered);
        {
            const QSignalBlocker blocker(jog->continuousBox());
            jog->continuousBox()->setChecked(continuous);
        }
        jog->_updateButtonStates(jog->continuousOffered && continuous);
    }
    if (!hasDevice) jog->continuousBox()->setVisible(false);
    positionWidget()->RebuildSavedPositions();
    ui->pbAuxStop->setVisible(true);
    // The tab depends on the protocol alone, its page on the device too: with a protocol but no
    // device the tab can be opened, but its controls are disabled.
    if (protocol) {
        ui->tabWidget->setTabEnabled(OverrideTab, true);
        UpdateOverrideLabels();
    } else {
        // Disabling the open tab would make the tab bar pick its neighbour.
        const bool wasOpen = ui->tabWidget->currentIndex() == OverrideTab;
        ui->tabWidget->setTabEnabled(OverrideTab, false);
        if (wasOpen) ui->tabWidget->setCurrentIndex(JogTab);
    }
    // After the tab: enabling a tab enables its page too.
    ui->tabOverride->setEnabled(hasDevice && protocol);
}

void CNCControlWidget::UpdateOverrideLabels()
{
    // A signal does not repeat what it sent before it was connected, so the current percentages
    // are fetched here. Without a machine-control object the read-outs keep what they show.
    if (const Core_MachineControl* control = TheMachineControl) {
        m_feedOverride->setPercent(control->speedOverridePercent());
        m_spindleOverride->setPercent(control->powerOverridePercent());
    }
}

void CNCControlWidget::setJobRunning(bool running)
{
    if (running == m_jobRunning) return;
    // Stored before the protocol is checked, so jobRunning is right for other protocols as well.
    // If the protocol changes during a job, the tab follows only at the next change of the flag.
    m_jobRunning = running;
    Protocol* protocol = theApp.protocol;
    // The tab changes only with the flag, so the user may pick another
    // during the job.
    if (!protocol || !protocol->IsGrblFamily()) return;
    ui->tabWidget->setCurrentIndex(running ? OverrideTab : JogTab);
    ui->pbAuxStop->setVisible(!running);
}

void CNCControlWidget::ShowMaximumJogRates(float xyRate, float zRate)
{
    const float scale = theApp.controlUnits.speedScale;
    for (const auto& [field, rate] : { std::pair { m_xySpeed, xyRate }, std::pair { m_zSpeed, zRate } }) {
        QDoubleSpinBox* box = field->spinBox();
        // Qt shows the special text instead of the number while the box is at its minimum, and an
        // empty text turns this off. For example, 100 mm/s at a scale of 60 and no decimals reads
        // "Max 6000". A rate or scale of 0 brings the number back.
        const QString text = rate > 0.0f && scale > 0.0f
            ? tr("Max %1").arg(QString::number(double(rate * scale), 'f', box->decimals()))
            : QString();
        // Setting the text makes the box rewrite what it displays, so this is done only when the
        // text differs.
        if (box->specialValueText() != text) box->setSpecialValueText(text);
    }
}

void CNCControlWidget::ShowHomingOff(bool off)
{
    jogWidget()->SetHomingOff(off);
}

void CNCControlWidget::ShowMotionLocked(bool locked)
{
    jogWidget()->SetMotionLocked(locked);
    positionWidget()->SetMotionLocked(locked);
}

void CNCControlWidget::SetIconSizes(const QSize& jogIcon, const QSize& smallIcon)
{
    jogWidget()->setButtonIconSize(jogIcon);
    positionWidget()->SetHomeIconSize(smallIcon);
    m_feedOverride->setButtonIconSize(smallIcon);
    m_spindleOverride->setButtonIconSize(smallIcon);
    ui->tabWidget->setIconSize(smallIcon);
    // An icon 16 high gives buttons at least 26 high, and 24 gives 39; fractions are cut off, so
    // 20 gives 32.
    const int height = int(smallIcon.height() * 1.625);
    for (QPushButton* output : { ui->pbSpindle, ui->pbCoolant, ui->pbVacuum }) {
        output->setIconSize(smallIcon);
        output->setMinimumHeight(height);
    }
    // This button gets an icon area four times as wide as the others: 64 by 16 for a small icon of
    // 16 by 16.
    ui->pbAuxStop->setIconSize(QSize(smallIcon.width() * 4, smallIcon.height()));
    ui->pbAuxStop->setMinimumHeight(height);
    // Replaces the single spacing set in the constructor by three.
    ui->overrideColumn->setContentsMargins(
        0, 3 * style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing), 0, 0);
}

// Dividing by speedScale undoes the multiplication in showStored: at a scale of 60, a field value
// of 1500 is stored as 25. The sender argument keeps ToolSettingsChanged from writing back into
// the field being edited. The Z slot below works the same way.
void CNCControlWidget::_onXYSpeedValueChanged(float value)
{
    theApp.toolModel.settings().setXYJogSpeed(value / theApp.controlUnits.speedScale, this);
}

void CNCControlWidget::_onZSpeedValueChanged(float value)
{
    theApp.toolModel.settings().setZJogSpeed(value / theApp.controlUnits.speedScale, this);
}

void CNCControlWidget::_onPbProbingClicked()
{
    RunProbeWizard(TheMachineControl, this);
}

void CNCControlWidget::_onPbAuxStopClicked()
{
    // Looked up at each click, so this button also works with a machine-control object created
    // after connectSignals, unlike the output buttons wired there.
    Core_MachineControl* control = TheMachineControl;
    if (!control) return;
    control->CoolantStop_clicked();
    control->VacuumStop_clicked();
    control->ToolDisable_clicked();
}

void CNCControlWidget::_onSbSpindleSpeedValueChanged(int value)
{
    // No unit scale applies to the spindle speed. A float holds whole numbers of this size
    // exactly, so nothing up to MaxSpindleSpeed is rounded.
    if (value >= 0) theApp.toolModel.settings().setSpindleSpeed(float(value), this);
}

// Returning true consumes the event. Otherwise a turn of the wheel over the chooser would step to
// another row and switch the control units at once.
bool CNCControlWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The chooser sits among fields a scrolling wheel passes over.
    if (watched == ui->cboControlUnits && event->type() == QEvent::Wheel) return true;
    return ControlWidgetBase::eventFilter(watched, event);
}

void CNCControlWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The form's own texts come first; retranslate then sets those of the widgets made in the
        // constructor, which the form does not know.
        ui->retranslateUi(this);
        retranslate();
    }
    ControlWidgetBase::changeEvent(event);
}

// The constructor calls this too, as its last step, so each widget used here has to be created
// before that.
void CNCControlWidget::retranslate()
{
    const QString abbreviation = theApp.controlUnits.abbreviation;
    m_machineReadout->setTitle(tr("Machine (%1):").arg(abbreviation));
    m_workpieceReadout->setTitle(tr("Workpiece (%1):").arg(abbreviation));
    m_xySpeed->setCaption(tr("Speed: XY:"));
    m_zSpeed->setCaption(QStringLiteral("Z:"));
    m_feedOverride->setTitle(tr("Feed:"));
    m_spindleOverride->setTitle(tr("Spindle:"));
    RebuildUnitsChooser();
}
