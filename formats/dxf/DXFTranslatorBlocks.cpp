#include "formats/dxf/DXFTranslator.h"

#include "app/DebugLog.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <QDebug>

#include <cmath>

namespace {

qint64 CountLeaves(const Shape* shape)
{
    if (shape->GetType() != ShapeType::Group) return 1;
    qint64 n = 0;
    for (MinNode* c = static_cast<const GroupShape*>(shape)->Children.head; c; c = c->next)
        n += CountLeaves(static_cast<const Shape*>(c));
    return n;
}

} // namespace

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
        return;
    }
    block->group->Translate(Point2(-basePoint.x, -basePoint.y));
    block->shapeCount = CountLeaves(block->group);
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

GroupShape* DXFTranslator::CopyBlock(
    const DXFBlock& block, float x, float y, float sx, float sy, float rotation)
{
    if (copiedShapes + block.shapeCount > MaxCopiedShapes) {
        overBudget = true;
        return nullptr;
    }
    copiedShapes += block.shapeCount;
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
    if (found == blockTable.constEnd()) return;
    GroupShape* copy = CopyBlock(**found, x, y, sx, sy, rotation);
    if (!copy) return;
    target->AddChild(copy, false);
    layerMap.AddShapeTree(copy);
}

void DXFTranslator::ResolveBlockInserts()
{
    bool resolved = true;
    while (!pendingInserts.isEmpty() && resolved && !overBudget) {
        resolved = false;
        for (auto it = pendingInserts.begin(); it != pendingInserts.end(); ++it) {
            auto found = blockTable.constFind(it.key());
            if (found == blockTable.constEnd() || !(*found)->referencedNames.isEmpty()) continue;
            DXFBlock* block = *found;
            const QString name = QString::fromUtf8(it.key());
            const QList<DXFPendingInsert> list = it.value();
            pendingInserts.erase(it);
            for (const DXFPendingInsert& p : list) {
                GroupShape* copy = CopyBlock(*block, p.x, p.y, p.xScale, p.yScale, p.rotation);
                if (!copy) break;
                p.parent->InsertChild(copy, p.placeholder, false);
                p.parent->RemoveChild(p.placeholder, true);
                delete p.placeholder;
                layerMap.AddShapeTree(copy);
            }
            for (DXFBlock* b : std::as_const(blockTable)) {
                if (b->referencedNames.remove(name)) b->shapeCount = CountLeaves(b->group);
            }
            resolved = true;
            break;
        }
    }
    if (!pendingInserts.isEmpty()) {
        if (!overBudget) qDebug() << "Not all block insert references could be fixed - possible circular?";
        for (const QList<DXFPendingInsert>& list : std::as_const(pendingInserts)) {
            for (const DXFPendingInsert& p : list) {
                if (!overBudget) qDebug() << "=> " << p.blockName;
                p.parent->RemoveChild(p.placeholder, false);
                delete p.placeholder;
            }
        }
        pendingInserts.clear();
    }
}
