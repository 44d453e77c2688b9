#pragma once

#include "core/AppContext.h"

#include <vector>

class EditWindow;
class LayersPanel;
class QMimeData;
class QObject;
class Shape;
class ShapeSelection;

// The rules that enable the main window's actions from the document and the
// selection, apart from the window so that they can be checked without one.
// Each rule set yields the enabled state of actions (and menus) by object
// name; ApplyActionStates sets them on whatever of those names exists.

struct ActionState
{
    const char* name;
    bool enabled;
};
using ActionStates = std::vector<ActionState>;

// What the selection-dependent actions read: the selection record of the
// application context and the few facts the window adds to it.
struct SelectionEnablingFacts
{
    SelectionInfo info;
    // Shapes in the window's selection.
    int count = 0;
    // The design view is shown and its tool lets selection commands run.
    bool allowed = true;
    // The clipboard (system or internal, by the preferences) holds something to paste.
    bool pasteAvailable = false;
    // One bitmap and one shape that can crop it.
    bool canCropImage = false;
    // The one selected shape has an outline of more than one separate run.
    bool singleShapeOfSeveralRuns = false;
    // The layers panel has a selected layer.
    bool layerSelected = false;
    // A project is open and its current page holds a shape.
    bool pageHasShapes = false;
};

ActionStates SelectionActionStates(const SelectionEnablingFacts& facts);
// The position, size, scale and rotation fields of the numeric toolbar.
bool SelectionFieldsEnabled(const SelectionEnablingFacts& facts);

// The document actions and drawing tools, for a window with (enable) or
// without a project; allowed as above, shapeMaker the selection fact.
ActionStates DocumentActionStates(bool enable, bool allowed, bool shapeMaker);
// The "Radius:" field next to its label serves the corner tools only.
bool ToolOptionFieldEnabled(int toolMode);

// Control mode disables the file and edit commands and most menus; Exit
// stays enabled in both modes. Menus are named like actions.
ActionStates ControlModeStates(bool control);

// Whether clipboard data can be pasted: an image, a shape list, text or SVG,
// and with includeAi also the private format of illustration programs.
bool ClipboardHoldsPasteable(const QMimeData* data, bool includeAi);
// Paste follows the clipboard that copies fill: the system clipboard's data,
// or with that setting off the window's own list of copied shapes.
bool PasteAvailable(bool useSystemClipboard, const QMimeData* systemClipboard, bool internalHoldsShapes);

// Runs of connected segments in the shape's outline; 0 without an outline.
int OutlineRunCount(Shape& shape);

// The facts above that come from the selection itself (the record is taken
// from theApp.selectionInfo, which ShapeSelection::UpdateInfo must have
// refreshed); the caller adds allowed, paste, layer and page facts.
SelectionEnablingFacts SelectionFactsOf(const ShapeSelection& selection);

// Sets the states on the actions and menus below root with those object
// names; names that do not exist are passed over. An action whose dialog is
// not available (the bool property below is true) stays disabled.
void ApplyActionStates(QObject* root, const ActionStates& states);
inline constexpr char DialogMissingProperty[] = "dialogMissing";

// Facts the rules take from the window: the design view is shown and its tool
// lets selection commands run; the layers panel has a layer selected.
bool SelectionActionsAllowed(const EditWindow* view);
bool HasSelectedLayer(const LayersPanel* layers);
