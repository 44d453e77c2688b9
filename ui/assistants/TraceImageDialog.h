#pragma once

#include "core/Matrix2.h"
#include "editor/ShapeToolDialogs.h"
#include "geometry/BitmapTracer.h"
#include "ui/assistants/TraceLevels.h"

#include <QDialog>
#include <QList>

#include <memory>

class BitmapShape;
class PreviewWidget;
class Shape;

namespace Ui {
class TraceImageDialog;
}

// Traces one bitmap into outlines with a live preview: every change of a
// setting traces again, a rectangle dragged in the preview limits the trace
// to it. On OK the traced shapes (in the image's pixel coordinates) and the
// delete-source choice go to the caller.
class TraceImageDialog : public QDialog, public TraceImageToolDialog
{
    Q_OBJECT

public:
    explicit TraceImageDialog(QWidget* parent = nullptr);
    ~TraceImageDialog() override;

    // Not owned; set before the dialog runs. The first trace waits for the
    // event loop.
    void setSource(BitmapShape* bitmap) { source = bitmap; }

    QList<Shape*> TakeTracedShapes() override;
    bool DeleteImageAfterTrace() const override { return deleteSource; }

    PreviewWidget* preview() const;
    const BitmapTracer& tracer() const { return bitmapTracer; }
    // Traces run so far.
    int traceCount() const { return traces; }

public slots:
    void on_sbThreshold_valueChanged(int arg1);
    void on_sbCutoff_valueChanged(int arg1);
    void on_sbTurdSize_valueChanged();
    void on_sbCornerSmooth_valueChanged();
    void on_sbCurveOpt_valueChanged();
    void on_pbFade_clicked(bool checked);
    void on_pbShowPoints_clicked(bool checked);
    void on_TraceImageDialog_accepted();
    void on_pbClearBoundary_clicked();
    void pw_dragRectChanged();
    void on_hsThreshold_valueChanged(int value);
    void on_hsCutoff_valueChanged(int value);
    void on_cbSketchTrace_stateChanged(int arg1);
    void on_cbCenterline_stateChanged();
    void on_cbTraceTransparency_stateChanged();
    void DoTrace();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ScheduleTrace();
    void SetLevels(const TraceLevels& levels);
    TraceLevels FormLevels() const;

    BitmapShape* source = nullptr;
    QList<Shape*> results;
    bool deleteSource = false;
    std::unique_ptr<Ui::TraceImageDialog> ui;
    BitmapTracer bitmapTracer;
    bool boundary = false;
    float boundaryX = 0, boundaryY = 0, boundaryWidth = 0, boundaryHeight = 0;
    std::unique_ptr<Shape> previewCopy;
    bool firstTrace = true;
    bool syncing = false;
    Matrix2 pixelToDesign;
    QList<Shape*> previewList;
    int traces = 0;
};
