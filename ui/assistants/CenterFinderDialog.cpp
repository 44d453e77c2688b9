/*
 * Records three machine positions and computes the centre of the circle through them. The set
 * buttons read a position through the protocol, report failures and let ChoosePage pick the page
 * from the valid flags. ComputeCenter needs three valid readings and stores the centre, which the
 * jog and the guide circle use later. The readings and the separation flags are shared by these
 * steps, and Reset clears them for a new round.
 */
#include "ui/assistants/CenterFinderDialog.h"

#include "ui_CenterFinderDialog.h"

#include "CoreGui/laser/Protocol.h"
#include "app/DebugLog.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/LineIntersections.h"
#include "machine/Core_MachineControl.h"
#include "undo/UndoManager.h"
#include "undo/parametric/UndoCreateEllipse.h"

#include <QDebug>
#include <QPainter>
#include <QPixmap>

namespace {

// Smallest accepted distance between consecutive points. Points close together make the centre
// very sensitive to small reading errors.
constexpr float MinimumSeparation = 4.0f;

// A circle with the points recorded so far and the one to record next.
QPixmap PointPicture(int next)
{
    QPixmap picture(128, 128);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c(64, 64);
    const qreal r = 46;
    painter.setPen(QPen(QColor(110, 110, 110), 3, Qt::DashLine));
    painter.drawEllipse(c, r, r);
    painter.setPen(QPen(QColor(60, 60, 60), 1.5));
    painter.drawLine(QPointF(58, 64), QPointF(70, 64));
    painter.drawLine(QPointF(64, 58), QPointF(64, 70));
    // The three spots lie practically on the circle of radius r. Y grows downwards here, so they
    // sit at the upper left, upper right and lower right.
    const QPointF at[3] = { c + QPointF(-r * 0.94, -r * 0.34), c + QPointF(r * 0.5, -r * 0.866),
        c + QPointF(r * 0.7, r * 0.71) };
    // With next = 1, the first point is drawn small and green, the second larger and red, and the
    // third is left out.
    for (int i = 0; i < 3; ++i) {
        const bool done = i < next;
        const bool current = i == next;
        if (!done && !current) continue;
        painter.setPen(QPen(Qt::black, 1.5));
        painter.setBrush(current ? QColor(220, 40, 40) : QColor(40, 160, 60));
        painter.drawEllipse(at[i], current ? 9 : 7, current ? 9 : 7);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(11);
        painter.setFont(font);
        painter.drawText(
            QRectF(at[i] - QPointF(9, 9), QSizeF(18, 18)), Qt::AlignCenter, QString::number(i + 1));
    }
    return picture;
}

} // namespace

CenterFinderDialog::CenterFinderDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CenterFinderDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const QString tool = tr("tool center");
    // Puts the tool name into the placeholder of each label's text, so this must run once per
    // label: afterwards the placeholder is gone.
    for (QLabel* label : { ui->lblFirst, ui->lblSecond, ui->lblThird })
        label->setText(label->text().arg(tool));
    ui->lblPointPicture1->setPixmap(PointPicture(0));
    ui->lblPointPicture2->setPixmap(PointPicture(1));
    ui->lblPointPicture3->setPixmap(PointPicture(2));
    Reset();
    ui->stackedWidget->setCurrentIndex(0);
}

CenterFinderDialog::~CenterFinderDialog() = default;

int CenterFinderDialog::CurrentPage() const
{
    return ui->stackedWidget->currentIndex();
}

void CenterFinderDialog::Reset()
{
    // Only the flags are reset. Old coordinates and the old centre remain, so a reading means
    // something only while its valid flag is set.
    for (Reading& point : points)
        point.valid = false;
    separationAB = true;
    separationBC = true;
}

bool CenterFinderDialog::ReadPoint(Protocol* protocol, Reading& point)
{
    float x = 0.0f, y = 0.0f;
    // A missing protocol counts as a failed query. The reading then keeps its old coordinates but
    // becomes invalid.
    const bool ok = protocol && protocol->GetPositionXY(x, y);
    if (ok) {
        const UserDeviceDef* device = theApp.currentDevice;
        // With the process offset enabled, the stored point is the reported position minus the
        // offset: 100 with an offset of 5 is stored as 95.
        if (device && device->EnableProcessOffset) {
            x -= device->ProcessOffsetX;
            y -= device->ProcessOffsetY;
        }
        point.x = x;
        point.y = y;
    }
    point.valid = ok;
    return ok;
}

void CenterFinderDialog::CheckSeparation(
    const Reading& previous, const Reading& point, bool& flag, float& distance)
{
    distance = (Point2(previous.x, previous.y) - Point2(point.x, point.y)).Length();
    // A distance of exactly 4 passes. The flag only records the outcome; the button handlers show
    // the message.
    flag = distance >= MinimumSeparation;
    if (!flag && DebugLogEnabled) qDebug() << "-- Not enough separation - aborted";
}

void CenterFinderDialog::SetTargetA(Protocol* protocol)
{
    // The first point has no predecessor, so no separation is checked.
    ReadPoint(protocol, points[0]);
    if (DebugLogEnabled)
        qDebug() << "1st Actual:" << points[0].x << points[0].y << "1st Valid:" << points[0].valid;
}

void CenterFinderDialog::SetTargetB(Protocol* protocol)
{
    // The distance is checked only after a successful read, since a failed one leaves old
    // coordinates behind.
    if (ReadPoint(protocol, points[1])) CheckSeparation(points[0], points[1], separationAB, distanceAB);
    if (DebugLogEnabled)
        qDebug() << "2nd Actual:" << points[1].x << points[1].y << "2nd Valid:" << points[1].valid;
}

void CenterFinderDialog::SetTargetC(Protocol* protocol)
{
    if (ReadPoint(protocol, points[2])) CheckSeparation(points[1], points[2], separationBC, distanceBC);
    if (DebugLogEnabled)
        qDebug() << "3rd Actual:" << points[2].x << points[2].y << "3rd Valid:" << points[2].valid;
}

void CenterFinderDialog::ChoosePage()
{
    // Pages 0 to 3 follow the number of points read in order. A combination with a gap, such as a
    // second point without a first, matches no branch and leaves the page as it is.
    const bool a = points[0].valid, b = points[1].valid, c = points[2].valid;
    if (!a && !b && !c)
        ui->stackedWidget->setCurrentIndex(0);
    else if (a && !b && !c)
        ui->stackedWidget->setCurrentIndex(1);
    else if (a && b && !c)
        ui->stackedWidget->setCurrentIndex(2);
    else if (a && b && c)
        ui->stackedWidget->setCurrentIndex(3);
}

void CenterFinderDialog::ShowCommunicationFailure()
{
    ShowCritical(tr("Communication failed"), tr("Unable to query the current position of the machine"), false,
        false, this);
}

void CenterFinderDialog::ShowSeparationFailure()
{
    ShowCritical(tr("Unable to Calculate"), tr("Not enough separation between points"), false, false, this);
}

void CenterFinderDialog::on_pbSetFirst_clicked()
{
    SetTargetA(pLaserComm);
    if (!points[0].valid) ShowCommunicationFailure();
    ChoosePage();
}

void CenterFinderDialog::on_pbSetSecond_clicked()
{
    SetTargetB(pLaserComm);
    if (!separationAB) {
        ShowSeparationFailure();
        // The page stays on the second point, so pressing the button again overwrites the reading
        // that was too close.
        return;
    }
    if (!points[1].valid) ShowCommunicationFailure();
    ChoosePage();
}

void CenterFinderDialog::on_pbSetThird_clicked()
{
    SetTargetC(pLaserComm);
    if (!separationBC) ShowSeparationFailure();
    if (!points[2].valid) ShowCommunicationFailure();
    ChoosePage();
    // Only three real readings make a centre; points never read stay at
    // their start and would give a circle that is not there.
    if (points[0].valid && points[1].valid && points[2].valid) ComputeCenter();
}

// Intersects the perpendicular bisectors of the first and second and of the second and third
// points. For (0,0), (10,0) and (10,10), the midpoints are (5,0) and (10,5), the directions
// (0,-10) and (-10,0), and the lines meet at (5,5).
void CenterFinderDialog::ComputeCenter()
{
    const Point2 p1(points[0].x, points[0].y), p2(points[1].x, points[1].y), p3(points[2].x, points[2].y);
    const Point2 d1(p2.y - p1.y, -(p2.x - p1.x));
    const Point2 d2(p2.y - p3.y, -(p2.x - p3.x));
    midAB = Point2((p1.x + p2.x) * 0.5f, (p1.y + p2.y) * 0.5f);
    midBC = Point2((p3.x + p2.x) * 0.5f, (p3.y + p2.y) * 0.5f);
    if (DebugLogEnabled)
        qDebug() << "test1:" << d1.x << d1.y << "test2:" << d2.x << d2.y << "mid1:" << midAB.x << midAB.y
                 << "mid2:" << midBC.x << midBC.y;

    Point2 found;
    // The cross product is zero when the bisectors are parallel, as for (0,0), (10,0) and (20,0),
    // or when two consecutive points coincide and a direction has no length. No single circle fits
    // then.
    const bool parallel = d1.x * d2.y - d1.y * d2.x == 0.0f;
    if (parallel || !LineIntersection(midAB, midAB + d1, midBC, midBC + d2, found)) {
        ShowCritical(tr("Center Finder Failed"), tr("Unable to calculate center"), false, false, this);
        Reset();
        return;
    }
    // Assigned only on success, so a failed calculation leaves the previous centre in place.
    center = found;
    if (DebugLogEnabled) qDebug() << "center:" << center.x << center.y;
    ui->lblPosition->setText(QString::asprintf("X: %0.1f, Y: %0.1f", double(center.x), double(center.y)));
}

void CenterFinderDialog::on_pbReset_clicked()
{
    // The flags must be cleared before ChoosePage reads them, or the page would not go back to the
    // first point.
    Reset();
    sendLaserEvent(LE_REDRAW);
    ChoosePage();
}

void CenterFinderDialog::on_pbJogToCenter_clicked()
{
    const WorkArea::Size& area = theApp.workArea.viewSize;
    // The comparisons are strict, so a centre exactly on the edge of the work area is refused too.
    if (center.x > 0.0f && center.x < area.width && center.y > 0.0f && center.y < area.height) {
        // Without a machine control nothing moves and no message appears.
        if (TheMachineControl) TheMachineControl->SetLaserPosition(QPointF(center.x, center.y));
        return;
    }
    Reset();
    sendLaserEvent(LE_REDRAW);
    ChoosePage();
    // The message comes last, so the dialog already shows the first page behind it.
    ShowCritical(tr("Definition Error"), tr("Cannot move to calculated center"), false, false, this);
}

void CenterFinderDialog::on_buttonBox_accepted()
{
    if (!ui->checkBox->isChecked()) return;
    float radius = 0.0f;
    // The radius is the mean distance of the three points from the centre, which evens out
    // rounding: 4.9, 5.0 and 5.1 give 5. The ellipse takes full width and height, hence 10 by 10.
    for (const Reading& point : points)
        radius += (Point2(point.x, point.y) - center).Length();
    radius /= 3.0f;
    UndoManager::Instance().Push(
        new UndoCreateEllipse(center, Point2(radius * 2.0f, radius * 2.0f), theApp.GetCutSetting(30)));
}
