#pragma once

#include <QList>
#include <QString>

class QAction;
class QToolBar;

// The tools' own toolbars are widgets, which this library does not link: the
// design view's library registers how they are made and disposed of. Without
// it a tool keeps its actions and has no toolbar.
struct ToolBarMaker
{
    // A parentless toolbar of the object name holding the actions in order.
    QToolBar* (*make)(const QString& objectName, const QList<QAction*>& actions) = nullptr;
    // Deletes the toolbar once control returns to the event loop.
    void (*dispose)(QToolBar* toolBar) = nullptr;
};

void SetToolBarMaker(const ToolBarMaker& maker);
const ToolBarMaker& CurrentToolBarMaker();
