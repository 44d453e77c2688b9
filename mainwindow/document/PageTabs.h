#pragma once

#include <QObject>
#include <QPointer>

class DocumentSession;
class DocumentSessionHost;
class QAbstractButton;
class QMenu;
class QPoint;
class QTabBar;
class QWidget;

// The page tabs above the design view, their menu and buttons, and the page
// thumbnails the tabs and the pages panel show; the session's page commands
// carry out what they ask. Owned by the document session; the window hands
// over the form's widgets once they exist and wires their signals here.
class PageTabs : public QObject
{
    Q_OBJECT

public:
    PageTabs(DocumentSession& session, DocumentSessionHost& host);

    // The form's tab bar, the row that holds it and the buttons beside it.
    struct Widgets
    {
        QTabBar* tabs = nullptr;
        QWidget* row = nullptr;
        QAbstractButton* removeButton = nullptr;
        QAbstractButton* setupButton = nullptr;
    };
    void Setup(const Widgets& widgets);
    // The window's form goes: nothing is shown on the tabs any more.
    void Release();

    // One tab per page with its thumbnail, the current page's tab current.
    void Rebuild();
    // The row follows "ShowPageTabs"; turned off, the pages panel must show.
    void UpdateVisibility();
    void UpdateIconSize();

    // The page menu of the tab at index.
    QMenu* MakeMenu(int index, QWidget* parent);

    // What the tabs' signals and buttons run.
    void CurrentChanged(int index);
    void DoubleClicked(int index);
    void ContextMenu(const QPoint& position);
    void Moved(int from, int to);
    void DuplicateCurrent();
    void RemoveCurrent();

    // The stale page thumbnails are rendered again, one per pass of the event loop.
    void ScheduleThumbnailRefresh();
    void ProcessNextThumbnail();

signals:
    // A page's thumbnail was rendered; the page tabs were turned off.
    void thumbnailChanged(int page);
    void panelRequested();

private:
    DocumentSession& session;
    DocumentSessionHost& host;
    QPointer<QTabBar> tabs;
    QPointer<QWidget> row;
    QPointer<QAbstractButton> removeButton;

    // Set once the form's page tabs are set up; events may come before.
    bool ready = false;
    bool rebuilding = false;
    bool moving = false;
    bool refreshScheduled = false;
};
