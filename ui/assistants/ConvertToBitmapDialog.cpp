#include "ui/assistants/ConvertToBitmapDialog.h"

#include "ui_ConvertToBitmapDialog.h"

#include "geometry/raster/BitmapRenderSettings.h"
#include "geometry/raster/RenderShapesToImage.h"
#include "shapes/Shape.h"
#include "ui/assistants/BitmapDpiLimits.h"

#include <QDebug>
#include <QFontMetrics>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <exception>

ConvertToBitmapDialog::ConvertToBitmapDialog(QWidget* parent)
    : QDialog(parent)
    , render(RenderShapesToImage)
    , ui(std::make_unique<Ui::ConvertToBitmapDialog>())
{
    ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::Window) & ~Qt::WindowContextHelpButtonHint);
}

ConvertToBitmapDialog::~ConvertToBitmapDialog()
{
    // The item belongs to the scene; the view lets go of the scene first.
    ui->graphicsView->setScene(nullptr);
}

void ConvertToBitmapDialog::Init(BitmapRenderSettings* renderSettings, const QList<Shape*>& selection)
{
    settings = renderSettings;
    shapes = selection;
    if (!settings || shapes.isEmpty()) return;
    switch (settings->renderMode) {
    case BitmapRenderSettings::RenderUseCutSettings:
        ui->rbRender_UseCuts->setChecked(true);
        break;
    case BitmapRenderSettings::RenderOutlines:
        ui->rbRender_NoFill->setChecked(true);
        break;
    default:
        ui->rbRender_FillAll->setChecked(true);
        break;
    }
    scene = std::make_unique<QGraphicsScene>();
    item = scene->addPixmap(QPixmap());
    ui->graphicsView->setScene(scene.get());

    Rect2 bounds = shapes.first()->GetBounds();
    for (qsizetype i = 1; i < shapes.size(); ++i)
        bounds.Unite(shapes[i]->GetBounds());
    const int maximum = MaximumBitmapDpi(bounds.width, bounds.height);
    {
        const QSignalBlocker quietSlider(ui->sliderDPI);
        const QSignalBlocker quietBox(ui->sbDPI);
        ui->sliderDPI->setMinimum(MinimumBitmapDpi);
        ui->sbDPI->setMinimum(MinimumBitmapDpi);
        ui->lblDPI_Min->setText(QString::number(MinimumBitmapDpi));
    }
    SetMaxDPI(maximum);
    SetDPI(std::min(settings->dpi, maximum));
    ConvertToBitmap();
}

void ConvertToBitmapDialog::SetDPI(int dpi)
{
    const QSignalBlocker quietSlider(ui->sliderDPI);
    const QSignalBlocker quietBox(ui->sbDPI);
    if (settings) settings->dpi = dpi;
    ui->sliderDPI->setValue(dpi);
    ui->sbDPI->setValue(dpi);
}

void ConvertToBitmapDialog::SetMaxDPI(int dpi)
{
    const QSignalBlocker quietSlider(ui->sliderDPI);
    const QSignalBlocker quietBox(ui->sbDPI);
    ui->sliderDPI->setMaximum(dpi);
    ui->sbDPI->setMaximum(dpi);
    ui->lblDPI_Max->setText(QString::number(dpi));
}

void ConvertToBitmapDialog::UpdateRenderType()
{
    if (!settings) return;
    if (ui->rbRender_FillAll->isChecked())
        settings->renderMode = BitmapRenderSettings::RenderFillAll;
    else if (ui->rbRender_NoFill->isChecked())
        settings->renderMode = BitmapRenderSettings::RenderOutlines;
    else if (ui->rbRender_UseCuts->isChecked())
        settings->renderMode = BitmapRenderSettings::RenderUseCutSettings;
    ConvertToBitmap();
}

void ConvertToBitmapDialog::ConvertToBitmap()
{
    if (!settings || shapes.isEmpty()) return;
    QImage raster;
    try {
        raster = render(*settings, shapes);
    } catch (...) {
        qWarning() << "ConvertToBitmap: RenderBitmap threw an exception";
        raster = QImage();
    }
    QPushButton* ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    if (!raster.isNull()) {
        try {
            preview = QPixmap::fromImage(raster);
        } catch (...) {
            qWarning() << "ConvertToBitmap: PixmapFromImage or Resize threw an exception";
        }
        if (ok) ok->setEnabled(true);
    } else {
        // The resolution that failed becomes the ceiling: only lower ones
        // can be tried from here.
        SetMaxDPI(settings->dpi);
        if (ok) ok->setEnabled(false);
        preview = failurePicture();
    }
    UpdatePreview();
}

QPixmap ConvertToBitmapDialog::failurePicture() const
{
    constexpr int side = 1024;
    QPixmap picture(side, side);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    const QFont font(QStringLiteral("Arial"), 48);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    const int offset = int(1.2 * metrics.height());
    const QString first = tr("Unable to render at this size.");
    const QString second = tr("Please decrease DPI.");
    painter.drawText((side - metrics.horizontalAdvance(first)) / 2, side / 2 - offset, first);
    painter.drawText((side - metrics.horizontalAdvance(second)) / 2, side / 2 + offset, second);
    return picture;
}

void ConvertToBitmapDialog::UpdatePreview()
{
    if (!item || preview.isNull()) return;
    const QSize room(int(ui->graphicsView->width() * 0.98), int(ui->graphicsView->height() * 0.98));
    try {
        item->setPixmap(preview.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } catch (...) {
        qWarning() << "ConvertToBitmap: PixmapFromImage or Resize threw an exception";
        return;
    }
    scene->setSceneRect(item->boundingRect());
}

void ConvertToBitmapDialog::on_sliderDPI_valueChanged(int arg1)
{
    SetDPI(arg1);
    ConvertToBitmap();
}

void ConvertToBitmapDialog::on_sbDPI_valueChanged(int arg1)
{
    SetDPI(arg1);
    ConvertToBitmap();
}

void ConvertToBitmapDialog::on_rbRender_FillAll_clicked()
{
    UpdateRenderType();
}

void ConvertToBitmapDialog::on_rbRender_NoFill_clicked()
{
    UpdateRenderType();
}

void ConvertToBitmapDialog::on_rbRender_UseCuts_clicked()
{
    UpdateRenderType();
}

void ConvertToBitmapDialog::resizeEvent(QResizeEvent*)
{
    UpdatePreview();
}

void ConvertToBitmapDialog::showEvent(QShowEvent* event)
{
    // The base centres the dialog over its parent on the first show.
    QDialog::showEvent(event);
    UpdatePreview();
}
