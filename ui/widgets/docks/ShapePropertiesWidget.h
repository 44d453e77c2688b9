#pragma once

#include "shapes/Shape.h"

#include <QDockWidget>
#include <QList>

#include <functional>
#include <memory>

class QLabel;
struct ShapePropertyValue;

namespace Ui {
class ShapePropertiesWidget;
}

// The "Shape Properties" dock: one editor row per property the selected
// shapes describe (check box, whole number, decimal or length), each edit an
// undo step on every selected shape. The main window forwards the selection
// and shape change events; while the dock is hidden they only mark it out of
// date, and its next paint catches up.
class ShapePropertiesWidget : public QDockWidget
{
    Q_OBJECT

public:
    // selectedShapes gives the main window's selection, in selection order.
    ShapePropertiesWidget(std::function<QList<Shape*>()> selectedShapes, QWidget* parent = nullptr);
    ~ShapePropertiesWidget() override;

    bool event(QEvent* event) override;
    // The design or control units changed: the rows are rebuilt at the next paint.
    void markSelectionDirty();

    struct PropertyEditor
    {
        int kind = 0;
        int index = 0;
        QLabel* label = nullptr;
        QWidget* editor = nullptr;
        // Set once the user changed this property on several shapes.
        bool modified = false;
    };
    const QList<PropertyEditor>& rows() const { return editors; }

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void doubleSpinBox_valueChanged(double value);
    void numEntry_editingFinished();
    void spinBox_valueChanged(int value);
    void boolCheckbox_valueChanged(bool checked);

private:
    void refreshFromSelection();
    void rebuildEditors();
    void refreshValues();
    void applyProperty(int index, const ShapePropertyValue& value);
    void applyFloatIfChanged(PropertyEditor& row, float value);
    void buildRow(int index, const PropertyInfo& info);
    void showValue(const PropertyEditor& row, bool mixed);
    bool allHold(int index, const ShapePropertyValue& value) const;
    bool selectionIsStale() const;
    ShapePropertyValue firstValue(const PropertyEditor& row) const;

    std::unique_ptr<Ui::ShapePropertiesWidget> ui;
    std::function<QList<Shape*>()> selectedShapes;
    QList<Shape*> selection;
    bool multiEdit = false;
    bool sameKind = false;
    bool selectionDirty = false;
    bool valuesDirty = false;
    bool metricUnits = true;
    bool updating = false;
    QList<PropertyInfo> descriptors;
    QList<PropertyEditor> editors;
};
