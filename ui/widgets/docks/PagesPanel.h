#pragma once

#include <QDockWidget>

#include <memory>

class PagesPanelHost;
class QListWidgetItem;

namespace Ui {
class PagesPanel;
}

// The "Pages" dock: one row per page of the open project, with its
// thumbnail and a short description, and the page commands. Every change
// goes through the host's page commands as one undo step; the main window
// rebuilds the list when the pages change.
class PagesPanel : public QDockWidget
{
    Q_OBJECT

public:
    explicit PagesPanel(PagesPanelHost& host, QWidget* parent = nullptr);
    ~PagesPanel() override;

    void refreshPages();
    void updateThumbnail(int page);
    // The row text: the page's name, and for the first page or a page with
    // a set-up of its own, the workpiece.
    QString pageItemText(int page) const;

private slots:
    void on_listPages_currentRowChanged(int row);
    void on_listPages_itemDoubleClicked(QListWidgetItem* item);
    void on_listPages_customContextMenuRequested(const QPoint& point);
    void on_btnAddPage_clicked();
    void on_btnDuplicatePage_clicked();
    void on_btnDeletePage_clicked();
    void on_btnPageSetup_clicked();
    void onPageMoveRequested(int from, int to);

private:
    bool askDeletePage();

    std::unique_ptr<Ui::PagesPanel> ui;
    PagesPanelHost& host;
    bool updating = false;
};
