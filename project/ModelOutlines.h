#pragma once

#include "core/Matrix2.h"

#include <QList>

#include <functional>

class CutSetting;
class Layer;
class ModelShape;
class Shape;

// The outlines of 3-D models traced from their depth masks, and the tree
// helpers the commands on models are enabled by. All new shapes belong to
// the caller.

// The model's footprint outline in world coordinates (the model's transform,
// then parent); the depth map is rendered first when out of date. Empty when
// the model has no depth map or nothing traces.
QList<Shape*> MakeModelOutlineShapes(
    ModelShape* model, Layer* layer, const Matrix2& parent, const std::function<void(int)>& progress);
// The outlines of every model below root (only of models whose outline
// setting is on, with onlyOutlined); a model's own layer wins over layer.
// The outlines are attached to no operation.
QList<Shape*> MakeModelTreeOutlineShapes(Shape* root, Layer* layer, CutSetting* operation, bool onlyOutlined,
    const std::function<void(int)>& progress);
// Appends the models below root whose depth maps are out of date.
void CollectModelShapes(Shape* root, QList<ModelShape*>& out);
// A model, or a non-empty group of model trees.
bool IsModelTree(Shape* shape);
// Whether the outline traced from before must be traced again for after:
// always when before had no outline, else when anything the mask depends
// on differs.
bool OutlineNeedsRebuild(ModelShape* before, ModelShape* after);
void SetLayerRecursive(Shape* shape, Layer* layer);
