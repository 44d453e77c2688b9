#pragma once

#include <QList>

class CutSetting;
class Shape;

// Appends a new operation to the project's operations, assigns it to the
// shapes and records that as one undo step; the history owns the operation
// from then on.
void PushAddCutOperation(CutSetting* operation, const QList<Shape*>& shapes);
