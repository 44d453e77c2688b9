#pragma once

#include "cnc/ToolEditorRules.h"
#include "cnc/cncToolDef.h"
#include "cnc/cncToolLibrary.h"
#include "core/UnitInfo.h"

#include <QByteArray>
#include <QDialog>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QSizeF>
#include <QStringList>

#include <map>
#include <memory>

class QLabel;
class QTreeWidgetItem;
class ToolTreeItem;
class UserDeviceDef;
namespace Ui {
class cncToolLibraryWidget;
}

// The tool library dialog: the one way the interface picks a tool, and where
// the user manages the application's tool library (tools, categories and
// library files).
//
// Callers construct it on the stack. Select mode (the default): set
// excludedToolKinds to ExcludedToolKindsForOperation of the operation type
// and, when the operation has a tool, put it into selectedTool and set
// hasCurrentTool; after exec() returns Accepted with a non-empty
// selectedToolGuid, the chosen tool is selectedTool when
// selectedIsProjectTool is set, else the library tool FindTool gives for
// selectedCategory and selectedToolGuid. Manage mode: set manageMode, exec,
// destroy.
//
// The dialog edits the application library in place. OK and the window's
// close button keep the changes: modified libraries are saved and edited
// project tools are pushed into their operations. Cancel and Escape roll
// everything back. Libraries left while modified (by switching, loading or
// creating another) are kept in memory until then, so nothing reaches a
// file or an operation before OK.
class cncToolLibraryWidget : public QDialog
{
    Q_OBJECT

public:
    explicit cncToolLibraryWidget(QWidget* parent = nullptr);
    ~cncToolLibraryWidget() override;

    // Outputs of select mode (selectedTool is also the caller's input).
    QString selectedToolGuid;
    QString selectedCategory;
    bool selectedIsProjectTool = false;
    cncToolDef selectedTool;

    bool manageMode = false;
    bool hasCurrentTool = false;
    // Bit k set: a tool of kind k cannot be chosen.
    quint32 excludedToolKinds = 0;

    // View (false) or edit (true) presentation of the property panel.
    void setEditState(bool editing);

    // The tree item of a tool by its hash; null when not shown.
    ToolTreeItem* toolItem(const QByteArray& hash) const { return toolItemsByHash.value(hash); }
    ToolTreeItem* categoryItem(const QString& name) const { return categoryItems.value(name); }
    ToolTreeItem* projectCategoryItem() const { return projectToolsItem; }
    QTreeWidgetItem* pendingCategoryItem() const { return newCategoryItem; }
    bool isEditing() const { return editedItem != nullptr; }
    int highlightedDimension() const { return focusedDimension; }
    const QList<int>& columnWidths() const { return splitterSizes; }

private slots:
    void updateToolImage();
    void onTvToolsCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void onTvToolsItemChanged(QTreeWidgetItem* item, int column);
    void onTvToolsItemSelectionChanged();
    void onTvToolsItemDoubleClicked(QTreeWidgetItem* item, int column);
    void onTvToolsItemExpanded(QTreeWidgetItem* item);
    void onTvToolsItemCollapsed(QTreeWidgetItem* item);
    void onPbApplyChangesClicked();
    void onPbCancelChangesClicked();
    void onPbNewLibraryClicked();
    void onPbLoadLibraryClicked();
    void onPbToolAddClicked();
    void onPbCategoryAddClicked();
    void onPbEditClicked();
    void onPbToolDeleteClicked();
    void onPbToolCopyClicked();
    void onPbRemoveLibraryClicked();
    void onSbToolDiameterEditingFinished();
    void onSbFluteLengthEditingFinished();
    void onSbRadiusEditingFinished();
    void onSbTipDiameterEditingFinished();
    void onSbIncludedAngleTextChanged(const QString& text);
    void onSbTipLengthEditingFinished();
    void onCbToolTypeCurrentTextChanged(const QString& text);
    void onCbToolTypeHighlighted(int index);
    void onCbToolTypeCurrentIndexChanged(int index);
    void onCbToolUnitsCurrentIndexChanged(int index);
    void onCncToolLibraryWidgetFinished(int result);
    void onSbStepoverEditingFinished();
    void onSbStepoverPercentValueChanged(double percent);
    void onDimensionFocusChanged(QWidget* old, QWidget* now);
    void onFeedsAndSpeedsChanged();
    void on_splitToolColumns_splitterMoved(int pos, int index);
    void on_cmbLibraryChoice_currentIndexChanged(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Connected explicitly, so that the slots-by-name wiring does not look
    // for objects of these names.
    void on_toolItemMoved(ToolTreeItem* item, ToolTreeItem* target);
    void on_OpenToolSpecURL();

    // The tree.
    void buildToolTree();
    ToolTreeItem* findOrAddCategoryItem(const QString& name);
    ToolTreeItem* findOrAddToolItem(ToolTreeItem* category, const cncToolDef& tool);
    static QIcon toolKindIcon(const cncToolDef& tool);
    void updateButtonStates();
    void updateOkButton();
    bool isExcluded(int kind) const { return kind >= 0 && kind < 32 && (excludedToolKinds >> kind) & 1u; }
    // Deletes a tree item and every reference the dialog keeps to it.
    void deleteTreeItem(QTreeWidgetItem* item);

    // Editing commands.
    void beginToolEdit(ToolTreeItem* item, const cncToolDef* tool, bool isCopy);
    void editToolItem(ToolTreeItem* item);
    void populateLibraryChoice();
    void selectCurrentLibraryChoice();
    bool canRemoveLibrary(const QString& path) const;
    // Before another library replaces the application library: a modified
    // one is kept in memory until the dialog is accepted.
    void keepModifiedLibrary();
    // Loads path into the application library, from the kept copy when the
    // library was left modified.
    bool switchToLibrary(const QString& path);
    // On OK: saves every kept and the current library, pushes edited
    // project tools into the operations.
    void keepChanges();
    void rollBack();

    // The editor.
    void showToolInEditor(const cncToolDef& tool);
    void readToolFromEditor(cncToolDef& tool);
    void setToolUnits(bool metric);
    void setFeedsAndSpeedsVisible(bool milling);
    void applyKindChange(int kind);
    bool validateTool();
    void setFieldValidity(const QList<bool>& valid);
    void createValidityIcons();
    // The tool shown: the fields while an item is being edited, else selectedTool.
    cncToolDef shownTool();
    // Runs one dimension rule on the shown values and writes back what it
    // changed, with the fields' signals blocked.
    void applyRule(void (*rule)(ToolEditorRules::Dimensions&));
    ToolEditorRules::Dimensions shownDimensions();

    // Window geometry.
    void restoreDialogLayout();
    void applyToolButtonSize();

    std::unique_ptr<Ui::cncToolLibraryWidget> ui;
    bool libraryChoiceUpdating = false;
    bool loadingEditor = false;
    bool firstShowPending = true;
    bool editingExistingTool = false;
    bool revertingCategoryName = false;
    bool closedByWindow = false;
    int focusedDimension = 0;
    int currentItemType = 0;

    ToolTreeItem* projectToolsItem = nullptr;
    QTreeWidgetItem* newCategoryItem = nullptr;
    QTreeWidgetItem* editedItem = nullptr;
    ToolTreeItem* editedCategoryItem = nullptr;
    ToolTreeItem* initialItem = nullptr;
    QMap<QByteArray, ToolTreeItem*> toolItemsByHash;
    QList<ToolTreeItem*> projectToolItems;
    QMap<QString, cncToolDef> projectToolsShown;
    QMap<QString, ToolTreeItem*> categoryItems;

    // The application library at construction: what Cancel restores.
    cncToolLibrary libraryAtOpen;
    // Libraries left while modified, by normalised path, until OK.
    std::map<QString, cncToolLibrary> pendingLibraries;
    // Project tools edited in this dialog, by guid; the tree keeps showing
    // them after a rebuild, and OK pushes them into the operations.
    QMap<QString, cncToolDef> editedProjectTools;
    QStringList removedLibraryPaths;
    UserDeviceDef* deviceAtOpen = nullptr;
    QString deviceLibraryPathAtOpen;

    QSizeF dialogSize;
    QList<int> splitterSizes;
    QPixmap alertIcon;
    QPixmap blankIcon;
    QList<QLabel*> validityLabels;
    UnitInfo toolSpeedUnits;
};
