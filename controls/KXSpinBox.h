#pragma once

#include <QDoubleSpinBox>

// A double spin box whose line edit never claims a key that is also an
// application shortcut, so the shortcut fires while the box has the focus.
class KXSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit KXSpinBox(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
};
