// The form's page tabs handed to the document session, which runs them.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include <QTabBar>

void MainWindow::SetupPageTabs()
{
    PageTabs& tabs = documents->Tabs();
    connect(&tabs, &PageTabs::thumbnailChanged, this, &MainWindow::pageThumbnailChanged);
    connect(&tabs, &PageTabs::panelRequested, this, &MainWindow::pagesPanelRequested);
    // The current-index change reaches on_tbPages_currentChanged by name.
    connect(ui->tbPages, &QTabBar::tabBarDoubleClicked, this, &MainWindow::OnPageTabDoubleClicked);
    connect(ui->tbPages, &QTabBar::customContextMenuRequested, this, &MainWindow::OnPageTabContextMenu);
    connect(ui->tbPages, &QTabBar::tabMoved, this, &MainWindow::OnPageTabMoved);
    tabs.Setup({ ui->tbPages, ui->pageTabsContainer, ui->btnRemovePage, ui->btnPageSetup });
}
