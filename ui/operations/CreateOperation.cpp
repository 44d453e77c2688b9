/*
 * Turns an operation type number into a ready CutSetting. The type first selects the class through
 * its type key, then the default name through the table below, so both depend on the same
 * numbering. The tool that came with the new object is then tested against the type's exclusion
 * mask and replaced by a library tool only if it fails.
 */
#include "ui/operations/CreateOperation.h"

#include "cnc/CutSetting.h"
#include "cnc/OperationType.h"
#include "cnc/cncToolLibrary.h"
#include "core/AppContext.h"

#include <QCoreApplication>

#include <iterator>

namespace {

// Indexed directly by operation type, so the order must follow the type numbers. The macro only
// marks the texts for translation; the lookup happens in CreateOperation, in the language active
// then.
const char* const defaultNames[] = {
    QT_TRANSLATE_NOOP("OperationsView", "Profile"),
    QT_TRANSLATE_NOOP("OperationsView", "Pocket"),
    QT_TRANSLATE_NOOP("OperationsView", "Rest Pocket"),
    QT_TRANSLATE_NOOP("OperationsView", "Drill"),
    QT_TRANSLATE_NOOP("OperationsView", "Dogbone"),
    QT_TRANSLATE_NOOP("OperationsView", "Chamfer Profile"),
    QT_TRANSLATE_NOOP("OperationsView", "Inlay Female"),
    QT_TRANSLATE_NOOP("OperationsView", "Inlay Male"),
    QT_TRANSLATE_NOOP("OperationsView", "Flute"),
    QT_TRANSLATE_NOOP("OperationsView", "Surfacing"),
    QT_TRANSLATE_NOOP("OperationsView", "Face"),
    QT_TRANSLATE_NOOP("OperationsView", "Bore"),
    QT_TRANSLATE_NOOP("OperationsView", "3D Relief Finishing"),
    QT_TRANSLATE_NOOP("OperationsView", "3D Relief Roughing"),
    QT_TRANSLATE_NOOP("OperationsView", "Texturing"),
    QT_TRANSLATE_NOOP("OperationsView", "V-Carving"),
    QT_TRANSLATE_NOOP("OperationsView", "V-Carve Clearing"),
    QT_TRANSLATE_NOOP("OperationsView", "V-Carved Inlay Plug"),
    QT_TRANSLATE_NOOP("OperationsView", "V-Carved Inlay Pocket"),
};

// Catches a missing or extra name, 19 entries for types 0 to 18, but not two names in swapped
// places.
static_assert(int(std::size(defaultNames)) == OpType_VCarveInlayPocket + 1);

// Bit n of the mask stands for tool kind n: mask 5 (binary 101) excludes kinds 0 and 2. The range
// test comes first because shifting a 32-bit int by a negative count or by 32 or more is
// undefined.
bool excludes(int mask, int toolKind)
{
    return toolKind >= 0 && toolKind < 32 && (mask >> toolKind) & 1;
}

} // namespace

CutSetting* CreateOperation(int type)
{
    if (type < OpType_Profile || type > OpType_VCarveInlayPocket) return nullptr;
    CutSetting* op = CutSetting::CreateFromTypeKey(CutSetting::TypeKeyOf(type));
    if (!op) return nullptr;
    op->name = QCoreApplication::translate("OperationsView", defaultNames[type]);

    const int excluded = ExcludedToolKindsForOperation(type);
    if (!excludes(excluded, op->ToolDef.type)) return op;
    const cncToolLibrary& library = theApp.toolLibrary ? *theApp.toolLibrary : cncToolLibrary::App();
    cncToolDef tool;
    if (!library.FirstToolNotOfKinds(unsigned(excluded), tool)) return op;
    // A copy, not the library's tool: the operation's tool must not share
    // the library tool's guid, or editing one would seem to edit the other.
    tool.guid.clear();
    tool.EnsureGuid();
    tool.projectTool = true;
    tool.profileStale = true;
    tool.UpdateHash();
    tool.BuildDepthTable();
    op->ToolDef = tool;
    return op;
}
