#include "ui/assistants/PnCDialog.h"

#include "core/LaserEventType.h"
#include "ui/assistants/PrintAndCutHost.h"
#include "ui_PnCDialog.h"

#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "machine/Core_MachineControl.h"
#include "machine/PrintCutState.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

// Two targets and the scaled outline between them.
QPixmap ScaledAlignPicture()
{
    QPixmap picture(128, 128);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 90, 90), 3, Qt::DashLine));
    painter.drawRect(QRectF(30, 30, 68, 68));
    painter.setPen(QPen(QColor(40, 120, 200), 4));
    painter.drawRect(QRectF(18, 18, 92, 92));
    const auto target = [&painter](const QPointF& c, const QColor& colour) {
        painter.setPen(QPen(colour, 4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(c, 12, 12);
        painter.drawLine(c - QPointF(16, 0), c + QPointF(16, 0));
        painter.drawLine(c - QPointF(0, 16), c + QPointF(0, 16));
    };
    target(QPointF(18, 18), QColor(210, 40, 40));
    target(QPointF(110, 110), QColor(40, 60, 210));
    return picture;
}

QPixmap IconPicture(const char* path)
{
    const QIcon icon { QLatin1String(path) };
    return icon.pixmap(128, 128, QIcon::Normal);
}

} // namespace

PnCDialog::PnCDialog(PrintAndCutHost& h, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::PnCDialog>())
    , host(h)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowIcon(QIcon(QStringLiteral(":/res/icons/print_and_cut.png")));
    // Taken from the icons so that they follow the icon theme.
    ui->lblPictureFirst->setPixmap(IconPicture(":/res/icons/pnc-target-1.png"));
    ui->lblPictureSecond->setPixmap(IconPicture(":/res/icons/pnc-target-2.png"));
    ui->lblPictureJog->setPixmap(IconPicture(":/res/icons/arrow-up-6-128.png"));
    ui->lblPictureScaled->setPixmap(ScaledAlignPicture());
    ui->lblPictureNoScaling->setPixmap(IconPicture(":/res/icons/center-both-icon-128.png"));
    UpdatePage();
}

PnCDialog::~PnCDialog() = default;

int PnCDialog::CurrentPage() const
{
    return ui->stackedWidget->currentIndex();
}

void PnCDialog::UpdatePage()
{
    const bool first = GlobalPrintCut.first.valid;
    const bool second = GlobalPrintCut.second.valid;
    if (first && second) {
        ui->stackedWidget->setCurrentIndex(2);
    } else if (first) {
        ui->stackedWidget->setCurrentIndex(1);
        ui->pbSetSecond->setDefault(true);
    } else if (!second) {
        ui->stackedWidget->setCurrentIndex(0);
        ui->pbSetFirst->setDefault(true);
    }
}

void PnCDialog::on_pbSetFirst_clicked()
{
    host.SetFirstTargetPosition();
    UpdatePage();
}

void PnCDialog::on_pbSetSecond_clicked()
{
    host.SetSecondTargetPosition();
    UpdatePage();
}

void PnCDialog::on_pbJogToSel_clicked()
{
    Rect2 box;
    if (!host.SelectionBounds(box)) return;
    // The selection's centre moved by the first target's design-to-machine
    // offset: close to the second printed target before it is set.
    const PrintCutState::Target& first = GlobalPrintCut.first;
    const float x = box.x + box.width / 2 + (first.machinePos.x - first.designPos.x);
    const float y = box.y + box.height / 2 + (first.machinePos.y - first.designPos.y);
    if (TheMachineControl) TheMachineControl->SetLaserPosition(QPointF(x, y));
}

void PnCDialog::on_pbAlignOutput_clicked(bool clicked)
{
    host.AlignOutputToTargets(true, clicked);
    accept();
}

void PnCDialog::on_pbAlignOutputNoSC_clicked(bool clicked)
{
    host.AlignOutputToTargets(false, clicked);
    accept();
}

void PnCDialog::on_pbReset_clicked()
{
    host.ResetPrintAndCutTargets();
    sendLaserEvent(LE_REDRAW);
    UpdatePage();
}
