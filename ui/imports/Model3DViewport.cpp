/*
 * Shows a model above a workspace plane in a Qt Quick 3D scene and lets the user turn, scale, pan
 * and zoom it with the mouse. The scene is driven by setting properties on objects that bindScene
 * looks up by name; where one was not found, the method concerned skips it. Rotation and scale
 * belong to the model and reach the scene through applyModelTransform, while pan, zoom and radius
 * belong to the camera and go through updateCamera. The shape itself keeps its old transform until
 * commitModelTransform writes the new one.
 */
#include "ui/imports/Model3DViewport.h"

#include "app/Core_Theme.h"
#include "core/AppContext.h"
#include "core/ViewOrientations.h"
#include "shapes/model/ModelShape.h"
#include "ui/imports/CustomTextureData.h"
#include "ui/imports/ImportWidgetsResources.h"
#include "ui/imports/Model3DViewMath.h"
#include "ui/imports/ModelMeshGeometry.h"

#include <QMouseEvent>
#include <QQmlError>
#include <QQuick3DObject>
#include <QQuickItem>
#include <QQuickWidget>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// bindScene stores the object named by entry i in slot i of scene, so the order here must match
// the slot constants. ModelGeometry ends the loops; its slot holds an object made by
// replaceGeometry and has no name.
const char* const SceneObjectNames[]
    = { "sceneBackground", "camera", "keyLight", "fillLight", "modelRoot", "modelItem", "modelMaterial",
          "workspaceRoot", "workspaceModel", "workspaceMaterial", "workspaceMatTexture" };

QQuaternion LightRotation(const QVector3D& direction)
{
    // Lights in Qt Quick 3D shine along their own -Z axis, so this is the turn from there to the
    // wanted direction.
    return QQuaternion::rotationTo(QVector3D(0.0f, 0.0f, -1.0f), direction.normalized());
}

QColor BrandColour()
{
    if (theApp.theme) return theApp.theme->color(BrandColorBase);
    return QColor(0x88, 0x11, 0xC3); // the light theme's
}

} // namespace

Model3DViewport::Model3DViewport(QWidget* parent)
    : QWidget(parent)
{
    InitImportWidgetResources();
    quick = new QQuickWidget(this);
    quick->setResizeMode(QQuickWidget::SizeRootObjectToView);
    quick->setSource(QUrl(QStringLiteral("qrc:/qml/Model3DScene.qml")));
    // A scene that fails to load is only logged. The widget still exists, but there is no root
    // object to bind, so sceneReady stays false.
    if (quick->status() == QQuickWidget::Error) {
        for (const QQmlError& error : quick->errors())
            qWarning().noquote() << "Model3DScene.qml load error:" << error.toString();
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(quick);
    // The quick widget fills this one and receives the mouse events first, so they are caught in
    // eventFilter.
    quick->installEventFilter(this);
    bindScene();
}

Model3DViewport::~Model3DViewport() = default;

bool Model3DViewport::sceneReady() const
{
    // The geometry slot is left out, so the scene counts as ready before a model is set.
    for (int i = 0; i < ModelGeometry; ++i)
        if (!scene[size_t(i)]) return false;
    return true;
}

void Model3DViewport::bindScene()
{
    QQuickItem* root = quick ? quick->rootObject() : nullptr;
    if (!root) return;
    for (int i = 0; i < ModelGeometry; ++i) {
        const QString name = QLatin1String(SceneObjectNames[i]);
        QObject* found = root->findChild<QObject*>(name, Qt::FindChildrenRecursively);
        if (!found) qWarning().noquote() << "Model3DViewport: QML item not found:" << name;
        scene[size_t(i)] = found;
    }
    if (QObject* background = scene[SceneBackground]; background && theApp.theme)
        background->setProperty("clearColor", theApp.theme->paletteColor(QPalette::Window, QPalette::Active));
    if (QObject* light = scene[KeyLight])
        light->setProperty("rotation", LightRotation(QVector3D(-0.4f, -0.6f, -0.7f)));
    if (QObject* light = scene[FillLight])
        light->setProperty("rotation", LightRotation(QVector3D(0.4f, -0.5f, -0.7f)));
}

int Model3DViewport::viewWidth() const
{
    return width();
}

int Model3DViewport::viewHeight() const
{
    return height();
}

// --- The model ---------------------------------------------------------------

void Model3DViewport::replaceGeometry()
{
    auto* item = qobject_cast<QQuick3DObject*>(scene[ModelItem].data());
    if (!item || !current) return;
    QObject* previous = scene[ModelGeometry];
    ModelMeshGeometry* geometry = ModelMeshGeometry::MakeGeometry(*current, item);
    // The cast to the base class gives the variant the pointer type that the geometry property
    // expects.
    item->setProperty("geometry", QVariant::fromValue(static_cast<QQuick3DGeometry*>(geometry)));
    scene[ModelGeometry] = geometry;
    // The old geometry goes only after the item points to the new one, and only once control is
    // back in the event loop, so the item is not left with a deleted object.
    if (previous) previous->deleteLater();
}

void Model3DViewport::setModel(ModelShape* model)
{
    if (!model) return;
    current = model;
    modelBox = current->GetMeshBox();
    updateSceneExtent();
    replaceGeometry();
    setModelColor(BrandColour());
    // Kept as the point of return for resetModelTransform and restoreModelTransform; edits in the
    // view do not touch it.
    savedTransform = current->Transform3D;
    QQuaternion rotation;
    RotationAndScaleFromMatrix(savedTransform.ToQMatrix4x4(), ColumnRule::FromModel, rotation, scale);
    arcball.endDrag();
    arcball.setRotation(rotation);
    panOffset = QPointF();
    zoomFactor = 1.0f;
    // Rotation and scale must both be in place by now, because the fit below measures the turned
    // and scaled box.
    applyModelTransform();
    fitView();
    updateWorkspacePlane();
    updateCamera();
    emit transformChanged();
}

// Rebuilds the geometry from the current mesh but leaves rotation, scale, pan, zoom and the saved
// transform as they are, unlike setModel.
void Model3DViewport::refreshModel()
{
    if (!current) return;
    modelBox = current->GetMeshBox();
    replaceGeometry();
    setModelColor(BrandColour());
    updateWorkspacePlane();
    updateCamera();
}

void Model3DViewport::clearModel()
{
    if (!current) return;
    if (QObject* item = scene[ModelItem])
        item->setProperty("geometry", QVariant::fromValue(static_cast<QQuick3DGeometry*>(nullptr)));
    if (QObject* geometry = scene[ModelGeometry]) geometry->deleteLater();
    scene[ModelGeometry] = nullptr;
    // The shape itself is destroyed here, so a caller that wants to keep it must not let this run,
    // and pointers to it are invalid afterwards.
    delete current;
    current = nullptr;
    modelBox = Box3();
}

bool Model3DViewport::hasModel() const
{
    // A shape without faces counts as no model, which also makes modelSize return zeros.
    return current && !current->Faces.isEmpty();
}

QVector3D Model3DViewport::modelSize() const
{
    if (!hasModel()) return QVector3D();
    return QVector3D(modelBox.width, modelBox.height, modelBox.depth);
}

void Model3DViewport::setModelRotation(const QQuaternion& rotation)
{
    arcball.setRotation(rotation);
    applyModelTransform();
}

void Model3DViewport::setModelScale(const QVector3D& value)
{
    // Each axis is limited on its own, so a scale of (0.001, 1, 5000) becomes (0.01, 1, 1000).
    const auto clamp = [](float v) { return std::clamp(v, ViewportMinScale, ViewportMaxScale); };
    scale = QVector3D(clamp(value.x()), clamp(value.y()), clamp(value.z()));
    applyModelTransform();
    updateWorkspacePlane();
}

void Model3DViewport::setModelTransform(const QMatrix4x4& m)
{
    QQuaternion rotation;
    // Only rotation and scale are read from the matrix; its translation is ignored.
    RotationAndScaleFromMatrix(m, ColumnRule::AllPositive, rotation, scale);
    arcball.setRotation(rotation);
    applyModelTransform();
}

void Model3DViewport::resetModelTransform()
{
    // Ends a running drag first, so that it does not go on from the rotation being replaced.
    arcball.endDrag();
    arcball.setRotation(QQuaternion());
    panOffset = QPointF();
    zoomFactor = 1.0f;
    scale = QVector3D(1.0f, 1.0f, 1.0f);
    QQuaternion rotation;
    // The reset leads back to the transform the model had when it was set, which need not be the
    // identity.
    RotationAndScaleFromMatrix(savedTransform.ToQMatrix4x4(), ColumnRule::AllPositive, rotation, scale);
    arcball.setRotation(rotation);
    applyModelTransform();
    fitView();
}

void Model3DViewport::applyOrientationPreset(int index)
{
    // ViewUnchanged is a valid choice that means keeping the present rotation, so it returns just
    // like an index out of range.
    if (index < 0 || index >= ViewOrientationCount || index == ViewUnchanged) return;
    setModelRotation(ViewOrientations[size_t(index)]);
    fitView();
}

void Model3DViewport::commitModelTransform()
{
    if (!current) return;
    Matrix3 m = Matrix3::FromQMatrix4x4(matrix);
    // The shape receives rotation and scale without an offset. Since savedTransform is left alone,
    // restoreModelTransform can still take a commit back.
    m.SetTranslation(Point3());
    current->SetTransform3D(m);
}

void Model3DViewport::restoreModelTransform()
{
    if (current) current->SetTransform3D(savedTransform);
}

void Model3DViewport::applyModelTransform()
{
    matrix.setToIdentity();
    // Rotating before scaling in code means a vertex is scaled along the model's own axes first
    // and turned afterwards. With scale (2, 1, 1) and 90 degrees about Z, the point (1, 0, 0) ends
    // at (0, 2, 0). The scene node combines its properties in the same order, so picture and
    // matrix agree.
    matrix.rotate(arcball.rotation());
    matrix.scale(scale);
    if (QObject* root = scene[ModelRoot]) {
        root->setProperty("rotation", arcball.rotation());
        root->setProperty("scale", scale);
        // The model stays at the origin; panning moves the camera instead.
        root->setProperty("position", QVector3D());
    }
    emit transformChanged();
}

// --- Camera and view ---------------------------------------------------------

void Model3DViewport::updateCamera()
{
    QObject* camera = scene[Camera];
    // Before a radius is known there is no distance or magnification to set, and the negated test
    // stops NaN as well.
    if (!camera || !(radius > 0.0f)) return;
    const OrthoMagnification m = CameraMagnification(viewWidth(), viewHeight(), radius, zoomFactor);
    camera->setProperty("horizontalMagnification", m.horizontal);
    camera->setProperty("verticalMagnification", m.vertical);
    camera->setProperty("position", QVector3D(float(panOffset.x()), float(panOffset.y()), 2.0f * radius));
    updateClipPlanes();
    emit viewChanged();
}

void Model3DViewport::updateClipPlanes()
{
    QObject* camera = scene[Camera];
    if (!camera || !(radius > 0.0f)) return;
    // The far plane depends on both radius and plane, so updateCamera and updateWorkspacePlane
    // each call this after changing their part.
    camera->setProperty("clipNear", 0.1f);
    camera->setProperty("clipFar", ClipFar(radius, plane));
}

void Model3DViewport::updateSceneExtent()
{
    const QVector3D turned
        = RotatedBoxExtents(QVector3D(modelBox.width, modelBox.height, modelBox.depth), arcball.rotation());
    const QVector3D scaled = turned * scale;
    extent = std::max({ scaled.x(), scaled.y(), scaled.z() });
    radius = SceneRadius(workspaceWidth, workspaceHeight, extent);
    updateCamera();
}

void Model3DViewport::fitView()
{
    if (!current) return;
    panOffset = QPointF();
    const QVector3D turned
        = RotatedBoxExtents(QVector3D(modelBox.width, modelBox.height, modelBox.depth), arcball.rotation());
    zoomFactor = FitZoom(turned.x() * scale.x(), turned.y() * scale.y(), viewWidth(), viewHeight(), radius);
    // The widget may not have its final size yet, so the next resize is asked to fit again.
    fitPending = true;
    updateCamera();
}

void Model3DViewport::resetView()
{
    panOffset = QPointF();
    fitView();
}

void Model3DViewport::fitToWorkspace()
{
    if (!current) return;
    const QVector3D turned
        = RotatedBoxExtents(QVector3D(modelBox.width, modelBox.height, modelBox.depth), arcball.rotation());
    // The box is measured without the present scale, so the result below is an absolute scale and
    // calling this twice gives the same size.
    const float r = turned.x();
    const float q = turned.y();
    qDebug() << "FitToWorkspace: workspace=" << workspaceWidth << "x" << workspaceHeight
             << "rotatedModel=" << r << "x" << q;
    if (!(r > 0.0f) || !(q > 0.0f)) return;
    // A turned model of 100 x 150 on a workspace of 400 x 300 gives min(4, 2) * 0.9 = 1.8, so it
    // becomes 180 x 270 and leaves a tenth of the tighter side free. One factor for all axes keeps
    // the proportions.
    const float s = std::min(workspaceWidth / r, workspaceHeight / q) * 0.9f;
    qDebug() << "FitToWorkspace: scaleX=" << workspaceWidth / r << "scaleY=" << workspaceHeight / q
             << "scale=" << s;
    setModelScale(QVector3D(s, s, s));
    fitView();
}

// --- Workspace ---------------------------------------------------------------

void Model3DViewport::setWorkspaceSize(float width, float height)
{
    if (width == workspaceWidth && height == workspaceHeight) return;
    workspaceWidth = width;
    workspaceHeight = height;
    // Must be set before updateWorkspacePlane, which otherwise keeps the texture painted for the
    // old size.
    textureDirty = true;
    updateWorkspacePlane();
    if (current) updateSceneExtent();
}

void Model3DViewport::setWorkspaceTextureSize(int pixels)
{
    pixels = std::max(pixels, 256);
    if (pixels == textureSize) return;
    textureSize = pixels;
    textureDirty = true;
    updateWorkspaceTexture();
}

void Model3DViewport::updateWorkspacePlane()
{
    QObject* planeModel = scene[WorkspaceModel];
    if (!planeModel) return;
    // A width of 400 gives a scale of 4, which spans 400 units on a mesh 100 units wide.
    planeModel->setProperty("scale", QVector3D(workspaceWidth * 0.01f, workspaceHeight * 0.01f, 1.0f));
    updateWorkspaceTexture();
    planeModel->setProperty("visible", workspaceVisible);
    plane = -10.0f;
    // The plane lies on the negative Z side, away from the camera. With scale 1 and an extent of
    // 100 it is at -110; a mesh box without depth keeps it at -10.
    if (modelBox.depth > 0.0f) plane = -(std::max({ scale.x(), scale.y(), scale.z() }) * extent * 1.1f);
    if (QObject* root = scene[WorkspaceRoot]) root->setProperty("position", QVector3D(0.0f, 0.0f, plane));
    updateClipPlanes();
}

void Model3DViewport::updateWorkspaceTexture()
{
    QObject* textureObject = scene[WorkspaceTexture];
    if (!scene[WorkspaceMaterial] || !textureObject) return;
    // Painting and uploading are costly, so an existing picture is reused until something marks it
    // dirty.
    if (!texture.isNull() && !textureDirty) return;
    texture = PaintWorkspaceTexture(
        workspaceWidth, workspaceHeight, textureSize, gridSpacing, majorInterval, gridVisible, theApp.theme);
    ++texturePaints;
    // Made once and reused for later pictures; the texture object is its parent and deletes it.
    if (!textureData) {
        textureData = new CustomTextureData;
        textureData->setParent(textureObject);
        textureData->setParentItem(qobject_cast<QQuick3DObject*>(textureObject));
    }
    textureData->setSize(texture.size());
    // QByteArray copies the pixels, so texture can be repainted later without changing what was
    // handed over. With four bytes a pixel the rows have no padding, and the bytes can be taken in
    // one piece.
    textureData->setTextureData(
        QByteArray(reinterpret_cast<const char*>(texture.constBits()), qsizetype(texture.sizeInBytes())));
    textureData->update();
    textureObject->setProperty(
        "textureData", QVariant::fromValue(static_cast<QQuick3DTextureData*>(textureData)));
    textureDirty = false;
}

void Model3DViewport::setModelColor(const QColor& colour)
{
    QObject* material = scene[ModelMaterial];
    if (!material) return;
    const ModelColors c = DeriveModelColors(colour);
    material->setProperty("warmColor", c.warm);
    material->setProperty("baseColor", c.base);
    material->setProperty("coolColor", c.cool);
}

// --- Interaction ---------------------------------------------------------------

void Model3DViewport::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arcball.setViewportSize(QSizeF(event->size()));
    if (!fitPending) {
        updateCamera();
    } else {
        // fitView sets the flag again, so it is cleared once more after the call. Without that,
        // every later resize would fit the view and throw away the user's pan and zoom.
        fitPending = false;
        fitView();
        fitPending = false;
    }
}

bool Model3DViewport::handleWheel(QWheelEvent* event)
{
    const int steps = TakeWheelSteps(event->angleDelta().y(), wheelRemainder);
    // The event still counts as handled: its delta waits in wheelRemainder until a full step has
    // come together.
    if (steps == 0) return true;
    const float f = WheelFactor(steps);
    // Ctrl changes the model's scale, which a commit writes to the shape; the plain wheel changes
    // only the camera's zoom.
    if (event->modifiers() & Qt::ControlModifier) {
        scale *= f;
        setModelScale(scale * f);
        emit scaleChanged(scale);
    } else {
        zoomFactor = std::clamp(zoomFactor * f, ViewportMinZoom, ViewportMaxZoom);
        updateCamera();
    }
    return true;
}

bool Model3DViewport::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != quick) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        lastMouse = e->position();
        if (e->button() == Qt::LeftButton) {
            rotating = true;
            arcball.startDrag(e->position());
        } else if (e->button() == Qt::MiddleButton) {
            panning = true;
        }
        // Returning true keeps the event from the quick widget, so the scene does not react to it
        // as well.
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Releasing any button ends both kinds of drag, even if another is still held.
        if (rotating) {
            arcball.endDrag();
            rotating = false;
        }
        panning = false;
        return true;
    case QEvent::MouseButtonDblClick:
        // Qt sends this event in place of the second press, so a double click fits the view
        // without starting another rotation.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            panOffset = QPointF();
            fitView();
        }
        return true;
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPointF p = e->position();
        if (rotating) {
            arcball.dragTo(p);
            applyModelTransform();
        } else if (panning) {
            const int w = viewWidth() > 0 ? viewWidth() : 1;
            const int h = viewHeight() > 0 ? viewHeight() : 1;
            const float diagonal = QVector3D(modelBox.width, modelBox.height, modelBox.depth).length();
            // Scene units for each pixel moved. A diagonal of 200 at zoom 2 in an 800 x 400 view
            // gives 0.25, so 40 pixels pan by 10 units; a greater zoom makes panning finer.
            const double perPixel = double(diagonal / zoomFactor / float(std::min(w, h)));
            // The camera moves against the pointer, so the model appears to follow it. Y has the
            // opposite sign because pixel rows count downwards and the scene's Y points up.
            panOffset.rx() -= (p.x() - lastMouse.x()) * perPixel;
            panOffset.ry() += (p.y() - lastMouse.y()) * perPixel;
            updateCamera();
        }
        lastMouse = p;
        return true;
    }
    case QEvent::Wheel:
        return handleWheel(static_cast<QWheelEvent*>(event));
    default:
        // Everything else, such as painting and resizing, must reach the quick widget.
        return false;
    }
}
