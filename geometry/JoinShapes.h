#pragma once

#include "geometry/ProgressSource.h"

#include <QList>
#include <QSet>

#include <functional>
#include <memory>

class Shape;
class ShapeCommandUndo;

// Joins open paths whose ends meet within a tolerance into longer paths, and
// closes the paths whose own ends then meet. A caller sets the flags and the
// tolerance, gives the shapes, runs the job once and then either lets it
// record the change as one undo group or takes the result list itself.
// Positions and directions are world coordinates; joined paths are made in
// world coordinates and, when recorded, placed into the inputs' common group.
// Runs on the GUI thread.
class JoinShapes
{
public:
    JoinShapes();
    ~JoinShapes();
    JoinShapes(const JoinShapes&) = delete;
    JoinShapes& operator=(const JoinShapes&) = delete;

    void setShapes(const QList<Shape*>& list);

    // False when the user cancelled: then the project is unchanged and the
    // paths made so far are gone. After a run with createUndo off, result
    // holds the output (null entries to skip) and the caller owns its
    // non-null entries; the consumed inputs have been deleted.
    bool Run();

    // One greedy pass over the list; out receives it with the joined paths in
    // place and null where a path was joined into another. False on cancel.
    bool JoinPass(QList<Shape*> list, int progressOffset, QList<Shape*>& out);

    bool showProgress = true;
    bool createUndo = true;
    float tolerance = 0.25f;
    QList<Shape*> shapes; // not owned
    QList<Shape*> result;
    std::unique_ptr<ProgressTask> progressDialog;
    QSet<Shape*> created; // owned until handed over
    QSet<Shape*> consumed; // inputs that became part of a joined path

    // Where the undo group goes (createUndo needs it) and where the progress
    // dialogs come from; neither is owned.
    ShapeCommandUndo* undo = nullptr;
    ProgressSource* progressSource = nullptr;
    // The least time between two progress updates of a pass (ms).
    int progressInterval = 200;
    // Told of the work the passes do as they go, in steps of about a node
    // walked or copied; false stops the job as Cancel does. An import spends
    // it from its budget.
    std::function<bool(qint64 steps)> spend;

private:
    bool Spend(qint64 steps);
};

// Finds the shapes of the list that coincide, within the tolerance, with an
// earlier one (by sorted bounds): duplicates[k] repeats masters[k]. A master
// may have several duplicates; a duplicate is never a master. With a source,
// shows an uncancellable "Comparing shapes..." task.
void FindDuplicateShapes(const QList<Shape*>& list, float tolerance, QList<Shape*>& duplicates,
    QList<Shape*>& masters, ProgressSource* progress);
