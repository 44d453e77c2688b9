#pragma once

#include "cnc/sim/SimMotionLimits.h"
#include "cnc/sim/SimulationMove.h"
#include "core/Point3.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>

class CutSetting;
class QJsonObject;
struct OP_INFO;
struct Toolpath;

// One queued straight move of the planner's ring, one cache line each. A new
// block is all zeros.
struct alignas(64) PlannerBlock
{
    float entrySpeedSq = 0.0f;
    float maxEntrySpeedSq = 0.0f; // the junction limit
    float nominalSpeedSq = 0.0f;
    float acceleration = 0.0f;
    float length = 0.0f;
    float spindle = 0.0f; // the end vertex's spindle speed along a primitive, -1 for travel
    Point3 start;
    Point3 end;
    int pathAndFlags = 0; // path index * 4, bit 0 set for a rapid move
    int pass = 0;
    int primitive = 0;

    int PathIndex() const { return pathAndFlags >> 2; }
    bool IsRapid() const { return (pathAndFlags & 1) != 0; }
};
static_assert(sizeof(PlannerBlock) == 64);

struct OperationTimeSpan
{
    CutSetting* operation = nullptr; // not owned
    float startTime = 0.0f;
    float endTime = 0.0f;
};

// Predicts how long a built job runs and how far the tool travels, and serves
// the animated simulation as its clock. The job is replayed through a
// look-ahead planner of the kind motion controllers run: straight moves in a
// ring of 64 blocks, per-axis speed and acceleration limits, junction speeds
// from a corner deviation and trapezoidal speed profiles. Recalculation only
// reaches back to the last block whose entry speed can still change, so an
// estimate stays linear in the number of moves.
//
// A value object used on the GUI thread: Init, fill `paths` and `startPosition`,
// then Estimate; or Rewind and Step along a playback time.
class JobTimeEstimator
{
public:
    static constexpr int RingSize = 64;

    struct Path
    {
        const Toolpath* path = nullptr; // not owned
        CutSetting* operation = nullptr; // not owned
        float startTime = 0.0f; // written by Estimate
        float endTime = 0.0f;
    };

    // A move queued after the current path's last primitive, before the walk
    // leaves the path.
    struct PendingMove
    {
        Point3 target;
        float speed = 0.0f; // 0: the travel speed
        float spindle = -1.0f;
    };

    SimMotionLimits limits;

    QList<OperationTimeSpan> operationTimes;

    float distance = 0.0f;
    float travelDistance = 0.0f;
    float cutDistance = 0.0f;
    float time = 0.0f;
    float cutTime = 0.0f;
    float travelTime = 0.0f;
    float averageSpeed = 0.0f;
    int blockCount = 0;

    QList<Path> paths;
    QList<PendingMove> pending;
    Point3 startPosition;

    float playbackTime = 0.0f; // seconds, set by the simulation before Step

    JobTimeEstimator();
    ~JobTimeEstimator();
    JobTimeEstimator(const JobTimeEstimator&) = delete;
    JobTimeEstimator& operator=(const JobTimeEstimator&) = delete;

    // Both do nothing without a settings object. A key that is missing or of
    // another JSON type keeps the current value.
    void LoadSimSettings(const QJsonObject* settings);
    void WriteSimSettings(QJsonObject* settings) const;
    static void LoadSimSettings(SimMotionLimits& limits, const QJsonObject* settings);
    static void WriteSimSettings(const SimMotionLimits& limits, QJsonObject* settings);

    // Reads the device's settings when given, then takes the cutting accelerations.
    void Init(const QJsonObject* deviceSettings);
    // Every toolpath of the operation, in order.
    void AddPaths(const OP_INFO& info);

    // Total seconds; 0 for a job without paths.
    float Estimate();
    void Rewind(bool clearTotals);
    // Playback: true when the oldest move ended before the playback time and
    // was retired (draw it and call again); false when the tool is inside it.
    bool Step(SimulationMove& move);
    void State(SimulationMove& move);

    // The debug log's form of a time: whole minutes, seconds, hundredths.
    static QString FormatTime(float seconds);

    // Timing of the oldest queued block; the exit speed is the next block's
    // entry speed, or 0 when nothing is queued behind it.
    float BlockTime(const PlannerBlock& block) const;
    // Fraction of the block's length covered at the playback time.
    float BlockFraction(const PlannerBlock& block) const;

    // The playback position of the oldest pending move: its toolpath, pass
    // and vertex. False, outputs unchanged, with no move pending.
    bool CurrentStep(int& pathIndex, int& pass, int& vertex) const
    {
        if (m_head == m_tail) return false;
        const PlannerBlock& b = m_ring[size_t(m_tail)];
        pathIndex = b.PathIndex();
        pass = b.pass;
        vertex = b.primitive;
        return true;
    }
    int QueuedBlocks() const { return (m_head - m_tail + RingSize) % RingSize; }
    const PlannerBlock& OldestBlock() const { return m_ring[size_t(m_tail)]; }
    const PlannerBlock& QueuedBlock(int i) const { return m_ring[size_t((m_tail + i) % RingSize)]; }
    float TravelSpeed() const { return m_travelSpeed; }
    // The accelerations the planner works with, X, Y and Z.
    Point3 Acceleration() const { return Point3(m_accel[0], m_accel[1], m_accel[2]); }

private:
    void Reset(bool clearTotals);
    void BeginPath(int index);
    bool PlanNext();
    void FinishPass();
    bool AddMove(const Point3& target, float spindle, float speed, bool alongPrimitive, int pathIndex);
    void Recalculate();
    void Retire();
    bool RingFull() const { return Next(m_head) == m_tail; }
    bool RingEmpty() const { return m_head == m_tail; }
    static int Next(int i) { return (i + 1) % RingSize; }
    static int Prev(int i) { return (i + RingSize - 1) % RingSize; }
    float ExitSpeedSq(int index) const;

    float m_accel[3] = { 3000.0f, 3000.0f, 100.0f };
    float m_travelSpeed = 0.0f;
    float m_baseTravelSpeed = 0.0f; // before the global factor
    int m_passes = 1;
    float m_prevNominalSq = 0.0f;

    Point3 m_position;
    Point3 m_prevDirection;

    std::unique_ptr<std::array<PlannerBlock, RingSize>> m_ringStore;
    PlannerBlock* m_ring = nullptr;
    int m_tail = 0;
    int m_head = 0;
    int m_planned = 0;
    int m_retired = 0;

    int m_path = 0;
    int m_pass = 0;
    int m_primitive = 0;
    int m_toggle = 0;

    float m_elapsed = 0.0f;
    float m_blockDuration = 0.0f;
};
