#include "ui/imports/DepthMapConvertWidget.h"

DepthMapConvertWidget::DepthMapConvertWidget(QWidget* parent)
    : QWidget(parent)
{
}

DepthMapConvertWidget::~DepthMapConvertWidget() = default;

void DepthMapConvertWidget::setModel(ModelShape* value)
{
    model = value;
    emit DepthCacheFinished();
}

Shape* DepthMapConvertWidget::makeSeparateDepthMapShapes(Layer* layer, CutSetting* operation)
{
    Q_UNUSED(layer);
    Q_UNUSED(operation);
    return nullptr;
}

Shape* DepthMapConvertWidget::createShape(Layer* layer, CutSetting* operation)
{
    Q_UNUSED(layer);
    Q_UNUSED(operation);
    return nullptr;
}
