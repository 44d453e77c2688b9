#pragma once

class QXYControl;

// Receives the user's edits of a QXYControl: isX tells the field, the value
// is in millimetres when the field shows inches, else as the field holds it.
class QXYControlChange
{
public:
    virtual ~QXYControlChange() = default;
    virtual void xyChanged(QXYControl* control, bool isX, float value) = 0;
};
