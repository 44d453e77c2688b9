#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class CutSetting;
class QAction;
class QListView;
class QMenu;
class QModelIndex;
class QPoint;
class QWidget;

// The control layout's G-code list: the job's lines, the search through
// them with its actions and keys, the jump to an operation's first line and
// the simulation marker that follows the current line. The list and the
// control layout around it belong to the window's form.
class GCodeListPanel : public QObject
{
    Q_OBJECT

public:
    // The find prompt is parented to dialogParent.
    GCodeListPanel(QListView& list, QWidget& controlView, QWidget* dialogParent);
    ~GCodeListPanel() override;

    // The list's Find, Find Next and Find Previous actions and keys.
    void AddFindActions();

    // The lines in a new model (the earlier models and selection model are
    // freed), one jump entry per operation start and the list's menu.
    void ShowLines(const QStringList& lines, const QList<QPair<CutSetting*, int>>& starts);
    void ShowMenu(const QPoint& position);

    void PromptFind();
    void FindNext();
    void FindPrevious();
    void Find(bool forward);
    QString FindPattern() const { return findPattern; }
    // The list's find keys as the application-wide key filter hands them
    // over: 0 find, 1 next, 2 previous; tests replace it.
    std::function<void(int which)> findInGCode = [this](int which) {
        if (which == 0)
            PromptFind();
        else if (which == 1)
            FindNext();
        else
            FindPrevious();
    };

    // The context menu's jump to the first line of an operation; only in the control layout.
    void JumpToOperationLine(const QString& operationKey);
    // The current row moved: the simulation marker follows, except on the preamble.
    void FollowLine(const QModelIndex& current);

    QList<QPair<QString, int>> operationStartLines;
    // The static simulation's G-code lines; called only while set.
    std::function<int()> simulationLineCount;
    std::function<void(int line)> moveSimulationMarker;
    // Asks for the search pattern; tests replace it.
    std::function<bool(QString& pattern)> askFindPattern;
    // After each new model: the owner follows its current row.
    std::function<void()> connectSelection;
    // Runs the list's menu at the global point; unset, the menu runs itself.
    std::function<void(QMenu* menu, const QPoint& globalPoint)> execMenu;

private:
    QListView& list;
    QWidget& controlView;
    QWidget* dialogParent;
    QString findPattern;
    QAction* findAction = nullptr;
    QAction* findNextAction = nullptr;
    QAction* findPreviousAction = nullptr;
    bool menuConnected = false;
};
