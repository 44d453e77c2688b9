/*
 * Lists the operations that have problems and steers the troubleshooting tool through them.
 * SetOperations fills the list quietly, and the first showEvent then tells the tool which row is
 * current. After that, choosing a row sets the tool's operation, while the buttons, arrow keys and
 * zoom slider pass on the focus extent and ask it to step or refocus. The tool pointer may be
 * null, so each use is guarded. Zoom and last operation live outside the dialog and outlast it;
 * the window position goes to the preferences.
 */
#include "ui/assistants/TroubleshooterDialog.h"

#include "ui_TroubleshooterDialog.h"

#include "app/PixelHelpers.h"
#include "app/Preferences.h"
#include "cnc/CutSetting.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/previewtools/TroubleShooterTool.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace {

int rememberedZoom = 4;
CutSetting* rememberedOperation = nullptr;

// A stored x at or below this value means that no position has been saved.
constexpr int NoPosition = -1048576;

QPixmap Legend(const QColor& colour, bool square)
{
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(colour);
    if (square)
        painter.drawRect(QRectF(6, 6, 12, 12));
    else
        painter.drawEllipse(QPointF(12, 12), 6, 6);
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace

TroubleArrowKeyHandler::TroubleArrowKeyHandler(TroubleshooterDialog* owner)
    : QObject(owner)
    , owner(owner)
{
}

// Takes the left and right keys from the watched list, which would otherwise handle them itself,
// and sends them to the dialog's keyPressEvent. Returning true ends their delivery to the list.
bool TroubleArrowKeyHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
            QCoreApplication::sendEvent(owner, key);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

TroubleshooterDialog::TroubleshooterDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TroubleshooterDialog>())
{
    ui->setupUi(this);
    keyHandler = new TroubleArrowKeyHandler(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    {
        // The blocker keeps the zoom slot from running, so focusExtent is set by hand below. It
        // uses the slider's own value, in case the slider clamped the remembered one.
        const QSignalBlocker blocker(ui->hsZoomLevel);
        ui->hsZoomLevel->setValue(rememberedZoom);
    }
    focusExtent = ExtentForZoom(ui->hsZoomLevel->value());
    ui->lblSelfIntersectionsBlip->setPixmap(Legend(Qt::red, false));
    ui->lblIntersectionsBlip->setPixmap(Legend(Qt::darkRed, false));
    ui->lblOpenShapesBlip->setPixmap(Legend(Qt::green, true));
    ui->lwOperations->setFocus();
    ui->lwOperations->installEventFilter(keyHandler);
}

TroubleshooterDialog::~TroubleshooterDialog()
{
    // The tool may outlive the dialog; it must not call a dialog that is gone.
    if (tool && tool->Dialog() == this) tool->SetDialog(nullptr);
}

// Higher positions mean a smaller extent and so a closer view. Positions outside 1 to 9 use the
// nearest end: 0 gives 30.0, 4 gives 5.0 and 12 gives 0.1.
float TroubleshooterDialog::ExtentForZoom(int position)
{
    static const float extents[] = { 30.0f, 20.0f, 10.0f, 5.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.1f };
    return extents[std::clamp(position, 1, 9) - 1];
}

int TroubleshooterDialog::RememberedZoom()
{
    return rememberedZoom;
}
CutSetting* TroubleshooterDialog::RememberedOperation()
{
    return rememberedOperation;
}

void TroubleshooterDialog::ResetRemembered()
{
    rememberedZoom = 4;
    rememberedOperation = nullptr;
}

void TroubleshooterDialog::SetTool(TroubleShooterTool* newTool)
{
    tool = newTool;
}

TroubleShooterTool* TroubleshooterDialog::Tool() const
{
    return tool;
}

void TroubleshooterDialog::SetOperations(const QList<CutSetting*>& operations)
{
    ui->lwOperations->clear();
    // The items carry an index into this list, so the two must be replaced together.
    problemOperations = operations;
    if (operations.isEmpty()) {
        ui->swStack->setCurrentIndex(1);
        currentOperation = nullptr;
        return;
    }
    ui->swStack->setCurrentIndex(0);
    const QList<CutSetting*> all = theApp.cutRegistry ? theApp.cutRegistry->Cuts() : QList<CutSetting*>();
    QListWidgetItem* chosen = nullptr;
    for (qsizetype i = 0; i < operations.size(); ++i) {
        CutSetting* operation = operations[i];
        // The number is the place among all cuts, not in this list: the third cut shows 3, and one
        // the registry lacks shows 0. Name and type go in through one arg call, so a %3 inside a
        // name stays as text.
        const QString text = QStringLiteral("%1: %2  (%3)")
                                 .arg(all.indexOf(operation) + 1)
                                 .arg(operation->name, operation->TypeKey());
        auto* item = new QListWidgetItem(text);
        item->setData(Qt::UserRole, int(i));
        ui->lwOperations->addItem(item);
        // The current operation keeps its row, and with none yet the first row is taken. If the
        // current one is no longer listed, no row is chosen and it becomes null below.
        if (operation == currentOperation || (!currentOperation && i == 0)) chosen = item;
    }
    if (chosen) {
        // Without the blocker this selection would reach the tool through the selection slot.
        const QSignalBlocker blocker(ui->lwOperations);
        ui->lwOperations->setCurrentItem(chosen);
        chosen->setSelected(true);
        currentOperation = OperationOf(chosen);
    } else {
        currentOperation = nullptr;
    }
}

void TroubleshooterDialog::SetCounts(int selfIntersections, int intersections, int openEnds)
{
    ui->lblSelfIntersections->setText(tr("%0 Self Intersections").arg(selfIntersections));
    ui->lblIntersections->setText(tr("%0 Intersections").arg(intersections));
    // Two open ends make one open shape, so 6 ends show as 3.
    ui->lblOpenShapes->setText(tr("%0 Open Shapes").arg(openEnds / 2));
}

CutSetting* TroubleshooterDialog::OperationOf(QListWidgetItem* item) const
{
    if (!item) return nullptr;
    const int index = item->data(Qt::UserRole).toInt();
    return index >= 0 && index < problemOperations.size() ? problemOperations[index] : nullptr;
}

void TroubleshooterDialog::SelectOperationItem(QListWidgetItem* item)
{
    currentOperation = OperationOf(item);
    if (!tool) return;
    tool->SetCurrentOperation(currentOperation);
    // Coming back to the operation looked at last goes straight to its first problem.
    if (currentOperation && rememberedOperation == currentOperation) {
        tool->minimumFocusExtent = focusExtent;
        tool->NextProblem();
    }
    // Stored after the comparison above; done earlier, every selection would look like a return
    // and jump to a problem.
    rememberedOperation = currentOperation;
}

void TroubleshooterDialog::on_lwOperations_itemSelectionChanged()
{
    SelectOperationItem(ui->lwOperations->currentItem());
}

void TroubleshooterDialog::on_lwOperations_itemClicked(QListWidgetItem* item)
{
    // A click on the selected row starts its problems over.
    currentOperation = OperationOf(item);
    if (!tool) return;
    tool->SetCurrentOperation(currentOperation);
    rememberedOperation = currentOperation;
}

void TroubleshooterDialog::on_TroubleshooterDialog_finished(int)
{
    StorePosition();
    // Back to selection once the main window has let go of this dialog, and
    // only while the troubleshooting mode lasts: a mode switch that closed
    // the dialog has replaced the tool by then.
    if (tool) QTimer::singleShot(0, tool.data(), [] { sendLaserEvent(LE_SELECT_TOOL); });
}

void TroubleshooterDialog::on_pbNextIssue_clicked()
{
    if (!tool) return;
    tool->minimumFocusExtent = focusExtent;
    tool->NextProblem();
}

void TroubleshooterDialog::on_pbPrevIssue_clicked()
{
    if (!tool) return;
    tool->minimumFocusExtent = focusExtent;
    tool->PreviousProblem();
}

void TroubleshooterDialog::on_hsZoomLevel_valueChanged(int value)
{
    focusExtent = ExtentForZoom(value);
    rememberedZoom = value;
    if (!tool) return;
    tool->minimumFocusExtent = focusExtent;
    // Shows the same problem at the new extent instead of stepping on.
    tool->FocusCurrent();
}

void TroubleshooterDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        if (tool) {
            tool->minimumFocusExtent = focusExtent;
            if (event->key() == Qt::Key_Left)
                tool->PreviousProblem();
            else
                tool->NextProblem();
        }
        // Arrow keys end here even without a tool, so the base class does not see them.
        return;
    }
    QDialog::keyPressEvent(event);
}

void TroubleshooterDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The position is restored on the first show only; later shows leave the dialog where the user
    // moved it.
    if (!firstShow) return;
    firstShow = false;
    if (Preferences* prefs = theApp.preferences) {
        const QPoint stored(prefs->TroubleshootingXPos, prefs->TroubleshootingYPos);
        // Shift while opening leaves the dialog where the window system puts it.
        if (!(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) && stored.x() > NoPosition) {
            const QPoint logical = toLogicalPixels(stored);
            QScreen* screen = QGuiApplication::screenAt(logical);
            // A position on a screen that is gone, or outside a screen's available area, is
            // ignored. Only the top-left corner is tested.
            if (screen && screen->availableGeometry().contains(logical)) move(logical);
        }
    }
    // SetOperations selected the row with signals blocked, so the tool learns of it here. If it is
    // the remembered operation, this also moves to its first problem.
    SelectOperationItem(ui->lwOperations->currentItem());
}

// Saves in device pixels, which showEvent converts back to logical ones.
void TroubleshooterDialog::StorePosition() const
{
    Preferences* prefs = theApp.preferences;
    if (!prefs) return;
    const QPoint device = toDevicePixels(pos());
    prefs->TroubleshootingXPos = device.x();
    prefs->TroubleshootingYPos = device.y();
}
