#pragma once

#include "core/Matrix3.h"
#include "shapes/model/ModelShape.h"
#include "undo/UndoNode.h"

#include <QImage>

// One confirmed edit in the 3-D model dialog: the model's 3-D transform and
// depth-map settings, for a model group also the member shown and the
// close-gaps switch, with the depth map and cached render the dialog made.
// Null images in a set leave the model's own ones to be rendered again.
class UndoChange3DTransform : public UndoNode
{
public:
    UndoChange3DTransform(ModelShape* model, const Matrix3& newTransform, const DepthMapSettings& newSettings,
        const QImage& newDepthMap, const DepthCacheEntry& newCachedRender);
    // For a model group the member index and the close-gaps switch change too.
    UndoChange3DTransform(ModelShape* model, const Matrix3& newTransform, int newSubModel, bool newCloseGaps,
        const DepthMapSettings& newSettings, const QImage& newDepthMap,
        const DepthCacheEntry& newCachedRender);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    ModelShape* model = nullptr;
    Matrix3 oldTransform;
    Matrix3 newTransform;
    QImage oldDepthMap;
    QImage newDepthMap;
    DepthCacheEntry oldCachedRender;
    DepthCacheEntry newCachedRender;
    bool isGroupModel = false;
    qint32 oldSubModel = -1;
    qint32 newSubModel = -1;
    bool oldCloseGaps = true;
    bool newCloseGaps = true;
    DepthMapSettings oldDepthSettings;
    DepthMapSettings newDepthSettings;

private:
    void Apply(const Matrix3& transform, const DepthMapSettings& settings, int subModel, bool closeGaps,
        const DepthCacheEntry& cachedRender, const QImage& depthMap);
};
