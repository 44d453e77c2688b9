/*
 * Shows a probe's parameters and starts the probing moves: one axis, all axes, or tool length.
 * activate loads the probe into the fields; after that, applyFields copies the fields back into
 * the same probe after each finished edit and before each run. The run handlers check for a
 * protocol, machine control and a pending alarm before they move anything. Axis probing goes
 * through a ProbeSequence whose callbacks lead back into this page, while tool length probing
 * calls the machine control directly. Waiting blocks the caller but keeps handling events, so the
 * popup can be cancelled.
 */
#include "machine/widgets/CNCProbeWizardExecute.h"
#include "ui_CNCProbeWizardExecute.h"

#include "CoreGui/laser/GCodeTemplateEngine.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/CutSetting.h"
#include "cnc/ProjectOperationsBinding.h"
#include "cnc/cncProbeDef.h"
#include "controls/StyleSheetNamed.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "machine/Core_MachineControl.h"
#include "machine/ProbeLibraryRules.h"
#include "machine/ProbePageRules.h"
#include "machine/ProbeSequence.h"
#include "machine/widgets/CNCProbeWizardWidget.h"
#include "machine/widgets/ProbeProgressPopup.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

namespace {

// Distances the probe keeps when they were never set.
constexpr float kDefaultPreciseDistance = 3.5f;
// Smaller than the precise distance of 3.5, so the two defaults together do not raise the warning
// in updateInstructions.
constexpr float kDefaultBackoffDistance = 1.5f;

float orValue(const OptionalFloat& value, float fallback)
{
    return value.present ? value.value : fallback;
}

bool inchUnits()
{
    return theApp.controlUnits.type > 1;
}

} // namespace

// The probe is not owned and must outlive this page, as edits are written straight into it.
// Nothing is loaded from it here; activate does that, so a probe chosen later is picked up.
CNCProbeWizardExecute::CNCProbeWizardExecute(cncProbeDef* probe, CNCProbeWizardWidget* wizard)
    : CNCProbeWizardStepBase(wizard)
    , ui(std::make_unique<Ui::CNCProbeWizardExecute>())
    , m_probe(probe)
{
    ui->setupUi(this);
    const QString warning = StyleSheetNamed(QStringLiteral("LabelWizardMoveWarning"));
    ui->lblReminder->setStyleSheet(warning);
    ui->lblGCodeCaption->setStyleSheet(warning);
    configureFields();

    connect(ui->pbProbeXPos, &QPushButton::clicked, this, &CNCProbeWizardExecute::probeXPos);
    connect(ui->pbProbeXNeg, &QPushButton::clicked, this, &CNCProbeWizardExecute::probeXNeg);
    connect(ui->pbProbeYPos, &QPushButton::clicked, this, &CNCProbeWizardExecute::probeYPos);
    connect(ui->pbProbeYNeg, &QPushButton::clicked, this, &CNCProbeWizardExecute::probeYNeg);
    connect(ui->pbProbeZ, &QPushButton::clicked, this, &CNCProbeWizardExecute::probeZ);
    connect(ui->pbProbeTool, &QPushButton::clicked, this, &CNCProbeWizardExecute::probeTool);
    connect(ui->pbProbeAll, &QPushButton::clicked, this, &CNCProbeWizardExecute::probeAll);
    // editingFinished comes on Enter or loss of focus and not from setValue. loadFields can
    // therefore fill the fields one by one without a half-loaded form being written back to the
    // probe.
    for (QAbstractSpinBox* field : std::initializer_list<QAbstractSpinBox*> { ui->neSearchX, ui->neSearchY,
             ui->neSearchZ, ui->neProbeDepth, ui->sbGoToSpeed, ui->sbFastProbeSpeed, ui->sbPreciseProbeSpeed,
             ui->nePreciseProbeDistance, ui->neBackoffDistance, ui->neToolDiameter })
        connect(field, &QAbstractSpinBox::editingFinished, this, &CNCProbeWizardExecute::updateInstructions);
}

CNCProbeWizardExecute::~CNCProbeWizardExecute() = default;

void CNCProbeWizardExecute::configureFields()
{
    const UnitInfo& units = theApp.controlUnits;
    const int mode = inchUnits() ? UnitInches : UnitMillimetres;
    const QString spaced = QLatin1Char(' ') + units.abbreviation;
    // These limits match those in CNCProbeSettingsWidget::configureFields. Keep the two in step,
    // or a value accepted in the library could fall outside the range here.
    for (QNumEntry* entry : { ui->neSearchX, ui->neSearchY, ui->neSearchZ, ui->neProbeDepth }) {
        entry->setMinMax(0.5f, 100.0f, 1.0f, 2, UnitMillimetres);
        entry->setMinMax(0.004f, 4.0f, 0.0625f, 5, UnitInches);
        entry->setUnits(mode, spaced);
    }
    for (QNumEntry* entry : { ui->nePreciseProbeDistance, ui->neBackoffDistance }) {
        entry->setMinMax(0.1f, 1000.0f, 1.0f, 1, UnitMillimetres);
        entry->setMinMax(0.004f, 40.0f, 0.01f, 2, UnitInches);
        entry->setUnits(mode, units.abbreviation);
    }
    // The floor is zero, unlike the entries above, because a probe without a diameter loads as 0
    // and the page treats that as not set.
    ui->neToolDiameter->setMinMax(0.0f, 300.0f, 0.1f, 4, UnitMillimetres);
    ui->neToolDiameter->setMinMax(0.0f, 12.0f, 0.0625f, 4, UnitInches);
    ui->neToolDiameter->setUnits(mode, spaced);

    const QString speedSuffix = QLatin1Char(' ') + units.speedUnit;
    struct Bounds
    {
        QDoubleSpinBox* box;
        float minimum, maximum, step;
    };
    // Millimetres per minute, stored per second.
    for (const Bounds& b : { Bounds { ui->sbGoToSpeed, 1.0f, 2000.0f, 100.0f },
             Bounds { ui->sbFastProbeSpeed, 0.01f, 1000.0f, 10.0f },
             Bounds { ui->sbPreciseProbeSpeed, 0.001f, 1000.0f, 1.0f } }) {
        b.box->setValue(0);
        units.SetSpeedSpinBox(b.box, b.minimum / 60.0f, b.maximum / 60.0f, b.step / 60.0f, 3);
        b.box->setSuffix(speedSuffix);
    }
}

void CNCProbeWizardExecute::updateTexts()
{
    ui->lblReminder->setText(tr("Reminder: To be able to execute the probing commands, you need the tip of "
                                "your bit within the probing "
                                "distance of the workpiece or tool length probe for the given direction."));
    ui->lblGCodeCaption->setText(
        tr("The following G-code will be run.\nIt can be regenerated via the Tool Probe "
           "Configuration\nor manually edited in the Custom G-code settings."));
    struct Row
    {
        QLabel* label;
        QWidget* field;
        const char* text;
        const char* tip;
    };
    const Row rows[] = {
        { ui->lblSearchX, ui->neSearchX, QT_TR_NOOP("Search X"),
            QT_TR_NOOP("Probing search distance on the X axis.") },
        { ui->lblSearchY, ui->neSearchY, QT_TR_NOOP("Search Y"),
            QT_TR_NOOP("Probing search distance on the Y axis.") },
        { ui->lblSearchZ, ui->neSearchZ, QT_TR_NOOP("Search Z"),
            QT_TR_NOOP("Probing search distance on the Z axis.") },
        { ui->lblProbeDepth, ui->neProbeDepth, QT_TR_NOOP("XY Probe Depth"),
            QT_TR_NOOP("Distance below the probe surface to probe on the X/Y axes.") },
        { ui->lblGoToSpeed, ui->sbGoToSpeed, QT_TR_NOOP("Go To Speed"),
            QT_TR_NOOP("Speed at which the toolhead moves to the initial probing location.") },
        { ui->lblFastProbeSpeed, ui->sbFastProbeSpeed, QT_TR_NOOP("Fast Probe Speed"),
            QT_TR_NOOP("Fast speed for a probing move.") },
        { ui->lblPreciseProbeSpeed, ui->sbPreciseProbeSpeed, QT_TR_NOOP("Precise Probe Speed"),
            QT_TR_NOOP("Precision/slow speed for a probing move.") },
        { ui->lblPreciseProbeDistance, ui->nePreciseProbeDistance, QT_TR_NOOP("Precise Probe Distance"),
            QT_TR_NOOP("Probing search in the precise search move.") },
        { ui->lblBackoffDistance, ui->neBackoffDistance, QT_TR_NOOP("Backoff Distance"),
            QT_TR_NOOP("Distance to backoff for from the search to precise probing moves.") },
        { ui->lblToolDiameter, ui->neToolDiameter, QT_TR_NOOP("Tool Diameter"), nullptr },
    };
    for (const Row& row : rows) {
        row.label->setText(tr(row.text));
        if (row.tip) row.field->setToolTip(tr(row.tip));
    }
    ui->lblProbeZ->setText(tr("Find the surface reference on Z"));
    ui->pbProbeZ->setText(tr("Execute on Z"));
    ui->pbProbeTool->setText(tr("Execute Tool Length Probe"));
    ui->lblProbeX->setText(tr("Find the edge on X"));
    ui->pbProbeXPos->setText(tr("Execute on X"));
    ui->pbProbeXNeg->setText(tr("Execute on X"));
    ui->lblProbeY->setText(tr("Find the edge on Y"));
    ui->pbProbeYPos->setText(tr("Execute on Y"));
    ui->pbProbeYNeg->setText(tr("Execute on Y"));
    ui->pbProbeAll->setText(tr("Execute on All"));
    ui->fwPreciseProbeDistance->setMessage(tr("Precise Probe Distance shorter than Backoff Distance"));
    ui->fwToolDiameter->setMessage(tr("X and Y probing will be unavailable unless a tool diameter is set."));
    if (zZeroAtBottom()) {
        ui->lblProbeAll->setText(
            tr("Execute on All is disabled if project Z0 is at the bottom. Probe X and Y independently."));
        ui->pbProbeAll->setEnabled(false);
    } else {
        ui->lblProbeAll->setText(tr("Probe all edges in sequence Z, X, Y."));
    }
}

void CNCProbeWizardExecute::setRow(QWidget* label, QWidget* field, bool visible)
{
    label->setVisible(visible);
    field->setVisible(visible);
}

void CNCProbeWizardExecute::activate()
{
    emit showNext(true);
    if (TheMachineControl) TheMachineControl->QueryPos_clicked();

    const ProbeParameterRows rows = ProbeParameterRowsFor(m_probe->Type());
    setRow(ui->lblToolDiameter, ui->neToolDiameter, rows.toolDiameter);
    ui->fwToolDiameter->setVisible(rows.toolDiameter);
    setRow(ui->lblSearchX, ui->neSearchX, rows.searchXY);
    setRow(ui->lblSearchY, ui->neSearchY, rows.searchXY);
    setRow(ui->lblProbeDepth, ui->neProbeDepth, rows.searchXY);
    setRow(ui->lblGoToSpeed, ui->sbGoToSpeed, rows.goToSpeed);
    setRow(ui->lblSearchZ, ui->neSearchZ, rows.searchZ);
    setRow(ui->lblFastProbeSpeed, ui->sbFastProbeSpeed, rows.searchZ);
    setRow(ui->lblPreciseProbeSpeed, ui->sbPreciseProbeSpeed, rows.searchZ);
    setRow(ui->lblPreciseProbeDistance, ui->nePreciseProbeDistance, rows.searchZ);
    ui->fwPreciseProbeDistance->setVisible(rows.searchZ);
    setRow(ui->lblBackoffDistance, ui->neBackoffDistance, rows.searchZ);
    setRow(ui->lblGCodeCaption, ui->teGCode, rows.gcode);

    // The box stays empty unless the protocol supports probing and is a Protocol_GCode_Custom;
    // qobject_cast gives null for other protocols. The text is for viewing: nothing here writes it
    // back to the engine.
    ui->teGCode->clear();
    Protocol* protocol = theApp.protocol;
    if (protocol && protocol->SupportsProbing())
        if (auto* custom = qobject_cast<Protocol_GCode_Custom*>(protocol))
            ui->teGCode->setPlainText(custom->Engine()->GetBlockText(QStringLiteral("tool_probe")));

    // loadFields has to come first. updateInstructions begins with applyFields, which would
    // otherwise overwrite the probe with whatever the widgets held before.
    loadFields();
    updateInstructions();
    emit requestNextEnabled(true);
    emit requestPrevEnabled(true);
}

void CNCProbeWizardExecute::loadFields()
{
    const cncProbeDef& p = *m_probe;
    ui->neSearchX->setValue(orValue(p.XSearch(), 0), UnitMillimetres);
    ui->neSearchY->setValue(orValue(p.YSearch(), 0), UnitMillimetres);
    ui->neSearchZ->setValue(orValue(p.ZSearch(), 0), UnitMillimetres);
    ui->neProbeDepth->setValue(orValue(p.ProbeDepth(), 0), UnitMillimetres);
    ui->neToolDiameter->setValue(orValue(p.TipDiameter(), 0), UnitMillimetres);
    if (ui->neToolDiameter->value(UnitMillimetres, false) <= 0.000001f && theApp.cutRegistry) {
        // Without a diameter of its own the probe takes the tool of the job.
        for (const CutSetting* cut : theApp.cutRegistry->Cuts()) {
            // The first cut that is output and has a tool diameter wins. Given a 6 mm cut with
            // output off, an output cut with diameter 0 and an output cut of 3.175 mm, the field
            // gets 3.175. The next applyFields writes it into the probe.
            if (!cut->doOutput || cut->ToolDef.diameter <= 0.0f) continue;
            ui->neToolDiameter->setValue(cut->ToolDef.diameter, UnitMillimetres);
            break;
        }
    }
    const float scale = theApp.controlUnits.speedScale;
    QDoubleSpinBox* boxes[3] = { ui->sbGoToSpeed, ui->sbFastProbeSpeed, ui->sbPreciseProbeSpeed };
    const float stored[3] = { p.GoToSpeed(), p.RapidProbeSpeed(), p.PreciseProbeSpeed() };
    // The shown number is read back from the box, since setValue rounds to its decimals and clamps
    // to its range. Comparing against the unrounded product instead could make an untouched speed
    // look edited.
    for (int i = 0; i < 3; ++i) {
        boxes[i]->setValue(double(stored[i] * scale));
        m_loadedSpeed[i] = stored[i];
        m_shownSpeed[i] = boxes[i]->value();
    }
    ui->nePreciseProbeDistance->setValue(
        orValue(p.PreciseProbeDistance(), kDefaultPreciseDistance), UnitMillimetres);
    ui->neBackoffDistance->setValue(orValue(p.BackoffDistance(), kDefaultBackoffDistance), UnitMillimetres);
}

// The index follows the order in loadFields: 0 go-to, 1 fast, 2 precise. Another order would
// compare a box with the stored speed of its neighbour.
float CNCProbeWizardExecute::speedToStore(const QDoubleSpinBox* box, int index) const
{
    return SpeedToStore(m_loadedSpeed[index], float(m_shownSpeed[index]), float(box->value()),
        theApp.controlUnits.speedScale);
}

// Writes the fields back in millimetres and millimetres per second, hidden ones included. Speeds
// pass through speedToStore so that display rounding alone does not alter them.
void CNCProbeWizardExecute::applyFields()
{
    cncProbeDef& p = *m_probe;
    p.SetXSearch(ui->neSearchX->value(UnitMillimetres, false));
    p.SetYSearch(ui->neSearchY->value(UnitMillimetres, false));
    p.SetZSearch(ui->neSearchZ->value(UnitMillimetres, false));
    p.SetTipDiameter(ui->neToolDiameter->value(UnitMillimetres, false));
    p.SetProbeDepth(ui->neProbeDepth->value(UnitMillimetres, false));
    p.SetGoToSpeed(speedToStore(ui->sbGoToSpeed, 0));
    p.SetRapidProbeSpeed(speedToStore(ui->sbFastProbeSpeed, 1));
    p.SetPreciseProbeSpeed(speedToStore(ui->sbPreciseProbeSpeed, 2));
    p.SetPreciseProbeDistance(ui->nePreciseProbeDistance->value(UnitMillimetres, false));
    p.SetBackoffDistance(ui->neBackoffDistance->value(UnitMillimetres, false));
}

// Reads the probe and not the field, so applyFields must have run for a fresh entry to count.
float CNCProbeWizardExecute::toolDiameter() const
{
    return orValue(m_probe->TipDiameter(), 0);
}

// Without a current project binding the answer is false.
bool CNCProbeWizardExecute::zZeroAtBottom() const
{
    const ProjectOperationsBinding* binding = ProjectOperationsBinding::Current();
    return binding && binding->cncSetup.Z_Zero == 1;
}

// Brings the probe, the warnings and the buttons in line with the fields. ProbeActionsFor decides
// what is shown from the values gathered in ProbeActionInputs and this method applies the answer,
// so a change to those rules belongs there.
void CNCProbeWizardExecute::updateInstructions()
{
    applyFields();
    const cncProbeDef& p = *m_probe;
    const float precise = orValue(p.PreciseProbeDistance(), kDefaultPreciseDistance);
    const float backoff = orValue(p.BackoffDistance(), kDefaultBackoffDistance);
    ui->fwPreciseProbeDistance->setCritical(true);
    // After backing off 1.5 mm, a precise search of 1.0 mm would end before touching again, so
    // that pair warns. Equal distances do not.
    ui->fwPreciseProbeDistance->setShown(precise < backoff);

    ProbeActionInputs in;
    in.selection = wizard->axisSelection();
    in.probeType = p.Type();
    in.toolDiameter = toolDiameter();
    in.zProbed = m_zProbed;
    in.zZeroAtBottom = zZeroAtBottom();
    const ProbeActionView view = ProbeActionsFor(in);

    ui->lblInstructionX->setText(ProbeInstructionX(orValue(p.XSearch(), 0), view.xNote));
    ui->lblInstructionX->setVisible(view.xShown);
    ui->lblInstructionY->setText(ProbeInstructionY(orValue(p.YSearch(), 0), view.yNote));
    ui->lblInstructionY->setVisible(view.yShown);
    ui->fwToolDiameter->setShown(view.diameterWarning);
    ui->lblInstructionZ->setText(ProbeInstructionZ(orValue(p.ZSearch(), 0)));
    ui->lblInstructionZ->setVisible(view.zShown);

    ui->lblProbeX->setVisible(view.xShown);
    ui->pbProbeXPos->setVisible(view.xShown && view.xPositive);
    ui->pbProbeXNeg->setVisible(view.xShown && !view.xPositive);
    ui->lblProbeY->setVisible(view.yShown);
    ui->pbProbeYPos->setVisible(view.yShown && view.yPositive);
    ui->pbProbeYNeg->setVisible(view.yShown && !view.yPositive);
    ui->lblProbeZ->setVisible(view.zShown);
    ui->pbProbeZ->setVisible(view.zShown);
    // Where Z is part of the operation, X and Y wait until the surface has been found, because the
    // probe depth is measured from it. Without Z only the tool diameter decides.
    setXYButtonsEnabled(view.zShown ? m_zProbed : !view.diameterMissing);
    ui->pbProbeTool->setVisible(view.toolShown);
    ui->lblProbeAll->setVisible(view.allShown);
    ui->pbProbeAll->setVisible(view.allShown);
    if (view.allShown) ui->pbProbeAll->setEnabled(view.allEnabled);
}

// Acts on the button for the selected direction of each chosen axis and leaves the opposite one
// alone. An X value of 1 picks pbProbeXPos, while 0 or -1 picks pbProbeXNeg.
void CNCProbeWizardExecute::setXYButtonsEnabled(bool enabled)
{
    // A missing diameter overrides the argument. An edge touch is off by the tool radius, so X and
    // Y stay locked without a diameter even after a successful Z probe.
    if (toolDiameter() <= kMinimumToolDiameter) {
        for (QPushButton* button : { ui->pbProbeXPos, ui->pbProbeXNeg, ui->pbProbeYPos, ui->pbProbeYNeg })
            button->setEnabled(false);
        return;
    }
    const AxisPosition& axes = wizard->axisSelection();
    if (axes.x.hasValue) (axes.x.value > 0 ? ui->pbProbeXPos : ui->pbProbeXNeg)->setEnabled(enabled);
    if (axes.y.hasValue) (axes.y.value > 0 ? ui->pbProbeYPos : ui->pbProbeYNeg)->setEnabled(enabled);
}

// Returns true when there is no alarm, so handlers can use it as a gate. After a run it is called
// for its message and the result is ignored.
bool CNCProbeWizardExecute::checkDeviceAlarm()
{
    if (LastDeviceAlarm.isEmpty()) return true;
    ShowCritical(tr("Probe Sequence"),
        tr("Probe sequence cannot continue as device is in error or alarm state.\nPlease exit this window "
           "and "
           "clear the alarm or error first.\n%1")
            .arg(LastDeviceAlarm),
        false, false, this);
    return false;
}

// Sleeps twice for 50 ms and handles queued events after each, which gives late replies about 100
// ms to arrive. User input is held back, so a click cannot start another probe from inside this
// one.
void CNCProbeWizardExecute::settle()
{
    for (int round = 0; round < 2; ++round) {
        QThread::msleep(50);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

// Blocks until the running job ends. True means that the wait ended without a cancel or a lost
// connection, not that the probe made contact; alarms are asked for separately through
// alarmPending.
bool CNCProbeWizardExecute::waitForProbeJob(const QString& text, const QString& failureTitle)
{
    Protocol* protocol = theApp.protocol;
    ProbeProgressPopup popup(text, this);
    popup.show();
    if (protocol && protocol->IsBusy()) {
        // Ends on cancel, on a lost connection or when the protocol goes idle. User input is let
        // through here, unlike in settle, so that the popup can be cancelled.
        while (!popup.cancelled && protocol->IsConnected()) {
            QThread::msleep(50);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!protocol->IsBusy()) break;
        }
    }
    popup.close();
    if (protocol && !protocol->IsConnected()) {
        ShowCritical(failureTitle, tr("Comms Error."), false, false, this);
        return false;
    }
    return !popup.cancelled;
}

// Builds a sequence wired to this page. The callbacks capture this and read m_probe when they run,
// so the sequence must not outlive the page. The handlers use it as a temporary that is destroyed
// once the run returns.
std::unique_ptr<ProbeSequence> CNCProbeWizardExecute::sequence()
{
    auto s = std::make_unique<ProbeSequence>();
    s->send = [this](char axis, int direction, const AxisPosition& start) {
        Core_MachineControl* control = TheMachineControl;
        // Looked up again for each move, as events handled while waiting may have changed it since
        // the handler's own check.
        if (!control) return 3;
        switch (axis) {
        case 'x':
            return direction > 0 ? control->ProbeXPos(*m_probe, start) : control->ProbeXNeg(*m_probe, start);
        case 'y':
            return direction > 0 ? control->ProbeYPos(*m_probe, start) : control->ProbeYNeg(*m_probe, start);
        default:
            return control->ProbeZ(*m_probe, start);
        }
    };
    s->wait = [this](const QString& text, const QString& title) { return waitForProbeJob(text, title); };
    s->showCritical = [this](const QString& title, const QString& text) {
        ShowCritical(title, text, false, false, this);
    };
    s->settle = [this] { settle(); };
    s->alarmPending = [] { return !LastDeviceAlarm.isEmpty(); };
    s->returnToStart = [](const AxisPosition& start) {
        // The start is in machine coordinates, which stay valid even when probing shifts the work
        // offset. OT_MACHINE here must match the frame the handlers read the position in.
        ToolPosition target = start;
        if (TheMachineControl) TheMachineControl->GoToPos_clicked(target, OT_MACHINE);
    };
    s->surfaceFound = [this] { setXYButtonsEnabled(true); };
    return s;
}

void CNCProbeWizardExecute::probeEdge(char axis, int direction)
{
    if (!theApp.protocol || !TheMachineControl) {
        qDebug() << "probe aborted: null protocol provided.";
        return;
    }
    if (!checkDeviceAlarm()) return;
    // The diameter test and the moves use the probe, not the widgets, so the fields are copied
    // first.
    applyFields();
    if (toolDiameter() <= kMinimumToolDiameter) {
        qDebug() << "probe aborted: zero tool diam.";
        return;
    }
    AxisPosition start;
    TheMachineControl->QueryMachinePosition(OT_MACHINE, start);
    sequence()->RunSingle(axis, direction, start);
    // Handles events before the second check, so an alarm that arrives just after the run can
    // still be reported.
    settle();
    checkDeviceAlarm();
}

void CNCProbeWizardExecute::probeXPos()
{
    probeEdge('x', 1);
}

void CNCProbeWizardExecute::probeXNeg()
{
    probeEdge('x', -1);
}

void CNCProbeWizardExecute::probeYPos()
{
    probeEdge('y', 1);
}

void CNCProbeWizardExecute::probeYNeg()
{
    probeEdge('y', -1);
}

// There is no diameter test here, as a Z touch does not depend on the width of the tool.
void CNCProbeWizardExecute::probeZ()
{
    if (!theApp.protocol || !TheMachineControl) {
        qDebug() << "probe aborted: null protocol provided.";
        return;
    }
    if (!checkDeviceAlarm()) return;
    applyFields();
    const AxisPosition start = theApp.toolModel.state().GetPosition(OT_MACHINE);
    if (sequence()->RunSingle('z', -1, start)) {
        // Remembered so that a later updateInstructions, which runs on each finished edit, does
        // not lock X and Y again.
        m_zProbed = true;
        setXYButtonsEnabled(true);
    }
    settle();
    checkDeviceAlarm();
}

void CNCProbeWizardExecute::probeTool()
{
    if (!theApp.protocol || !TheMachineControl) {
        qDebug() << "probe aborted: null protocol provided.";
        return;
    }
    if (!checkDeviceAlarm()) return;
    applyFields();
    ProbeProgressPopup popup(tr("Executing Tool Probe..."), this);
    popup.show();
    // Gives the popup a chance to paint before the long call, since show() alone only queues that.
    QCoreApplication::processEvents();
    // The callback keeps the popup responsive and returns false once the user has cancelled. It
    // holds a reference to the local popup, so it must not be kept or called after ProbeToolLength
    // returns.
    const int result = TheMachineControl->ProbeToolLength([&popup] {
        QCoreApplication::processEvents();
        return !popup.cancelled;
    });
    popup.close();
    const QString text = ToolProbeResultText(result);
    if (!text.isEmpty()) ShowCritical(tr("Tool Length Probe failed"), text, false, false, this);
}

// Reads one start position before the first move and hands it to RunAll with the axis selection,
// so the whole run refers to the same point.
void CNCProbeWizardExecute::probeAll()
{
    if (!theApp.protocol || !TheMachineControl) {
        qDebug() << "probe aborted: null protocol provided.";
        return;
    }
    if (!checkDeviceAlarm()) return;
    applyFields();
    AxisPosition start;
    TheMachineControl->QueryMachinePosition(OT_MACHINE, start);
    sequence()->RunAll(wizard->axisSelection(), start);
    checkDeviceAlarm();
}
