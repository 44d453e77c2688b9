// The G-code list of the control layout: searching it and following its
// current line in the simulation.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/widgets/MessageBoxes.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>

#include <functional>
#include <utility>

namespace {

QString WithKey(const QString& text, QKeySequence::StandardKey key)
{
    return text + QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
}

// The three find keys of the list: taken before the window's own shortcuts
// (F3 is one of them), so that they search while the list has the focus.
class FindKeyFilter : public QObject
{
public:
    FindKeyFilter(QObject* parent, std::function<void()> find, std::function<void()> next,
        std::function<void()> previous)
        : QObject(parent)
        , keys { { QKeySequence::Find, std::move(find) }, { QKeySequence::FindNext, std::move(next) },
            { QKeySequence::FindPrevious, std::move(previous) } }
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        for (const auto& [standard, run] : keys) {
            if (!key->matches(standard)) continue;
            event->accept();
            if (event->type() == QEvent::KeyPress) run();
            return true;
        }
        return false;
    }

private:
    const std::pair<QKeySequence::StandardKey, std::function<void()>> keys[3];
};

} // namespace

void MainWindow::BuildGCodeListFind()
{
    QListView* list = ui->listOperations;
    const auto add
        = [list](const QString& text, QKeySequence::StandardKey key, const char* name, const char* icon) {
              auto* action = new QAction(QIcon(QLatin1String(icon)), WithKey(text, key), list);
              action->setObjectName(QLatin1String(name));
              list->addAction(action);
              return action;
          };
    findAction = add(tr("Find..."), QKeySequence::Find, "findAction", ":/res/icons/gcode-find.png");
    findNextAction
        = add(tr("Find Next"), QKeySequence::FindNext, "findNextAction", ":/res/icons/gcode-find-next.png");
    findPreviousAction = add(tr("Find Previous"), QKeySequence::FindPrevious, "findPreviousAction",
        ":/res/icons/gcode-find-previous.png");
    connect(findAction, &QAction::triggered, this, &MainWindow::PromptFindInGCode);
    connect(findNextAction, &QAction::triggered, this, &MainWindow::FindNextInGCode);
    connect(findPreviousAction, &QAction::triggered, this, &MainWindow::FindPreviousInGCode);
    list->installEventFilter(new FindKeyFilter(
        list, [this] { PromptFindInGCode(); }, [this] { FindNextInGCode(); },
        [this] { FindPreviousInGCode(); }));
    askFindPattern = [this](QString& pattern) {
        bool accepted = false;
        const QString text = QInputDialog::getText(this, tr("Find in G-code"),
            tr("Pattern to find (case-insensitive, Regex compatible search):"), QLineEdit::Normal, pattern,
            &accepted);
        if (accepted) pattern = text;
        return accepted;
    };
}

void MainWindow::ConnectGCodeListSelection()
{
    if (QItemSelectionModel* rows = ui->listOperations->selectionModel())
        connect(rows, &QItemSelectionModel::currentChanged, this, &MainWindow::ListOperation_LineChanged,
            Qt::UniqueConnection);
}

void MainWindow::PromptFindInGCode()
{
    QString pattern = gcodeFindPattern;
    if (!askFindPattern || !askFindPattern(pattern) || pattern.isEmpty()) return;
    gcodeFindPattern = pattern;
    FindInGCode(true);
}

void MainWindow::FindNextInGCode()
{
    if (!gcodeFindPattern.isEmpty()) FindInGCode(true);
}

void MainWindow::FindPreviousInGCode()
{
    if (!gcodeFindPattern.isEmpty()) FindInGCode(false);
}

void MainWindow::FindInGCode(bool forward)
{
    QListView* list = ui->listOperations;
    QAbstractItemModel* model = list->model();
    if (!model || model->rowCount() == 0 || gcodeFindPattern.isEmpty()) return;
    const QRegularExpression expression(gcodeFindPattern, QRegularExpression::CaseInsensitiveOption);
    if (!expression.isValid()) return;
    const QModelIndex current = list->currentIndex();
    const int row = FindMatchingRow(model->rowCount(), current.isValid() ? current.row() : -1, forward,
        expression, [model](int r) { return model->index(r, 0).data(Qt::DisplayRole).toString(); });
    if (row < 0) {
        ShowInfo(tr("Find in G-code"), tr("Pattern not found in the G-code: %1").arg(gcodeFindPattern));
        return;
    }
    const QModelIndex found = model->index(row, 0);
    list->setCurrentIndex(found);
    list->scrollTo(found, QAbstractItemView::PositionAtCenter);
}

void MainWindow::ListOperation_LineChanged(const QModelIndex& current, const QModelIndex& previous)
{
    Q_UNUSED(previous);
    if (!ui->listOperations->isVisible()) return;
    const int row = current.row();
    // The first line is the file's preamble: it never moves the marker.
    if (row < 1 || !simulationLineCount || row >= simulationLineCount()) return;
    if (moveSimulationMarker) moveSimulationMarker(row);
}

void MainWindow::JumpToOperationLine(const QString& operationKey)
{
    QListView* list = ui->listOperations;
    QAbstractItemModel* model = list->model();
    if (!ui->operationsView->isVisible() || !model) return;
    for (const auto& [key, line] : std::as_const(operationStartLines)) {
        if (key != operationKey) continue;
        if (line < 0 || line >= model->rowCount()) return;
        const QModelIndex index = model->index(line, 0);
        list->setCurrentIndex(index);
        list->scrollTo(index, QAbstractItemView::PositionAtCenter);
        return;
    }
}
