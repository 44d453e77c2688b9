/*
 * Keeps linked operations in a doubly linked chain, where frontLink leads towards the front and
 * backLink towards the end. One member flagged isLinkPrimary speaks for the chain: its rules,
 * looked up by the type of another member, decide what is shared and whether members are sorted.
 * LinkTo checks the rule, inserts the operation and then has the chain sorted; LinkAfter and
 * LinkBefore only set pointers.
 */
#include "cnc/CutSetting.h"
#include "cnc/OperationType.h"

#include <QDebug>

LinkRuleSet CutSetting::GetLinkRules() const
{
    // Rules are one-sided: a Relief has one for Roughing, but Roughing has none for Relief. They
    // must therefore be asked of the primary, not of the member.
    const QStringList depths { QStringLiteral("startDepth"), QStringLiteral("finalDepth") };
    switch (GetType()) {
    case OpType_Pocket:
    case OpType_RestPocket:
    case OpType_FemalePocket:
    case OpType_Surfacing:
    case OpType_Face:
    case OpType_Roughing:
    case OpType_VCarveClear:
        return { LinkRule { OpType_RestPocket, true, false, true, true, depths } };
    case OpType_Relief:
        return { LinkRule { OpType_Roughing, false, true, false, true, depths } };
    case OpType_VCarve:
        return { LinkRule { OpType_VCarveClear, false, true, false, true, depths } };
    case OpType_VCarveInlayPlug:
        return { LinkRule {
            OpType_VCarveClear, false, true, false, true, { QStringLiteral("startDepth") } } };
    case OpType_VCarveInlayPocket:
        return { LinkRule { OpType_VCarveClear, false, true, false, true, {} } };
    default:
        return {};
    }
}

bool CutSetting::FindLinkRule(int otherType, LinkRule& out) const
{
    // The last matching rule wins; without a match, out is left untouched.
    bool found = false;
    for (const LinkRule& rule : GetLinkRules()) {
        if (rule.otherType != otherType) continue;
        out = rule;
        found = true;
    }
    return found;
}

bool CutSetting::LinkTo(CutSetting* other)
{
    // Reads other before any check, so it must not be null.
    qDebug() << "Linking" << other->TypeKey() << other->ToolDef.diameter << "to" << TypeKey()
             << ToolDef.diameter;
    LinkRule rule;
    if (!FindLinkRule(other->GetType(), rule)) return false;
    if (rule.prepend) {
        other->backLink = this;
        other->frontLink = frontLink;
        if (frontLink) frontLink->backLink = other;
        frontLink = other;
        qDebug() << "  Prepended";
    } else {
        other->backLink = backLink;
        other->frontLink = this;
        if (backLink) backLink->frontLink = other;
        backLink = other;
        qDebug() << "  Appended";
    }
    // Sorts only if some member is already flagged as primary, since LinkPrimary finds none
    // otherwise.
    other->SyncLinkedValues();
    return true;
}

// Overwrites both links of other without telling its old neighbours, so other must be unlinked
// first. The same holds for LinkBefore.
void CutSetting::LinkAfter(CutSetting* other)
{
    other->backLink = backLink;
    other->frontLink = this;
    if (backLink) backLink->frontLink = other;
    backLink = other;
}

void CutSetting::LinkBefore(CutSetting* other)
{
    other->frontLink = frontLink;
    other->backLink = this;
    if (frontLink) frontLink->backLink = other;
    frontLink = other;
}

CutSetting* CutSetting::LinkPrimary() const
{
    if (!frontLink && !backLink) return nullptr;
    if (isLinkPrimary) return const_cast<CutSetting*>(this);
    for (CutSetting* op = frontLink; op; op = op->frontLink)
        if (op->isLinkPrimary) return op;
    for (CutSetting* op = backLink; op; op = op->backLink)
        if (op->isLinkPrimary) return op;
    return nullptr;
}

// Only reorders the chain by tool diameter; it writes no property values.
void CutSetting::SyncLinkedValues()
{
    CutSetting* primary = LinkPrimary();
    if (!primary) return;
    LinkRule rule;
    if (!primary->FindLinkRule(GetType(), rule) || !rule.allowMultiple || !rule.sortByTool) return;
    const auto diameter = [](const CutSetting* op) { return op->ToolDef.diameter; };
    if (!primary->frontLink) {
        for (bool moved = true; moved;) {
            moved = false;
            // Bubble sort, largest tool first, of the members behind the primary, which itself
            // stays in front. With diameters 3, 6, 4 behind it, 6 and then 4 move ahead of 3,
            // giving 6, 4, 3; a second pass finds nothing to move. Equal diameters are not
            // swapped, or the loop would never end.
            for (CutSetting* op = primary->backLink; op && op->backLink;) {
                CutSetting* next = op->backLink;
                if (diameter(next) > diameter(op)) {
                    next->Unlink();
                    op->LinkBefore(next);
                    moved = true;
                } else {
                    op = next;
                }
            }
        }
    } else if (primary->backLink) {
        for (bool moved = true; moved;) {
            moved = false;
            for (CutSetting* op = primary->frontLink; op && op->frontLink;) {
                CutSetting* prev = op->frontLink;
                if (diameter(op) > diameter(prev)) {
                    prev->Unlink();
                    op->LinkAfter(prev);
                    moved = true;
                } else {
                    op = prev;
                }
            }
        }
    }
    qDebug() << "-- Sorted --";
    for (const CutSetting* op : primary->LinkChain())
        qDebug() << op->TypeKey() << diameter(op);
    qDebug() << "-----";
}

const CutSetting* CutSetting::LinkOwnerOf(const QString& propertyName) const
{
    const CutSetting* primary = LinkPrimary();
    if (!primary) return this;
    LinkRule rule;
    if (primary->FindLinkRule(GetType(), rule) && rule.sharedProperties.contains(propertyName))
        return primary;
    return this;
}

QList<CutSetting*> CutSetting::LinkedOperations() const
{
    // Nearest first on each side: in the chain A-B-C-D, C gets B, A, D, whereas LinkChain gives A,
    // B, C, D.
    QList<CutSetting*> out;
    for (CutSetting* op = frontLink; op; op = op->frontLink)
        out.append(op);
    for (CutSetting* op = backLink; op; op = op->backLink)
        out.append(op);
    return out;
}

QList<CutSetting*> CutSetting::LinkChain() const
{
    const CutSetting* front = this;
    while (front->frontLink)
        front = front->frontLink;
    QList<CutSetting*> chain;
    for (CutSetting* op = const_cast<CutSetting*>(front); op; op = op->backLink)
        chain.append(op);
    return chain;
}

bool CutSetting::LinksShareShapes() const
{
    const CutSetting* primary = LinkPrimary();
    if (!primary) return false;
    // One neighbour of the primary, the front one if there is one, answers for the whole chain.
    const CutSetting* neighbour = primary->frontLink ? primary->frontLink : primary->backLink;
    LinkRule rule;
    return neighbour && primary->FindLinkRule(neighbour->GetType(), rule) && rule.shareShapes;
}

bool CutSetting::LinkOrderAllows(const CutSetting* first, const CutSetting* second)
{
    if (!first || !second) return false;
    const CutSetting* a = first->LinkPrimary();
    const CutSetting* b = second->LinkPrimary();
    // Order matters only within one chain. In A-B-C, A before C is allowed and C before A is not;
    // nor is a member before itself.
    if (!a || !b || a != b) return true;
    for (const CutSetting* op = first->backLink; op; op = op->backLink)
        if (op == second) return true;
    return false;
}
