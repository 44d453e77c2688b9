// The G-code list of the control layout: the job's lines, searching them and
// following the current line in the simulation.

#include "mainwindow/machine/GCodeListPanel.h"

#include "app/widgets/MessageBoxes.h"
#include "cnc/CutSetting.h"
#include "mainwindow/JobHelpers.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QRegularExpression>
#include <QStringListModel>

#include <utility>

namespace {

QString WithKey(const QString& text, QKeySequence::StandardKey key)
{
    // A menu shows what follows the tab character in its shortcut column. The text is only a
    // label: the actions get no shortcut of their own, the keys arrive through FindKeyFilter.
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
        // Qt first offers a key as ShortcutOverride. Accepting that keeps it from the window's
        // shortcuts, and it then comes again as an ordinary KeyPress.
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        for (const auto& [standard, run] : keys) {
            if (!key->matches(standard)) continue;
            event->accept();
            // The same key press passes here twice, so the search runs on the second event only.
            if (event->type() == QEvent::KeyPress) run();
            return true;
        }
        return false;
    }

private:
    const std::pair<QKeySequence::StandardKey, std::function<void()>> keys[3];
};

} // namespace

GCodeListPanel::GCodeListPanel(QListView& list, QWidget& controlView, QWidget* dialogParent)
    : list(list)
    , controlView(controlView)
    , dialogParent(dialogParent)
{
}

GCodeListPanel::~GCodeListPanel() = default;

void GCodeListPanel::AddFindActions()
{
    QListView* view = &list;
    const auto add
        = [view](const QString& text, QKeySequence::StandardKey key, const char* name, const char* icon) {
              // The list owns the actions, while their connections below end with the panel.
              auto* action = new QAction(QIcon(QLatin1String(icon)), WithKey(text, key), view);
              action->setObjectName(QLatin1String(name));
              view->addAction(action);
              return action;
          };
    findAction = add(tr("Find..."), QKeySequence::Find, "findAction", ":/res/icons/gcode-find.png");
    findNextAction
        = add(tr("Find Next"), QKeySequence::FindNext, "findNextAction", ":/res/icons/gcode-find-next.png");
    findPreviousAction = add(tr("Find Previous"), QKeySequence::FindPrevious, "findPreviousAction",
        ":/res/icons/gcode-find-previous.png");
    connect(findAction, &QAction::triggered, this, &GCodeListPanel::PromptFind);
    connect(findNextAction, &QAction::triggered, this, &GCodeListPanel::FindNext);
    connect(findPreviousAction, &QAction::triggered, this, &GCodeListPanel::FindPrevious);
    // The filter goes with the panel; the list may outlive it.
    view->installEventFilter(new FindKeyFilter(
        this, [this] { PromptFind(); }, [this] { FindNext(); }, [this] { FindPrevious(); }));
    // pattern goes in as the text the prompt starts with and is written only when the user
    // accepts.
    askFindPattern = [this](QString& pattern) {
        bool accepted = false;
        const QString text = QInputDialog::getText(dialogParent, tr("Find in G-code"),
            tr("Pattern to find (case-insensitive, Regex compatible search):"), QLineEdit::Normal, pattern,
            &accepted);
        if (accepted) pattern = text;
        return accepted;
    };
}

void GCodeListPanel::ShowLines(const QStringList& lines, const QList<QPair<CutSetting*, int>>& starts)
{
    // Must be fetched before setModel, which gives the view another selection model.
    QItemSelectionModel* previousRows = list.selectionModel();
    auto* model = new QStringListModel(lines, &list);
    // A new model brings a new selection model; the old one is ours to free,
    // and so are the lines of earlier jobs.
    list.setModel(model);
    if (previousRows) previousRows->deleteLater();
    // The view does not own its model. The models are direct children of the list, so without this
    // loop one would pile up per job.
    for (QStringListModel* old : list.findChildren<QStringListModel*>(QString(), Qt::FindDirectChildrenOnly))
        if (old != model) old->deleteLater();
    // Connections to the former selection model do not carry over, so the owner has to connect
    // again after each new model.
    if (connectSelection) connectSelection();

    // One entry per found start, named as the menu shows it, so that two
    // operations of one name keep their own lines.
    operationStartLines.clear();
    int number = 0;
    // Two operations named "Cut" become "1. Cut" and "2. Cut". JumpToOperationLine looks entries
    // up by exactly this text, and each operation pointer must be valid here.
    for (const auto& [operation, line] : starts)
        operationStartLines.append({ tr("%1. %2").arg(++number).arg(operation->name), line });

    list.setContextMenuPolicy(Qt::CustomContextMenu);
    // The list outlasts the single job; connecting on each call would open the menu several times
    // per click.
    if (!menuConnected) {
        connect(&list, &QWidget::customContextMenuRequested, this, &GCodeListPanel::ShowMenu);
        menuConnected = true;
    }
    list.setFocus();
}

void GCodeListPanel::ShowMenu(const QPoint& position)
{
    if (!list.model() || list.model()->rowCount() == 0) return;
    QMenu menu(&list);
    menu.addAction(findAction);
    menu.addAction(findNextAction);
    menu.addAction(findPreviousAction);
    findNextAction->setEnabled(!findPattern.isEmpty());
    findPreviousAction->setEnabled(!findPattern.isEmpty());
    if (!operationStartLines.isEmpty()) {
        menu.addSeparator();
        // A disabled entry serves as the heading of the jump entries.
        menu.addAction(tr("Jump to start of operation:"))->setEnabled(false);
        menu.addSeparator();
        for (const auto& entry : std::as_const(operationStartLines)) {
            // The key is copied into the handler, so it does not depend on the entry staying in
            // the list.
            const QString key = entry.first;
            connect(
                menu.addAction(key), &QAction::triggered, this, [this, key] { JumpToOperationLine(key); });
        }
    }
    // A scroll area reports the menu position in its viewport's coordinates, not in those of the
    // list with its frame.
    const QPoint global = list.viewport()->mapToGlobal(position);
    if (execMenu)
        execMenu(&menu, global);
    else
        menu.exec(global);
}

void GCodeListPanel::PromptFind()
{
    // The prompt works on a copy: cancelling it or clearing the text keeps the former pattern for
    // Find Next and Find Previous.
    QString pattern = findPattern;
    if (!askFindPattern || !askFindPattern(pattern) || pattern.isEmpty()) return;
    findPattern = pattern;
    Find(true);
}

void GCodeListPanel::FindNext()
{
    if (!findPattern.isEmpty()) Find(true);
}

void GCodeListPanel::FindPrevious()
{
    if (!findPattern.isEmpty()) Find(false);
}

void GCodeListPanel::Find(bool forward)
{
    QAbstractItemModel* model = list.model();
    if (!model || model->rowCount() == 0 || findPattern.isEmpty()) return;
    const QRegularExpression expression(findPattern, QRegularExpression::CaseInsensitiveOption);
    // A pattern that is no valid expression, such as "(", leaves the current row where it is.
    if (!expression.isValid()) return;
    const QModelIndex current = list.currentIndex();
    // Without a current row the search is given -1 as its start. The row texts are fetched through
    // the function, one at a time as asked for.
    const int row = FindMatchingRow(model->rowCount(), current.isValid() ? current.row() : -1, forward,
        expression, [model](int r) { return model->index(r, 0).data(Qt::DisplayRole).toString(); });
    if (row < 0) {
        ShowInfo(tr("Find in G-code"), tr("Pattern not found in the G-code: %1").arg(findPattern));
        return;
    }
    const QModelIndex found = model->index(row, 0);
    // Makes the hit the current row, so the next search in either direction goes on from it.
    list.setCurrentIndex(found);
    list.scrollTo(found, QAbstractItemView::PositionAtCenter);
}

void GCodeListPanel::FollowLine(const QModelIndex& current)
{
    if (!list.isVisible()) return;
    // An invalid index has row -1 and is turned away by the same test as row 0. With 10 simulation
    // lines, rows 1 to 9 move the marker.
    const int row = current.row();
    // The first line is the file's preamble: it never moves the marker.
    if (row < 1 || !simulationLineCount || row >= simulationLineCount()) return;
    if (moveSimulationMarker) moveSimulationMarker(row);
}

void GCodeListPanel::JumpToOperationLine(const QString& operationKey)
{
    QAbstractItemModel* model = list.model();
    if (!controlView.isVisible() || !model) return;
    for (const auto& [key, line] : std::as_const(operationStartLines)) {
        // The number in front makes each key unique, so the first match is the only one.
        if (key != operationKey) continue;
        // A start may lie outside the lines shown: with 100 rows, 0 to 99 are accepted, and -1 or
        // 100 leaves the list as it is.
        if (line < 0 || line >= model->rowCount()) return;
        const QModelIndex index = model->index(line, 0);
        list.setCurrentIndex(index);
        list.scrollTo(index, QAbstractItemView::PositionAtCenter);
        return;
    }
}
