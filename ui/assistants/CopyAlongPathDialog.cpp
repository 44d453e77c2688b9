#include "ui/assistants/CopyAlongPathDialog.h"

#include "ui_CopyAlongPathDialog.h"

#include "core/AppContext.h"
#include "core/BezierMath.h"
#include "core/GeometryMeasures.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "geometry/PathWalker.h"
#include "project/Project.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeCopier.h"
#include "undo/ShapesOutsideHistory.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

float DistanceToRect(const Point2& p, float x0, float y0, float x1, float y1)
{
    const float dx = std::max({ x0 - p.x, 0.0f, p.x - x1 });
    const float dy = std::max({ y0 - p.y, 0.0f, p.y - y1 });
    return std::sqrt(dx * dx + dy * dy);
}

// A copy that follows another shape (a text on a path, a clipped picture)
// keeps its orientation and size: the shape it follows decides them.
bool FollowsAnotherShape(const Shape* shape)
{
    return shape->HasFlag(Shape::UsesShape);
}

} // namespace

CopyAlongPathDialog::CopyAlongPathDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CopyAlongPathDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

CopyAlongPathDialog::~CopyAlongPathDialog()
{
    clearCopies();
    if (ownsPath) delete path;
}

void CopyAlongPathDialog::setShapes(Shape* copied, PathShape* along)
{
    if (ownsPath) delete path;
    ownsPath = false;
    source = copied;
    path = along;
    startPrim = 0;
    startParam = 0.0f;
    startOffset = 0.0f;
    startDistance = 0.0f;
    if (!source || !path || path->prims().isEmpty()) return;

    const Rect2 b = source->GetBounds();
    const Point2 reference(b.x + b.width / 2, b.y + b.height / 2);
    const Matrix2 m = path->GetWorldTransform();
    const QList<Prim>& prims = path->prims();
    const QList<Vert>& verts = path->verts();
    float best = 1e26f;
    for (int i = 0; i < int(prims.size()); ++i) {
        const Prim& prim = prims[i];
        const Point2 p0 = m.Map(verts[prim.p0].pos);
        const Point2 p3 = m.Map(verts[prim.p1].pos);
        float x0 = std::min(p0.x, p3.x), x1 = std::max(p0.x, p3.x);
        float y0 = std::min(p0.y, p3.y), y1 = std::max(p0.y, p3.y);
        Point2 p1, p2;
        if (prim.type == Prim::Bezier) {
            p1 = m.Map(verts[prim.p0].c0);
            p2 = m.Map(verts[prim.p1].c1);
            x0 = std::min({ x0, p1.x, p2.x });
            x1 = std::max({ x1, p1.x, p2.x });
            y0 = std::min({ y0, p1.y, p2.y });
            y1 = std::max({ y1, p1.y, p2.y });
        }
        if (DistanceToRect(reference, x0, y0, x1, y1) > best) continue;
        float t = 0.0f;
        const float distance = prim.type == Prim::Bezier ? BezierPointDistance(reference, p0, p1, p2, p3, t)
                                                         : PointLineDistanceParam(reference, p0, p3, t);
        if (t < 0.0f || t > 1.0f || !(distance < best)) continue;
        best = distance;
        startPrim = i;
        startParam = t;
    }

    const bool closed = path->IsConnected();
    if (!closed && startPrim == int(prims.size()) - 1 && startParam > 0.9f) {
        // Nearer the end: the copies run from there back towards the start.
        auto* reversed = static_cast<PathShape*>(path->Clone(nullptr));
        reversed->ReverseDirection();
        path = reversed;
        ownsPath = true;
        startPrim = 0;
        startParam = 1.0f - startParam;
    }

    const Prim& prim = path->prims()[startPrim];
    const Matrix2 pm = path->GetWorldTransform();
    const Point2 p0 = pm.Map(path->verts()[prim.p0].pos);
    const Point2 p3 = pm.Map(path->verts()[prim.p1].pos);
    if (prim.type == Prim::Bezier) {
        const BezierCurve curve { p0, pm.Map(path->verts()[prim.p0].c0), pm.Map(path->verts()[prim.p1].c1),
            p3 };
        BezierCurve first;
        BezierSubCurve(curve, 0.0f, startParam, first);
        startOffset = BezierLength(first[0], first[1], first[2], first[3]);
    } else {
        startOffset = (p3 - p0).Length() * startParam;
    }
    if (closed) return;
    PathWalker walker;
    walker.SetPath(path);
    for (int i = 0; i < startPrim; ++i) {
        walker.primIndex = i;
        startDistance += walker.PrimLength();
    }
    startDistance += startOffset;
}

QList<Shape*> CopyAlongPathDialog::TakeCopies()
{
    return std::exchange(copies, {});
}

void CopyAlongPathDialog::clearCopies()
{
    if (Project* project = theApp.project)
        for (Shape* copy : std::as_const(copies))
            project->UnlinkShapeTree(copy);
    DiscardShapesOutsideHistory(std::exchange(copies, {}));
}

void CopyAlongPathDialog::done(int result)
{
    // Anything but OK takes the copies away before anyone hears of the end.
    if (result != QDialog::Accepted) clearCopies();
    QDialog::done(result);
}

void CopyAlongPathDialog::updateCopies()
{
    clearCopies();
    ui->lblTooMany->hide();
    if (!source || !path || path->prims().isEmpty()) return;
    const Matrix2 world = path->GetWorldTransform();
    const float remaining = float(path->GetLength(&world)) - startDistance;
    const bool closed = path->IsConnected();
    const bool rotate = ui->cbRotateCopies->isChecked();
    const bool scaleOn = ui->cbScaleCopies->isChecked();
    const bool increment = ui->cbIncVariableText->isChecked();
    const float s = float(ui->sbScale->value() / 100.0);
    const bool byCount = ui->rbCopies->isChecked();

    int n = 0;
    int k = 0;
    float g = 0.0f;
    if (byCount) {
        n = ui->sbCopies->value();
        k = closed ? n : n - 1;
        if (k <= 0) return; // one copy on an open path is the source alone
        g = remaining / float(k);
        const QSignalBlocker blocker(ui->sbSpacing);
        ui->sbSpacing->setValue(g);
    } else {
        g = float(ui->sbSpacing->value());
        const QSignalBlocker blocker(ui->sbCopies);
        ui->sbCopies->setValue(g > 0.0f ? int(remaining / g) + 1 : 1);
    }
    const bool scaling = byCount && scaleOn && s != 1.0f;
    const auto growth = [&](int i) { return 1.0f + (s - 1.0f) * std::min(1.0f, float(i) / float(n)); };
    float o = 1.0f;
    if (scaling) {
        float total = g;
        for (int j = 1; j < k; ++j)
            total += growth(j) * g;
        o = remaining / total;
    }
    if (g < 0.001f) return;
    // The copies field holds every object of the result, the source
    // included; a spacing that asks for more than it can show would build
    // copies by the hundred thousand on every change of the field.
    const int most = ui->sbCopies->maximum();
    if (!byCount && std::floor(double(remaining) / double(g)) + 1.0 > double(most)) {
        ui->lblTooMany->setText(
            tr("This spacing makes more than %1 copies. Choose a larger spacing.").arg(most));
        ui->lblTooMany->show();
        sendLaserEvent(LE_REDRAW);
        return;
    }

    PathWalker walker;
    walker.SetPath(path);
    walker.wrap = true;
    walker.primIndex = startPrim;
    walker.Advance(startOffset, false);
    Point2 start, d0;
    walker.GetPointAndDirection(start, d0);
    const float a0 = std::atan2(d0.x, d0.y);
    float step = g * o;
    walker.Advance(step, false);
    float t = step;
    const Rect2 b = source->GetBounds();
    const Point2 centre(b.x + b.width / 2, b.y + b.height / 2);
    const float limit = closed ? remaining - g / 2 : remaining + 0.001f;
    Project* project = theApp.project;

    for (int i = 1; t < limit && i < most; ++i) {
        Point2 p, d;
        // The end of an open path is its end point, not a step past it back
        // at the start: no drift from summing the steps either.
        if (!closed && ((byCount && i == k) || t >= remaining - 1e-4f))
            walker.GetEndPointAndDirection(p, d);
        else
            walker.GetPointAndDirection(p, d);

        ShapeCopier copier;
        copier.project = project;
        copier.CopyOne(source, increment ? i : 0);
        copier.RelinkPaths();
        if (copier.Copies.isEmpty()) break;
        Shape* copy = copier.Copies.first();
        const float a = std::atan2(d.x, d.y) - a0;
        Matrix2 m = copy->Transform;
        Point2 move = p - start;
        const bool follows = FollowsAnotherShape(copy);
        if (follows || !rotate) {
            Matrix2 turn;
            turn.Rotate(a);
            const Point2 v = start - centre;
            move += v - turn.Map(v);
        } else {
            m.Translate(-start);
            m.Rotate(a);
            m.Translate(start);
        }
        step = g;
        if (scaling && !follows) {
            const float f = growth(i);
            m.Translate(-start);
            m.ScaleAll(f);
            m.Translate(start);
            step = f * o * g;
        }
        copy->SetTransform(m);
        copy->Translate(move);
        MarkPreviewShapes({ copy }, true);
        copies.append(copy);
        if (project) project->AddShape(copy, true);
        walker.Advance(step, false);
        t += step;
    }
    sendLaserEvent(LE_REDRAW);
}

void CopyAlongPathDialog::UpdateEnabling()
{
    const bool byCount = ui->rbCopies->isChecked();
    ui->cbScaleCopies->setEnabled(byCount);
    ui->sbScale->setEnabled(byCount && ui->cbScaleCopies->isChecked());
}

void CopyAlongPathDialog::showEvent(QShowEvent* ev)
{
    QDialog::showEvent(ev);
    UpdateEnabling();
    updateCopies();
}

void CopyAlongPathDialog::on_CopyAlongPathDialog_accepted()
{
    // The caller adds them back as one undo step, as shapes of the user's.
    TakeShapesOutsideHistory(copies);
    MarkPreviewShapes(copies, false);
}

void CopyAlongPathDialog::on_rbCopies_clicked()
{
    UpdateEnabling();
    updateCopies();
}

void CopyAlongPathDialog::on_rbSpacing_clicked()
{
    UpdateEnabling();
    updateCopies();
}

void CopyAlongPathDialog::on_sbCopies_valueChanged(int)
{
    ui->rbCopies->setChecked(true);
    updateCopies();
}

void CopyAlongPathDialog::on_sbSpacing_valueChanged(double)
{
    ui->rbSpacing->setChecked(true);
    updateCopies();
}

void CopyAlongPathDialog::on_cbRotateCopies_stateChanged(int)
{
    updateCopies();
}

void CopyAlongPathDialog::on_cbScaleCopies_stateChanged(int arg1)
{
    ui->sbScale->setEnabled(arg1 != 0);
    updateCopies();
}

void CopyAlongPathDialog::on_sbScale_valueChanged(double)
{
    if (ui->cbScaleCopies->isChecked()) updateCopies();
}

void CopyAlongPathDialog::on_cbIncVariableText_clicked()
{
    updateCopies();
}

void CopyAlongPathDialog::on_cbSelectResults_stateChanged(int arg1)
{
    selectResults = arg1 != 0;
}
