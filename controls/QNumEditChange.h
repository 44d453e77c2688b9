#pragma once

class QNumEdit;

// Told when the user finished entering a new value into a QNumEdit.
class QNumEditChange
{
public:
    virtual ~QNumEditChange() = default;
    virtual void valueChanged(QNumEdit* edit, float value) = 0;
};
