#pragma once

#include <QPointF>
#include <QRgb>

class QImage;

// Draws one-pixel solid lines straight into a premultiplied ARGB image:
// the hairline outlines that make up almost all of a frame. The painter's
// general stroker costs about a hundred nanoseconds a segment, most of it
// set-up, which a page of a hundred thousand small shapes cannot afford;
// this one walks the pixels of each segment and blends the colour in.
//
// Coordinates are logical pixels of the image (its device pixel ratio is
// applied here). Like a cosmetic pen, a segment covers the pixels whose
// centres its major axis passes; the end pixel of a segment is left to the
// next one, so that joints are blended once, and a polyline closes with
// its last point. With antialiasing each step covers the two pixels on
// either side of the line by their distance.
class HairlineRasterizer
{
public:
    // The image must stay unshared and unmoved while lines are drawn.
    void Begin(QImage& image);
    // Draws into the image the other rasterizer draws into, as another
    // thread's rasterizer does: taking the pixels again while a painter is
    // open on the image could detach it.
    void BeginLike(const HairlineRasterizer& other);
    void End();

    // A colour with straight alpha, and the opacity it is drawn with.
    void SetColour(QRgb colour, qreal opacity);
    void SetAntialiased(bool on) { antialiased = on; }

    void DrawPolyline(const QPointF* points, int count);
    void DrawPoint(const QPointF& point);
    // The runs of one outline a few pixels across, without antialiasing:
    // the pixels its points fall in, joined along each run where two lie
    // apart, gathered into a mask and blended once each. The runs end at
    // ends[0], ends[1], ... points, at most MaxTinyPoints in all. An
    // outline that is larger or near the image's edges is drawn run by run
    // as DrawPolyline draws it without antialiasing, whatever SetAntialiased
    // last chose.
    static constexpr int MaxTinyPoints = 64;
    void DrawTinyRuns(const QPointF* points, const int* ends, int runs);

    bool Active() const { return bits != nullptr; }
    // The image's height in device pixels.
    int Rows() const { return height; }

    // Limits the pixels written to the image's rows [first, end) (device
    // pixels), as when threads draw the frame in bands. Every other pixel
    // comes out as when the whole image is drawn: the lines are laid out
    // over the whole image and only their pixels outside the rows are left
    // out. Begin resets it to every row.
    void SetRows(int first, int end);

private:
    void Prefetch(double minX, double maxX, double minY, double maxY) const;
    void Segment(double x0, double y0, double x1, double y1);
    template<bool Antialiased, bool RowChecked> void InsideSegments(const QPointF* points, int count);
    void Blend(int x, int y, uint coverage);
    void BlendAt(uchar* pixel, uint coverage);

    uchar* bits = nullptr;
    qsizetype stride = 0;
    int width = 0;
    int height = 0;
    // The rows written, [firstRow, endRow).
    int firstRow = 0;
    int endRow = 0;
    double ratio = 1.0;
    // Premultiplied colour at full coverage.
    QRgb colour = 0;
    struct ColourEntry
    {
        QRgb colour = 0;
        qreal opacity = 0;
        QRgb premultiplied = 0;
        bool valid = false;
    };
    static constexpr int ColourBits = 5;
    ColourEntry colours[1 << ColourBits];
    bool antialiased = false;
};
