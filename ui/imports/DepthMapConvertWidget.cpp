#include "ui/imports/DepthMapConvertWidget.h"

#include "app/UiStyle.h"
#include "geometry/raster/DepthMapConvert.h"
#include "shapes/GroupShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QPixmap>
#include <QSignalBlocker>
#include <QTimerEvent>

#include "ui_DepthMapConvertWidget.h"

namespace {

float ResolutionOfIndex(int index)
{
    switch (index) {
    case 0:
        return 5.0f;
    case 1:
        return 10.0f;
    case 2:
        return 20.0f;
    case 3:
        return 40.0f;
    default:
        return 10.0f;
    }
}

int IndexOfResolution(float dpmm)
{
    if (dpmm <= 7.5f) return 0;
    if (dpmm <= 15.0f) return 1;
    if (dpmm <= 30.0f) return 2;
    return 3;
}

// The members' footprints in the frame the group's depth raster covers:
// each member under its (arranged) transform, then the group's placement.
QList<Rect2> MemberRects(GroupModelShape* group)
{
    QList<Rect2> out;
    QList<Matrix3> transforms = group->MeshTransforms;
    if (group->ShowAll && group->Meshes.size() >= 2) transforms = group->ArrangeMembers(transforms);
    const Matrix3& placed = group->GetCombinedTransform();
    for (qsizetype i = 0; i < group->Meshes.size(); ++i) {
        Rect2 r;
        if (group->Meshes[i] && i < transforms.size()) {
            bool first = true;
            for (const Point3& c : group->Meshes[i]->GetMeshBox().Corners()) {
                const Point3 q = placed.Map(transforms[i].Map(c));
                if (first)
                    r = Rect2::FromPoint(Point2(q.x, q.y));
                else
                    r.AddPoint(Point2(q.x, q.y));
                first = false;
            }
        }
        out.append(r);
    }
    return out;
}

} // namespace

DepthMapConvertWidget::DepthMapConvertWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::DepthMapConvertWidget>())
{
    ui->setupUi(this);
    ui->cmbBitDepth->setCurrentIndex(1);
    ui->cmbResolution->setCurrentIndex(1);
    connect(
        ui->chkTransparentBg, &QCheckBox::clicked, this, &DepthMapConvertWidget::onChkTransparentBgToggled);
    connect(ui->chkInvert, &QCheckBox::clicked, this, &DepthMapConvertWidget::onChkInvertToggled);
    connect(ui->chkAutoDepth, &QCheckBox::clicked, this, &DepthMapConvertWidget::onChkAutoDepthToggled);
    connect(ui->chkEqualize, &QCheckBox::clicked, this, &DepthMapConvertWidget::onChkEqualizeToggled);
    connect(ui->chkOutline, &QCheckBox::clicked, this, &DepthMapConvertWidget::onChkTraceOutlineToggled);
    connect(ui->sldDepthCutoff, &QSlider::valueChanged, this,
        &DepthMapConvertWidget::onSldDepthCutoffValueChanged);
    connect(ui->cmbBitDepth, &QComboBox::currentIndexChanged, this,
        &DepthMapConvertWidget::onCmbBitDepthCurrentIndexChanged);
    connect(ui->cmbResolution, &QComboBox::currentIndexChanged, this,
        &DepthMapConvertWidget::onCmbResolutionCurrentIndexChanged);
    applyPreviewStyle();
}

DepthMapConvertWidget::~DepthMapConvertWidget()
{
    if (refreshTimerId != -1) killTimer(refreshTimerId);
    disposeConverter();
}

void DepthMapConvertWidget::disposeConverter()
{
    if (!convert) return;
    disconnect(convert, nullptr, this, nullptr);
    convert->deleteLater();
    convert = nullptr;
}

void DepthMapConvertWidget::setUiStyle(UiStyle* style)
{
    uiStyle = style;
    applyPreviewStyle();
}

void DepthMapConvertWidget::setMetric(bool on)
{
    metric = on;
}

void DepthMapConvertWidget::applyPreviewStyle()
{
    ui->lblPreview->setStyleSheet(
        uiStyle ? uiStyle->styleSheet(QStringLiteral("DepthMapPreviewBg")) : QString());
}

void DepthMapConvertWidget::setSettings(const DepthMapSettings& value)
{
    const QSignalBlocker b1(ui->cmbBitDepth), b2(ui->cmbResolution), b3(ui->chkInvert), b4(ui->chkEqualize),
        b5(ui->chkTransparentBg), b6(ui->chkAutoDepth), b7(ui->sldDepthCutoff), b8(ui->chkOutline);
    ui->cmbBitDepth->setCurrentIndex(value.bitDepth == 8 ? 0 : 1);
    ui->cmbResolution->setCurrentIndex(IndexOfResolution(value.dotsPerMillimetre));
    ui->chkInvert->setChecked(value.invert);
    ui->chkEqualize->setChecked(value.equalize);
    ui->chkTransparentBg->setChecked(value.transparent);
    ui->chkAutoDepth->setChecked(value.autoCutoff);
    ui->sldDepthCutoff->setValue(int(value.cutoff * 1000.0f));
    ui->chkOutline->setChecked(value.outline);
}

DepthMapSettings DepthMapConvertWidget::settings() const
{
    DepthMapSettings s;
    s.bitDepth = ui->cmbBitDepth->currentIndex() == 0 ? 8 : 16;
    s.dotsPerMillimetre = ResolutionOfIndex(ui->cmbResolution->currentIndex());
    s.invert = ui->chkInvert->isChecked();
    s.equalize = ui->chkEqualize->isChecked();
    s.transparent = ui->chkTransparentBg->isChecked();
    s.autoCutoff = ui->chkAutoDepth->isChecked();
    s.cutoff = float(ui->sldDepthCutoff->value()) / 1000.0f;
    s.outline = ui->chkOutline->isChecked();
    return s;
}

bool DepthMapConvertWidget::hasDepthBuffer() const
{
    return convert && convert->hasDepthMap();
}

QImage DepthMapConvertWidget::depthImage() const
{
    return convert ? convert->outputImage() : QImage();
}

float DepthMapConvertWidget::dpmm() const
{
    return convert ? convert->resolution() : ResolutionOfIndex(ui->cmbResolution->currentIndex());
}

int DepthMapConvertWidget::automaticSliderPosition() const
{
    if (!convert || !(convert->depthRange() > 0.0f)) return 0;
    return int((convert->depthRange() - convert->visibleDepthRange()) / convert->depthRange() * 1000.0f);
}

void DepthMapConvertWidget::setModel(ModelShape* model)
{
    disposeConverter();
    boundModel = model;
    convert = new DepthMapConvert(model);
    connect(convert, &DepthMapConvert::DepthCacheProgress, this,
        &DepthMapConvertWidget::onDepthCacheProgressUpdate);
    connect(
        convert, &DepthMapConvert::DepthCacheFinished, this, &DepthMapConvertWidget::onDepthCacheFinished);
    convert->setSixteenBit(ui->cmbBitDepth->currentIndex() != 0);
    convert->setResolution(ResolutionOfIndex(ui->cmbResolution->currentIndex()));
    convert->setInvert(ui->chkInvert->isChecked());
    convert->setTransparentBackground(ui->chkTransparentBg->isChecked());
    convert->setEqualize(ui->chkEqualize->isChecked());
    convert->setTraceOutline(ui->chkOutline->isChecked());
    convert->setCutoff(float(ui->sldDepthCutoff->value()) / 1000.0f);
    const Point2 size = convert->imageSizeMM();
    ui->lblSize->setText(QStringLiteral("%1 mm x %2 mm").arg(size.x).arg(size.y));

    if (!model || model->DepthMapDirty || model->DepthMap.isNull() || !(settings() == model->DepthSettings)) {
        cachedModel = nullptr;
        convert->render();
        {
            const QSignalBlocker block(ui->chkAutoDepth);
            ui->chkAutoDepth->setChecked(true);
        }
        convert->setAutoDepth(true);
        {
            const QSignalBlocker block(ui->sldDepthCutoff);
            ui->sldDepthCutoff->setValue(automaticSliderPosition());
        }
        refreshPreview();
        return;
    }
    cachedModel = model;
    convert->setAutoDepth(ui->chkAutoDepth->isChecked());
    updateDepthLabels();
    refreshPreview();
    emit DepthCacheFinished();
}

void DepthMapConvertWidget::leaveStoredMap()
{
    if (!cachedModel || !convert) return;
    cachedModel = nullptr;
    convert->setAutoDepth(ui->chkAutoDepth->isChecked());
    convert->render();
}

void DepthMapConvertWidget::onDepthCacheProgressUpdate(int prog)
{
    emit DepthCacheProgress(prog);
}

void DepthMapConvertWidget::onDepthCacheFinished()
{
    emit DepthCacheFinished();
    updateDepthLabels();
    refreshPreview();
}

void DepthMapConvertWidget::onChkTransparentBgToggled(bool checked)
{
    if (!convert) return;
    leaveStoredMap();
    convert->setTransparentBackground(checked);
    refreshPreview();
}

void DepthMapConvertWidget::onChkInvertToggled(bool checked)
{
    if (!convert) return;
    leaveStoredMap();
    convert->setInvert(checked);
    refreshPreview();
}

void DepthMapConvertWidget::onChkEqualizeToggled(bool checked)
{
    if (!convert) return;
    leaveStoredMap();
    convert->setEqualize(checked);
    refreshPreview();
}

void DepthMapConvertWidget::onChkTraceOutlineToggled(bool checked)
{
    if (!convert) return;
    leaveStoredMap();
    convert->setTraceOutline(checked);
    refreshPreview();
}

void DepthMapConvertWidget::onCmbBitDepthCurrentIndexChanged(int index)
{
    if (!convert) return;
    leaveStoredMap();
    convert->setSixteenBit(index != 0);
    refreshPreview();
}

void DepthMapConvertWidget::onCmbResolutionCurrentIndexChanged(int index)
{
    if (!convert) return;
    cachedModel = nullptr;
    convert->setResolution(ResolutionOfIndex(index));
    emit DepthCacheRecalculate();
    convert->render();
}

void DepthMapConvertWidget::onChkAutoDepthToggled(bool checked)
{
    if (!convert) return;
    leaveStoredMap();
    convert->setAutoDepth(checked);
    if (checked) {
        const QSignalBlocker block(ui->sldDepthCutoff);
        ui->sldDepthCutoff->setValue(automaticSliderPosition());
    } else {
        ui->sldDepthCutoff->setValue(0);
    }
    refreshPreview();
}

void DepthMapConvertWidget::onSldDepthCutoffValueChanged(int value)
{
    if (!convert) return;
    leaveStoredMap();
    if (ui->chkAutoDepth->isChecked()) {
        const QSignalBlocker block(ui->chkAutoDepth);
        ui->chkAutoDepth->setChecked(false);
        convert->setAutoDepth(false);
    }
    convert->setCutoff(float(value) / 1000.0f);
    if (refreshTimerId == -1) refreshTimerId = startTimer(20, Qt::CoarseTimer);
}

void DepthMapConvertWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != refreshTimerId || refreshTimerId == -1) {
        QWidget::timerEvent(event);
        return;
    }
    killTimer(refreshTimerId);
    refreshTimerId = -1;
    refreshPreview();
}

void DepthMapConvertWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshPreview();
}

void DepthMapConvertWidget::refreshPreview()
{
    QImage image;
    Point2 size;
    if (cachedModel) {
        image = cachedModel->GetDepthMap().mirrored(false, true);
        const float dpmm = cachedModel->DepthMapDpmm;
        if (dpmm > 0.0f) size = Point2(float(image.width()) / dpmm, float(image.height()) / dpmm);
    } else if (convert && convert->hasDepthMap()) {
        image = convert->outputImage();
        size = convert->imageSizeMM();
    } else {
        return;
    }
    modelWidth = size.x;
    modelHeight = size.y;
    if (refreshTimerId != -1) {
        killTimer(refreshTimerId);
        refreshTimerId = -1;
    }
    imageSize = image.size();
    updateSizeLabels();
    ui->lblPreview->setScaledContents(false);
    const QSize room = ui->lblPreview->size() - QSize(10, 10);
    if (!image.isNull() && room.width() > 0 && room.height() > 0)
        ui->lblPreview->setPixmap(
            QPixmap::fromImage(image).scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        ui->lblPreview->setPixmap(QPixmap::fromImage(image));
    previewImage = image;
}

void DepthMapConvertWidget::updateSizeLabels()
{
    ui->lblResolution->setText(
        QStringLiteral("%1 x %2").arg(imageSize.width()).arg(imageSize.height()) + tr(" pixels"));
    const auto length = [this](float mm) {
        return metric ? QString::number(mm, 'f', 2) + QStringLiteral(" mm")
                      : QString::number(mm / 25.4f, 'f', 3) + QStringLiteral(" in");
    };
    ui->lblSize->setText(length(modelWidth) + QStringLiteral(" x ") + length(modelHeight));
}

void DepthMapConvertWidget::updateDepthLabels()
{
    if (!convert || !(cachedModel || convert->hasDepthMap())) return;
    const QString unit = metric ? QStringLiteral(" mm") : QStringLiteral(" in");
    const float d = metric ? convert->depthRange() : convert->depthRange() / 25.4f;
    ui->lblDepthMin->setText(QStringLiteral("0") + unit);
    ui->lblDepthMax->setText(QString::number(d, 'f', metric ? 2 : 3) + unit);
}

Shape* DepthMapConvertWidget::createShape(Layer* layer, CutSetting* operation)
{
    if (!convert) return nullptr;
    leaveStoredMap();
    return convert->makeBitmapShape(layer, operation);
}

Shape* DepthMapConvertWidget::makeSeparateDepthMapShapes(Layer* layer, CutSetting* operation)
{
    if (!boundModel || !convert || !boundModel->IsModelGroup()) return nullptr;
    auto* group = static_cast<GroupModelShape*>(boundModel);
    group->SetCurrentModel(-1);
    DepthMapConvert parts(group);
    parts.setSixteenBit(convert->sixteenBit());
    parts.setResolution(convert->resolution());
    parts.setInvert(convert->invert());
    parts.setTraceOutline(convert->traceOutline());
    parts.setTransparentBackground(convert->transparentBackground());
    parts.setEqualize(convert->equalize());
    parts.setAutoDepth(convert->autoDepth());
    parts.setCutoff(convert->cutoff());
    parts.setPartIds(group->FaceMember);
    if (!parts.render()) return nullptr;
    const QList<BitmapShape*> bitmaps = parts.makePartBitmapShapes(MemberRects(group), layer, operation);
    if (bitmaps.isEmpty()) return nullptr;
    auto* result = new GroupShape;
    for (BitmapShape* b : bitmaps)
        result->AddChild(b, false);
    result->SetLayer(bitmaps.first()->GetLayer());
    result->UpdateBounds(0);
    return result;
}
