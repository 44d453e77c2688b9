/*
 * Turns queued toolpaths into straight moves with planned speeds, and from these gets a job's
 * duration or the tool's place at a given playback time. PlanNext walks the paths and hands each
 * move to AddMove, which puts a block at the head of a ring and has Recalculate revise the entry
 * speeds. Estimate and Step time the block at the tail and retire it, so the ring is a look-ahead
 * window sliding along the job. Both share the ring, m_elapsed and the walk position. Estimate
 * leaves the ring empty, so playback needs Rewind before Step.
 */
#include "cnc/sim/JobTimeEstimator.h"

#include "cnc/CutSetting.h"
#include "cnc/OP_INFO.h"
#include "cnc/Toolpath.h"
#include "core/JsonMembers.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

// Ties a settings key to the member it fills. Loading and writing both loop over one table of
// these, so a float limit added there is handled in both directions.
struct FloatKey
{
    const char* key;
    float SimMotionLimits::*field;
};

// Reading and writing order of the device keys.
constexpr FloatKey floatKeys[] = {
    { "Sim_MaxSpeedX", &SimMotionLimits::MaxSpeedX },
    { "Sim_MaxSpeedY", &SimMotionLimits::MaxSpeedY },
    { "Sim_MaxSpeedZ", &SimMotionLimits::MaxSpeedZ },
    { "Sim_MaxAccelX", &SimMotionLimits::MaxAccelX },
    { "Sim_MaxAccelY", &SimMotionLimits::MaxAccelY },
    { "Sim_MaxAccelZ", &SimMotionLimits::MaxAccelZ },
    { "Sim_ScanAccelX", &SimMotionLimits::ScanAccelX },
    { "Sim_ScanAccelY", &SimMotionLimits::ScanAccelY },
    { "Sim_ScanAccelZ", &SimMotionLimits::ScanAccelZ },
    { "Sim_RapidSpeed", &SimMotionLimits::RapidSpeed },
    { "Sim_CornerTolerance", &SimMotionLimits::CornerTolerance },
    { "Sim_GlobalFactor", &SimMotionLimits::GlobalFactor },
    { "Sim_SpeedFactor", &SimMotionLimits::SpeedFactor },
    { "Sim_MinCornerSpeed", &SimMotionLimits::MinCornerSpeed },
};

// Kept out of the table because one of the two is a bool, which a float member pointer cannot
// address.
const QLatin1StringView fastWhiteScanKey("Sim_FastWhiteScan");
const QLatin1StringView fastWhiteScanSpeedKey("Sim_FastWhiteScanSpeed");

float Dot(const Point3& a, const Point3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

// m_ring is a raw pointer into the array m_ringStore owns, so the store has to be constructed
// first and never replaced on its own.
JobTimeEstimator::JobTimeEstimator()
    : m_ringStore(std::make_unique<std::array<PlannerBlock, RingSize>>())
    , m_ring(m_ringStore->data())
{
}

JobTimeEstimator::~JobTimeEstimator() = default;

// Null settings leave the limits as they are.
void JobTimeEstimator::LoadSimSettings(SimMotionLimits& limits, const QJsonObject* settings)
{
    if (!settings) return;
    for (const FloatKey& k : floatKeys)
        ReadJsonFloat(*settings, QLatin1StringView(k.key), limits.*k.field);
    ReadJsonBool(*settings, fastWhiteScanKey, limits.FastWhiteScan);
    ReadJsonFloat(*settings, fastWhiteScanSpeedKey, limits.FastWhiteScanSpeed);
}

void JobTimeEstimator::WriteSimSettings(const SimMotionLimits& limits, QJsonObject* settings)
{
    if (!settings) return;
    for (const FloatKey& k : floatKeys)
        WriteJsonFloat(*settings, QLatin1StringView(k.key), limits.*k.field);
    WriteJsonBool(*settings, fastWhiteScanKey, limits.FastWhiteScan);
    WriteJsonFloat(*settings, fastWhiteScanSpeedKey, limits.FastWhiteScanSpeed);
}

void JobTimeEstimator::LoadSimSettings(const QJsonObject* settings)
{
    LoadSimSettings(limits, settings);
}

void JobTimeEstimator::WriteSimSettings(QJsonObject* settings) const
{
    WriteSimSettings(limits, settings);
}

// Null settings keep the current limits, but the working accelerations are still set from them.
// BeginPath may later switch these to the scan values, path by path.
void JobTimeEstimator::Init(const QJsonObject* deviceSettings)
{
    LoadSimSettings(deviceSettings);
    m_accel[0] = limits.MaxAccelX;
    m_accel[1] = limits.MaxAccelY;
    m_accel[2] = limits.MaxAccelZ;
}

// Stores the addresses of the toolpaths, not copies, so info's list must outlive the queued paths
// and must not be changed meanwhile.
void JobTimeEstimator::AddPaths(const OP_INFO& info)
{
    for (const Toolpath& p : info.toolpaths)
        paths.append(Path { &p, info.operation, 0.0f, 0.0f });
}

// Cuts off rather than rounds, and minutes run on past 59: 75.5 gives "1:15.50", 59.999 gives
// "0:59.99" and 3600 gives "60:00.00".
QString JobTimeEstimator::FormatTime(float seconds)
{
    const int whole = int(seconds);
    const int hundredths = int(std::trunc(double(seconds) * 100.0)) % 100;
    return QString::asprintf("%d:%02d.%02d", whole / 60, whole % 60, hundredths);
}

// Empties the ring and puts the walk at the first path that has lines. Queued pending moves are
// dropped, so they must be added after this call, and so after Estimate or Rewind too.
// playbackTime and the paths themselves are untouched.
void JobTimeEstimator::Reset(bool clearTotals)
{
    m_tail = m_head = 0;
    m_planned = 0;
    m_elapsed = 0.0f;
    m_blockDuration = 0.0f;
    m_retired = 0;
    m_path = m_pass = m_primitive = m_toggle = 0;
    // Set before BeginPath below, which does not assign a pass count for every kind of operation.
    m_passes = 1;
    m_prevNominalSq = 0.0f;
    pending.clear();
    if (clearTotals) {
        distance = travelDistance = cutDistance = 0.0f;
        time = cutTime = travelTime = averageSpeed = 0.0f;
        blockCount = 0;
    }
    while (m_path < paths.size() && (!paths[m_path].path || paths[m_path].path->lines.isEmpty()))
        ++m_path;
    if (m_path < paths.size()) {
        BeginPath(m_path);
        m_prevDirection = Point3();
        m_position = startPosition;
    }
}

// Filling the ring up front gives the first blocks their full look-ahead; Step adds at most one
// block per call and would not catch up by itself.
void JobTimeEstimator::Rewind(bool clearTotals)
{
    Reset(clearTotals);
    while (!RingFull() && PlanNext()) { }
}

// Sets travel speed, accelerations and pass count for a path. With a bad index, or without a path
// or operation, travel runs at the plain rapid speed, without GlobalFactor, and the accelerations
// stay as they were.
void JobTimeEstimator::BeginPath(int index)
{
    const Path* p = index >= 0 && index < paths.size() ? &paths[index] : nullptr;
    const CutSetting* op = p ? p->operation : nullptr;
    if (!p || !p->path || !op) {
        m_baseTravelSpeed = m_travelSpeed = limits.RapidSpeed;
        return;
    }
    if (op->GetType() == OpType_Profile) {
        m_baseTravelSpeed = limits.RapidSpeed;
        m_accel[0] = limits.MaxAccelX;
        m_accel[1] = limits.MaxAccelY;
        m_accel[2] = limits.MaxAccelZ;
        m_passes = 1;
    } else if (op->IsImage()) {
        m_accel[0] = limits.ScanAccelX;
        m_accel[1] = limits.ScanAccelY;
        m_accel[2] = limits.ScanAccelZ;
        m_passes = 1;
        const float cutting = op->CuttingSpeed();
        m_baseTravelSpeed = cutting;
        // A fast-scan speed of 0 selects the rapid speed; any other value can only raise the
        // travel speed. With 300 set, cutting at 100 travels at 300, while cutting at 400 stays at
        // 400.
        if (limits.FastWhiteScan) {
            if (limits.FastWhiteScanSpeed == 0.0f)
                m_baseTravelSpeed = limits.RapidSpeed;
            else if (cutting < limits.FastWhiteScanSpeed)
                m_baseTravelSpeed = limits.FastWhiteScanSpeed;
        }
    }
    // Other kinds keep the travel speed they came with; the factor is applied
    // to the base speed so that paths in a row never compound it.
    m_travelSpeed = m_baseTravelSpeed * limits.GlobalFactor;
}

// Starts the same path again from its first primitive until m_passes is reached, then moves on and
// loads the next path's speeds.
void JobTimeEstimator::FinishPass()
{
    ++m_pass;
    m_primitive = 0;
    m_toggle = 0;
    if (m_pass < m_passes) return;
    m_pass = 0;
    ++m_path;
    if (m_path < paths.size()) BeginPath(m_path);
}

// Adds at most one block and returns true if it did. Vertices that cause no motion are stepped
// over in the loop, so false means there is nothing left to plan for now. Callers must check
// RingFull first, since AddMove writes at the head without looking.
bool JobTimeEstimator::PlanNext()
{
    while (m_path < paths.size()) {
        const Toolpath* P = paths[m_path].path;
        const int n = P ? int(P->lines.size()) : 0;
        bool added = false;
        if (m_primitive < n) {
            const QPair<int, int>& line = P->lines[m_primitive];
            // Each primitive takes two turns: toggle 0 travels to its first vertex, toggle 1 cuts
            // to its second. When a primitive starts where the last one ended, the travel turn
            // adds nothing.
            const int vi = m_toggle ? line.second : line.first;
            if (vi >= 0 && vi < P->verts.size()) {
                const ToolpathVert& v = P->verts[vi];
                // A vertex without X and Y moves along Z only.
                const Point3 target(v.x == Toolpath::NotGiven ? m_position.x : v.x,
                    v.y == Toolpath::NotGiven ? m_position.y : v.y,
                    v.z == Toolpath::NotGiven ? m_position.z : v.z);
                const float feed = v.feed != 0.0f ? v.feed : m_travelSpeed;
                if (!(target == m_position)) {
                    if (m_toggle == 1) {
                        added = AddMove(target, v.spindle, feed, true, m_path);
                    } else if (m_primitive > 0) {
                        added = AddMove(target, -1.0f, m_travelSpeed, false, m_path);
                    } else {
                        // The approach to a path's first primitive goes at rapid speed.
                        // m_travelSpeed is raised as well because AddMove compares against it to
                        // set the rapid flag; BeginPath then sets up the path's speeds again.
                        m_baseTravelSpeed = m_travelSpeed = limits.RapidSpeed;
                        added = AddMove(target, -1.0f, limits.RapidSpeed, false, m_path);
                        BeginPath(m_path);
                    }
                }
            }
            m_toggle ^= 1;
            if (m_toggle == 0) ++m_primitive;
        } else if (!pending.isEmpty()) {
            // Past the last primitive the path stays open while moves wait;
            // they come from the list, never from beyond the primitives.
            const PendingMove m = pending.takeFirst();
            // A pending move without a positive speed uses the travel speed, and a negative
            // spindle value marks it as travel rather than cutting.
            const float speed = m.speed > 0.0f ? m.speed : m_travelSpeed;
            if (!(m.target == m_position))
                added = AddMove(m.target, m.spindle, speed, m.spindle >= 0.0f, m_path);
        } else {
            // The walk rests at the end of the job's last path, where moves
            // queued later still find it.
            if (m_path == paths.size() - 1 && m_pass + 1 >= m_passes) return false;
            FinishPass();
        }
        if (added) return true;
    }
    return false;
}

// Plans a straight move from m_position to target and advances m_position. A zero length returns
// false before the division by it, leaving the ring unchanged.
bool JobTimeEstimator::AddMove(
    const Point3& target, float spindle, float speed, bool alongPrimitive, int pathIndex)
{
    const Point3 delta = target - m_position;
    const float length = std::sqrt(Dot(delta, delta));
    if (length == 0.0f) return false;

    const Point3 d = delta * (1.0f / length);
    const float dir[3] = { d.x, d.y, d.z };
    const float maxSpeed[3] = { limits.MaxSpeedX, limits.MaxSpeedY, limits.MaxSpeedZ };
    float accel = 1e23f;
    float v = speed;
    for (int i = 0; i < 3; ++i) {
        if (dir[i] == 0.0f) continue;
        // An axis sees only its share of the motion along the path, so its limit is divided by
        // that share and the tightest axis wins. For direction (0.6, 0.8) with limits 600 and 400,
        // the candidates are 1000 and 500; at 500 the Y axis gets exactly its 400.
        const float a = std::fabs(dir[i]);
        accel = std::min(accel, m_accel[i] / a);
        v = std::min(v, maxSpeed[i] / a);
    }

    PlannerBlock& b = m_ring[m_head];
    b.nominalSpeedSq = v * v;
    b.acceleration = accel;
    b.length = length;
    b.start = m_position;
    b.end = target;
    b.spindle = alongPrimitive ? spindle : -1.0f;
    // The path index sits above the two low bits, and bit 0 marks a rapid move. The requested
    // speed decides the flag, not v, which the axis limits may have lowered.
    b.pathAndFlags = pathIndex * 4 + (speed >= m_travelSpeed ? 1 : 0);
    b.pass = m_pass;
    b.primitive = m_primitive;
    b.entrySpeedSq = 0.0f;

    // Into an empty ring the tool starts from rest, so the entry limit stays 0.
    float junctionSq = 0.0f;
    if (!RingEmpty()) {
        // The sign makes -1 a straight continuation and +1 a full reversal. A reversal gets only
        // the minimum corner speed.
        const float cosTheta = -Dot(m_prevDirection, d);
        junctionSq = limits.MinCornerSpeed * limits.MinCornerSpeed;
        if (cosTheta <= 0.999999f) {
            // The clamp keeps sinHalf below 1 on a straight line, where the next division would
            // otherwise be by zero. For a right angle sinHalf is 0.707 and the factor 2.414, so
            // acceleration 500 with tolerance 0.02 gives 24.1, a corner speed of about 4.9.
            const float sinHalf = std::sqrt((1.0f - std::max(cosTheta, -0.999999f)) * 0.5f);
            junctionSq = std::max(junctionSq, accel * limits.CornerTolerance * sinHalf / (1.0f - sinHalf));
        }
    }
    // The corner can be no faster than either of the moves that meet there.
    b.maxEntrySpeedSq = std::min({ junctionSq, b.nominalSpeedSq, m_prevNominalSq });

    m_prevDirection = d;
    m_prevNominalSq = b.nominalSpeedSq;
    m_head = Next(m_head);
    m_position = target;
    Recalculate();
    return true;
}

// Revises entry speeds after a block was added. m_planned is the last block whose entry speed is
// final; both passes start or stop there, so earlier blocks are not worked over again.
void JobTimeEstimator::Recalculate()
{
    int index = Prev(m_head);
    if (index == m_planned) return;

    PlannerBlock* cur = &m_ring[index];
    // The newest block must be able to stop within its own length, as nothing follows it yet:
    // acceleration 500 over 0.1 allows a squared speed of 100, so 10.
    cur->entrySpeedSq = std::min(cur->maxEntrySpeedSq, 2.0f * cur->acceleration * cur->length);

    // Backward: each block must be able to slow down to the entry of the next.
    index = Prev(index);
    while (index != m_planned) {
        PlannerBlock* next = cur;
        cur = &m_ring[index];
        // A block already at its maximum is skipped, because later blocks can only raise an entry
        // speed.
        if (cur->entrySpeedSq != cur->maxEntrySpeedSq)
            cur->entrySpeedSq
                = std::min(cur->maxEntrySpeedSq, next->entrySpeedSq + 2.0f * cur->acceleration * cur->length);
        index = Prev(index);
    }

    // Forward: acceleration limits from the last fixed block on.
    const int newest = Prev(m_head);
    index = m_planned;
    while (index != newest) {
        const PlannerBlock& b = m_ring[index];
        const int ni = Next(index);
        PlannerBlock& next = m_ring[ni];
        if (b.entrySpeedSq < next.entrySpeedSq) {
            const float reachable = b.entrySpeedSq + 2.0f * b.acceleration * b.length;
            if (reachable < next.entrySpeedSq) {
                // This entry is reached under full acceleration, so no later block can improve it
                // and the fixed point moves up. The same holds below for an entry at its maximum.
                next.entrySpeedSq = reachable;
                m_planned = ni;
            }
        }
        if (next.entrySpeedSq == next.maxEntrySpeedSq) m_planned = ni;
        index = ni;
    }
}

// Drops the tail block. m_planned must not fall behind the tail, or Recalculate would walk into
// retired slots. Moving it also freezes the next block's entry speed, which is the exit speed the
// retired block was timed with.
void JobTimeEstimator::Retire()
{
    if (m_tail == m_planned) m_planned = Next(m_tail);
    m_tail = Next(m_tail);
    ++m_retired;
}

// A block leaves at the entry speed of its successor; the newest one ends at a standstill.
float JobTimeEstimator::ExitSpeedSq(int index) const
{
    const int next = Next(index);
    return next == m_head ? 0.0f : m_ring[next].entrySpeedSq;
}

// Finds the exit speed through the block's address, so the argument must be a reference into the
// ring, not a copy.
float JobTimeEstimator::BlockTime(const PlannerBlock& block) const
{
    const int index = int(&block - m_ring);
    const float exitSq = index >= 0 && index < RingSize ? ExitSpeedSq(index) : 0.0f;
    const float v = std::sqrt(block.nominalSpeedSq);
    const float a = block.acceleration;
    const float L = block.length;
    if (block.entrySpeedSq == block.nominalSpeedSq && exitSq == block.nominalSpeedSq) return L / v;

    const float e = std::sqrt(block.entrySpeedSq);
    const float x = std::sqrt(exitSq);
    const float ta = (v - e) / a;
    const float td = (v - x) / a;
    // Distance spent speeding up and slowing down. With cruise speed 10, acceleration 100 and rest
    // at both ends it is 1, so a length of 3 takes 2 / 10 + 0.1 + 0.1 = 0.4.
    const float s = (a * 0.5f * ta + e) * ta + (-a * 0.5f * td + v) * td;
    if (L >= s) return (L - s) / v + ta + td;

    // Too short to reach cruise speed. t1 covers the change between the two end speeds; the rest
    // is split evenly into a climb from the higher one to a peak and back. From rest to rest over
    // 0.36 at acceleration 100, the peak is 6 and the time 0.12.
    const float hi = std::max(e, x);
    const float lo = std::min(e, x);
    const float t1 = (hi - lo) / a;
    const float rest = L - (lo + hi) * 0.5f * t1;
    const float peak = std::sqrt(rest * a + hi * hi);
    return rest / ((peak + hi) * 0.5f) + t1;
}

// The share of the length covered at playbackTime, from 0 to 1. Time is counted from m_elapsed, so
// the result has meaning for the tail block only. The motion phases must stay the same as in
// BlockTime, or the tool would jump at block ends.
float JobTimeEstimator::BlockFraction(const PlannerBlock& block) const
{
    const int index = int(&block - m_ring);
    const float exitSq = index >= 0 && index < RingSize ? ExitSpeedSq(index) : 0.0f;
    const float T = BlockTime(block);
    const float t = playbackTime - m_elapsed;
    if (T <= t) return 1.0f;
    if (t <= 0.0f) return 0.0f;

    const float L = block.length;
    if (block.entrySpeedSq == block.nominalSpeedSq && exitSq == block.nominalSpeedSq) return t / T;

    const float vs = std::sqrt(block.entrySpeedSq);
    const float vc = std::sqrt(block.nominalSpeedSq);
    const float ve = std::sqrt(exitSq);
    const float a = block.acceleration;
    const float ta = (vc - vs) / a;
    const float td = (vc - ve) / a;
    const float sa = (vs + a * ta * 0.5f) * ta;
    const float s = sa + (vc - a * td * 0.5f) * td;

    float covered;
    if (L >= s) {
        const float sc = L - s;
        // te is when braking starts. With the length of 3 from BlockTime's cruise case, ta is 0.1
        // and te 0.3; at t = 0.2 the tool has covered 0.5 + 1 = 1.5, half the block.
        const float te = sc / vc + ta;
        if (t <= ta)
            covered = vs * t + a * t * t * 0.5f;
        else if (t <= te)
            covered = sa + vc * (t - ta);
        else
            covered = sa + sc + vc * (t - te) - a * (t - te) * (t - te) * 0.5f;
    } else {
        const float vh = std::max(vs, ve);
        const float vl = std::min(vs, ve);
        const float tr = (vh - vl) / a;
        const float sr = (vl + vh) * 0.5f * tr;
        const float w = (L - sr) * 0.5f;
        const float vp = std::sqrt(2.0f * a * w + vh * vh);
        const float tp = (L - sr) / ((vp + vh) * 0.5f) * 0.5f;
        // Starting at the higher speed, the climb to the peak covers w, and the braking then runs
        // through to the lower end speed.
        if (vs >= ve) {
            if (t <= tp)
                covered = vh * t + a * t * t * 0.5f;
            else
                covered = w + vp * (t - tp) - a * (t - tp) * (t - tp) * 0.5f;
        } else {
            // Starting at the lower speed, the climb also includes the stretch sr. From 2 to 4 at
            // acceleration 100 over 0.26, w is 0.1, sr 0.06 and the peak 6, reached after 0.04.
            const float tpl = tp + tr;
            if (t <= tpl)
                covered = vl * t + a * t * t * 0.5f;
            else
                covered = w + sr + vp * (t - tpl) - a * (t - tpl) * (t - tpl) * 0.5f;
        }
    }
    // Guards against rounding that would carry the result slightly outside the block.
    return std::clamp(covered / L, 0.0f, 1.0f);
}

// Runs the whole job through the ring and fills the totals, each visited path's start and end
// time, and operationTimes. Without paths it returns 0.
float JobTimeEstimator::Estimate()
{
    Reset(true);
    operationTimes.clear();
    if (paths.isEmpty()) return 0.0f;
    while (!RingFull() && PlanNext()) { }
    blockCount = 0;

    int prevPath = -1;
    bool running = false;
    OperationTimeSpan run;
    while (!RingEmpty()) {
        // One block is retired per turn, so one new one keeps the window full. It has to come
        // before the timing, since a new block can raise the tail's exit speed.
        if (!RingFull()) PlanNext();
        const PlannerBlock& b = m_ring[m_tail];
        const int pathIndex = b.PathIndex();
        if (pathIndex != prevPath) {
            if (prevPath >= 0) paths[prevPath].endTime = m_elapsed;
            if (pathIndex < paths.size()) paths[pathIndex].startTime = m_elapsed;
            prevPath = pathIndex;
        }
        CutSetting* op = pathIndex < paths.size() ? paths[pathIndex].operation : nullptr;
        // Neighbouring paths of one operation share a span; an operation that returns after
        // another one gets a new span.
        if (!running || op != run.operation) {
            if (running) {
                run.endTime = m_elapsed;
                operationTimes.append(run);
            }
            run = OperationTimeSpan { op, m_elapsed, m_elapsed };
            running = true;
        }
        const float t = BlockTime(b);
        m_elapsed += t;
        ++blockCount;
        distance += b.length;
        if (b.spindle >= 0.0f) {
            cutDistance += b.length;
            cutTime += t;
        } else {
            travelDistance += b.length;
            travelTime += t;
        }
        Retire();
    }
    if (prevPath >= 0 && prevPath < paths.size()) paths[prevPath].endTime = m_elapsed;
    if (running) {
        run.endTime = m_elapsed;
        operationTimes.append(run);
    }

    time = m_elapsed;
    averageSpeed = time > 0.0f ? distance / time : 0.0f;
    qDebug().noquote() << "total time:" << FormatTime(time) << "distance:" << distance
                       << "avg speed:" << averageSpeed << "segments:" << blockCount;
    return time;
}

// Returns true when playbackTime lies beyond the tail block, which is then retired. Calling until
// it returns false reports every block passed on the way, each with fraction 1, so none is skipped
// when playback jumps ahead.
bool JobTimeEstimator::Step(SimulationMove& move)
{
    if (RingEmpty()) {
        State(move);
        return false;
    }
    if (!RingFull()) PlanNext();
    m_blockDuration = BlockTime(m_ring[m_tail]);
    // Must come before Retire, so that move describes the block just finished and not the next.
    State(move);
    if (playbackTime > m_elapsed + m_blockDuration) {
        m_elapsed += m_blockDuration;
        Retire();
        ++blockCount;
        return true;
    }
    return false;
}

// Describes the tail block at playbackTime without advancing. With an empty ring it reports the
// tool resting at m_position as a rapid move without operation.
void JobTimeEstimator::State(SimulationMove& move)
{
    if (RingEmpty()) {
        move.start = move.end = m_position;
        move.spindle = -1.0f;
        move.fraction = 0.0f;
        move.rapid = true;
        move.operation = nullptr;
        move.startTime = move.endTime = m_elapsed;
        move.speedSquared = m_travelSpeed * m_travelSpeed;
        return;
    }
    const PlannerBlock& b = m_ring[m_tail];
    m_blockDuration = BlockTime(b);
    move.start = b.start;
    move.end = b.end;
    move.spindle = b.spindle;
    move.fraction = playbackTime > m_elapsed + m_blockDuration ? 1.0f : BlockFraction(b);
    move.rapid = b.IsRapid();
    move.operation = nullptr;
    const int pathIndex = b.PathIndex();
    if (pathIndex >= 0 && pathIndex < paths.size())
        move.operation = paths[pathIndex].operation;
    else
        qDebug().noquote() << QStringLiteral("curPath: %1 pBlock->shapeIndex: %2").arg(m_path).arg(pathIndex);
    move.startTime = m_elapsed;
    move.endTime = m_elapsed + m_blockDuration;
    // The square of the block's planned cruise speed, not of the speed at this instant.
    move.speedSquared = b.nominalSpeedSq;
}
