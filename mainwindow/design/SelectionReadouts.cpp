/*
 * Writes the selection's bounds into the numeric toolbar's fields and creates the options panel of
 * the docking toolbar. Show fills the size, scale and rotation itself and leaves the position to
 * ShowPosition, which can also run alone; Clear puts the same fields back to neutral values. The
 * fields are fetched from the bar at each call, so they must exist by the time one of these runs.
 */
#include "mainwindow/design/SelectionReadouts.h"

#include "controls/NumberText.h"
#include "controls/QNumEdit.h"
#include "controls/QXYControl.h"
#include "core/Alignment.h"
#include "core/Rect2.h"
#include "mainwindow/DockOptionsPanel.h"
#include "mainwindow/ToolbarReadouts.h"
#include "mainwindow/window/NumericToolbar.h"
#include "ui/widgets/OriginWidget.h"

#include <QToolBar>

SelectionReadouts::SelectionReadouts(const NumericToolbar& bar)
    : bar(bar)
{
}

void SelectionReadouts::BuildDockOptions(QToolBar& toolbar, bool inches)
{
    dockOptions = new DockOptionsPanel(&toolbar);
    dockOptions->setObjectName(QStringLiteral("dockOptions"));
    toolbar.addWidget(dockOptions);
    dockOptions->setInches(inches);
    dockOptions->syncFromPreferences();
}

void SelectionReadouts::Show(const Rect2& bounds, const Preferences* prefs, const Point2& originOffset) const
{
    bar.SizeFields()->setValue(bounds.width, bounds.height, UnitMillimetres);
    bar.ScaleFields()->setValue(100.0f, 100.0f, UnitNone);
    ShowPosition(bounds, prefs, originOffset);
    bar.RotateField()->setValue(0.0f);
}

void SelectionReadouts::ShowPosition(
    const Rect2& bounds, const Preferences* prefs, const Point2& originOffset) const
{
    // The centre is the anchor when the bar has no origin selector.
    ALIGN_H h = ALIGN_HCENTER;
    ALIGN_V v = ALIGN_VCENTER;
    if (OriginWidget* origin = bar.Origin()) origin->alignment(h, v);
    const SelectionReadout readout = SelectionReadoutOf(bounds, h, v, prefs, originOffset);
    bar.PositionFields()->setValue(readout.position.x, readout.position.y, UnitMillimetres);
}

void SelectionReadouts::Clear() const
{
    bar.SizeFields()->setValue(0.0f, 0.0f, UnitMillimetres);
    bar.PositionFields()->setValue(0.0f, 0.0f, UnitMillimetres);
    bar.ScaleFields()->setValue(100.0f, 100.0f, UnitNone);
    bar.RotateField()->setValue(0.0f);
}
