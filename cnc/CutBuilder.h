#pragma once

#include "cnc/OP_INFO.h"
#include "cnc/PathDependencyGraph.h"
#include "core/Point2.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QSet>
#include <QString>

#include <memory>

class CutBuildReporter;
class CutRegistry;
class CutSetting;
class Cut_Cnc;
class Cut_Profile;
class PathShape;
class Protocol;
class Shape;
class ToolpathWriter;
struct CNCProjectSetup;

// Turns a project's operations into toolpaths. Runs headless: progress,
// cancel and the end-of-build questions go through a CutBuildReporter.
class CutBuilder
{
public:
    // The builder's table of per-path nodes: which path waits for which.
    using NodeTable = PathDependencyGraph;

    CutBuilder();
    ~CutBuilder();
    CutBuilder(const CutBuilder&) = delete;
    CutBuilder& operator=(const CutBuilder&) = delete;

    void SetOption(unsigned bit, bool on) { options = on ? (options | bit) : (options & ~bit); }

    // Bounds (x, y, width, height) of every toolpath point that has a position.
    QRectF GetPathBounds() const;

    // Enters one depth pass by ramping forward along the path for half the
    // depth and back to its start for the other half.
    void RampAlongPath(PathShape* path, const OP_INFO& info, const Cut_Cnc& op, int pass,
        ToolpathWriter& writer, float& currentLevel, float target, float zOffset);

    // The generators, one per operation kind; each appends toolpaths to its
    // record and reports through the operation's messages.
    void GenerateDrillOp(std::shared_ptr<OP_INFO> info);
    void GenerateDogboneOp(std::shared_ptr<OP_INFO> info, Shape* workingPath);
    void GenerateFluteOp(std::shared_ptr<OP_INFO> info);
    void GenerateProfileOp(std::shared_ptr<OP_INFO> info, bool bore);

    // Path preparation of the profile family.
    // Deletes the open paths of the working list; warns (once) when there were any.
    void DropOpenPaths(OP_INFO& info, const QString& message);
    // Removes primitives no longer than 0.0025 mm, keeping the origin tags in step.
    void DropTinySegments(QList<Shape*>& paths, QList<QList<int32_t>>* originTags);
    // Rotates offset paths to begin near the start points chosen on their sources.
    void CarryStartPoints(const QList<Shape*>& sources, QList<Shape*>& paths, float tolerance,
        QList<QList<int32_t>>* originTags);
    // One-sided offsets of a profile's open paths, appended to the working list;
    // takes and deletes the open paths.
    void OffsetOpenPaths(OP_INFO& info, Cut_Profile& op, float radius, QList<PathShape*>& openPaths,
        QHash<Shape*, Point2>& starts);
    // Tab centres of every path as distances along it, thinned so tabs never overlap.
    void CollectTabPositions(
        const Cut_Profile& op, const QList<Shape*>& paths, QHash<Shape*, QList<float>>& table);

    double arcTolerance = 4.0;
    unsigned options = 0;
    bool troubleshooterOffered = true;
    bool cancelled = false;
    bool troubleshootRequested = false;
    float fastPauseValue = 0;
    // Cleared and refilled by every generator before it orders its paths.
    NodeTable dependencies;
    QList<std::shared_ptr<OP_INFO>> results;
    QList<Shape*> jobShapes;
    bool restrictToAllowed = false;
    QSet<Shape*> allowedShapes;
    QSet<Shape*> arrayLeafShapes;
    const CNCProjectSetup* projectSetup = nullptr;
    QString warningIndent = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;");
    QMap<Shape*, Shape*> workingSources;
    QList<Shape*> ownedArrayCopies;
    Point2 currentPoint;
    // Progress and cancel of the running build; null outside Build and in
    // generators called directly (tests), which then never cancel.
    CutBuildReporter* progress = nullptr;
};
