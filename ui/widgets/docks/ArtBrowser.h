#pragma once

#include <QBrush>
#include <QDockWidget>

#include <functional>
#include <memory>

class ArtBrowserHost;
class ArtLibrary;
class QDropEvent;
class QListWidgetItem;
class QMimeData;
class QTreeWidgetItem;

namespace Ui {
class ArtBrowser;
}

// The "Art Library" dock over the open art libraries (ArtLibraries): the
// libraries as a tree, the graphics of the selected one as thumbnails, and
// the commands that put graphics into the design, take the selection or
// design files in, and copy or move graphics between libraries by dragging.
// Every change is written to the library file at once; a write that fails is
// reported, and the change waits in memory for the next write.
class ArtBrowser : public QDockWidget
{
    Q_OBJECT

public:
    explicit ArtBrowser(ArtBrowserHost& host, QWidget* parent = nullptr);
    ~ArtBrowser() override;

    // ---- Called by the main window.
    // Opens the libraries of the "ArtLibraries" preference afresh.
    void ReloadLibraries();
    // The open libraries' paths into the "ArtLibraries" preference.
    void StoreLibraryList() const;
    // Refills the graphics of the current library (files changed on disk).
    void RefreshContent();
    void SetSelectionAvailable(bool available);
    void Retranslate();
    bool IsGraphicList(const QObject* object) const;
    // The shape-list XML of the first dragged graphic that reads.
    bool DraggedShapeData(const QMimeData* data, QByteArray& shapeList) const;
    // A tree row for an open library at its place in the list, selected and
    // current when asked; false when the library is not open.
    bool AddLibraryItem(ArtLibrary* library, bool select);
    // Design files imported into the current library as graphics.
    void ImportFiles(const QStringList& paths);
    void RenameGraphic(QListWidgetItem* item);

    ArtLibrary* currentLibrary() const { return current; }

    // Where a drag comes from; a real drag's source unless a test says.
    std::function<QObject*(const QDropEvent*)> dragSource;
    // Read when deleting: with Ctrl nothing is asked.
    std::function<Qt::KeyboardModifiers()> keyboardModifiers;

private slots:
    void on_hsIconSize_valueChanged(int value);
    void on_twLibs_itemSelectionChanged();
    void on_pbNewLibrary_clicked();
    void on_pbLoadLibrary_clicked();
    void on_pbUnloadLibrary_clicked();
    void on_pbDeleteLibrary_clicked();
    void on_pbAddToProject_clicked();
    void on_pbImportFromProject_clicked();
    void on_pbImportFromFile_clicked();
    void on_pbDeleteGraphic_clicked();
    void on_lwContent_itemSelectionChanged();
    void on_lwContent_itemDoubleClicked(QListWidgetItem* item);
    void on_lwContent_customContextMenuRequested(const QPoint& point);
    void on_leSearch_textChanged(const QString& text);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddGraphicItem(ArtLibrary* library, int entry, bool scroll);
    void FillContent();
    void ApplySearch();
    // Writes the library; a failure is reported, naming the file.
    bool SaveLibrary(ArtLibrary* library);
    void ReportNotSaved(const ArtLibrary* library);
    bool AskGraphicName(QString& name);
    int DraggedRow(const QMimeData* data) const;
    // The tree row under a point of the dock, or null.
    QTreeWidgetItem* LibraryRowAt(const QPoint& dockPoint) const;
    bool OverContent(const QPoint& dockPoint) const;
    void HighlightLibraryRow(QTreeWidgetItem* row);
    void OpenLibrary(const QString& path);
    bool IsGraphicDrag(const QDropEvent* event) const;

    std::unique_ptr<Ui::ArtBrowser> ui;
    ArtBrowserHost& host;
    QString searchText;
    ArtLibrary* current = nullptr;
    QTreeWidgetItem* highlighted = nullptr;
    QBrush highlightedBackground;
    bool selectionAvailable = false;
};
