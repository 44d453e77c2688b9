/*
 * Runs a bitmap tracer with the form's settings and shows its paths over a copy of the image.
 * Edits that affect the trace end in ScheduleTrace, which queues DoTrace; that copies the settings
 * into the tracer, runs it and rebuilds previewList. The preview widget keeps a pointer to this
 * list, and the list borrows its shapes from the tracer and previewCopy. The first run also loads
 * the raster, so the source must be set by then. Accepting empties the preview and moves the paths
 * into results for the caller.
 */
#include "ui/assistants/TraceImageDialog.h"

#include "ui_TraceImageDialog.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "net/Core_Docs.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "ui/assistants/PreviewWidget.h"

#include <QDebug>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <exception>

TraceImageDialog::TraceImageDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TraceImageDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->cbDeleteImageAfterTrace->setChecked(theApp.preferences && theApp.preferences->DeleteAfterTrace);
    PreviewWidget* pw = ui->pwPreview;
    pw->rectangleMode = true;
    pw->rectangleValid = false;
    pw->setShowTravel(false);
    pw->setShadeByValue(false);
    pw->untransformedBitmaps = true;
    pw->pathColour = QColor(255, 0, 255, 255);
    pw->setShapes(&previewList, true);
    connect(pw, &PreviewWidget::dragRectChanged, this, &TraceImageDialog::pw_dragRectChanged);
    QTimer::singleShot(0, this, &TraceImageDialog::DoTrace);
}

// The preview widget is a child that the base class destroys after the members, so without the
// reset it would still point to a list that is gone.
TraceImageDialog::~TraceImageDialog()
{
    // The preview lets go of the list before its shapes go.
    previewList.clear();
    ui->pwPreview->setShapes(nullptr, false);
}

PreviewWidget* TraceImageDialog::preview() const
{
    return ui->pwPreview;
}

// Hands the list over once; a second call returns an empty one.
QList<Shape*> TraceImageDialog::TakeTracedShapes()
{
    QList<Shape*> out;
    out.swap(results);
    return out;
}

// The zero timer lets the current slot finish first. Each call queues a run of its own.
void TraceImageDialog::ScheduleTrace()
{
    QTimer::singleShot(0, this, &TraceImageDialog::DoTrace);
}

// Only the spin boxes are read; the sliders mirror them.
TraceLevels TraceImageDialog::FormLevels() const
{
    return { ui->sbThreshold->value(), ui->sbCutoff->value() };
}

void TraceImageDialog::SetLevels(const TraceLevels& levels)
{
    // The controls set here report back into the slots, which return at
    // once while syncing: one user edit, one trace.
    syncing = true;
    ui->sbThreshold->setValue(levels.threshold);
    ui->hsThreshold->setValue(levels.threshold);
    ui->sbCutoff->setValue(levels.cutoff);
    ui->hsCutoff->setValue(levels.cutoff);
    syncing = false;
    ScheduleTrace();
}

void TraceImageDialog::on_sbThreshold_valueChanged(int arg1)
{
    if (!syncing) SetLevels(WithThreshold(FormLevels(), arg1));
}

void TraceImageDialog::on_hsThreshold_valueChanged(int value)
{
    // The spin boxes still hold the old pair here. With threshold 128 and cutoff 100, a slider
    // moved to 60 gives 60 for both.
    if (!syncing) SetLevels(WithThreshold(FormLevels(), value));
}

void TraceImageDialog::on_sbCutoff_valueChanged(int arg1)
{
    if (!syncing) SetLevels(WithCutoff(FormLevels(), arg1));
}

void TraceImageDialog::on_hsCutoff_valueChanged(int value)
{
    if (!syncing) SetLevels(WithCutoff(FormLevels(), value));
}

void TraceImageDialog::on_sbTurdSize_valueChanged()
{
    ScheduleTrace();
}

void TraceImageDialog::on_sbCornerSmooth_valueChanged()
{
    ScheduleTrace();
}

void TraceImageDialog::on_sbCurveOpt_valueChanged()
{
    ScheduleTrace();
}

void TraceImageDialog::on_cbCenterline_stateChanged()
{
    ScheduleTrace();
}

void TraceImageDialog::on_cbTraceTransparency_stateChanged()
{
    ScheduleTrace();
}

void TraceImageDialog::on_cbSketchTrace_stateChanged(int arg1)
{
    // A sketch trace greys out the cutoff controls, yet DoTrace still reads their value and passes
    // it on.
    const bool cutoffUsed = arg1 == Qt::Unchecked;
    ui->lblCutoff->setEnabled(cutoffUsed);
    ui->sbCutoff->setEnabled(cutoffUsed);
    ui->hsCutoff->setEnabled(cutoffUsed);
    ScheduleTrace();
}

void TraceImageDialog::on_pbFade_clicked(bool checked)
{
    // 96 of 255 shows the image at about 38 percent. This changes the display only, so no trace is
    // queued.
    ui->pwPreview->bitmapOpacity = checked ? 96 : 255;
    ui->pwPreview->restartDrawing();
    ui->pwPreview->update();
}

void TraceImageDialog::on_pbShowPoints_clicked(bool checked)
{
    ui->pwPreview->showNodes = checked;
    ui->pwPreview->restartDrawing();
    ui->pwPreview->update();
}

void TraceImageDialog::on_pbClearBoundary_clicked()
{
    boundary = false;
    ui->pwPreview->rectangleValid = false;
    ui->pwPreview->update();
    ScheduleTrace();
}

void TraceImageDialog::pw_dragRectChanged()
{
    const PreviewWidget* pw = ui->pwPreview;
    // An invalid rectangle switches the limit off and leaves the old numbers unused.
    boundary = pw->rectangleValid;
    if (boundary) {
        boundaryX = pw->rectangle.x;
        boundaryY = pw->rectangle.y;
        boundaryWidth = pw->rectangle.width;
        boundaryHeight = pw->rectangle.height;
    }
    ScheduleTrace();
}

void TraceImageDialog::DoTrace()
{
    if (!source) return;
    ++traces;
    const QImage& raster = source->ProcessedImage.isNull() ? source->SourceImage : source->ProcessedImage;
    // The raster and its placement go in once, so a source set later does not reach the tracer. A
    // bitmap 50 mm wide with 500 pixels gets 0.1 mm per pixel.
    if (firstTrace) {
        bitmapTracer.SetSource(raster);
        pixelToDesign = PixelToDesign(source->Transform, 2 * source->HalfWidth, 2 * source->HalfHeight,
            raster.width(), raster.height());
    }
    bitmapTracer.sketchTrace = ui->cbSketchTrace->isChecked();
    bitmapTracer.centerline = ui->cbCenterline->isChecked();
    bitmapTracer.traceTransparency = ui->cbTraceTransparency->isChecked();
    // The form keeps what the user entered: a centre-line trace at threshold 2 hands over 5 while
    // the box still shows 2.
    const TraceLevels levels = TracerLevels(FormLevels(), bitmapTracer.centerline);
    bitmapTracer.threshold = levels.threshold;
    bitmapTracer.cutoff = levels.cutoff;
    bitmapTracer.ignoreSize = ui->sbTurdSize->value();
    bitmapTracer.optimize = float(ui->sbCurveOpt->value());
    bitmapTracer.smoothness = float(ui->sbCornerSmooth->value());
    bitmapTracer.placement = pixelToDesign;
    bitmapTracer.useBoundary = boundary;
    if (boundary) {
        bitmapTracer.boundaryX = boundaryX;
        bitmapTracer.boundaryY = boundaryY;
        bitmapTracer.boundaryWidth = boundaryWidth;
        bitmapTracer.boundaryHeight = boundaryHeight;
    }
    // A failed trace is only logged. The code below still runs, so the image appears in the
    // preview all the same.
    try {
        if (!bitmapTracer.DoTrace()) qWarning() << "Trace failed";
    } catch (const std::exception&) {
        qWarning() << "Trace threw exception";
    }

    if (firstTrace) {
        // Works on a clone, so the user's bitmap keeps its crop and transform.
        auto* copy = static_cast<BitmapShape*>(source->Clone(nullptr));
        if (copy->CropShape) copy->RemoveCrop();
        const float w = 2 * source->HalfWidth;
        const float h = 2 * source->HalfHeight;
        // Makes one preview unit one pixel, with the image's corner at the origin. For 50 mm and
        // 500 pixels the scale is 10 and the shift 250, so -25 to 25 becomes 0 to 500. A zero size
        // falls back to a scale of 1.
        Matrix2 placed(w > 0 ? float(raster.width()) / w : 1.0f, 0, 0,
            h > 0 ? float(raster.height()) / h : 1.0f, float(raster.width() / 2), float(raster.height() / 2));
        copy->SetTransform(placed);
        previewCopy.reset(copy);
    }
    previewList.clear();
    previewList.append(previewCopy.get());
    for (PathShape* path : std::as_const(bitmapTracer.results))
        if (path) previewList.append(path);
    ui->pwPreview->setShapes(&previewList, firstTrace);
    firstTrace = false;
}

void TraceImageDialog::on_TraceImageDialog_accepted()
{
    previewList.clear();
    ui->pwPreview->setShapes(&previewList, false);
    for (PathShape*& path : bitmapTracer.results) {
        if (!path) continue;
        results.append(path);
        // Cleared so that the tracer keeps no pointer to a shape the caller will take.
        path = nullptr;
    }
    bitmapTracer.results.clear();
    deleteSource = ui->cbDeleteImageAfterTrace->isChecked();
    if (theApp.preferences) theApp.preferences->DeleteAfterTrace = deleteSource;
}

void TraceImageDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        if (TheDocs) TheDocs->OpenDoc(QStringLiteral("Trace"));
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
