#include "machine/widgets/CNCJogWidget.h"
#include "ui_CNCJogWidget.h"

#include "CoreGui/laser/Protocol.h"
#include "app/DebugLog.h"
#include "controls/EasyDistanceWidget.h"
#include "controls/MainWindowPanelHost.h"
#include "core/AppContext.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/JobControlWidget.h"
#include "machine/widgets/MachineWidgetResources.h"

#include <QDebug>
#include <QEvent>

#include <algorithm>
#include <cmath>
#include <limits>

CNCJogWidget::CNCJogWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CNCJogWidget>())
{
    InitMachineWidgetResources();
    ui->setupUi(this);
    m_xyDistance = new EasyDistanceWidget(QStringLiteral("XY:"), { 0.1f, 0.5f, 1.0f, 10.0f, 100.0f },
        { 0.01f, 0.1f, 0.5f, 1.0f, 4.0f }, 1, this);
    m_zDistance = new EasyDistanceWidget(QStringLiteral("Z:"), { 0.1f, 0.5f, 1.0f, 10.0f, 25.0f },
        { 0.001f, 0.01f, 0.1f, 0.5f, 1.0f }, 1, this);
    m_xyDistance->setObjectName(QStringLiteral("xyDistance"));
    m_zDistance->setObjectName(QStringLiteral("zDistance"));
    m_xyDistance->setShowUnits(false);
    m_zDistance->setShowUnits(false);
    ui->distanceColumn->insertWidget(1, m_xyDistance);
    ui->distanceColumn->insertWidget(2, m_zDistance);
    ui->mainRow->setAlignment(ui->distanceColumn, Qt::AlignCenter);
    m_squareButtons = { ui->pbJogYPos, ui->pbJogYNeg, ui->pbJogXPos, ui->pbJogXNeg, ui->pbJogXNegYPos,
        ui->pbJogXPosYPos, ui->pbJogXNegYNeg, ui->pbJogXPosYNeg, ui->pbStop };

    // A click on a jog the lock turned off says why, as the frames do:
    // the button takes no click, its filter still sees the press.
    for (QPushButton* b : moveButtons())
        b->installEventFilter(this);
    connect(m_xyDistance, &EasyFloatWidget::valueChanged, this, &CNCJogWidget::_onXYDistanceChanged);
    connect(m_zDistance, &EasyFloatWidget::valueChanged, this, &CNCJogWidget::_onZDistanceChanged);
    retranslate();
}

CNCJogWidget::~CNCJogWidget() = default;

QCheckBox* CNCJogWidget::continuousBox() const
{
    return ui->cbContinuous;
}

QPushButton* CNCJogWidget::button(const char* name) const
{
    return findChild<QPushButton*>(QLatin1StringView(name));
}

void CNCJogWidget::Connect()
{
    Core_MachineControl* control = TheMachineControl;
    if (!control) return;
    using MC = Core_MachineControl;
    const struct
    {
        QPushButton* button;
        void (MC::*clicked)();
        void (MC::*pressed)();
        void (MC::*released)();
    } rows[] = {
        { ui->pbJogXPos, &MC::JogXPos_clicked, &MC::JogXPos_pressed, &MC::JogXPos_released },
        { ui->pbJogXNeg, &MC::JogXNeg_clicked, &MC::JogXNeg_pressed, &MC::JogXNeg_released },
        { ui->pbJogYPos, &MC::JogYPos_clicked, &MC::JogYPos_pressed, &MC::JogYPos_released },
        { ui->pbJogYNeg, &MC::JogYNeg_clicked, &MC::JogYNeg_pressed, &MC::JogYNeg_released },
        { ui->pbJogZPos, &MC::JogZPos_clicked, &MC::JogZPos_pressed, &MC::JogZPos_released },
        { ui->pbJogZNeg, &MC::JogZNeg_clicked, &MC::JogZNeg_pressed, &MC::JogZNeg_released },
        { ui->pbJogXNegYPos, &MC::JogXNegYPos_clicked, nullptr, nullptr },
        { ui->pbJogXPosYPos, &MC::JogXPosYPos_clicked, nullptr, nullptr },
        { ui->pbJogXPosYNeg, &MC::JogXPosYNeg_clicked, nullptr, nullptr },
        { ui->pbJogXNegYNeg, &MC::JogXNegYNeg_clicked, nullptr, nullptr },
        { ui->pbHome, &MC::HomeXY_clicked, nullptr, nullptr },
    };
    for (const auto& row : rows) {
        connect(row.button, &QPushButton::clicked, control, row.clicked);
        if (row.pressed) connect(row.button, &QPushButton::pressed, control, row.pressed);
        if (row.released) connect(row.button, &QPushButton::released, control, row.released);
    }
    connect(ui->cbFast, &QCheckBox::clicked, this, &CNCJogWidget::_onCbFastToggled);
    connect(ui->cbContinuous, &QCheckBox::clicked, control, &MC::ContinuousJog_clicked);
    connect(ui->pbStop, &QPushButton::clicked, this, &CNCJogWidget::_onPbStopClicked);
}

namespace {

int roundedClamped(double value)
{
    const double rounded = std::round(value); // half away from zero
    return int(std::clamp(
        rounded, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

} // namespace

void CNCJogWidget::setButtonIconSize(const QSize& size)
{
    if (size == m_iconSize) return;
    const QSize square(roundedClamped(size.width() * 1.625), roundedClamped(size.height() * 1.625));
    for (QPushButton* b : m_squareButtons) {
        b->setMinimumSize(square);
        b->setMaximumSize(square);
        b->setIconSize(size);
    }
    // Single precision and truncation, as the form's own 52 x 78 came about.
    const float scale = 1.625f;
    const QSize tall(int(float(size.width()) * scale), int(float(size.height()) * scale * 1.5f));
    const QSize tallIcon(size.width(), int(float(size.height()) * 1.5f));
    for (QPushButton* b : { ui->pbJogZPos, ui->pbJogZNeg }) {
        b->setMinimumSize(tall);
        b->setMaximumSize(tall);
        b->setIconSize(tallIcon);
    }
    ui->pbHome->setMinimumHeight(square.height());
    ui->pbHome->setMaximumHeight(square.height());
    ui->pbHome->setIconSize(size);
    m_iconSize = size;
}

void CNCJogWidget::_onXYDistanceChanged(float distance)
{
    theApp.toolModel.settings().setXYJogDistance(distance / theApp.controlUnits.distanceScale, this);
}

void CNCJogWidget::_onZDistanceChanged(float distance)
{
    theApp.toolModel.settings().setZJogDistance(distance / theApp.controlUnits.distanceScale, this);
}

void CNCJogWidget::_updateButtonStates(bool continuous)
{
    Protocol* protocol = theApp.protocol;
    if (!MainWindowWidget || !protocol) return;
    const QList<QPushButton*> arrows { ui->pbJogXPos, ui->pbJogXNeg, ui->pbJogYPos, ui->pbJogYNeg };
    const QList<QPushButton*> diagonals { ui->pbJogXNegYPos, ui->pbJogXPosYPos, ui->pbJogXNegYNeg,
        ui->pbJogXPosYNeg };
    const bool free = !motionLocked;
    if (continuous) {
        const bool xy = protocol->SupportsContinuousJogXY();
        for (QPushButton* b : arrows)
            b->setEnabled(xy && free);
        for (QPushButton* b : diagonals)
            b->setEnabled(false);
        m_xyDistance->setEnabled(false);
        const bool z = protocol->SupportsContinuousJogZ();
        ui->pbJogZPos->setEnabled(z && free);
        ui->pbJogZNeg->setEnabled(z && free);
        m_zDistance->setEnabled(false);
    } else {
        const bool xy = protocol->SupportsJogXY(0);
        for (QPushButton* b : arrows + diagonals)
            b->setEnabled(xy && free);
        m_xyDistance->setEnabled(xy);
        const bool z = protocol->SupportsJogZ();
        ui->pbJogZPos->setEnabled(z && free);
        ui->pbJogZNeg->setEnabled(z && free);
        m_zDistance->setEnabled(z);
    }
}

void CNCJogWidget::SetMotionLocked(bool locked)
{
    if (locked == motionLocked) return;
    motionLocked = locked;
    _updateButtonStates(continuousOffered && theApp.toolModel.settings().continuousJog());
    retranslate();
}

void CNCJogWidget::_onCbContinuousToggled(bool state)
{
    theApp.toolModel.settings().setContinuousJog(state, this);
}

void CNCJogWidget::_onCbFastToggled(bool state)
{
    theApp.toolModel.settings().setFastJog(state, this);
}

void CNCJogWidget::_onPbStopClicked()
{
    if (DebugLogEnabled) qDebug() << "Stop clicked (Jog Widget)";
    // The job panel's Stop also brings its own state and texts up to date.
    if (MainWindowPanelHost* host = MainWindowPanelHost::instance(); host && host->PressStop()) return;
    Protocol* protocol = theApp.protocol;
    if (protocol && protocol->IsConnected()) protocol->Stop(0);
}

QList<QPushButton*> CNCJogWidget::moveButtons() const
{
    return { ui->pbJogXPos, ui->pbJogXNeg, ui->pbJogYPos, ui->pbJogYNeg, ui->pbJogZPos, ui->pbJogZNeg,
        ui->pbJogXNegYPos, ui->pbJogXPosYPos, ui->pbJogXNegYNeg, ui->pbJogXPosYNeg };
}

bool CNCJogWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && motionLocked) {
        auto* b = qobject_cast<QPushButton*>(watched);
        if (b && !b->isEnabled() && moveButtons().contains(b)) {
            JobControlWidget::ShowLockRefusal(theApp.protocol, this);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CNCJogWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        retranslate();
    }
    QWidget::changeEvent(event);
}

void CNCJogWidget::retranslate()
{
    m_xyDistance->setCaption(QStringLiteral("XY:"));
    m_zDistance->setCaption(QStringLiteral("Z:"));
    auto percent = [](int index) { return QString::number(100.0f * JogModifierFactor(index), 'g', 6); };
    const QString note = tr("(Ctrl: %1%, Shift: %2%, Ctrl+Shift: %3%, Alt: %4%)")
                             .arg(percent(2), percent(1), percent(3), percent(4));
    // Locked, every jog says the one thing to do first.
    const QString locked = tr("Unlock or home the machine first");
    const auto tip = [&](const QString& text) { return motionLocked ? locked : text; };
    ui->pbJogXPos->setToolTip(tip(tr("Jog X+") + note));
    ui->pbJogXNeg->setToolTip(tip(tr("Jog X-") + note));
    ui->pbJogYPos->setToolTip(tip(tr("Jog Y+") + note));
    ui->pbJogYNeg->setToolTip(tip(tr("Jog Y-") + note));
    ui->pbJogZPos->setToolTip(tip(tr("Jog Z+")));
    ui->pbJogZNeg->setToolTip(tip(tr("Jog Z-")));
    ui->pbJogXNegYPos->setToolTip(tip(tr("Jog Diagonal X-/Y+")));
    ui->pbJogXPosYPos->setToolTip(tip(tr("Jog Diagonal X+/Y+")));
    ui->pbJogXNegYNeg->setToolTip(tip(tr("Jog Diagonal X-/Y-")));
    ui->pbJogXPosYNeg->setToolTip(tip(tr("Jog Diagonal X+/Y-")));
    ui->pbHome->setToolTip(homingOff ? tr("Homing is disabled in the controller's settings ($22=0)")
                                     : tr("Move the toolhead to the Home position"));
}

void CNCJogWidget::SetHomingOff(bool off)
{
    if (off == homingOff) return;
    homingOff = off;
    ui->pbHome->setEnabled(!off);
    retranslate();
}
