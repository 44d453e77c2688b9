#pragma once

#include "editor/ShapeToolDialogs.h"
#include "editor/shapetools/SlotResizerTool.h"
#include "geometry/SlotFinder.h"

#include <QDialog>
#include <QList>

#include <memory>

class QShowEvent;
class Shape;

namespace Ui {
class SlotResizerDialog;
}

// "Resize Slots": the slot finder's thickness change over the selection,
// previewed by the slot resizer tool. Apply commits a step and keeps the
// dialog open on the resized shapes; the owner commits once more on OK.
// The last values are kept for the next opening while the program runs.
class SlotResizerDialog : public QDialog, public SlotResizerToolDialog
{
    Q_OBJECT

public:
    explicit SlotResizerDialog(QWidget* parent = nullptr);
    ~SlotResizerDialog() override;

    // Takes the paths and rectangles of the list; reports what it leaves.
    void setShapes(const QList<Shape*>& list);
    // Commits the resized shapes as one step; the shapes now standing for
    // the working set, empty when no slot changed.
    QList<Shape*> applyResize();
    void applyOnClose();

    const SlotFinder& engine() const { return finder; }
    const QList<Shape*>& workingShapes() const { return shapes; }

    const SlotPreview* Preview() const override { return &preview; }
    void Apply() override { applyOnClose(); }

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_pbApply_clicked();
    void on_sbOldSize_valueChanged(double value);
    void on_sbNewSize_valueChanged(double value);
    void on_sbTolerance_valueChanged(double value);
    void on_rbSlotDepth_clicked(bool checked);
    void on_rbSlotWidth_clicked(bool checked);
    void on_rbTabHeight_clicked(bool checked);

private:
    void UpdatePreview();
    void SetMode(int mode);
    float Millimetres(double shown) const;

    std::unique_ptr<Ui::SlotResizerDialog> ui;
    SlotFinder finder;
    SlotPreview preview;
    QList<Shape*> shapes;
    bool previewPending = true;
};
