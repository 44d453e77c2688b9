#pragma once

#include <QList>

class ModelShape;
class QWidget;

// Renders the out-of-date depth maps of the models (of the open project only,
// when one is open) under an application-modal progress window, which shows
// itself only after 200 ms of work.
void RenderDepthWithProgress(const QList<ModelShape*>& models, QWidget* parent);
