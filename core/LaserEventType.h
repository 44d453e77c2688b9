#pragma once

// Application event types addressed to the main window. The numbers cross the
// interface, so senders and the receiver always name them through this enum.
enum LaserEventType : unsigned
{
    LE_REDRAW = 1001,
    LE_VIEW_OPTIONS = 1002,
    LE_UNITS_CHANGED = 1003,
    LE_SAVE_INSTANCE_OPTIONS = 1004,
    LE_TOOL_NOTIFY = 1005,
    LE_SHAPES_EDITED = 1006,
    LE_UNDO_CHANGED = 1007,
    LE_UNDO_APPLIED = 1008,
    LE_PROJECT_REPLACED = 1009,
    LE_PROJECT_MODIFIED = 1010,
    LE_PROJECT_MODIFIED_NOREDRAW = 1012,
    LE_SELECTION_CHANGED = 1013,
    LE_SHAPES_CHANGED = 1014,
    LE_LAYERS_CHANGED = 1015,
    LE_OPERATION_CHANGED = 1017, // arg: the operation
    LE_DEVICES_CHANGED = 1019,
    LE_FOCUS_VIEW = 1020,
    LE_PROJECT_MODIFIED_QUIET = 1023,
    LE_SELECT_TOOL = 1024,
    LE_JOB_COMPLETED = 1025,
    LE_SAVE_PREFS = 1026,
    LE_MACHINE_MOVED = 1027,
    LE_LAYER_CHANGED = 1028, // arg: the layer
    LE_REDRAW2 = 1029,
    LE_FIT_WORKAREA = 1030,
    LE_PREFS_RELOAD = 1031,
    LE_FEEDER = 1033,
    LE_SELECT_LAYER_SHAPES = 1036,
    LE_RESET_DEVICE = 1039,
    LE_LASER_SOURCE_CHANGED = 1042, // the receiver needs do nothing
    LE_OPERATIONS_RELOAD = 1044,
    LE_OPERATION_ADDED = 1045, // arg: the operation
    LE_OPERATION_REMOVED = 1046, // arg: the operation
    LE_PORT_CHANGED = 1047, // arg: the port
    LE_LAYER_SELECTED = 1048,
    LE_OPEN_TROUBLESHOOTER = 1049,
    // Always a LaserEvent_Arg, arg null when there is no sending object: the
    // receiver reads arg for this type unconditionally.
    LE_TOOL_SETTINGS_CHANGED = 1050,
    LE_TOOL_STATE_CHANGED = 1051, // arg: the sending object
    LE_CONTROL_UNITS_CHANGED = 1052,
};
