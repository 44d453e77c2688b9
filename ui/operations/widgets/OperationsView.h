#pragma once

#include "controls/QDragTreeCallback.h"
#include "ui/operations/widgets/OperationToolPicker.h"

#include <QDockWidget>
#include <QIcon>
#include <QList>
#include <QSize>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>

class CutSetting;
class OperationsViewHost;
class QAbstractButton;
class QDialog;
class QMenu;
class Shape;

namespace Ui {
class OperationsView;
}

// A row of an operations list: the operation it shows (not owned).
class CutSettingTreeItem : public QTreeWidgetItem
{
public:
    explicit CutSettingTreeItem(CutSetting* operation)
        : operation(operation)
    {
    }
    CutSetting* operation = nullptr;
};

// The dock that lists the project's operations in job order and carries the
// commands that create, edit, order and delete them and assign their shapes.
// It follows the operation list through the application events the main
// window hands to handleLaserEvent, and changes the project only through
// undo steps, never the registry directly.
//
// Inlay Female and Inlay Male operations of a loaded project get no row; the
// rows and the registry's positions are mapped through the operations, so
// that such an operation above others never shifts a move or an insert.
class OperationsView : public QDockWidget, public QDragTreeCallback
{
    Q_OBJECT

public:
    explicit OperationsView(QWidget* parent = nullptr);
    ~OperationsView() override;

    // Not owned; null leaves the selection empty and the host's commands off.
    void setHost(OperationsViewHost* host);
    OperationsViewHost* host() const { return m_host; }

    // The application events the list follows (1009, 1013, 1017, 1044,
    // 1045, 1046); false for the others.
    bool handleLaserEvent(unsigned type, void* arg);

    void ResetList();
    void UpdateColumns();
    void AddItem(CutSetting* operation, bool select);
    void UpdateItemIcon(QTreeWidgetItem* item);
    void RefreshIcons();
    void Reload();
    void OperationAdded(CutSetting* operation);
    void OperationRemoved(CutSetting* operation);
    void OperationChanged(CutSetting* operation);
    void UpdateDepthUnits();
    void SetButtonIconSize(const QSize& size);
    void SetViewPathsChecked(bool checked);
    void SetTroubleshootChecked(bool checked);
    CutSetting* FirstSelectedOperation() const;
    // With onlyWhenFocused, null unless the list, one of its shape buttons or
    // the editor of an operation has the focus.
    CutSetting* SelectedOperation(bool onlyWhenFocused) const;
    QIcon IconForType(int type) const;
    // The picture of an operation type, for lists outside the panel; null for
    // a type without one.
    static QIcon TypeIcon(int type);

    void NewOperation(int type);
    void NewLinkedOperation(int type, CutSetting* from);
    void RunInlayAssistant();
    // Saves a G-code file for exactly these operations.
    void SaveGCodeForOperations(const QList<CutSetting*>& operations);

    // The new-operation menu, parented to the panel; the caller shows it.
    QMenu* BuildNewOperationMenu();
    // The row of an operation, or null.
    CutSettingTreeItem* ItemFor(const CutSetting* operation) const;

    // Runs the modal dialogs (editor, assistant); a test replaces it.
    std::function<int(QDialog& dialog)> runDialog;

    // ---- The clipboard and the list's context menu (OperationsViewClipboard.cpp).
    // The clipboard format of copied operations: a JSON array of operations
    // without shapes; a chain member names its primary's position in "linkedTo".
    static QString ClipboardMimeType() { return QStringLiteral("Quenmark/operationList"); }
    // The output flag of every operation set to enable, except operation's,
    // which gets the opposite; one undo step.
    void SetOutputFlags(bool enable, CutSetting* operation);
    // Saves a G-code file for the run of operations from this one on that
    // share its tool.
    void ExportSameToolRun(CutSetting* operation);
    void SetToolForSelectedOperations();
    // The context menu, built for the current selection; the caller runs it.
    QMenu* BuildContextMenu();
    // Runs the context menu at a global position, giving the chosen action;
    // a test replaces it.
    std::function<QAction*(QMenu& menu, const QPoint& globalPosition)> runMenu;
    // The tool library dialog of Set Tool; a test replaces it.
    std::function<ToolPickResult(QWidget* parent, const ToolPickRequest& request)> pickTool;

    bool allowMove(int fromRow, int toRow) override;

public slots:
    void on_pbNewOperation_clicked();
    void on_tvOperations_itemDoubleClicked(QTreeWidgetItem* item, int column);
    void on_pbDelete_clicked();
    void on_tvOperations_itemSelectionChanged();
    void on_pbSelectShapes_clicked();
    void on_pbAssignShapes_clicked();
    void on_pbAddTabs_clicked();
    void on_pbEditTools_clicked();
    void on_pbPreview_clicked();
    void on_tvOperations_itemMoved(int from, int to);
    void on_pbIncOrder_clicked();
    void on_pbDecOrder_clicked();
    void on_pbDuplicate_clicked();
    void on_sbStartDepth_editingFinished();
    void on_sbFinalDepth_editingFinished();
    void on_pbAddShapes_clicked();
    void on_pbRemoveShapes_clicked();
    void on_pbViewPaths_clicked(bool checked);
    void on_pbTroubleshoot_clicked(bool checked);
    void CopySelectedOperations();
    void CutSelectedOperations();
    void PasteOperationsFromClipboard();
    void on_tvOperations_customContextMenuRequested(const QPoint& position);

public:
    std::unique_ptr<Ui::OperationsView> ui;

private:
    void LoadOperationIcons();
    void MarkLinkedItems(const QList<CutSetting*>& operations);
    void LoadSelectedOperation(CutSetting* op);
    void UpdateLinkActions(CutSetting* op);
    void UpdateHostButtons(bool oneSelected, bool tabsPossible, int shapeCount);
    QList<Shape*> SelectedShapes() const;
    QList<CutSetting*> RowOperations() const;
    int RegistryIndex(const CutSetting* operation) const;
    int RowForRegistryIndex(int index) const;
    void MoveRow(int from, int to);
    void EditDepth(bool start);
    int RunDialog(QDialog& dialog);
    void SetupClipboard();
    QList<CutSetting*> SelectedOperations() const;
    void RunOperationsExport();

    QList<QIcon> typeIcons;
    QList<QAbstractButton*> sizedButtons;
    QSize buttonIconSize = QSize(4, 4);
    bool updating = false;
    bool editorOpen = false;
    OperationsViewHost* m_host = nullptr;
};
