/*
 * Supplies the tool code with two functions, one building a named QToolBar from actions and one
 * disposing of it, bundled in a ToolBarMaker.
 */
#include "editor/widgets/ToolToolBar.h"

#include "editor/ToolBarMaker.h"

#include <QAction>
#include <QToolBar>

namespace {

QToolBar* MakeToolBar(const QString& objectName, const QList<QAction*>& actions)
{
    auto* bar = new QToolBar;
    bar->setObjectName(objectName);
    bar->addActions(actions);
    return bar;
}

void DisposeToolBar(QToolBar* bar)
{
    // Deletion waits for the event loop, as an action of this bar may still be running.
    if (bar) bar->deleteLater();
}

} // namespace

void RegisterToolToolBars()
{
    ToolBarMaker maker;
    maker.make = &MakeToolBar;
    maker.dispose = &DisposeToolBar;
    SetToolBarMaker(maker);
}
