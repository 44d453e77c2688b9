#pragma once

#include <QCoreApplication>

class OriginWidget;
class QAction;
class QLabel;
class QNumEdit;
class QNumEditChange;
class QNumEntry;
class QRadioButton;
class QToolBar;
class QWidget;
class QXYControl;
class QXYControlChange;

// The numeric toolbar's widgets: the position, size and scale fields, the
// origin, the rotate field and the units buttons; and the corner tools'
// option field on the boolean tools' tool bar. The window's form owns the
// widgets; this keeps them by role.
class NumericToolbar
{
    // The texts keep the window's translation context.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    // The fields go onto bar, the position fields before the lock-aspect
    // entry; their edits go to edits. Nothing is enabled until something is
    // selected.
    void Build(QToolBar& bar, QAction* before, QXYControlChange* xyEdits, QNumEditChange* numberEdits);
    // The corner tools' radius, hidden until a corner tool is current.
    void BuildToolOptionField(QToolBar& bar);
    void Retranslate();

    QXYControl* PositionFields() const { return positionFields; }
    QXYControl* SizeFields() const { return sizeFields; }
    QXYControl* ScaleFields() const { return scaleFields; }
    QNumEdit* RotateField() const { return rotateField; }
    OriginWidget* Origin() const { return originWidget; }
    QRadioButton* UnitsMmButton() const { return unitsMmButton; }
    QRadioButton* UnitsInButton() const { return unitsInButton; }
    QLabel* ToolOptionLabel() const { return toolOptionLabel; }
    QNumEntry* ToolOptionField() const { return toolOptionField; }

    // The position, size, scale and rotate fields together.
    void EnableFields(bool enabled) const;
    void ShowToolOptionField(bool shown) const;
    // The option in millimetres (the field shows inches in inch mode); 0
    // before it is built.
    float ToolOptionValue() const;

private:
    QXYControl* positionFields = nullptr;
    QXYControl* sizeFields = nullptr;
    QXYControl* scaleFields = nullptr;
    OriginWidget* originWidget = nullptr;
    QNumEdit* rotateField = nullptr;
    QRadioButton* unitsMmButton = nullptr;
    QRadioButton* unitsInButton = nullptr;
    QLabel* toolOptionLabel = nullptr;
    QNumEntry* toolOptionField = nullptr;
    QAction* toolOptionLabelAction = nullptr;
    QAction* toolOptionFieldAction = nullptr;
};
