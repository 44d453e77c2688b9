#pragma once

#include <QList>

class KXFont;
class Shape;
class ShapeSelection;

// What the steps need of the open project's page lists. The project sits
// above the history in the library order, so it implements this and
// publishes itself while it is the application's project.
class UndoShapeHost
{
public:
    virtual ~UndoShapeHost();

    virtual void AddShape(Shape* shape, bool countReferences) = 0;
    virtual void RemoveShape(Shape* shape, bool releaseReferences) = 0;
    // A null anchor puts the shape at the head of the current page.
    virtual void InsertShapeAfter(Shape* shape, bool countReferences, Shape* anchor) = 0;
    virtual void InsertShapeOnPage(Shape* shape, bool countReferences, int page, bool front, Shape* anchor)
        = 0;
    virtual void RemoveShapeFromPage(Shape* shape, bool releaseReferences, int page) = 0;
    // Takes the shape off its page, releasing what it counted there, when it
    // leaves without an undo step of its own (a preview, a new text): a step
    // that remembers it as the shape to put another one back after finds
    // the shape's predecessor of this moment instead.
    virtual void RemoveShapeWithoutStep(Shape* shape) { RemoveShape(shape, true); }
    virtual bool HasShape(const Shape* shape) const = 0;
    // Leaves in the list, in order, only the shapes that HasShape holds.
    virtual void KeepShapesInProject(QList<Shape*>& shapes) const;
    virtual Shape* FirstShapeOfCurrentPage() const = 0;
    virtual Shape* LastShapeOfCurrentPage() const = 0;
    virtual int CurrentPageIndex() const = 0;
    virtual void LinkShapes(Shape* shape, Shape* partner) = 0;
    virtual void UnlinkShape(Shape* shape) = 0;

    static UndoShapeHost* Current();
    static void SetCurrent(UndoShapeHost* host);
};

// The design view's selection as the main window keeps it. SetSelection
// replaces it, updates the selected bits and announces the change. The
// main window also answers the few other calls that steps make of it; a
// host that has no such part keeps the defaults, which do nothing.
class UndoSelectionHost
{
public:
    virtual ~UndoSelectionHost();

    virtual ShapeSelection& Selection() = 0;
    virtual void SetSelection(const QList<Shape*>& shapes) = 0;

    // Ends an edit in progress in the design view before pages change.
    virtual void FinishViewEdit() { }
    // The layer new shapes go to, as the layer buttons show it.
    virtual void SetCurrentLayer(int index) { (void)index; }
    // Switches the design view's tool (1 selection, 27 tangent circles).
    virtual void SetToolMode(int mode) { (void)mode; }
    // The font the text tool starts new texts with.
    virtual void SetCurrentTextFont(const KXFont& font) { (void)font; }

    static UndoSelectionHost* Current();
    static void SetCurrent(UndoSelectionHost* host);
};
