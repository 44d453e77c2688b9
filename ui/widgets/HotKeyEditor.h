#pragma once

#include <QDialog>
#include <QHash>
#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <memory>

class HotkeyManager;
class QAction;

namespace Ui {
class HotKeyEditor;
}

// The keyboard shortcuts of the main window's actions, by menu and tool bar
// or by search. A new shortcut must be free and use Alt or Ctrl unless it is
// one of the plain keys. Changes act at once; OK writes the user's hotkey
// file, Cancel gives back the shortcuts the dialog opened with.
class HotKeyEditor : public QDialog
{
    Q_OBJECT
public:
    explicit HotKeyEditor(HotkeyManager& manager, QWidget* parent = nullptr);
    ~HotKeyEditor() override;

    void LoadCategories();
    void reject() override;

private slots:
    void on_lwCategories_currentRowChanged(int currentRow);
    void on_twCommands_itemSelectionChanged();
    void on_ksEditKey_editingFinished();
    void on_pbClear_clicked();
    void on_leSearch_textChanged(const QString& arg1);
    void on_pbExport_clicked();
    void on_pbImport_clicked();
    void on_pbResetAll_clicked();
    void on_HotKeyEditor_accepted();

private:
    void showSearchResults();
    void AddCommandRow(QAction* action);
    // The editing rules for the current action; false when refused.
    bool AssignShortcut(const QKeySequence& keys);
    QString HotkeyFileFilter() const;

    std::unique_ptr<Ui::HotKeyEditor> ui;
    HotkeyManager& manager;
    QStringList allowedPlainKeys;
    QString searchText;
    QString uncategorizedName;
    QAction* editingAction = nullptr;
    // What Cancel restores.
    QHash<QAction*, QKeySequence> openingShortcuts;
};
