#pragma once

#include <QColor>
#include <QList>
#include <QMatrix4x4>
#include <QPointF>
#include <QQuaternion>
#include <QSize>
#include <QSizeF>
#include <QVector3D>

#include <array>

class Core_Theme;
class QImage;

// The arithmetic of the 3-D model viewport and its scene, apart from any
// widget or scene object so that it can be checked without a display.

// Zoom and scale limits of the viewport.
constexpr float ViewportMinZoom = 0.01f;
constexpr float ViewportMaxZoom = 10000.0f;
constexpr float ViewportMinScale = 0.01f;
constexpr float ViewportMaxScale = 1000.0f;

// Wheel deltas are taken in steps of 40 (a notch of 120 is three); the part
// below a step stays in remainder for the next event. Returns the steps,
// truncated toward zero.
int TakeWheelSteps(int delta, int& remainder);
// The zoom or scale factor of that many steps: 1/0.85 per three steps in,
// 0.85 per three steps out.
float WheelFactor(int steps);

// The point of the arcball sphere (radius 0.8 in a viewport of -1..1 on both
// axes, with a hyperbolic sheet outside) under a pixel position, normalised.
QVector3D ArcballSpherePoint(const QPointF& position, const QSizeF& viewport);

// The X, Y and Z extents of a box of that size centred on the origin once
// turned by the rotation.
QVector3D RotatedBoxExtents(const QVector3D& size, const QQuaternion& rotation);
// Half of the larger of the workspace and the model, with 30 % margin.
float SceneRadius(float workspaceWidth, float workspaceHeight, float modelExtent);

struct OrthoMagnification
{
    float horizontal = 1.0f;
    float vertical = 1.0f;
};
// The orthographic camera's magnifications that show a half-extent of
// radius / zoom along the shorter side of a widget of that size (sizes
// not above zero count as 1).
OrthoMagnification CameraMagnification(int width, int height, float radius, float zoom);
// The zoom at which a projected model of x by y millimetres fills the view
// but for 30 % along its tighter side; 1 when it has no area. Clamped to
// the zoom limits.
float FitZoom(float x, float y, int width, int height, float radius);
// Far clip plane: behind the workspace plane (at planeOffset, negative) as
// seen from the camera at 2 radius.
float ClipFar(float radius, float planeOffset);

// Rotation and per-axis scale from the first three columns of a transform.
// FromModel: the model's own transform, which counts as unscaled when the
// columns' mean length is not above 0.001. Otherwise (setModelTransform):
// the rotation is used only when all three lengths are positive.
enum class ColumnRule
{
    FromModel,
    AllPositive
};
void RotationAndScaleFromMatrix(
    const QMatrix4x4& m, ColumnRule rule, QQuaternion& rotation, QVector3D& scale);

// Warm, base and cool colours of the model shading derived from one colour.
struct ModelColors
{
    QColor warm;
    QColor base;
    QColor cool;
};
ModelColors DeriveModelColors(const QColor& colour);
// The colour the model's fragment shader gives a fragment whose normal has
// the facing n (its Z in view space), for comparison with the shader.
QColor ShadeModelFragment(float n, const ModelColors& colours);

// Grid lines of the workspace texture, in pixels of an image of that size.
struct WorkspaceGridLine
{
    int position = 0;
    bool major = false;
};
struct WorkspaceGrid
{
    QSize imageSize;
    QList<WorkspaceGridLine> vertical; // x positions, in pairs about the centre
    QList<WorkspaceGridLine> horizontal; // y positions, likewise
};
WorkspaceGrid LayOutWorkspaceGrid(
    float width, float height, int textureSize, float gridSpacing, int majorInterval);
// The workspace texture: background, grid (when shown), the two axes and a
// border, in the theme's workspace colours (grey shades without a theme).
QImage PaintWorkspaceTexture(float width, float height, int textureSize, float gridSpacing, int majorInterval,
    bool gridVisible, const Core_Theme* theme);
