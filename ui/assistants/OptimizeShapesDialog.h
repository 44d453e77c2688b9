#pragma once

#include "editor/shapetools/RefitShapesPanel.h"

#include <QDialog>

#include <memory>

class AssistantHost;
class ShapeSmoother;

namespace Ui {
class OptimizeShapesDialog;
}

// "Optimize Shapes": smooths the selected paths and fits lines and arcs to
// them, each stage with its own tolerance. Every change applies the result
// to the project at once as the undo step "Smooth / Optimize shapes", after
// taking back the step of the change before, so the design shows it; OK
// keeps the last step and a rejected dialog takes it back when it goes.
class OptimizeShapesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OptimizeShapesDialog(AssistantHost& host, QWidget* parent = nullptr);
    ~OptimizeShapesDialog() override;

    void UpdatePreview();

    // Millimetres per slider step.
    static constexpr float SmoothStep = 0.025f;
    static constexpr float FitStep = 0.002f;

    const RefitCounts& StartCounts() const { return start; }
    const RefitCounts& CurrentCounts() const { return current; }
    bool PreviewApplied() const { return applied; }

private slots:
    void on_cbSmoothShapes_clicked();
    void on_hsSmoothDist_valueChanged(int value);
    void on_cbLineFit_clicked();
    void on_hsLineFit_valueChanged(int value);
    void on_cbArcFit_clicked();
    void on_hsArcFit_valueChanged(int value);

private:
    QString LengthText(float millimetres) const;

    std::unique_ptr<Ui::OptimizeShapesDialog> ui;
    std::unique_ptr<ShapeSmoother> state;
    bool applied = false;
    RefitCounts start;
    RefitCounts current;
};
