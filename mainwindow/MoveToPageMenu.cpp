/*
 * Builds the submenu from the project's pages as they are now; the move itself waits until an
 * action is triggered.
 */
#include "mainwindow/MoveToPageMenu.h"

#include "core/AppContext.h"
#include "core/ShapeSelection.h"
#include "project/Project.h"
#include "project/undo/ShapesToPage.h"
#include "undo/UndoShapeHost.h"

#include <QCoreApplication>
#include <QMenu>

void AddMoveToPageMenu(QMenu* menu, std::function<void(const QString& text)> refused)
{
    const Project* project = theApp.project;
    UndoSelectionHost* window = UndoSelectionHost::Current();
    if (!menu || !project || !window || project->PageCount() < 2) return;
    if (window->Selection().shapes.isEmpty()) return;
    QMenu* pages = menu->addMenu(QCoreApplication::translate("MoveToPage", "Move to Page"));
    for (int i = 0; i < project->PageCount(); ++i) {
        if (i == project->currentPage) continue;
        QString label = project->PageName(i);
        // A single "&" would become a mnemonic: a page "R&D" needs the label "R&&D".
        label.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* action = pages->addAction(label);
        // Index and callback are captured by value, as they must outlive this call. The index
        // means the page order at building time, so the menu has to be built anew after pages
        // change.
        QObject::connect(action, &QAction::triggered, action, [i, refused] {
            if (MoveSelectionToPage(i)) return;
            if (refused)
                refused(QCoreApplication::translate("MoveToPage",
                    "Can't move: shapes are locked, or a linked shape (text "
                    "path, crop boundary) isn't selected"));
        });
    }
}
