#pragma once

#include "core/Box3.h"
#include "core/Matrix3.h"
#include "ui/imports/ModelArcball.h"

#include <QImage>
#include <QMatrix4x4>
#include <QPointF>
#include <QPointer>
#include <QQuaternion>
#include <QVector3D>
#include <QWidget>

#include <array>

class CustomTextureData;
class ModelShape;
class QQuickWidget;

// Shows one 3-D model in a Quick 3D scene above a textured plane standing
// for the machine's workspace. The user turns the model with the left button
// (arcball), pans with the middle button, zooms with the wheel and scales
// the model with Ctrl+wheel. Orientation and scale stay the viewport's own
// until commitModelTransform writes them into the model. Without a scene
// (it failed to load, or the platform draws nothing) every scene write is
// skipped and the model state still follows every call.
class Model3DViewport : public QWidget
{
    Q_OBJECT

public:
    // The scene objects the viewport drives, in binding order.
    enum SceneObject
    {
        SceneBackground,
        Camera,
        KeyLight,
        FillLight,
        ModelRoot,
        ModelItem,
        ModelMaterial,
        WorkspaceRoot,
        WorkspaceModel,
        WorkspaceMaterial,
        WorkspaceTexture,
        ModelGeometry,
        SceneObjectCount
    };

    explicit Model3DViewport(QWidget* parent = nullptr);
    ~Model3DViewport() override;

    // Shows the model (not owned) with the orientation and scale of its 3-D
    // transform, which is kept for restoreModelTransform.
    void setModel(ModelShape* model);
    // After the model's mesh changed: orientation, scale and scene radius stay.
    void refreshModel();
    // Deletes the model and forgets it.
    void clearModel();
    // A model with a mesh is shown.
    bool hasModel() const;
    ModelShape* model() const { return current; }
    QVector3D modelSize() const;
    QQuaternion modelRotation() const { return arcball.rotation(); }
    QVector3D modelScale() const { return scale; }
    void setModelRotation(const QQuaternion& rotation);
    // Each component kept within 0.01 .. 1000.
    void setModelScale(const QVector3D& value);
    void setModelTransform(const QMatrix4x4& m);
    void resetModelTransform();
    // An entry of ViewOrientations, then a fit; the unchanged entry does nothing.
    void applyOrientationPreset(int index);
    // Rotation x scale into the model's 3-D transform, without translation.
    void commitModelTransform();
    // The model's 3-D transform back to what it was when set.
    void restoreModelTransform();
    void fitView();
    void resetView();
    // Scales the model uniformly to fill 90 % of the workspace's tighter side.
    void fitToWorkspace();
    void setWorkspaceSize(float width, float height);
    void setWorkspaceTextureSize(int pixels);
    void setModelColor(const QColor& colour);

    void applyModelTransform();
    void updateCamera();
    void updateClipPlanes();
    void updateSceneExtent();
    void updateWorkspacePlane();
    void updateWorkspaceTexture();

    QMatrix4x4 modelMatrix() const { return matrix; }
    float zoom() const { return zoomFactor; }
    QPointF pan() const { return panOffset; }
    float sceneRadius() const { return radius; }
    float modelExtent() const { return extent; }
    float planeOffset() const { return plane; }
    QSizeF workspaceSize() const { return QSizeF(workspaceWidth, workspaceHeight); }
    int workspaceTextureSize() const { return textureSize; }
    const QImage& workspaceTextureImage() const { return texture; }
    int texturePaintCount() const { return texturePaints; }
    QObject* sceneObject(SceneObject which) const { return scene[which]; }
    QQuickWidget* quickWidget() const { return quick; }
    // Whether the scene loaded with all of its objects.
    bool sceneReady() const;

signals:
    void transformChanged();
    void viewChanged();
    void scaleChanged(QVector3D scale);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void bindScene();
    void replaceGeometry();
    bool handleWheel(class QWheelEvent* event);
    int viewWidth() const;
    int viewHeight() const;

    QQuickWidget* quick = nullptr;
    std::array<QPointer<QObject>, SceneObjectCount> scene;
    QMatrix4x4 matrix;
    Matrix3 savedTransform;
    ModelShape* current = nullptr;
    Box3 modelBox;
    float radius = 0.0f;
    float extent = 0.0f;
    float workspaceWidth = 300.0f;
    float workspaceHeight = 200.0f;
    QImage texture;
    CustomTextureData* textureData = nullptr;
    bool workspaceVisible = true;
    bool gridVisible = true;
    bool textureDirty = true;
    float plane = -10.0f;
    float gridSpacing = 10.0f;
    int majorInterval = 5;
    int textureSize = 2048;
    ModelArcball arcball;
    bool rotating = false;
    bool panning = false;
    QPointF lastMouse;
    QPointF panOffset;
    float zoomFactor = 1.0f;
    QVector3D scale { 1.0f, 1.0f, 1.0f };
    int wheelRemainder = 0;
    bool fitPending = false;
    int texturePaints = 0;
};
