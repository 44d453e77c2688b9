#pragma once

#include "shapes/model/ModelShape.h"

#include <QWidget>

class CutSetting;
class Layer;
class Shape;

// The depth-map page of the model import wizard in its plain form: it keeps
// the model's depth-map settings and renders nothing, so the wizard leaves
// "Depth Map Settings" disabled while isAvailable() is false. The page that
// previews and renders depth maps takes its place through the same calls.
class DepthMapConvertWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DepthMapConvertWidget(QWidget* parent = nullptr);
    ~DepthMapConvertWidget() override;

    // Whether this page can preview and render depth maps.
    static bool isAvailable() { return false; }

    void setSettings(const DepthMapSettings& value) { current = value; }
    DepthMapSettings settings() const { return current; }
    // Binds the model; a rendering page reports its render through the
    // signals below.
    void setModel(ModelShape* model);
    bool showingStoredMap() const { return false; }
    bool hasDepthBuffer() const { return false; }
    // The rendered depth image (null without a render) and its resolution.
    QImage depthImage() const { return QImage(); }
    float dpmm() const { return current.dotsPerMillimetre; }
    // New depth-map shapes for the layer and operation; null without a render.
    Shape* makeSeparateDepthMapShapes(Layer* layer, CutSetting* operation);
    Shape* createShape(Layer* layer, CutSetting* operation);

signals:
    void DepthCacheRecalculate();
    void DepthCacheProgress(int prog);
    void DepthCacheFinished();

private:
    DepthMapSettings current;
    ModelShape* model = nullptr;
};
