#pragma once

// Asked while a row of a QDragTreeWidget is dragged whether it may move from
// one top-level row to another.
class QDragTreeCallback
{
public:
    virtual ~QDragTreeCallback() = default;
    virtual bool allowMove(int fromRow, int toRow) = 0;
};
