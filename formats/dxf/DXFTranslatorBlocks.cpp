#include "formats/dxf/DXFTranslator.h"

#include "app/DebugLog.h"
#include "formats/registry/ImportBudget.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <QDebug>

#include <cmath>
#include <set>

void DXFTranslator::BeginBlock()
{
    basePoint = Point2();
    int code = 0;
    QByteArray value;
    while (ReadEntityPair(code, value)) {
        if (code == 2) {
            // A BLOCK inside an unfinished one ends it first.
            if (currentBlock) EndBlock();
            currentBlock = new DXFBlock;
            currentBlock->name = value;
            currentBlock->group = new GroupShape;
            target = currentBlock->group;
            inBlock = true;
            if (DebugLogEnabled) qDebug() << "  " << value;
        } else if (code == 10) {
            basePoint.x = X(ToDouble(value));
        } else if (code == 20) {
            basePoint.y = Y(ToDouble(value));
        }
    }
}

void DXFTranslator::EndBlock()
{
    DXFBlock* block = currentBlock;
    if (!block) return;
    currentBlock = nullptr;
    target = nullptr;
    inBlock = false;
    if (block->name.isEmpty() || !block->group->Children.head) {
        DiscardBlock(block);
        return;
    }
    block->group->Translate(Point2(-basePoint.x, -basePoint.y));
    block->cost = ImportShapeCost::Of(block->group);
    auto existing = blockTable.find(block->name);
    if (existing != blockTable.end()) {
        // Copies already made keep their own shapes; placeholders inside the
        // old group wait on in their lists and go with it.
        DXFBlock* old = existing.value();
        for (auto it = pendingInserts.begin(); it != pendingInserts.end();) {
            QList<DXFPendingInsert>& list = it.value();
            for (qsizetype i = list.size() - 1; i >= 0; --i) {
                if (list[i].parent == old->group) list.removeAt(i);
            }
            it = list.isEmpty() ? pendingInserts.erase(it) : std::next(it);
        }
        delete old->group;
        delete old;
    }
    blockTable.insert(block->name, block);
}

void DXFTranslator::DiscardBlock(DXFBlock* block)
{
    auto waiting = pendingInserts.find(block->name);
    if (waiting != pendingInserts.end()) {
        for (const DXFPendingInsert& p : std::as_const(*waiting)) {
            p.parent->RemoveChild(p.placeholder, false);
            delete p.placeholder;
        }
        pendingInserts.erase(waiting);
    }
    for (auto it = pendingInserts.begin(); it != pendingInserts.end();) {
        QList<DXFPendingInsert>& list = it.value();
        for (qsizetype i = list.size() - 1; i >= 0; --i) {
            if (list[i].parent == block->group) list.removeAt(i);
        }
        it = list.isEmpty() ? pendingInserts.erase(it) : std::next(it);
    }
    for (MinNode* c = block->group->Children.head; c; c = c->next)
        layerMap.RemoveShape(static_cast<Shape*>(c));
    delete block->group;
    delete block;
}

void DXFTranslator::DropTooDeepBlocks()
{
    // How many levels of groups a copy of each block makes: one for itself
    // and those of the deepest block it inserts. A walk with its own stack,
    // since the chains may run thousands deep; a block met again on its own
    // path (a circle of inserts, which never resolves) adds nothing.
    QHash<QByteArray, int> depth;
    QSet<QByteArray> onPath;
    struct Step
    {
        QByteArray name;
        QList<QByteArray> children;
        qsizetype next = 0;
        int deepest = 0;
    };
    for (auto root = blockTable.constBegin(); root != blockTable.constEnd(); ++root) {
        if (depth.contains(root.key())) continue;
        QList<Step> stack;
        const auto enter = [&](const QByteArray& name) {
            Step step;
            step.name = name;
            for (const QString& child : std::as_const(blockTable.value(name)->referencedNames))
                step.children.append(child.toUtf8());
            onPath.insert(name);
            stack.append(std::move(step));
        };
        enter(root.key());
        while (!stack.isEmpty()) {
            Step& top = stack.last();
            if (top.next < top.children.size()) {
                const QByteArray child = top.children[top.next++];
                if (!blockTable.contains(child) || onPath.contains(child)) continue;
                const auto known = depth.constFind(child);
                if (known != depth.constEnd()) {
                    top.deepest = std::max(top.deepest, known.value());
                    continue;
                }
                enter(child);
                continue;
            }
            const int levels = top.deepest + 1;
            depth.insert(top.name, levels);
            onPath.remove(top.name);
            stack.removeLast();
            if (!stack.isEmpty()) stack.last().deepest = std::max(stack.last().deepest, levels);
        }
    }
    // All of them go in one pass over the waiting inserts: one pass per
    // block would cost the square of a long chain again.
    QSet<const GroupShape*> dropped;
    for (auto it = blockTable.constBegin(); it != blockTable.constEnd(); ++it) {
        if (depth.value(it.key()) <= MaxBlockDepth) continue;
        tooDeepBlocks.insert(it.key());
        dropped.insert(it.value()->group);
    }
    if (tooDeepBlocks.isEmpty()) return;
    for (auto it = pendingInserts.begin(); it != pendingInserts.end();) {
        const bool gone = tooDeepBlocks.contains(it.key());
        QList<DXFPendingInsert> kept;
        for (const DXFPendingInsert& p : std::as_const(it.value())) {
            // A placeholder inside a dropped block goes with its group.
            if (dropped.contains(p.parent)) continue;
            if (gone) {
                p.parent->RemoveChild(p.placeholder, false);
                delete p.placeholder;
                continue;
            }
            kept.append(p);
        }
        if (kept.isEmpty()) {
            it = pendingInserts.erase(it);
        } else {
            it.value() = std::move(kept);
            ++it;
        }
    }
    for (auto it = blockTable.begin(); it != blockTable.end();) {
        if (!tooDeepBlocks.contains(it.key())) {
            ++it;
            continue;
        }
        DXFBlock* block = it.value();
        for (MinNode* c = block->group->Children.head; c; c = c->next)
            layerMap.RemoveShape(static_cast<Shape*>(c));
        delete block->group;
        delete block;
        it = blockTable.erase(it);
    }
    qDebug() << "DXF: blocks nested deeper than" << MaxBlockDepth
             << "levels left out:" << tooDeepBlocks.size();
}

GroupShape* DXFTranslator::CopyBlock(
    const DXFBlock& block, float x, float y, float sx, float sy, float rotation)
{
    // Every copy holds all the points of its block, and every walk over the
    // drawing later walks them again: a copy that does not fit what the
    // budget has left is left out, and the smaller ones still come in.
    if (budget && !HoldCopy(*budget, block.cost)) {
        if (!budget->Stopped()) ++copiesLeftOut;
        return nullptr;
    }
    auto* copy = static_cast<GroupShape*>(block.group->Clone(nullptr));
    Matrix2 m = copy->Transform;
    m.Scale(sx, sy);
    m.Rotate(rotation * -0.017453292f);
    m.Translate(Point2(x, y));
    copy->SetTransform(m);
    return copy;
}

void DXFTranslator::ReadInsert()
{
    QByteArray name;
    float x = 0.0f, y = 0.0f, sx = 1.0f, sy = 1.0f, rotation = 0.0f;
    int code = 0;
    QByteArray value;
    while (ReadEntityPair(code, value)) {
        switch (code) {
        case 2:
            name = value;
            break;
        case 10:
            x = X(ToDouble(value));
            break;
        case 20:
            y = Y(ToDouble(value));
            break;
        case 41:
            sx = float(ToDouble(value));
            break;
        case 42:
            sy = float(ToDouble(value));
            break;
        case 50:
            rotation = float(ToDouble(value));
            break;
        default:
            break;
        }
    }
    if (name.isEmpty()) return;
    if (DebugLogEnabled) qDebug() << "  " << name;
    if (inBlock && currentBlock) {
        // A placeholder holds a shape's share until its copy replaces it
        // (counted once: the copy's own is counted when it is made).
        if (budget && !budget->Hold(ImportBudget::ShapeOverhead)) return;
        currentBlock->referencedNames.insert(QString::fromUtf8(name));
        auto* placeholder = new PathShape;
        target->AddChild(placeholder, false);
        DXFPendingInsert p;
        p.blockName = QString::fromUtf8(name);
        p.placeholder = placeholder;
        p.parent = target;
        p.x = x;
        p.y = y;
        p.xScale = sx;
        p.yScale = sy;
        p.rotation = rotation;
        pendingInserts[name].append(p);
        return;
    }
    if (!target) return;
    auto found = blockTable.constFind(name);
    if (found == blockTable.constEnd()) {
        if (tooDeepBlocks.contains(name)) ++tooDeepInserts;
        return;
    }
    GroupShape* copy = CopyBlock(**found, x, y, sx, sy, rotation);
    if (!copy) return;
    target->AddChild(copy, false);
    layerMap.AddShapeTree(copy);
}

void DXFTranslator::ResolveBlockInserts()
{
    DropTooDeepBlocks();
    // A name is ready once its block exists and holds no references still
    // waiting; the first ready name in name order resolves next. The blocks
    // that refer to each name are kept, so that a resolution touches only
    // them.
    QHash<QString, QList<DXFBlock*>> referrers;
    std::set<QByteArray> ready;
    for (DXFBlock* b : std::as_const(blockTable))
        for (const QString& name : std::as_const(b->referencedNames))
            referrers[name].append(b);
    for (auto it = pendingInserts.constBegin(); it != pendingInserts.constEnd(); ++it) {
        auto found = blockTable.constFind(it.key());
        if (found != blockTable.constEnd() && (*found)->referencedNames.isEmpty()) ready.insert(it.key());
    }
    while (!ready.empty() && !Stopped()) {
        const QByteArray key = *ready.begin();
        ready.erase(ready.begin());
        auto it = pendingInserts.find(key);
        if (it == pendingInserts.end()) continue;
        DXFBlock* block = blockTable.value(key);
        const QString name = QString::fromUtf8(key);
        const QList<DXFPendingInsert> list = it.value();
        pendingInserts.erase(it);
        for (const DXFPendingInsert& p : list) {
            GroupShape* copy = CopyBlock(*block, p.x, p.y, p.xScale, p.yScale, p.rotation);
            if (copy) {
                p.parent->InsertChild(copy, p.placeholder, false);
                layerMap.AddShapeTree(copy);
            }
            p.parent->RemoveChild(p.placeholder, true);
            delete p.placeholder;
        }
        for (DXFBlock* b : std::as_const(referrers[name])) {
            if (!b->referencedNames.remove(name)) continue;
            b->cost = ImportShapeCost::Of(b->group);
            if (b->referencedNames.isEmpty() && pendingInserts.contains(b->name)) ready.insert(b->name);
        }
    }
    if (!pendingInserts.isEmpty()) {
        const bool stopped = Stopped();
        if (!stopped) qDebug() << "Not all block insert references could be fixed - possible circular?";
        for (const QList<DXFPendingInsert>& list : std::as_const(pendingInserts)) {
            for (const DXFPendingInsert& p : list) {
                if (!stopped) qDebug() << "=> " << p.blockName;
                p.parent->RemoveChild(p.placeholder, false);
                delete p.placeholder;
            }
        }
        pendingInserts.clear();
    }
}
