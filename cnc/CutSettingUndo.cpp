// Replacing an operation's values as one step of the application's history.
#include "cnc/CutSetting.h"

#include "cnc/Cut_Cnc.h"
#include "cnc/undo/UndoReorderLinkedOps.h"
#include "cnc/undo/UndoReplaceCutSetting_CNC.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "undo/UndoManager.h"

#include <memory>

namespace {

// Positions run parallel to the chain; a member the registry does not hold, or any member when
// there is no registry, gets -1.
QList<int> PositionsOf(const QList<CutSetting*>& chain)
{
    const QList<CutSetting*> cuts = theApp.cutRegistry ? theApp.cutRegistry->Cuts() : QList<CutSetting*>();
    QList<int> positions;
    for (CutSetting* member : chain)
        positions.append(int(cuts.indexOf(member)));
    return positions;
}

} // namespace

void CutSetting::ReplaceWithUndo(CutSetting* op, CutSetting* edited)
{
    // Takes ownership at once, so the early return below also deletes edited.
    std::unique_ptr<CutSetting> owned(edited);
    auto* cnc = dynamic_cast<Cut_Cnc*>(op);
    if (!cnc || !edited) return;
    // Sorting never moves the primary, so only other members can need a reorder step.
    const bool chainMember = op->LinkPrimary() && !op->isLinkPrimary;
    QList<CutSetting*> before;
    QList<int> positions;
    if (chainMember) {
        // Order and positions must be recorded before the sort below changes the chain.
        before = op->LinkChain();
        positions = PositionsOf(before);
    }
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    // From here the undo command holds edited, and owned no longer deletes it.
    history.Push(new UndoReplaceCutSetting_CNC(cnc, owned.release()));
    if (chainMember) {
        // A new tool may move the operation within its chain.
        op->SyncLinkedValues();
        const QList<CutSetting*> after = op->LinkChain();
        if (after != before) history.Push(new UndoReorderLinkedOps(positions, before, after));
    }
    history.EndGroup();
}
