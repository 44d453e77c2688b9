#pragma once

#include <QList>

// One toolpath point: position, spindle speed (or power), Z, feed in mm/s (0 = rapid).
struct ToolpathVert
{
    float x = 0;
    float y = 0;
    float spindle = 0;
    float z = 0;
    float feed = 0;
    float spare = 0;
    quint8 flag = 0;
};

// A toolpath: vertices and the straight primitives between them, each a pair of
// vertex indices (first to second). Consecutive primitives usually share a vertex.
struct Toolpath
{
    // X and Y of this value together mean no XY move (a move along Z only).
    static constexpr float NotGiven = -1.0e26f;

    QList<ToolpathVert> verts;
    QList<QPair<int, int>> lines;

    int AddVert(const ToolpathVert& v)
    {
        verts.append(v);
        return int(verts.size()) - 1;
    }
    void AddLine(int from, int to) { lines.append(qMakePair(from, to)); }
};
