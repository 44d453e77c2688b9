/*
 * Switches a 3-D model between two complete sets of state, one read from the model at construction
 * and one handed in by the caller. Both constructors end in Redo, and Undo and Redo differ only in
 * the set they pass to Apply.
 */
#include "undo/UndoChange3DTransform.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"

#include <QCoreApplication>

// A dirty depth map no longer matches the model, so a null image is stored instead and Apply
// leaves the map alone on undo. This constructor keeps isGroupModel false, so the member and
// close-gaps values are not applied, even to a group.
UndoChange3DTransform::UndoChange3DTransform(ModelShape* model, const Matrix3& newTransform,
    const DepthMapSettings& newSettings, const QImage& newDepthMap, const DepthCacheEntry& newCachedRender)
    : model(model)
    , oldTransform(model->Transform3D)
    , newTransform(newTransform)
    , oldDepthMap(model->DepthMapDirty ? QImage() : model->DepthMap)
    , newDepthMap(newDepthMap)
    , oldCachedRender(model->DepthCache)
    , newCachedRender(newCachedRender)
    , oldDepthSettings(model->DepthSettings)
    , newDepthSettings(newSettings)
{
    Redo();
}

UndoChange3DTransform::UndoChange3DTransform(ModelShape* model, const Matrix3& newTransform, int newSubModel,
    bool newCloseGaps, const DepthMapSettings& newSettings, const QImage& newDepthMap,
    const DepthCacheEntry& newCachedRender)
    : model(model)
    , oldTransform(model->Transform3D)
    , newTransform(newTransform)
    , oldDepthMap(model->DepthMapDirty ? QImage() : model->DepthMap)
    , newDepthMap(newDepthMap)
    , oldCachedRender(model->DepthCache)
    , newCachedRender(newCachedRender)
    , isGroupModel(model->IsModelGroup())
    , newSubModel(newSubModel)
    , newCloseGaps(newCloseGaps)
    , oldDepthSettings(model->DepthSettings)
    , newDepthSettings(newSettings)
{
    // The old group values have to be read before Redo changes them. For a plain model they keep
    // their defaults and Apply ignores them.
    if (isGroupModel) {
        const auto* group = static_cast<const GroupModelShape*>(model);
        oldSubModel = group->CurrentMesh;
        oldCloseGaps = group->ShowAll;
    }
    Redo();
}

QString UndoChange3DTransform::DisplayName() const
{
    return QCoreApplication::translate("UndoChange3DTransform", "Edit 3D Model");
}

void UndoChange3DTransform::Apply(const Matrix3& transform, const DepthMapSettings& settings, int subModel,
    bool closeGaps, const DepthCacheEntry& cachedRender, const QImage& depthMap)
{
    model->SetTransform3D(transform);
    // Drops the cached render only when it was made for another depth.
    model->SetDepthMapSettings(settings);
    // The cast needs the model to be a group now, and the flag says that this step recorded group
    // values.
    if (isGroupModel && model->IsModelGroup()) {
        auto* group = static_cast<GroupModelShape*>(model);
        // The close-gaps switch is the group's automatic arrangement of its
        // members when all of them are shown.
        group->SetShowAll(closeGaps);
        group->SetCurrentModel(subModel);
    }
    // Comes after the transform and settings, since setting those may drop the cached render that
    // is put back here.
    if (!cachedRender.image.isNull()) model->DepthCache = cachedRender;
    // The map goes in at the resolution of the settings in the same set, so image and scale stay
    // matched.
    if (!depthMap.isNull()) model->SetDepthMap(depthMap, settings.dotsPerMillimetre);
    sendLaserEvent(LE_PROJECT_MODIFIED);
    sendLaserEvent(LE_SELECTION_CHANGED);
}

void UndoChange3DTransform::Undo()
{
    Apply(oldTransform, oldDepthSettings, oldSubModel, oldCloseGaps, oldCachedRender, oldDepthMap);
}

void UndoChange3DTransform::Redo()
{
    Apply(newTransform, newDepthSettings, newSubModel, newCloseGaps, newCachedRender, newDepthMap);
}
