#pragma once

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPixmap>

#include <functional>
#include <memory>

struct BitmapRenderSettings;
class QGraphicsPixmapItem;
class QGraphicsScene;
class Shape;

namespace Ui {
class ConvertToBitmapDialog;
}

// Chooses how the selection is rasterised (outlines, filled, or as each
// operation says) and at what resolution, previewing with the renderer the
// command uses afterwards. It edits only the render mode and the DPI of the
// command's settings.
class ConvertToBitmapDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ConvertToBitmapDialog(QWidget* parent = nullptr);
    ~ConvertToBitmapDialog() override;

    // Binds the dialog to the command's settings and at least one shape,
    // once, before it runs.
    void Init(BitmapRenderSettings* settings, const QList<Shape*>& shapes);

    void SetDPI(int dpi);
    void SetMaxDPI(int dpi);
    void UpdateRenderType();
    void ConvertToBitmap();
    void UpdatePreview();

    const QPixmap& previewPixmap() const { return preview; }
    // The renderer of the previews; the command's own by default.
    std::function<QImage(BitmapRenderSettings& settings, const QList<Shape*>& shapes)> render;

private slots:
    void on_sliderDPI_valueChanged(int arg1);
    void on_sbDPI_valueChanged(int arg1);
    void on_rbRender_FillAll_clicked();
    void on_rbRender_NoFill_clicked();
    void on_rbRender_UseCuts_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPixmap failurePicture() const;

    std::unique_ptr<Ui::ConvertToBitmapDialog> ui;
    QList<Shape*> shapes;
    BitmapRenderSettings* settings = nullptr;
    std::unique_ptr<QGraphicsScene> scene;
    QPixmap preview;
    QGraphicsPixmapItem* item = nullptr;
};
