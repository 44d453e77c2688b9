/*
 * Runs the tool library dialog once, turning a request into its starting selection and its final
 * selection into a result.
 */
#include "ui/operations/widgets/OperationToolPicker.h"

#include "ui/widgets/cncToolLibraryWidget.h"

ToolPickResult PickToolFromLibrary(QWidget* parent, const ToolPickRequest& request)
{
    cncToolLibraryWidget dialog(parent);
    dialog.excludedToolKinds = request.excludedKinds;
    if (request.byTool) {
        dialog.selectedTool = request.tool;
        dialog.hasCurrentTool = true;
    } else {
        dialog.selectedToolGuid = request.guid;
    }
    ToolPickResult result;
    // Acceptance without a tool identifier counts as no choice, so the caller gets the default
    // result with accepted false.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedToolGuid.isEmpty()) return result;
    result.accepted = true;
    result.category = dialog.selectedCategory;
    result.guid = dialog.selectedToolGuid;
    result.outsideLibrary = dialog.selectedIsProjectTool;
    result.tool = dialog.selectedTool;
    return result;
}
