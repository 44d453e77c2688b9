#pragma once

#include "core/MinList.h"

#include <QSet>
#include <QString>

#include <functional>

class Shape;
class UndoNode;
class UndoGroup;

// The global history: applied steps in undoList, reverted ones in redoList,
// both newest first, and the stack of groups still being filled. Used on the
// GUI thread only; there is no depth limit.
class UndoManager
{
public:
    UndoManager() = default;
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // Takes ownership; never applies the step.
    void Push(UndoNode* step);
    void BeginGroup();
    void SetGroupName(const QString& name);
    // A group must be open.
    void EndGroup();
    // Takes ownership; joins the step to the newest step without events.
    void AppendToLast(UndoNode* step);
    void CombineLastTwo();
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    QString UndoText() const;
    QString RedoText() const;
    void Clear();
    void ClearRedo();
    bool DiscardNewestOfType(qint32 typeId);
    // Every step, open groups included, forgets the shapes (UndoNode::ForgetShapes).
    void ForgetShapes(const QSet<const Shape*>& shapes);

    UndoGroup* InnermostGroup() const;

    // Called after every change of the lists, the silent ones too (Clear,
    // ClearRedo, AppendToLast, DiscardNewestOfType), so that what shows the
    // history can follow it. One observer at a time; only its owner removes it.
    void SetObserver(const void* owner, std::function<void()> changed);
    void RemoveObserver(const void* owner);

    MinList undoList;
    MinList redoList;
    MinList openGroups;
    bool lastKeepsToolState = false;

    // The application's history, published in the application context.
    static UndoManager& Instance();

private:
    static void DeleteAll(MinList& list);
    void Changed();

    const void* observerOwner = nullptr;
    std::function<void()> observer;
};
