#pragma once

#include "core/Box3.h"
#include "core/Point2.h"
#include "core/Rect2.h"

#include <QImage>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class BitmapShape;
class CutSetting;
class Layer;
class ModelShape;
class Shape;
struct DepthMapSettings;

// The height image of one 3-D model seen from above. One vertical ray per
// raster cell finds the highest surface; small holes are filled, one-cell
// pits raised, and the heights quantised into a 16-bit raw raster with a
// one-pixel border of 0 (0: no surface, 1 .. 65535 bottom to top). The raw
// raster is cached in the model per resolution, so every other option only
// re-maps it into the delivered image (white high, black low).
//
// Runs synchronously on the calling thread; progress comes through the
// signals, emitted from inside render().
class DepthMapConvert : public QObject
{
    Q_OBJECT

public:
    // Rasters above this many cells are refused rather than risking an
    // allocation the machine cannot give (a 500 mm model at 40 px/mm).
    static constexpr qint64 MaxCells = qint64(1) << 28;

    explicit DepthMapConvert(ModelShape* model);
    ~DepthMapConvert() override;

    float resolution() const { return res; }
    void setResolution(float value);
    bool sixteenBit() const { return sixteen; }
    void setSixteenBit(bool value);
    bool equalize() const { return equalizeOn; }
    void setEqualize(bool value);
    bool transparentBackground() const { return transparent; }
    void setTransparentBackground(bool value);
    bool autoDepth() const { return autoDepthOn; }
    void setAutoDepth(bool value);
    float cutoff() const { return cutoffValue; }
    // Values outside 0 .. 1 are ignored.
    void setCutoff(float value);
    bool invert() const { return invertOn; }
    void setInvert(bool value) { invertOn = value; }
    bool traceOutline() const { return outline; }
    void setTraceOutline(bool value) { outline = value; }
    // The part number of each face; used only when there is one per face.
    void setPartIds(const QList<int>& ids) { partIds = ids; }

    bool hasDepthMap() const { return !noDepthMap; }
    bool isDirty() const { return dirty; }
    float depthRange() const { return topZ - bottomZ; }
    float visibleDepthRange() const { return highestHit - lowestHit; }

    // Builds the raw raster; false (nothing changed) without a model, for a
    // raster under one cell or above MaxCells, or when memory runs out.
    bool render();
    // The delivered depth image with the current options; null without a
    // depth map. Its first row holds the largest Y.
    QImage outputImage();
    // Opaque white where the surface reaches the cut-off plane, transparent
    // elsewhere; null without a depth map.
    QImage maskImage();
    // The delivered image's size in millimetres, its border included.
    Point2 imageSizeMM() const;

    // A new bitmap of the delivered image centred on the model (first row =
    // smallest Y) on the layer (null: the current one) and the operation;
    // with the trace-outline option a group of it and the traced outline.
    // Null without a model or a depth map; the caller owns the result.
    Shape* makeBitmapShape(Layer* layer, CutSetting* operation);
    // One bitmap per part rectangle (x, y, width, height in mm; index = part
    // number) cut from the delivered image; with a part map only the part's
    // own visible cells, the rest transparent. Parts without a cell are left
    // out. The caller owns the results.
    QList<BitmapShape*> makePartBitmapShapes(
        const QList<Rect2>& partRects, Layer* layer, CutSetting* operation);

    ModelShape* model() const { return shape; }
    int width() const { return W; }
    int height() const { return H; }
    const Box3& modelBox() const { return box; }
    const QList<int>& partMap() const { return parts; }
    const QImage& rawImage() const { return raw; }

signals:
    void DepthCacheProgress(int prog);
    void DepthCacheFinished();

private:
    bool partIdsActive() const;
    bool castRays();
    void rebuildRange();
    void equalizeRange();
    bool needsRebuild() const { return dirty || (equalizeOn && !equalizedValid); }
    void invalidate()
    {
        dirty = true;
        equalizedValid = false;
    }

    ModelShape* shape = nullptr;
    QList<float> heights;
    int W = 0;
    int H = 0;
    QList<int> partIds;
    QList<int> parts;
    Box3 box {};
    float bottomZ = 0.0f;
    float topZ = 0.0f;
    float lowestHit = 0.0f;
    float highestHit = 0.0f;
    float cutoffValue = 0.0f;
    bool autoDepthOn = false;
    float res = 10.0f;
    bool sixteen = true;
    bool equalizeOn = false;
    bool equalizedValid = false;
    bool transparent = false;
    bool outline = false;
    bool invertOn = false;
    bool outputInverted = false;
    QImage range;
    QImage mask;
    QImage equalized;
    QImage output;
    QImage raw;
    bool noDepthMap = true;
    bool dirty = true;
    std::unique_ptr<int[]> histogram;
    std::unique_ptr<int[]> lookup;
    std::unique_ptr<float[]> cumulative;
    std::unique_ptr<float[]> normalized;
};

// The model's finished depth image for its settings, first row = smallest Y,
// dots per metre from the resolution; resolution receives the pixels per mm
// used (0 for a null model or a resolution not above 0). Null on failure.
QImage RenderModelDepthMapImage(ModelShape* model, const DepthMapSettings& settings, float& resolution,
    const std::function<void(int)>& progress);

// The tracer settings outlines of depth masks are traced with: the image's
// alpha channel, spanning width x height mm centred on the origin. False
// when nothing was traced; out receives one group of paths.
bool TraceDepthMask(
    const QImage& mask, float width, float height, const Point2& halfExtents, QList<Shape*>& out);

// Makes this renderer the shape model's depth-map service.
void InstallDepthMapRenderer();
