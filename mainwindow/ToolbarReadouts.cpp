#include "mainwindow/ToolbarReadouts.h"

#include "app/Preferences.h"
#include "core/Alignment.h"
#include "undo/UndoManager.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QVariant>
#include <QWidget>

UndoRedoTexts UndoRedoActionTexts(const UndoManager* history)
{
    UndoRedoTexts t;
    t.canUndo = history && history->CanUndo();
    t.canRedo = history && history->CanRedo();
    t.undo = t.canUndo
        ? QCoreApplication::translate("MainWindow", "Undo %1", "undo <action name>").arg(history->UndoText())
        : QCoreApplication::translate("MainWindow", "Undo");
    t.redo = t.canRedo
        ? QCoreApplication::translate("MainWindow", "Redo %1", "redo <action name>").arg(history->RedoText())
        : QCoreApplication::translate("MainWindow", "Redo");
    return t;
}

SelectionReadout SelectionReadoutOf(
    const Rect2& bounds, int h, int v, const Preferences* prefs, const Point2& originOffset)
{
    SelectionReadout r;
    r.size = Point2(bounds.width, bounds.height);
    if (prefs) prefs->MirrorAnchors(h, v);
    const Point2 anchor = bounds.AnchorPoint(ALIGN_H(h), ALIGN_V(v));
    r.position = Point2(anchor.x - originOffset.x, anchor.y - originOffset.y);
    return r;
}

void ApplyShortcutToolTip(QWidget* button, const QAction* action)
{
    if (!button || !action) return;
    static const char* const Key = "baseToolTip";
    if (!button->property(Key).isValid()) button->setProperty(Key, button->toolTip());
    const QString base = button->property(Key).toString();
    const QKeySequence shortcut = action->shortcut();
    button->setToolTip(shortcut.isEmpty()
            ? base
            : base + QStringLiteral(" (") + shortcut.toString(QKeySequence::NativeText) + QLatin1Char(')'));
}
