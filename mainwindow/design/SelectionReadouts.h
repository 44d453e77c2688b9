#pragma once

class DockOptionsPanel;
class NumericToolbar;
class Preferences;
class QToolBar;
struct Point2;
struct Rect2;

// The numeric toolbar's read-outs of the selection (size, position at the
// origin selector's anchor, scale and rotation) and the docking toolbar's
// options panel. The fields are the toolbar's; until the panel is built
// DockOptions is null.
class SelectionReadouts
{
public:
    explicit SelectionReadouts(const NumericToolbar& bar);

    // The panel "dockOptions" on the docking toolbar, showing the
    // preferences in the design units.
    void BuildDockOptions(QToolBar& toolbar, bool inches);
    DockOptionsPanel* DockOptions() const { return dockOptions; }

    // The fields for the selection's bounds: its size, its position, 100 %
    // and no rotation.
    void Show(const Rect2& bounds, const Preferences* prefs, const Point2& originOffset) const;
    // The position fields at the origin selector's anchor of the bounds.
    void ShowPosition(const Rect2& bounds, const Preferences* prefs, const Point2& originOffset) const;
    // Without a selection: nothing of the shapes of a project that is gone.
    void Clear() const;

private:
    const NumericToolbar& bar;
    DockOptionsPanel* dockOptions = nullptr;
};
