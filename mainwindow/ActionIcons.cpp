/*
 * Gives a window's actions their pictures from one constant table that pairs object names with
 * icon names. apply walks the table, looks each action up below the window and passes the icon
 * name to iconFor, which loads a resource drawing or asks the icon theme. The action's present
 * icon goes along as the fallback, so a name the theme lacks leaves that action looking as before.
 * The actions must exist and have their object names before apply runs, since later ones are not
 * picked up.
 */
#include "mainwindow/ActionIcons.h"

#include <QAction>
#include <QLatin1String>
#include <QObject>

namespace {

// Checkable drawing tools keep their own Off/On pairs: a theme icon has no "On" picture.
constexpr ActionIcons::Entry Table[] = {
    {"action_New", "document-new"},
    {"action_Open", "document-open"},
    {"action_Save", "document-save"},
    {"actionSave_As", "document-save-as"},
    {"actionSave_As_Template", "document-save-as-template"},
    {"actionExit", "application-exit"},
    {"actionNew_Window", "window-new"},
    {"actionPrint", "document-print"},
    {"actionImport", "document-import"},
    {"actionExport", "document-export"},
    {"actionOpen_prefs_folder", "document-open-folder"},
    {"actionLoad_Prefs_Backup", "document-revert"},
    {"actionEdit_Hotkeys", "configure-shortcuts"},
    {"actionUndo", "edit-undo"},
    {"actionRedo", "edit-redo"},
    {"actionUndo_History", "view-history"},
    {"actionCut", "edit-cut"},
    {"actionCopy", "edit-copy"},
    {"actionDuplicate", "edit-duplicate"},
    {"actionPaste", "edit-paste"},
    {"actionPaste_in_place", "edit-paste-in-place"},
    {"actionDelete", "edit-delete"},
    {"actionSelect_All", "edit-select-all"},
    {"actionInvert_Selection", "edit-select-invert"},
    {"actionConvert_to_Path", "object-to-path"},
    {"actionReverse_Shape_Direction", "path-reverse"},
    {"actionReduce_Curves_and_Lines", "path-simplify"},
    {"actionBreak_apart", "path-break-apart"},
    {"actionZoom_In", "zoom-in"},
    {"actionZoom_Out", "zoom-out"},
    {"actionZoom_to_Page", "zoom-fit-page"},
    {"actionPreview", "document-preview"},
    {"actionSettingsTool", "configure"},
    {"actionAlign_Left", "align-horizontal-left"},
    {"actionAlign_Right", "align-horizontal-right"},
    {"actionAlign_Top", "align-vertical-top"},
    {"actionAlign_Bottom", "align-vertical-bottom"},
    {"actionAlign_Horizontal_Centers", "align-horizontal-center"},
    {"actionAlign_Vertical_Centers", "align-vertical-center"},
    {"actionDistribute_Horizontal_Spaced", "distribute-horizontal-gaps"},
    {"actionDistribute_Horizontal_Centered", "distribute-horizontal-center"},
    {"actionDistribute_Vertical_Spaced", "distribute-vertical-gaps"},
    {"actionDistribute_Vertical_Centered", "distribute-vertical-center"},
    {"actionFlip_Horizontal", "object-flip-horizontal"},
    {"actionFlip_Vertical", "object-flip-vertical"},
    {"actionRotate_90_Clockwise", "object-rotate-right"},
    {"actionRotate_90_Counter_Clockwise", "object-rotate-left"},
    {"actionUnion", "path-union"},
    {"actionSubtract", "path-difference"},
    {"actionIntersection", "path-intersection"},
    {"actionGroup", "object-group"},
    {"actionUngroup", "object-ungroup"},
    {"actionLock_Selected_Shapes", "object-locked"},
    {"actionUnlock_Selected_Shapes", "object-unlocked"},
    {"actionPush_to_front", "object-order-front"},
    {"actionPush_to_back", "object-order-back"},
    {"actionPush_forward_in_draw_order", "object-order-raise"},
    {"actionPush_backward_in_draw_order", "object-order-lower"},
    {"actionMove_Selection", "transform-move"},
    {"actionOnline_Documentation", "help-contents"},
    {"actionPDF_Documentation_Link", "application-pdf"},
    {"actionOnline_Video_Tutorials", "internet-web-browser"},
    {"actionGenerate_Support_Data", "documentinfo"},
    {"actionSupport_Forum", "system-users"},
    {"actionSubmit_Feature_Request", "help-feedback"},
    {"actionCheck_for_Updates", "system-software-update"},
    {"actionReport_a_Bug", "tools-report-bug"},
    {"actionCamera_Chooser", "camera-web"},
    {"actionRefresh_Image", "view-refresh"},
    {"actionStartLaser", "media-playback-start"},
    {"actionPause_Laser", "media-playback-pause"},
    {"actionStop_Laser", "media-playback-stop"},
    {"actionHome_Laser", "go-home"},
    {"actionSend_to_Laser", "document-send"},
    {"actionFrame_Laser", ":/res/icons/frame-job.png"},
    {"actionRubber_Band_Frame_Laser", ":/res/icons/frame-rubber-band.png"},
    {"actionGo_to_User_Origin", ":/res/icons/user-origin.png"},
    {"actionCenter_Finder", ":/res/icons/center-finder.png"},
    {"actionMove_Laser_to_Selection_Center", ":/res/icons/head-to-center.png"},
    {"actionMove_Laser_to_Upper_Left_of_Selection", ":/res/icons/head-to-upper-left.png"},
    {"actionMove_Laser_to_Upper_Right_of_Selection", ":/res/icons/head-to-upper-right.png"},
    {"actionMove_Laser_to_Lower_Left_of_Selection", ":/res/icons/head-to-lower-left.png"},
    {"actionMove_Laser_to_Lower_Right_of_Selection", ":/res/icons/head-to-lower-right.png"},
    {"actionMove_Laser_to_Top_of_Selection", ":/res/icons/head-to-top.png"},
    {"actionMove_Laser_to_Bottom_of_Selection", ":/res/icons/head-to-bottom.png"},
    {"actionMove_Laser_to_Left_of_Selection", ":/res/icons/head-to-left.png"},
    {"actionMove_Laser_to_Right_of_Selection", ":/res/icons/head-to-right.png"},
    {"actionCapture_Camera_Image", "camera-photo"},
    {"actEditVendorBundle", "document-edit"},
};

} // namespace

// The span views the constant array in place, so nothing is copied and it stays valid for the life
// of the program. The strings are literals that live as long, so a caller may keep the pointers.
std::span<const ActionIcons::Entry> ActionIcons::table()
{
    return Table;
}

// Chooses the source by the spelling of the name alone. For example, ":/res/icons/frame-job.png"
// begins with ":/" and is opened as a resource, while "document-new" does not and goes to the
// theme. The fallback plays a part in the theme case only.
QIcon ActionIcons::iconFor(const char* icon, const QIcon& fallback)
{
    const QLatin1String name(icon);
    if (name.startsWith(QLatin1String(":/")))
        return QIcon(QString(name));
    return QIcon::fromTheme(QString(name), fallback);
}

// Can run again on the same window, but the fallback is then the icon the action has by that time:
// once a run has replaced the form's picture, a later miss does not bring it back. The window must
// not be null.
void ActionIcons::apply(QObject* window)
{
    for (const Entry& entry : Table) {
        // findChild searches the whole tree below the window, not just its direct children, and
        // matches type and name together, so a menu of the same name is passed over. Names must
        // agree exactly, capitals included: renaming an action in the form needs the same change
        // in the table.
        auto* action = window->findChild<QAction*>(QLatin1String(entry.action));
        // An entry without its action is skipped without a message, so the table may list commands
        // that a given window does not have.
        if (action)
            action->setIcon(iconFor(entry.icon, action->icon()));
    }
}
