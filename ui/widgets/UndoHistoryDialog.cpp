/*
 * Lists the undo and redo steps around the current state and moves the project to the row chosen.
 * populateHistory gives each row a signed position, the slots pass it to goToPosition, and that
 * steps the history until currentPosition matches. Rejecting the window goes back to position 0,
 * while accepting leaves the project where it is. The window's place is stored whenever it
 * finishes and restored on the first show.
 */
#include "ui/widgets/UndoHistoryDialog.h"

#include "ui_UndoHistoryDialog.h"

#include "app/PixelHelpers.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QListWidgetItem>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace {

constexpr QLatin1StringView positionKey("UndoHistoryWindowPos");
constexpr QLatin1StringView sizeKey("UndoHistoryWindowSize");

// A picture that cannot be loaded gives an empty icon, and the row still appears with its text.
QIcon rowIcon(const QString& path)
{
    const QPixmap picture(path);
    if (picture.isNull()) return QIcon();
    return QIcon(picture.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

} // namespace

UndoHistoryDialog::UndoHistoryDialog(QWidget* parent)
    : UndoHistoryDialog(UndoManager::Instance(), parent)
{
}

UndoHistoryDialog::UndoHistoryDialog(UndoManager& history, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::UndoHistoryDialog>())
    , history(history)
{
    // Also connects the on_... slots by object name, so renaming a slot or a form object breaks
    // the link without a compile error.
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    undoIcon = rowIcon(QStringLiteral(":/res/icons/undo-5-128.png"));
    currentIcon = rowIcon(QStringLiteral(":/res/icons/play-128.png"));
    redoIcon = rowIcon(QStringLiteral(":/res/icons/redo-5-128.png"));
    populateHistory();
}

UndoHistoryDialog::~UndoHistoryDialog() = default;

void UndoHistoryDialog::populateHistory()
{
    QListWidget* list = ui->lwHistory;
    // Built before any row is current, so that filling it moves nothing.
    const QSignalBlocker blocker(list);
    const auto addRow = [list](const QIcon& icon, const QString& text, int position) {
        auto* item = new QListWidgetItem(icon, text, list);
        item->setData(Qt::UserRole, position);
        return item;
    };
    // Both lists keep their newest step first: the undo rows run oldest first.
    int position = -history.undoList.count;
    for (MinNode* node = history.undoList.tail; node; node = node->prev)
        addRow(undoIcon, static_cast<UndoNode*>(node)->DisplayName(), position++);
    QListWidgetItem* current = addRow(currentIcon, tr("Current State"), 0);
    position = 1;
    for (MinNode* node = history.redoList.head; node; node = node->next)
        addRow(redoIcon, static_cast<UndoNode*>(node)->DisplayName(), position++);
    currentPosition = 0;
    // Selected without becoming the current row: only a change of the
    // current row moves the history.
    list->selectionModel()->select(list->indexFromItem(current), QItemSelectionModel::Select);
    list->scrollToItem(current, QAbstractItemView::PositionAtCenter);
}

// From position 2 a request for -1 makes three undo calls. currentPosition changes with each call,
// so the next request starts from the right place.
void UndoHistoryDialog::goToPosition(int position)
{
    // A history shorter than the row asks for stops at the last step that
    // applied; currentPosition then tells where the project really is.
    while (position != currentPosition) {
        if (position < currentPosition) {
            if (!history.CanUndo()) break;
            history.Undo();
            --currentPosition;
        } else {
            if (!history.CanRedo()) break;
            history.Redo();
            ++currentPosition;
        }
    }
}

void UndoHistoryDialog::goToItem(const QListWidgetItem* item)
{
    if (item) goToPosition(item->data(Qt::UserRole).toInt());
}

void UndoHistoryDialog::on_lwHistory_currentRowChanged(int currentRow)
{
    // The row is -1 when the list has no current row.
    if (currentRow >= 0 && currentRow < ui->lwHistory->count()) goToItem(ui->lwHistory->item(currentRow));
}

// The click has usually moved the history already through the current row, and goToPosition then
// does nothing; accepting keeps that state.
void UndoHistoryDialog::on_lwHistory_itemDoubleClicked(QListWidgetItem* pItem)
{
    goToItem(pItem);
    accept();
}

void UndoHistoryDialog::on_buttonBox_rejected()
{
    goToPosition(0);
}

void UndoHistoryDialog::on_UndoHistoryDialog_finished(int result)
{
    // Escape and the title bar reject without the Cancel button: they too
    // return to the state the window was opened on, as a rejection should.
    if (result == QDialog::Rejected) goToPosition(0);
    if (theApp.preferences) storeGeometry(theApp.preferences->Misc, pos(), size(), devicePixelRatioF());
}

// Device pixels make the values independent of the scale in use: at a ratio of 1.5, a width of 400
// is kept as 600.
void UndoHistoryDialog::storeGeometry(
    QJsonObject& state, const QPoint& position, const QSize& size, double ratio)
{
    const QPoint storedPosition = toDevicePixels(position, ratio);
    const QSize storedSize = toDeviceSize(size, ratio);
    WriteJsonIntPair(state, positionKey, storedPosition.x(), storedPosition.y());
    WriteJsonIntPair(state, sizeKey, storedSize.width(), storedSize.height());
}

void UndoHistoryDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Later shows of the same window leave it where the user put it.
    if (!firstShow) return;
    firstShow = false;
    restoreGeometry();
}

void UndoHistoryDialog::restoreGeometry()
{
    // Holding Shift while the window opens skips the stored place.
    if (!theApp.preferences || (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)) return;
    const QJsonObject& state = theApp.preferences->Misc;
    int x = 0, y = 0, width = 0, height = 0;
    if (!ReadJsonIntPair(state, positionKey, x, y) || !ReadJsonIntPair(state, sizeKey, width, height)) return;
    qDebug().noquote() << "restoring undo history window";
    const double ratio = devicePixelRatioF();
    const QPoint place = toLogicalPixels(QPoint(x, y), ratio);
    const QScreen* screen = QGuiApplication::screenAt(place);
    // The stored corner may lie on a screen that is no longer connected; the window then keeps its
    // default place and size.
    if (!screen || !screen->availableGeometry().contains(place)) return;
    move(place);
    resize(toLogicalSize(QSize(width, height), ratio));
}
