#pragma once

#include <QLabel>
#include <QPixmap>

#include <functional>

// A label that shows a picture scaled to its size and asks its layout for a
// height in proportion to its width (camera views).
class AspectQLabel : public QLabel
{
    Q_OBJECT
public:
    using PixmapProvider = std::function<QPixmap(const QSize&)>;

    explicit AspectQLabel(QWidget* parent = nullptr);
    ~AspectQLabel() override;

    // Height divided by width; 0.5 at construction.
    double aspectRatio() const { return ratio; }
    void setAspectRatio(double heightOverWidth);
    // Shown scaled to the label, keeping its aspect ratio.
    void setSourcePixmap(const QPixmap& pixmap);
    // Makes the picture for the label's size instead of the source pixmap.
    void setPixmapProvider(PixmapProvider provider);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateShownPixmap();

    double ratio = 0.5;
    QPixmap source;
    PixmapProvider provider;
};
