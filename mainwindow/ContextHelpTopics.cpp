/*
 * Maps what is under the pointer to the name of a documentation topic. Over the design view the
 * tool mode alone decides, through ToolModeHelpTopic. Everywhere else the caller walks the table
 * from InterfaceHelpTopics, which BuildTopics puts together once from small helpers that each make
 * one kind of HelpElement. The table holds only names, not widgets, so it can be built before any
 * window exists, and a renamed action, tool bar or dock must be renamed here as well.
 */
#include "mainwindow/ContextHelpTopics.h"

#include <initializer_list>

// Translates the numeric tool mode into a topic name. For example, 9 gives "StarTool", while 5,
// which has no case, gives the null string that callers see as empty. The numbers must stay in
// step with the tool modes used by the rest of the program.
QString ToolModeHelpTopic(int toolMode)
{
    switch (toolMode) {
    case 2:
        return QStringLiteral("LineTool");
    case 3:
        return QStringLiteral("RectTool");
    case 4:
        return QStringLiteral("EllipseTool");
    case 7:
        return QStringLiteral("PolygonTool");
    case 9:
        return QStringLiteral("StarTool");
    case 10:
        return QStringLiteral("DualStarTool");
    case 11:
        return QStringLiteral("TextTool");
    case 12:
        return QStringLiteral("ClickMoveTool");
    case 19:
        return QStringLiteral("EditNodes");
    default:
        return QString();
    }
}

namespace {

// Makes one ToolBarAction element per action, in the order given, all for the same tool bar. The
// elements keep the bare pointers, so callers must pass strings that live as long as the table;
// string literals do.
std::vector<HelpElement> Buttons(const char* toolBar, std::initializer_list<const char*> actions)
{
    std::vector<HelpElement> elements;
    for (const char* action : actions)
        elements.push_back({ HelpElement::ToolBarAction, toolBar, action });
    return elements;
}

// Appends b behind a and so keeps the test order: elements of a are tried first. The first list is
// taken by value because it is extended and handed back, which leaves the caller's own list
// unchanged.
std::vector<HelpElement> Join(std::vector<HelpElement> a, const std::vector<HelpElement>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// For widgets that stand in a tool bar without being the button of an action, such as drop-down
// buttons, labels and fields. They are looked up by object name instead of by action.
HelpElement InBar(const char* toolBar, const char* widget)
{
    return { HelpElement::ToolBarWidget, toolBar, widget };
}

// The tool bar is an empty string here, not a null pointer, so code that turns it into a string
// needs no special case. Panel does the same.
HelpElement Named(const char* widget)
{
    return { HelpElement::Widget, "", widget };
}

HelpElement Panel(const char* key)
{
    return { HelpElement::Panel, "", key };
}

// Builds the whole table in test order. A topic may appear in more than one row: "RoundCorners"
// stands for the option label and field and again for its action, and "TextTool" for a button and
// for a whole tool bar. For that reason this is a list and must not be turned into a map keyed by
// topic.
std::vector<HelpTopic> BuildTopics()
{
    const char* arrangement = "tbArrangement";
    const char* arrangeLong = "tbArrangeLong";
    // The short and the long arrangement bar offer the same commands, so each action is listed
    // once for either bar, short bar first. Two actions, as for "GroupUngroup", give four
    // elements. "AlignObjects" puts three more short-bar actions in front of seven shared ones: 3
    // + 2 * 7 = 17 elements.
    const auto both = [&](std::initializer_list<const char*> actions) {
        return Join(Buttons(arrangement, actions), Buttons(arrangeLong, actions));
    };
    // The order of the rows matters. "ArrangementToolbar" names the two bars as a whole and stands
    // last, because the pointer over one of their buttons is also over the bar; placed earlier, it
    // would hide the topics of the single buttons.
    return {
        { "SelectionTool", Buttons("tbTools", { "actionSelect" }) },
        // The drop-down buttons stand in the tool bars in place of their actions.
        { "LineTool", { InBar("tbTools", "drawButton") } },
        { "RectTool", Buttons("tbTools", { "actionRectangle" }) },
        { "EllipseTool", Buttons("tbTools", { "actionEllipse" }) },
        { "PolygonTool", Buttons("tbTools", { "actionPolygon" }) },
        { "EditNodes", Buttons("tbTools", { "actionEditNodes" }) },
        { "TextTool", Buttons("tbTools", { "actionEditText" }) },
        { "MeasureTool", Buttons("tbTools", { "actionMeasure" }) },
        { "Tabs", Buttons("tbTools", { "actionAddTabs" }) },
        { "CutAway", Buttons("tbTools", { "actionScissors" }) },
        { "CreateShape", { InBar("tbTools", "shapeButton") } },
        { "DockObjects",
            Buttons(
                "tbDocking", { "actionDock_Down", "actionDock_Left", "actionDock_Right", "actionDock_Up" }) },
        { "RoundCorners",
            { InBar("tbBoolTools", "toolOptionLabel"), InBar("tbBoolTools", "toolOptionField") } },
        { "ModifierBoolean", { InBar("tbBoolTools", "booleanButton") } },
        { "ModifierOffset", Buttons("tbBoolTools", { "actionOffset" }) },
        { "ModifierWeld", Buttons("tbBoolTools", { "actionWeld_Shapes" }) },
        { "ModifierBooleanUnion", Buttons("tbBoolTools", { "actionBoolean_Tools", "actionUnion" }) },
        { "ModifierBooleanSubtract", Buttons("tbBoolTools", { "actionSubtract" }) },
        { "ModifierBooleanIntersection", Buttons("tbBoolTools", { "actionIntersection" }) },
        { "GridArray", Buttons("tbBoolTools", { "actionGrid_Array" }) },
        { "CircularArray", Buttons("tbBoolTools", { "actionCircularArray" }) },
        { "StartPoints", Buttons("tbBoolTools", { "actionStart_Points" }) },
        { "RoundCorners", Buttons("tbBoolTools", { "actionRound_Corners" }) },
        { "CutsAndLayers", { Named("dwTop") } },
        { "LaserWindow", { Named("dwBottom") } },
        { "MoveWindow", { Panel("DockState_Move") } },
        { "OperationsLibrary", { Panel("DockState_OperationsLibrary") } },
        { "LayersWindow", { Panel("DockState_LayersPanel") } },
        { "StatusBar", { Named("statusBar") } },
        { "MacrosWindow", { Panel("DockState_Macros") } },
        { "ConsoleWindow", { Panel("DockState_Console") } },
        { "ShapeProperties", { Panel("DockState_ShapeProperties") } },
        { "VariableText", { Panel("DockState_VariableText") } },
        { "ColorPalette", { Named("tbCutPalette") } },
        { "GroupUngroup", both({ "actionGroup", "actionUngroup" }) },
        { "FlipMirror",
            both({ "actionFlip_Horizontal", "actionFlip_Vertical", "actionMirror_Across_Line" }) },
        // The short bar folds the long bar's commands into one button each,
        // so it is tested with the long bar's actions too.
        { "AlignObjects",
            Join(Buttons(arrangement,
                     { "actionAlign_Centers", "actionAlign_Horizontally", "actionAlign_Vertically" }),
                both({ "actionAlign_Bottom", "actionAlign_Centers", "actionAlign_Horizontal_Centers",
                    "actionAlign_Left", "actionAlign_Right", "actionAlign_Top",
                    "actionAlign_Vertical_Centers" })) },
        { "MakeSameSize", both({ "actionMake_same_height", "actionMake_same_width" }) },
        { "Distribute",
            Join(Buttons(arrangement, { "actionDistribute_Horizontally", "actionDistribute_Vertically" }),
                both({ "actionDistribute_Horizontal_Centered", "actionDistribute_Horizontal_Spaced",
                    "actionDistribute_Vertical_Centered", "actionDistribute_Vertical_Spaced" })) },
        { "MoveToSelection",
            both({ "actionMove_Selection", "actionMove_to_Lower_Left", "actionMove_to_Lower_Right",
                "actionMove_to_Page_Center", "actionMove_to_Upper_Left", "actionMove_to_Upper_Right" }) },
        { "MoveSelectedObjects", Buttons(arrangeLong, { "actionMove_to_Laser_Position" }) },
        { "NumericEdits", { Named("tbNumericEdits") } },
        { "TextTool", { Named("tbText") } },
        { "FileManagement",
            Buttons("tbMain", { "action_New", "action_Open", "action_Save", "actionImport" }) },
        { "UndoRedo", Buttons("tbMain", { "actionUndo", "actionRedo" }) },
        { "Clipboard", Buttons("tbMain", { "actionCut", "actionCopy", "actionPaste", "actionDelete" }) },
        { "Pan", Buttons("tbMain", { "actionPan_Drag_View" }) },
        { "ZoomPage", Buttons("tbMain", { "actionZoom_to_Page" }) },
        { "ZoomInOut", Buttons("tbMain", { "actionZoom_In", "actionZoom_Out" }) },
        { "ZoomFrame", Buttons("tbMain", { "actionFrame_Selection" }) },
        { "Preview", Buttons("tbMain", { "actionPreview" }) },
        { "SettingsPreferences", Buttons("tbMain", { "actionSettingsTool" }) },
        { "DeviceSettings", Buttons("tbMain", { "actionDevice_Settings" }) },
        { "ArrangementToolbar", { Named(arrangeLong), Named(arrangement) } },
    };
}

} // namespace

const std::vector<HelpTopic>& InterfaceHelpTopics()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls cost nothing.
    static const std::vector<HelpTopic> topics = BuildTopics();
    return topics;
}
