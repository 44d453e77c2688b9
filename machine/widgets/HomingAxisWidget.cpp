#include "machine/widgets/HomingAxisWidget.h"
#include "ui_HomingAxisWidget.h"

#include "app/widgets/MessageBoxes.h"
#include "core/JsonMembers.h"
#include "machine/widgets/MachineWidgetResources.h"

#include <QCoreApplication>
#include <QJsonObject>

namespace {

QPixmap picture(const char* name, int width = 32, int height = 32)
{
    return QPixmap(QStringLiteral(":/res/graphics/%1.png").arg(QLatin1String(name)))
        .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

HomingAxisWidget::HomingAxisWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::HomingAxisWidget>())
{
    InitMachineWidgetResources();
    ui->setupUi(this);
    const char* corners[4] = { "bottom-left", "bottom-right", "top-left", "top-right" };
    for (int i = 0; i < 4; ++i) {
        m_corner[i] = picture(QByteArray("xy-axis-").append(corners[i]).constData());
        m_cornerChosen[i] = picture(QByteArray("xy-axis-selected-").append(corners[i]).constData());
    }
    m_zTop = picture("z-axis-top");
    m_zBottom = picture("z-axis-bottom");
    m_zTopChosen = picture("z-axis-selected-top");
    m_zBottomChosen = picture("z-axis-selected-bottom");
    m_xLeftTop = picture("arrow_x_left_top", 64, 32);
    m_xRightTop = picture("arrow_x_right_top", 64, 32);
    m_xLeftBottom = picture("arrow_x_left_bottom", 64, 32);
    m_xRightBottom = picture("arrow_x_right_bottom", 64, 32);
    m_yUpLeft = picture("arrow_y_up_left", 32, 64);
    m_yDownLeft = picture("arrow_y_down_left", 32, 64);
    m_yUpRight = picture("arrow_y_up_right", 32, 64);
    m_yDownRight = picture("arrow_y_down_right", 32, 64);
    m_zUp = picture("arrow_z_up", 32, 64);
    m_zDown = picture("arrow_z_down", 32, 64);
    m_empty = QPixmap(32, 32);
    m_empty.fill(Qt::transparent);
    ui->cbIgnoreAutodetect->setToolTip(tr("Have %1 not run the automatic detection of the machine's zero "
                                          "point after homing.\nOnly use if you're "
                                          "absolutely certain it will get it wrong.")
                                           .arg(QCoreApplication::applicationName()));
    // Qt 6.4 has no checkStateChanged yet; stateChanged carries the same state.
    connect(ui->cbIgnoreAutodetect, &QCheckBox::stateChanged, this,
        &HomingAxisWidget::on_cbIgnoreAutodetect_checked);
}

HomingAxisWidget::~HomingAxisWidget() = default;

void HomingAxisWidget::ReadDetectionFlags(const QJsonObject& settings)
{
    originDetected = false;
    originDetectionDisabled = false;
    ReadJsonBool(settings, QLatin1StringView("DeviceOriginDetected"), originDetected);
    ReadJsonBool(settings, QLatin1StringView("DisableOriginDetection"), originDetectionDisabled);
}

void HomingAxisWidget::WriteDetectionFlags(QJsonObject& settings) const
{
    settings.insert(QStringLiteral("DeviceOriginDetected"), originDetected);
    settings.insert(QStringLiteral("DisableOriginDetection"), originDetectionDisabled);
}

void HomingAxisWidget::UpdateDisplay()
{
    for (QWidget* widget :
        std::initializer_list<QWidget*> { ui->lblZAxis, ui->pbZTop, ui->pbZ, ui->pbZBottom })
        widget->hide();
    ui->pbZTop->setIcon(zEnd == 0 ? m_zTopChosen : m_zTop);
    ui->pbZBottom->setIcon(zEnd == 1 ? m_zBottomChosen : m_zBottom);

    if (xDirection == -1) {
        ui->pbXTop->setPixmap(m_xLeftTop);
        ui->pbXBottom->setPixmap(m_xLeftBottom);
    } else if (xDirection == 1) {
        ui->pbXTop->setPixmap(m_xRightTop);
        ui->pbXBottom->setPixmap(m_xRightBottom);
    }
    if (yDirection == -1) {
        ui->pbYLeft->setPixmap(m_yDownLeft);
        ui->pbYRight->setPixmap(m_yDownRight);
    } else if (yDirection == 1) {
        ui->pbYLeft->setPixmap(m_yUpLeft);
        ui->pbYRight->setPixmap(m_yUpRight);
    }
    if (zDirection == -1)
        ui->pbZ->setPixmap(m_zDown);
    else if (zDirection == 1)
        ui->pbZ->setPixmap(m_zUp);

    if (xyCorner >= 0 && xyCorner <= 3) {
        QToolButton* buttons[4]
            = { ui->pbXYBottomLeft, ui->pbXYBottomRight, ui->pbXYTopLeft, ui->pbXYTopRight };
        for (int i = 0; i < 4; ++i)
            buttons[i]->setIcon(i == xyCorner ? m_cornerChosen[i] : m_corner[i]);
        const bool bottom = xyCorner == 0 || xyCorner == 1;
        const bool left = xyCorner == 0 || xyCorner == 2;
        // Only the two edges that meet at the chosen corner keep their arrows.
        const auto keep = [this](QLabel* label, bool kept) {
            if (!kept) label->setPixmap(m_empty);
            label->setEnabled(kept);
        };
        keep(ui->pbXBottom, bottom);
        keep(ui->pbXTop, !bottom);
        keep(ui->pbYLeft, left);
        keep(ui->pbYRight, !left);
    }

    ui->cbIgnoreAutodetect->setCheckable(true);
    ui->cbIgnoreAutodetect->setChecked(originDetectionDisabled);
}

bool HomingAxisWidget::ConfirmOriginChange()
{
    if (originDetected) {
        if (originDetectionDisabled) return true;
        const QString name = QCoreApplication::applicationName();
        const bool yes = ShowWarning(tr("Origin change"),
            tr("%1 has previously auto-detected your origin position. Are you sure you want to change this? "
               "%1 may "
               "no longer function correctly")
                .arg(name),
            true, false, this);
        originDetectionDisabled = yes;
        return yes;
    }
    ui->cbIgnoreAutodetect->setChecked(true);
    originDetectionDisabled = true;
    return true;
}

void HomingAxisWidget::on_cbIgnoreAutodetect_checked(int state)
{
    originDetectionDisabled = state != Qt::Unchecked;
    originDetected = false;
    if (!deviceSettings) return;
    deviceSettings->insert(QStringLiteral("DisableOriginDetection"), originDetectionDisabled);
    deviceSettings->insert(QStringLiteral("DeviceOriginDetected"), false);
}

void HomingAxisWidget::chooseCorner(int corner)
{
    if (!ConfirmOriginChange()) return;
    xyCorner = corner;
    UpdateDisplay();
}

void HomingAxisWidget::chooseZEnd(int end)
{
    if (!ConfirmOriginChange()) return;
    zEnd = end;
    UpdateDisplay();
}

void HomingAxisWidget::on_pbXYBottomLeft_clicked()
{
    chooseCorner(0);
}

void HomingAxisWidget::on_pbXYBottomRight_clicked()
{
    chooseCorner(1);
}

void HomingAxisWidget::on_pbXYTopLeft_clicked()
{
    chooseCorner(2);
}

void HomingAxisWidget::on_pbXYTopRight_clicked()
{
    chooseCorner(3);
}

void HomingAxisWidget::on_pbZTop_clicked()
{
    chooseZEnd(0);
}

void HomingAxisWidget::on_pbZBottom_clicked()
{
    chooseZEnd(1);
}

void HomingAxisWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    UpdateDisplay();
    setMinimumWidth(minimumSizeHint().width());
}
