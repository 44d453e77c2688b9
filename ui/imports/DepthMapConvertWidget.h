#pragma once

#include "core/Point2.h"
#include "shapes/model/ModelShape.h"

#include <QImage>
#include <QSize>
#include <QWidget>

#include <memory>

class CutSetting;
class DepthMapConvert;
class Layer;
class Shape;
class UiStyle;
namespace Ui {
class DepthMapConvertWidget;
}

// The depth-map page of the model import wizard: the model's depth image
// beside the options it is made with (bit depth, resolution, cut-off plane,
// inversion, equalisation, transparent background, outline). Every change
// goes to the page's converter and shows at once; only a new resolution
// renders again (announced by DepthCacheRecalculate). While the controls
// match the settings the model's stored depth map was made with, that map is
// shown and nothing is rendered.
class DepthMapConvertWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DepthMapConvertWidget(QWidget* parent = nullptr);
    ~DepthMapConvertWidget() override;

    static bool isAvailable() { return true; }

    void setUiStyle(UiStyle* style);
    void setMetric(bool on);
    // Writes the record into the controls without running their slots.
    void setSettings(const DepthMapSettings& value);
    void loadSettings(const DepthMapSettings& value) { setSettings(value); }
    DepthMapSettings settings() const;
    // Binds the model: a new converter, and a render unless the model's
    // stored depth map was made with the controls' settings.
    void setModel(ModelShape* model);
    bool showingStoredMap() const { return cachedModel != nullptr; }
    bool hasDepthBuffer() const;
    // The converter's depth image (null without a render) and its resolution.
    QImage depthImage() const;
    float dpmm() const;
    DepthMapConvert* converter() const { return convert; }
    // One depth bitmap per mesh of the bound model group, in a new group;
    // null without a group or when no mesh shows.
    Shape* makeSeparateDepthMapShapes(Layer* layer, CutSetting* operation);
    // The bitmap of the depth image centred on the model, grouped with its
    // traced outline when asked; null without a render.
    Shape* createShape(Layer* layer, CutSetting* operation);

    void refreshPreview();
    void updateSizeLabels();
    void updateDepthLabels();
    void applyPreviewStyle();

    const QImage& lastPreview() const { return previewImage; }
    Point2 previewSizeMM() const { return Point2(modelWidth, modelHeight); }

signals:
    void DepthCacheRecalculate();
    void DepthCacheProgress(int prog);
    void DepthCacheFinished();

public slots:
    void onDepthCacheProgressUpdate(int prog);
    void onDepthCacheFinished();
    void onChkTransparentBgToggled(bool checked);
    void onChkInvertToggled(bool checked);
    void onChkAutoDepthToggled(bool checked);
    void onChkEqualizeToggled(bool checked);
    void onChkTraceOutlineToggled(bool checked);
    void onSldDepthCutoffValueChanged(int value);
    void onCmbBitDepthCurrentIndexChanged(int index);
    void onCmbResolutionCurrentIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // The first option change after the stored map was shown renders the
    // converter's own depth map, which the change then applies to.
    void leaveStoredMap();
    int automaticSliderPosition() const;
    void disposeConverter();

    std::unique_ptr<Ui::DepthMapConvertWidget> ui;
    DepthMapConvert* convert = nullptr;
    ModelShape* boundModel = nullptr;
    QImage previewImage;
    ModelShape* cachedModel = nullptr;
    int refreshTimerId = -1;
    float modelWidth = 0.0f;
    float modelHeight = 0.0f;
    QSize imageSize { 0, 0 };
    UiStyle* uiStyle = nullptr;
    bool metric = true;
};
