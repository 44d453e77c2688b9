#pragma once

#include <QDockWidget>
#include <QModelIndexList>

#include <memory>

class CutSetting;
class OperationsLibraryEntry;
class OperationsLibraryFile;
class OperationsLibraryHost;
class OperationsLibraryModel;
class QAction;
class QItemSelection;
class QSortFilterProxyModel;
class QTreeView;
class UserDeviceDef;
namespace Ui {
class OperationsLibrary;
}

// The "Operations Library" dock: the open operations libraries in one tree,
// where the user opens and creates library files, organises folders, edits,
// updates and deletes stored operations and applies them to the selected
// shapes, each as one undo step. The open libraries are those the current
// device lists; opening, creating and removing a library rewrites that list.
// Every change of a library's content is saved at once; a save that fails is
// reported and leaves the library marked modified.
class OperationsLibrary : public QDockWidget
{
    Q_OBJECT

public:
    explicit OperationsLibrary(QWidget* parent = nullptr);
    ~OperationsLibrary() override;

    // Not owned; without a host no shapes are selected and nothing is edited.
    void setHost(OperationsLibraryHost* host) { m_host = host; }
    // Closes the libraries the device does not list (those it keeps are not
    // read again) and opens the others.
    void setDevice(UserDeviceDef* device);
    UserDeviceDef* currentDevice() const { return m_device; }

    void loadIcons(OperationsLibraryModel* model);
    void addLibrary(std::shared_ptr<OperationsLibraryFile> library, bool store);
    // The caller has taken the library's row out of the model.
    void removeLibrary(OperationsLibraryFile* library, bool store);
    void closeAllLibraries();
    void storeLibraryList(UserDeviceDef* device);
    bool isLibraryOpen(const QString& path) const;

    // Stores a copy of a project operation as the last entry of the n-th
    // open library and saves it; false when that library cannot take it.
    bool addOperation(const CutSetting* operation, int libraryIndex);

    // Model indexes (column 0) of the selected rows, in selection order.
    QModelIndexList selectedEntries() const;
    // The context menu for the selected entries, in menu order, separators included.
    QList<QAction*> contextActions();
    // Runs a context-menu action on every suitable entry.
    void runContextAction(QAction* action, const QModelIndexList& entries);

    QString chooseLibraryToOpen();
    QString chooseLibraryToCreate();
    void warnNothingToApply();

    // Hooks of the main window: the interface scale and the display units changed.
    void updateIconSize();
    void refreshView();

    OperationsLibraryModel* libraryModel() const { return m_model; }
    QSortFilterProxyModel* proxyModel() const { return m_proxy; }
    QTreeView* tree() const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;

private slots:
    void tvOperations_selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void on_tvOperations_doubleClicked(const QModelIndex& index);
    void on_tvOperations_customContextMenuRequested(const QPoint& pos);
    void on_pbOpenLibrary_clicked();
    void on_pbCreateLibrary_clicked();
    void on_pbApply_clicked();
    void onRowChecked(const QModelIndex& index, bool state);
    void onSaveFailed(OperationsLibraryFile* library, const QString& error);

private:
    // A new operation from a stored operation's JSON, owned by the caller;
    // null for any other entry or a type that names no operation kind.
    static CutSetting* createOperation(const OperationsLibraryEntry* entry);
    OperationsLibraryEntry* entryAt(const QModelIndex& proxyIndex) const;
    void expand(const OperationsLibraryEntry* entry);
    QString askFolderName(const QString& title, const QString& text, bool* ok);

    std::unique_ptr<Ui::OperationsLibrary> ui;
    OperationsLibraryModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    UserDeviceDef* m_device = nullptr;
    OperationsLibraryHost* m_host = nullptr;
    QAction* m_separator = nullptr;
};
