#pragma once

#include <QDialog>
#include <QIcon>

#include <memory>

class QJsonObject;
class QListWidgetItem;
class UndoManager;

namespace Ui {
class UndoHistoryDialog;
}

// The whole undo history as one list: choosing a row undoes or redoes one
// step at a time until the project is at that row's point, so the design
// view follows the selection while the window is open. Each row keeps its
// position relative to the state at opening in Qt::UserRole: undo steps
// negative, the current state 0, redo steps positive.
class UndoHistoryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit UndoHistoryDialog(QWidget* parent = nullptr);
    UndoHistoryDialog(UndoManager& history, QWidget* parent);
    ~UndoHistoryDialog() override;

    // The window's place in device pixels, under "UndoHistoryWindowPos" and
    // "UndoHistoryWindowSize".
    static void storeGeometry(QJsonObject& state, const QPoint& position, const QSize& size, double ratio);

    int position() const { return currentPosition; }

private slots:
    void on_UndoHistoryDialog_finished(int result);
    void on_lwHistory_currentRowChanged(int currentRow);
    void on_lwHistory_itemDoubleClicked(QListWidgetItem* pItem);
    void on_buttonBox_rejected();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void populateHistory();
    void goToPosition(int position);
    void goToItem(const QListWidgetItem* item);
    void restoreGeometry();

    std::unique_ptr<Ui::UndoHistoryDialog> ui;
    UndoManager& history;
    int currentPosition = 0;
    QIcon undoIcon;
    QIcon currentIcon;
    QIcon redoIcon;
    bool firstShow = true;
};
