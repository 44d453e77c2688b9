#include "ui/assistants/MeasureToolDialog.h"

#include "ui_MeasureToolDialog.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/BezierMath.h"
#include "core/GeometryMeasures.h"
#include "editor/ToolMode.h"
#include "project/Project.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/EllipseShape.h"
#include "ui/assistants/AssistantHost.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

#include <cmath>

namespace {

constexpr double RadiansToDegrees = 57.29578;
// Halvings of the first chord step: 2^-40 of the curve is far below any
// tolerance, and a curve that is still not flat there never will be.
constexpr int MaxHalvings = 40;

Point2 OriginOffset()
{
    return theApp.project ? theApp.project->GetOriginOffset() : Point2(0, 0);
}

} // namespace

MeasureToolDialog::MeasureToolDialog(AssistantHost& host, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::MeasureToolDialog>())
    , host(host)
{
    keyboardModifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    metric = theApp.designUnits.type <= 1;
}

MeasureToolDialog::~MeasureToolDialog() = default;

void MeasureToolDialog::SetShape(::Shape* s)
{
    shape = s;
    mode = s ? Shape : None;
    Refresh();
}

void MeasureToolDialog::SetSegment(::Shape* s, int index)
{
    shape = s;
    segment = index;
    mode = Segment;
    Refresh();
}

void MeasureToolDialog::SetPoints(const Point2& a, const Point2& b)
{
    pointA = a;
    pointB = b;
    shape = nullptr;
    mode = Points;
    Refresh();
}

void MeasureToolDialog::CloseDisplay()
{
    close();
}

QString MeasureToolDialog::Number(double millimetres) const
{
    return QLocale().toString(metric ? millimetres : millimetres / 25.4, 'f', decimals);
}

QString MeasureToolDialog::Area(double squareMillimetres) const
{
    const QString value
        = QLocale().toString(metric ? squareMillimetres : squareMillimetres / 645.16, 'f', decimals);
    return metric ? tr("%1 mm^2").arg(value) : tr("%1 in^2").arg(value);
}

QString MeasureToolDialog::PointText(const Point2& p) const
{
    return tr("%1x, %2y").arg(Number(p.x), Number(p.y));
}

QString MeasureToolDialog::UnitWord() const
{
    return metric ? tr("mm") : tr("in");
}

QString MeasureToolDialog::LengthText(double millimetres) const
{
    return tr("%1 %2").arg(Number(millimetres), UnitWord());
}

QString MeasureToolDialog::AngleOf(const Point2& d) const
{
    if (d.Length() <= 0.001f) return QString();
    QPointF direction(d.x, d.y);
    if (const Preferences* prefs = theApp.preferences) direction = prefs->MirrorPoint(direction);
    const double degrees = std::atan2(direction.y(), direction.x()) * RadiansToDegrees;
    return tr("%1\u00b0").arg(QLocale().toString(degrees, 'f', 1));
}

void MeasureToolDialog::ClearShapeRows()
{
    for (QLabel* label : { ui->lblArea, ui->lblNodes, ui->lblLines, ui->lblCurves, ui->lblPerimeter,
             ui->lblWidth, ui->lblHeight, ui->lblClosedOpen, ui->lblArcCenter, ui->lblArcRadius })
        label->clear();
    if (mode != Points)
        for (QLabel* label : { ui->lblStartPt, ui->lblEndPt, ui->lblLength, ui->lblDifference, ui->lblAngle })
            label->clear();
    shownShape = nullptr;
}

double MeasureToolDialog::ChordLength(const Point2& p0, const Point2& p1, const Point2& p2, const Point2& p3)
{
    double h = 1.0 / 3.0;
    Point2 q1 = BezierPoint(p0, p1, p2, p3, float(1.0 / 3.0));
    Point2 q2 = BezierPoint(p0, p1, p2, p3, float(2.0 / 3.0));
    // A chord of no length is flat: nothing lies off it to halve for.
    for (int i = 0; i < MaxHalvings && (q2 - p0).Length() > 0.0f && PointLineDistance(q1, p0, q2) >= 0.001f;
         ++i) {
        q2 = q1;
        h /= 2.0;
        q1 = BezierPoint(p0, p1, p2, p3, float(h));
    }
    double sum = 0.0;
    double t = 0.0;
    Point2 previous = p0;
    while (t < 1.0) {
        t = std::min(1.0, t + h);
        const Point2 p = BezierPoint(p0, p1, p2, p3, float(t));
        sum += double((p - previous).Length());
        previous = p;
    }
    return sum;
}

void MeasureToolDialog::Refresh()
{
    if (!shape || mode == None) ClearShapeRows();
    const Point2 origin = OriginOffset();
    decimals = metric ? 2 : 4;

    if (shape && shape != shownShape) {
        const bool closed = shape->IsClosed();
        double area = 0.0;
        double perimeter = 0.0;
        Rect2 bounds;
        int nodes = 0;
        int lines = 0;
        int curves = 0;
        if (PathShape* path = shape->GetPath()) {
            const Matrix2 m = shape->GetWorldTransform();
            area = closed ? std::fabs(path->SignedArea(&m)) : 0.0;
            perimeter = path->GetLength(&m);
            bounds = shape->GetBounds();
            nodes = int(path->verts().size());
            for (const Prim& p : path->prims()) {
                if (p.type == Prim::Line)
                    ++lines;
                else if (p.type == Prim::Bezier)
                    ++curves;
            }
        }
        const QString unit = UnitWord();
        ui->lblArea->setText(Area(area));
        ui->lblPerimeter->setText(tr("%1 %2").arg(Number(perimeter), unit));
        ui->lblWidth->setText(tr("%1 %2").arg(Number(bounds.width), unit));
        ui->lblHeight->setText(tr("%1 %2").arg(Number(bounds.height), unit));
        ui->lblNodes->setText(QString::number(nodes));
        ui->lblLines->setText(QString::number(lines));
        ui->lblCurves->setText(QString::number(curves));
        ui->lblClosedOpen->setText(closed ? tr("Closed") : tr("Open"));
        shownShape = shape;
    }

    if (mode == Segment && shape) {
        PathShape* path = shape->GetPath();
        if (!path || segment < 0 || segment >= int(path->prims().size())) return;
        const Prim& prim = path->prims()[segment];
        const Vert& start = path->verts()[prim.p0];
        const Vert& end = path->verts()[prim.p1];
        const Matrix2 m = shape->GetWorldTransform();
        const Point2 p0 = m.Map(start.pos) - origin;
        const Point2 p3 = m.Map(end.pos) - origin;
        const Point2 d = p3 - p0;
        ui->lblStartPt->setText(PointText(p0));
        ui->lblEndPt->setText(PointText(p3));
        ui->lblDifference->setText(PointText(d));
        if (prim.type == Prim::Line) {
            ui->lblLength->setText(LengthText(d.Length()));
            ui->lblAngle->setText(AngleOf(d));
            ui->lblArcCenter->clear();
            ui->lblArcRadius->clear();
            return;
        }
        const Point2 p1 = m.Map(start.c0) - origin;
        const Point2 p2 = m.Map(end.c1) - origin;
        Point2 centre;
        float radius = 0.0f;
        bool circle = false;
        float rotation = 0.0f;
        float shear = 0.0f;
        Point2 translation;
        Point2 scale;
        m.Decompose(rotation, translation, scale, shear);
        auto* ellipse = shape->GetType() == ShapeType::Ellipse ? static_cast<EllipseShape*>(shape) : nullptr;
        if (ellipse && std::fabs(ellipse->Rx - ellipse->Ry) < 1e-4f && std::fabs(scale.x - scale.y) < 1e-4f
            && std::fabs(shear) < 1e-4f) {
            // The ellipse knows its circle exactly; a fit of its Beziers would not.
            centre = translation - origin;
            radius = scale.x * ellipse->Rx;
            circle = true;
        } else {
            circle = BezierArcFit(p0, p1, p2, p3, centre, radius);
        }
        if (circle) {
            ui->lblArcCenter->setText(PointText(centre));
            ui->lblArcRadius->setText(LengthText(radius));
            const float cosine
                = std::clamp((p0 - centre).Normalized().Dot((p3 - centre).Normalized()), -1.0f, 1.0f);
            ui->lblAngle->setText(
                tr("%1\u00b0").arg(QLocale().toString(std::acos(cosine) * RadiansToDegrees, 'f', 1)));
        } else {
            ui->lblArcCenter->clear();
            ui->lblArcRadius->clear();
            ui->lblAngle->clear();
        }
        ui->lblLength->setText(LengthText(ChordLength(p0, p1, p2, p3)));
    } else if (mode == Points) {
        const Point2 d = pointB - pointA;
        ui->lblStartPt->setText(PointText(pointA - origin));
        ui->lblEndPt->setText(PointText(pointB - origin));
        ui->lblLength->setText(LengthText(d.Length()));
        ui->lblDifference->setText(PointText(d));
        ui->lblAngle->setText(AngleOf(d));
    }
}

void MeasureToolDialog::on_pbUnits_clicked()
{
    metric = !metric;
    shownShape = nullptr;
    ui->pbUnits->setText(metric ? tr("mm") : tr("in"));
    Refresh();
}

void MeasureToolDialog::on_MeasureToolDialog_finished(int)
{
    // Leaving the mode closes this window again, which finishes it again.
    if (finishing) return;
    finishing = true;
    if (Preferences* prefs = theApp.preferences) {
        prefs->MeasurePosX = float(pos().x());
        prefs->MeasurePosY = float(pos().y());
    }
    host.SetToolMode(ToolMode_Select);
}

void MeasureToolDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!firstShow) return;
    const Preferences* prefs = theApp.preferences;
    if (prefs && !(keyboardModifiers() & Qt::ShiftModifier) && prefs->MeasurePosX >= 0.0f) {
        if (DebugLogEnabled) qDebug() << "restoring measure window";
        const QPoint stored(int(prefs->MeasurePosX), int(prefs->MeasurePosY));
        if (QGuiApplication::screenAt(stored)) move(stored);
    }
    metric = theApp.designUnits.type <= 1;
    ui->pbUnits->setText(metric ? tr("mm") : tr("in"));
    firstShow = false;
}
