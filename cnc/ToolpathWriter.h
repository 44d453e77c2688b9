#pragma once

#include "cnc/Toolpath.h"

struct OP_INFO;

// Appends points to the current toolpath of an operation's result. Kept on a
// generator's stack; an empty toolpath never outlives it.
class ToolpathWriter
{
public:
    explicit ToolpathWriter(OP_INFO* info);
    ~ToolpathWriter();
    ToolpathWriter(const ToolpathWriter&) = delete;
    ToolpathWriter& operator=(const ToolpathWriter&) = delete;

    void BeginPath();
    // Appends the current vertex unless it equals the last one (force adds
    // it anyway), and only while the operation's point budget has room.
    void AddPoint(bool force = false);
    // Appends the current vertex unless the last one has its X, Y and Z.
    void AddUnlessPresent();
    // Drops the current toolpath when it has no line.
    void EndPath();
    // Whether the current vertex lies within the squared XY distance of the
    // path's last point; never for an empty path.
    bool IsNear(float squaredTolerance);
    // The budget is spent or the build cancelled: nothing more is written,
    // and a generator's loops may as well stop.
    bool Stopped() const;

    Toolpath* path();
    const ToolpathVert* LastPoint();

    ToolpathVert vert {};

private:
    OP_INFO* info = nullptr;
    int pathIndex = -1;
};
