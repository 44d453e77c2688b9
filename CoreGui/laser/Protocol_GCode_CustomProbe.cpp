// Touch probing, tool setter and tool length offset of the custom protocol.
#include "CoreGui/laser/Protocol_GCode_Custom.h"

#include "CoreGui/laser/GCodeEmitState.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/GCodeTemplateEngine.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/Protocol_GCode_Thread.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/cncProbeDef.h"
#include "core/AppContext.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QThread>

namespace {

// Absolute and Relative go unchanged to RestoreModalState, so their numbers must stay in step with
// its codes. Units is turned into 3 or 4 first, and NoMode writes no line, which leaves the mode
// of the step before in force.
enum Mode
{
    NoMode = 0,
    Absolute = 1,
    Relative = 2,
    Units = 3
};

// One coordinate for a block: word is a GCodeEmitState index such as X or Z, and value is a
// distance or a position depending on the mode in force.
struct Var
{
    int word;
    float value;
};

// A value that is present wins even when it is zero; the fallback stands in only for a setting
// that was left out.
float Or(const OptionalFloat& v, float fallback)
{
    return v.present ? v.value : fallback;
}

// Brings the application's own tool settings in line with the "tool_off" block the builders write
// just before; it sends nothing itself.
void ClearToolRequests(void* sender)
{
    ToolSettings& s = theApp.toolModel.settings();
    s.setSpindleEnabled(false, sender);
    if (s.coolantEnabled()) s.setCoolantEnabled(false, sender);
    if (s.vacuumEnabled()) s.setVacuumEnabled(false, sender);
}

// Writes the steps of a probe program: each step is an optional mode line, a
// raw prefix, and one block with exactly the given variables.
class ProbeWriter
{
public:
    // Holds references, so the engine, the state and the output must outlive the writer, and the
    // caller keeps engineMutex locked for as long as it writes steps.
    ProbeWriter(GCodeTemplateEngine& engine, GCodeEmitState& state, bool metric, QByteArray& out)
        : engine(engine)
        , state(state)
        , metric(metric)
        , out(out)
    {
    }
    // The order in the output is mode line, prefix, block, so a prefix such as "G54 " lands
    // directly before the block's text. A negative speed leaves the feed unset, while zero is
    // still passed on as a feed.
    void Step(int mode, const QByteArray& prefix, const char* block, float speed,
        std::initializer_list<Var> vars = {})
    {
        if (mode == Units)
            engine.RestoreModalState(metric ? 3 : 4, out, state);
        else if (mode != NoMode)
            engine.RestoreModalState(mode, out, state);
        // Cleared after the mode line and again after the block: a word left over from another
        // step would otherwise turn up as an extra axis in this one.
        state.Reset();
        for (const Var& v : vars)
            state.SetValue(v.word, v.value);
        if (speed >= 0) state.SetFeed(speed);
        out += prefix;
        engine.EmitBlock(QString::fromLatin1(block), out, state, false);
        state.Reset();
    }
    // Writes a mode line without a move. Inside the class this name hides the enum Mode, which is
    // why modes are passed as int here.
    void Mode(int mode) { engine.RestoreModalState(mode, out, state); }

private:
    GCodeTemplateEngine& engine;
    GCodeEmitState& state;
    bool metric;
    QByteArray& out;
};

} // namespace

// Probes one side of the stock along X (axis 0) or Y and sets that axis from the contact. The sign
// of d is the probing direction, and d also scales each distance, so it has to be 1 or -1. The
// start position s is in machine coordinates. An empty result means a needed value is missing, and
// ProbeMove then refuses the run.
QByteArray Protocol_GCode_Custom::ProbeEdge(const cncProbeDef& p, int axis, float d, const AxisPosition& s)
{
    const bool isX = axis == 0;
    const int word = isX ? GCodeEmitState::X : GCodeEmitState::Y;
    const OptionalFloat search = isX ? p.XSearch() : p.YSearch();
    const AxisPosition::Axis offset = isX ? p.ProbeOffset().x : p.ProbeOffset().y;
    const AxisPosition::Axis start = isX ? s.x : s.y;
    // Without a start height or a probe depth the whole cycle stays at the current Z, and a
    // missing Z offset is then no reason to refuse.
    const bool descend = s.z.hasValue && p.ProbeDepth().present;
    if (!search.present || !offset.hasValue || !start.hasValue || (descend && !p.ProbeOffset().z.hasValue))
        return QByteArray();

    // Supplies default stock sizes when no setup is attached; it is a local because the reference
    // below must stay valid to the end of the method.
    const CNCProjectSetup fallback;
    const CNCProjectSetup& setup = stockSetup ? *stockSetup : fallback;
    // The tip's radius is added for each probe type except PT_3D; a tip diameter of 6 gives 3.
    const float r = (p.Type() != PT_3D && p.TipDiameter().present) ? p.TipDiameter().value / 2.0f : 0.0f;
    // Work height for travelling over the stock. With a Z offset of 5 and a MaxDepth of 18 it is
    // 23 when Z_Zero is 1, and otherwise 5.
    const float h = p.ProbeOffset().z.value + (setup.Z_Zero == 1 ? setup.MaxDepth : 0.0f);
    const float stock = isX ? setup.StockWidth : setup.StockHeight;
    const float rapid = p.RapidProbeSpeed(), go = p.GoToSpeed();
    // The coordinate the axis is given at contact. With a radius of 3 and an offset of 10, probing
    // in the positive direction declares -13; probing in the negative direction on stock 100 wide
    // declares 100 + 13 = 113.
    const float declared = d > 0 ? -(r + offset.value) * d : stock - (r + offset.value) * d;

    // The return moves target the start in machine coordinates. Without a
    // machine-coordinate prefix they are converted to the work frame, and the
    // return of the axis this program just re-zeroed is left out: its new work
    // coordinate of the start is not known.
    const QByteArray g53 = G53Prefix();
    const bool machineMoves = !g53.isEmpty();
    // Converted before the program runs, with the work offset as it is now. The Z result stays
    // usable because the program re-zeroes only X or Y.
    const AxisPosition startWork = theApp.toolModel.state().ConvertPosition(s, OT_MACHINE, OT_WORKPIECE);
    const float returnZ = machineMoves ? s.z.value : startWork.z.value;
    // A converted height is a work coordinate and needs absolute mode, whereas the prefixed move
    // names its machine coordinate itself.
    const Mode returnZMode = machineMoves ? Relative : Absolute;

    QByteArray out;
    // The template engine and commandEmitState are shared by the builders, which are called from
    // the GUI thread and the stream thread, so the lock is held until the whole program is
    // written.
    QMutexLocker lock(&engineMutex);
    ProbeWriter w(*templateEngine, *commandEmitState, IsMetricUnits(), out);
    w.Step(Relative, QByteArray(), "tool_off", -1.0f);
    ClearToolRequests(this);
    // Backs away from the start by the search distance, and the probe below searches the same
    // distance back. From 50 with a search of 10 and d = 1 it goes to 40, then probes no further
    // than 50.
    w.Step(NoMode, QByteArray(), "move_cut", go, { { word, -d * search.value } });
    if (descend) {
        w.Step(Absolute, QByteArray("G54 "), "move_cut", rapid, { { GCodeEmitState::Z, h } });
        w.Step(Relative, QByteArray(), "move_cut", rapid, { { GCodeEmitState::Z, -p.ProbeDepth().value } });
    }
    w.Step(NoMode, QByteArray(), "probe", rapid, { { word, d * search.value } });
    // The second, slower probe travels further than the back-off so that it reaches the edge
    // again: with the defaults, 1.5 back and up to 3.5 forward leaves 2 to spare.
    w.Step(NoMode, QByteArray(), "move_cut", rapid, { { word, -d * Or(p.BackoffDistance(), 1.5f) } });
    w.Step(NoMode, QByteArray(), "probe", p.PreciseProbeSpeed(),
        { { word, d * Or(p.PreciseProbeDistance(), 3.5f) } });
    // Must follow the precise probe directly, while the tip still stands at the contact; a move in
    // between would shift the zero by its length.
    w.Step(NoMode, QByteArray(), "offset", -1.0f, { { word, declared } });
    if (descend) {
        // Steps one unit off the edge first, so that the lift does not drag the tip up the side it
        // just touched.
        w.Step(NoMode, QByteArray(), "move_cut", rapid, { { word, -d } });
        w.Step(Absolute, QByteArray("G54 "), "move_cut", rapid, { { GCodeEmitState::Z, h } });
        if (isX) {
            w.Step(returnZMode, g53, "move_cut", rapid, { { GCodeEmitState::Z, returnZ } });
        } else {
            // Relies on the absolute mode set by the lift above, then goes back to relative; the
            // last step below sets absolute again in either case.
            w.Step(NoMode, g53, "move_cut", rapid, { { GCodeEmitState::Z, returnZ } });
            w.Mode(Relative);
        }
    }
    if (machineMoves)
        w.Step(Absolute, g53, "move_cut", go, { { word, start.value } });
    else
        w.Mode(Absolute);
    return out;
}

QByteArray Protocol_GCode_Custom::BuildProbeXCommands(
    const cncProbeDef& probe, float direction, const AxisPosition& start)
{
    return ProbeEdge(probe, 0, direction, start);
}

QByteArray Protocol_GCode_Custom::BuildProbeYCommands(
    const cncProbeDef& probe, float direction, const AxisPosition& start)
{
    return ProbeEdge(probe, 1, direction, start);
}

// Probes downwards twice, quick then precise, and declares the contact height. A PT_TOOL probe is
// handed to the tool setter program, which has no use for the start position s.
QByteArray Protocol_GCode_Custom::BuildProbeZCommands(const cncProbeDef& p, const AxisPosition& s)
{
    if (p.Type() == PT_TOOL) return BuildToolSetterCommands(p);
    if (!p.ZSearch().present || !p.ProbeOffset().z.hasValue || !s.z.hasValue) return QByteArray();
    const float rapid = p.RapidProbeSpeed();
    const float backoff = Or(p.BackoffDistance(), 1.5f);
    const QByteArray g53 = G53Prefix();
    const float jog = theApp.toolModel.settings().zJogSpeed();
    QByteArray out;
    QMutexLocker lock(&engineMutex);
    ProbeWriter w(*templateEngine, *commandEmitState, IsMetricUnits(), out);
    w.Step(Relative, QByteArray(), "tool_off", -1.0f);
    ClearToolRequests(this);
    w.Step(NoMode, QByteArray(), "probe", rapid, { { GCodeEmitState::Z, -p.ZSearch().value } });
    w.Step(NoMode, QByteArray(), "move_cut", rapid, { { GCodeEmitState::Z, backoff } });
    w.Step(NoMode, QByteArray(), "probe", p.PreciseProbeSpeed(),
        { { GCodeEmitState::Z, -Or(p.PreciseProbeDistance(), 3.5f) } });
    // Names the contact height rather than zero: with an offset of 15 the contact becomes Z15, and
    // Z0 lies 15 below it.
    w.Step(NoMode, QByteArray(), "offset", -1.0f, { { GCodeEmitState::Z, p.ProbeOffset().z.value } });
    if (!g53.isEmpty()) {
        w.Step(Absolute, g53, "move_rapid", jog, { { GCodeEmitState::Z, s.z.value } });
    } else {
        // The Z zero just moved, so the start height is not known in the work
        // frame: lift clear of the plate by the back-off distance instead.
        w.Step(NoMode, QByteArray(), "move_rapid", jog, { { GCodeEmitState::Z, backoff } });
        // The lift above was a relative move, so absolute mode has to be restored here; the other
        // branch sets it with its own return move.
        w.Mode(Absolute);
    }
    return out;
}

// Measures the tool at a fixed place on the machine. Unlike the edge and Z programs it writes no
// "offset" block: the length is worked out later from the reported contacts. It ends at work X0 Y0
// instead of returning to where it started.
QByteArray Protocol_GCode_Custom::BuildToolSetterCommands(const cncProbeDef& p)
{
    if (!p.IsValid() || !p.FixedPosition().x.hasValue || !p.FixedPosition().y.hasValue
        || !p.ZSearch().present)
        return QByteArray();
    const float lift = Or(p.TLOZLiftOffset(), 0.0f);
    const float go = p.GoToSpeed(), rapid = p.RapidProbeSpeed();
    // The setter's place and lift height are machine coordinates; without a
    // machine-coordinate prefix they go out converted to the work frame, which
    // this program does not change.
    const QByteArray g53 = G53Prefix();
    // The lift is counted down from machine zero: an offset of 5 gives machine Z -5, and a missing
    // one gives 0.
    AxisPosition fixed(p.FixedPosition().x.value, p.FixedPosition().y.value, -lift);
    if (g53.isEmpty()) fixed = theApp.toolModel.state().ConvertPosition(fixed, OT_MACHINE, OT_WORKPIECE);
    QByteArray out;
    QMutexLocker lock(&engineMutex);
    ProbeWriter w(*templateEngine, *commandEmitState, IsMetricUnits(), out);
    w.Step(NoMode, QByteArray(), "tool_off", -1.0f);
    ClearToolRequests(this);
    // Z goes to the lift height before X and Y move, so the trip to the setter is made at that
    // height.
    w.Step(Units, g53, "move_cut", go, { { GCodeEmitState::Z, fixed.z.value } });
    w.Step(NoMode, g53, "move_cut", go,
        { { GCodeEmitState::X, fixed.x.value }, { GCodeEmitState::Y, fixed.y.value } });
    // This short move carries the switch to relative mode, which the two probes and the back-off
    // below depend on.
    w.Step(Relative, QByteArray(), "move_cut", rapid, { { GCodeEmitState::Z, -0.1f } });
    w.Step(NoMode, QByteArray(), "probe", rapid, { { GCodeEmitState::Z, -p.ZSearch().value } });
    w.Step(NoMode, QByteArray(), "move_cut", go, { { GCodeEmitState::Z, Or(p.BackoffDistance(), 5.0f) } });
    w.Step(NoMode, QByteArray(), "probe", p.PreciseProbeSpeed(),
        { { GCodeEmitState::Z, -Or(p.PreciseProbeDistance(), 7.0f) } });
    // Back to the lift height before any sideways travel, since the tool still stands on the
    // setter after the second probe.
    w.Step(Absolute, g53, "move_cut", go, { { GCodeEmitState::Z, fixed.z.value } });
    w.Step(Absolute, QByteArray(), "work_offset", go,
        { { GCodeEmitState::X, 0.0f }, { GCodeEmitState::Y, 0.0f } });
    w.Step(
        NoMode, QByteArray(), "move_cut", go, { { GCodeEmitState::X, 0.0f }, { GCodeEmitState::Y, 0.0f } });
    return out;
}

// Writes "tool_off" and then "tool_offset" with z; a z of 0 is used to clear the offset. The
// optional toolOffBytes receives the length of the first block, so a caller can split the two. It
// also switches the spindle setting off in the application.
QByteArray Protocol_GCode_Custom::BuildToolOffsetCommand(float z, int* toolOffBytes)
{
    QByteArray out;
    QMutexLocker lock(&engineMutex);
    commandEmitState->Reset();
    templateEngine->EmitBlock(QStringLiteral("tool_off"), out, *commandEmitState, false);
    // Has to be read before the second block is appended, while the output holds the first one
    // alone.
    if (toolOffBytes) *toolOffBytes = int(out.size());
    theApp.toolModel.settings().setSpindleEnabled(false, this);
    commandEmitState->Reset();
    commandEmitState->SetValue(GCodeEmitState::Z, z);
    templateEngine->EmitBlock(QStringLiteral("tool_offset"), out, *commandEmitState, false);
    commandEmitState->Reset();
    return out;
}

// The cycle comes from the "tool_probe" template. The units line goes last, on a line of its own,
// so that later commands run in the expected units even if the template changed them.
QByteArray Protocol_GCode_Custom::BuildToolProbeCommand()
{
    QByteArray out;
    QMutexLocker lock(&engineMutex);
    commandEmitState->Reset();
    templateEngine->EmitBlock(QStringLiteral("tool_probe"), out, *commandEmitState, false);
    if (!out.isEmpty() && !out.endsWith('\n')) out.append('\n');
    out += UnitsLine(*commandEmitState);
    return out;
}

// Returns 0 once the program has been handed over, which says nothing about whether the probe
// touched, and 3 for each kind of refusal. The axis letter must be lower case.
int Protocol_GCode_Custom::ProbeMove(
    const cncProbeDef& probe, char axis, float direction, const AxisPosition& start)
{
    if (IsBusy() || !IsConnected()) {
        qDebug() << "ProbeMove canceled - protocol unavailable";
        return 3;
    }
    if (RefuseMotionWhileLocked()) return 3;
    QByteArray program;
    {
        // Locked only for this block, because the builders called below lock engineMutex
        // themselves.
        QMutexLocker lock(&engineMutex);
        commandEmitState->Reset();
        program = UnitsLine(*commandEmitState);
    }
    QByteArray steps;
    switch (axis) {
    case 'x':
        steps = BuildProbeXCommands(probe, direction, start);
        break;
    case 'y':
        steps = BuildProbeYCommands(probe, direction, start);
        break;
    case 'z':
        // The controller's tool length offset goes before a Z probe.
        program += BuildToolOffsetCommand(0);
        theApp.toolModel.state().Reset(nullptr);
        steps = BuildProbeZCommands(probe, start);
        // A tool setter that is not usable still clears the offset.
        if (steps.isEmpty() && probe.Type() != PT_TOOL) return 3;
        break;
    default:
        return 3;
    }
    if (steps.isEmpty() && axis != 'z') return 3;
    program += steps;
    if (!SendCommandSequence(program)) return 3;
    // Set only after the program was accepted, and only for Z; X and Y probes leave the flag
    // alone.
    if (axis == 'z') theApp.toolModel.state().SetFlagA(true);
    return 0;
}

// Returns the text together with the number of written lines in each of its three parts, so
// replies can be matched to the part they belong to.
Protocol_GCode_Custom::ZeroZLines Protocol_GCode_Custom::ZeroZProgram()
{
    // Ends each part with a line break, or the last line of one part would run into the first of
    // the next and the counts would be wrong.
    const auto endLine = [](QByteArray text) {
        if (!text.isEmpty() && !text.endsWith('\n')) text.append('\n');
        return text;
    };
    int toolOffBytes = 0;
    const QByteArray offset = BuildToolOffsetCommand(0.0f, &toolOffBytes);
    const QByteArray toolOff = endLine(offset.left(toolOffBytes)), clear = endLine(offset.mid(toolOffBytes));
    const QByteArray zero = endLine(ZeroAxisCommand(2));
    const Protocol_GCode_Thread* thread = Thread();
    const bool xTool = thread && thread->isXTool.load();
    return { toolOff + clear + zero, WrittenLineCount(toolOff, xTool), WrittenLineCount(clear, xTool),
        WrittenLineCount(zero, xTool) };
}

bool Protocol_GCode_Custom::SendTLO(const QByteArray& command)
{
    qDebug() << "SetTLO: " << command;
    // The command is two lines (tool off, offset): it goes out as a sequence so
    // that each line gets its own acknowledgement.
    if (!SendCommandSequence(command)) {
        qDebug() << "SetTLO Failed";
        return false;
    }
    qDebug() << "SetTLO Success" << command;
    // Marks the offset as set only once the sequence was accepted; RunJobToolProbe sets the same
    // flag itself because it streams its commands directly.
    theApp.toolModel.state().SetFlagB(true);
    return true;
}

bool Protocol_GCode_Custom::SetTLO(float z)
{
    return SendTLO(BuildToolOffsetCommand(z));
}

// Waits until count probe results are in, and fails on a stop, a halt, a lost link or keepGoing
// returning false. An empty keepGoing never cancels. Flavors without a case here fail at once.
bool Protocol_GCode_Custom::WaitForProbeParse(int count, int seconds, const std::function<bool()>& keepGoing)
{
    Protocol_GCode_Thread* t = Thread();
    if (!t) {
        qDebug() << "WaitForProbeParse invalid thread";
        return false;
    }
    // Counts polls, not time: 120 seconds makes 1200 rounds, which last that long only if
    // probePollMs is 100.
    int countdown = seconds * 10;
    auto stopped = [&] {
        return t->stopThread || t->haltRequested || t->stopRequested || !t->connected
            || (keepGoing && !keepGoing());
    };
    switch (Flavor()) {
    case Flavor_Grbl:
    case Flavor_GrblM3:
    case Flavor_GrblHal:
    case Flavor_FluidNC:
    case Flavor_GerbilStm: {
        while (t->ProbeResultCount() < count && countdown > 0) {
            if (stopped()) return false;
            QThread::msleep(probePollMs);
            --countdown;
        }
        // Counted afresh after the loop, so a result that came in during the last sleep is still
        // accepted.
        const int found = t->ProbeResultCount();
        qDebug() << "WaitForProbeParse tool pos count: " << found;
        qDebug() << "WaitForProbeParse countdown: " << countdown;
        return found >= count;
    }
    case Flavor_Marlin:
    case Flavor_RRF:
        // No probe report is awaited here. The first status reply ends the wait, the machine
        // position at that moment is stored as the contact, and count is not looked at.
        while (countdown-- > 0) {
            if (stopped()) return false;
            std::shared_future<bool> reply = t->StatusSignal().Take();
            if (reply.wait_for(std::chrono::milliseconds(probePollMs)) == std::future_status::ready) {
                const AxisPosition p = theApp.toolModel.state().GetPosition(OT_MACHINE);
                ProbeResult r;
                const AxisPosition::Axis* axes[4] = { &p.x, &p.y, &p.z, &p.u };
                for (int i = 0; i < 4; ++i) {
                    r.value[i] = axes[i]->value;
                    r.has[i] = axes[i]->hasValue;
                }
                t->AppendProbeResult(r);
                return true;
            }
        }
        return false;
    default:
        return false;
    }
}

// Probes the tool, waits for the machine to rest and sends the resulting offset. Returns 0 when
// the offset was sent, 2 when keepGoing cancelled, 3 when the link or a stop prevented it, 4 when
// the offset could not be sent and 6 when the contacts did not arrive in time.
int Protocol_GCode_Custom::TLOMove(const std::function<bool()>& keepGoing)
{
    if (IsBusy() || !IsConnected()) {
        qDebug() << "TLOMove canceled - protocol unavailable";
        return 3;
    }
    if (RefuseMotionWhileLocked()) return 3;
    Protocol_GCode_Thread* t = Thread();
    const QByteArray program = BuildToolProbeCommand();
    // Cleared before sending, since contacts left from an earlier probe would count towards the
    // two awaited below.
    if (t) t->ClearProbeResults();
    if (program.isEmpty() || !SendCommandSequence(program)) return 3;
    auto cancelled = [&] { return keepGoing && !keepGoing(); };
    // Two contacts are expected, the quick and the precise one. A null thread also fails here, so
    // t can be used freely afterwards.
    if (!WaitForProbeParse(2, 120, keepGoing)) {
        if (cancelled()) return 2;
        return IsConnected() ? 6 : 3;
    }
    ProbeResult last;
    AxisPosition contact;
    // Takes the newest result, which is the precise contact. Axes that were not reported keep
    // their missing mark when copied.
    if (t->TakeProbePoint(last)) {
        AxisPosition::Axis* axes[4] = { &contact.x, &contact.y, &contact.z, &contact.u };
        for (int i = 0; i < 4; ++i)
            *axes[i] = { last.value[i], last.has[i] };
    }
    theApp.toolModel.state().SetProbePosition(contact, nullptr);
    t->ClearProbeResults();
    while (!t->stopThread && !t->haltRequested && !t->stopRequested && t->connected && IsBusy()) {
        if (cancelled()) return 2;
        QThread::msleep(probePollMs);
    }
    if (!IsConnected()) return 3;
    // Waiting for Idle here, not through the thread's own status query: this
    // runs on the GUI thread and the connection belongs to the stream thread.
    const QByteArray status = GetStatusCommand();
    // Has no time limit of its own: it ends when the state reads idle, on a cancel or a stop, or
    // when the link is lost.
    while (t->FirmwareState() != 1) {
        if (cancelled()) return 2;
        if (!IsConnected() || t->stopThread || t->stopRequested) return 3;
        if (t->IsRealtimeCommand(status)) t->QueueRealtime(status.left(1));
        std::shared_future<bool> reply = t->StatusSignal().Take();
        reply.wait_for(std::chrono::milliseconds(probePollMs));
    }
    t->haltRequested.exchange(false);
    // Depends on the contact stored by SetProbePosition above.
    const float tlo = theApp.toolModel.state().ProbeZDelta();
    qDebug() << "TLO: " << tlo;
    return SendTLO(BuildToolOffsetCommand(tlo)) ? 0 : 4;
}

// The same measurement as TLOMove, made within a job on the stream thread: it streams through t
// and reads the replies itself. True lets the job go on, also when no tool length probe is set up;
// each failure posts a message and returns false.
bool Protocol_GCode_Custom::RunJobToolProbe(Protocol_GCode_Thread& t)
{
    cncProbeDef probe;
    if (!GetToolLengthProbe(probe)) return true;
    auto fail = [this](const QString& why) {
        if (msgCallback)
            msgCallback->PostMessage(MsgCode_JobEnded,
                QCoreApplication::translate("gcode_thread", "Tool length probe failed: %1").arg(why));
        return false;
    };
    t.ClearProbeResults();
    if (!t.StreamCommand(BuildToolProbeCommand()) || !t.WaitForIdle())
        return fail(QCoreApplication::translate("gcode_thread", "the probe cycle did not complete"));
    // The probe reports come in before the probe moves are acknowledged; read
    // whatever is still on its way without waiting on anyone but this thread.
    QElapsedTimer waited;
    waited.start();
    while (t.ProbeResultCount() < 2 && waited.elapsed() < 120000 && !t.stopThread && !t.haltRequested
        && !t.stopRequested && t.connected)
        t.ReadReplies(probePollMs);
    ProbeResult last;
    // The count is checked first, so a lone quick contact is never taken for the precise one.
    if (t.ProbeResultCount() < 2 || !t.TakeProbePoint(last)) {
        t.ClearProbeResults();
        return fail(QCoreApplication::translate("gcode_thread", "no probe contact was reported"));
    }
    t.ClearProbeResults();
    AxisPosition contact;
    AxisPosition::Axis* axes[4] = { &contact.x, &contact.y, &contact.z, &contact.u };
    for (int i = 0; i < 4; ++i)
        *axes[i] = { last.value[i], last.has[i] };
    ToolState& tool = theApp.toolModel.state();
    tool.SetProbePosition(contact, nullptr);
    const QByteArray command = BuildToolOffsetCommand(tool.ProbeZDelta());
    qDebug() << "Set TLO: " << command;
    if (!t.StreamCommand(command) || !t.WaitForIdle())
        return fail(QCoreApplication::translate("gcode_thread", "the tool offset was not accepted"));
    tool.SetFlagB(true);
    return true;
}
