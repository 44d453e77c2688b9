/*
 * Maps an operation kind to a newly created form page.
 */
#include "ui/operations/widgets/OperationPages.h"

#include "cnc/OperationType.h"
#include "ui/operations/widgets/CNCOpWidget_Chamfer.h"
#include "ui/operations/widgets/CNCOpWidget_Drill.h"
#include "ui/operations/widgets/CNCOpWidget_Flute.h"
#include "ui/operations/widgets/CNCOpWidget_Texturing.h"
#include "ui/operations/widgets/CNCOpWidget_VCarve.h"

// Each call makes a new page, which a non-null parent deletes with itself. An unlisted kind, even
// an invalid one, gets the base form and not null, so a kind with its own page needs a case here
// or its fields silently stay away.
CNCOperationWidget* CreateOperationPage(int kind, QWidget* parent)
{
    switch (kind) {
    case OpType_Drill:
        return new CNCOpWidget_Drill(parent);
    case OpType_Chamfer:
        return new CNCOpWidget_Chamfer(parent);
    case OpType_Flute:
        return new CNCOpWidget_Flute(parent);
    case OpType_Texturing:
        return new CNCOpWidget_Texturing(parent);
    case OpType_VCarve:
        return new CNCOpWidget_VCarve(parent);
    case OpType_VCarveInlayPlug:
        return new CNCOpWidget_VCarveInlayPlug(parent);
    case OpType_VCarveInlayPocket:
        return new CNCOpWidget_VCarveInlayPocket(parent);
    default:
        return new CNCOperationWidget(parent);
    }
}
