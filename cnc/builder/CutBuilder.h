#pragma once

#include "cnc/CNCProjectSetup.h"
#include "cnc/OP_INFO.h"
#include "cnc/builder/PassGroup.h"
#include "cnc/builder/PathDependencyGraph.h"
#include "core/Point2.h"
#include "geometry/ShapePathTree.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <vector>

class ArrayShape;
class BitmapShape;
class Layer;
class ModelShape;
struct ClearedArea;
class DepthLevels;
struct PassParams;
class PathTree;
class CutBuildReporter;
class CutRegistry;
class CutSetting;
class Cut_Cnc;
class Cut_Drill;
class Cut_Profile;
class MinNode;
class PathShape;
class QJsonObject;
class Shape;
class ToolpathWriter;
// The V-carve family.
class Cut_VCarve;
class Cut_VCarveClear;
class Cut_VCarveInlayPlug;
class DepthPassList;
class MedialOffsetter;
class MedialWalker;
class cncToolDef;
struct VToolGeometry;

// Turns a project's operations into toolpaths. Runs headless: progress,
// cancel and the end-of-build questions go through a CutBuildReporter.
class CutBuilder
{
    Q_DECLARE_TR_FUNCTIONS(CutBuilder)

public:
    // The builder's table of per-path nodes: which path waits for which.
    using NodeTable = PathDependencyGraph;
    // Stands in for the generator of one operation type. workingPath is set
    // only for the types whose generator runs once per working path.
    using Generator = std::function<void(const std::shared_ptr<OP_INFO>& info, Shape* workingPath)>;

    CutBuilder();
    ~CutBuilder();
    CutBuilder(const CutBuilder&) = delete;
    CutBuilder& operator=(const CutBuilder&) = delete;

    void SetOption(unsigned bit, bool on) { options = on ? (options | bit) : (options & ~bit); }

    // Checks and generates every operation of the registry and commits the
    // results into their operations. deviceSettings are the current device's
    // settings (null without a device); only "HasATC" is read. Without a
    // reporter nothing is shown, nothing cancels, and errors still set
    // `cancelled`. Without a setup the default one is used. Appends to
    // `results`: call Reset before building again.
    void Build(CutRegistry* registry, const Point2& origin, CNCProjectSetup* setup,
        const QJsonObject* deviceSettings, CutBuildReporter* reporter);
    // Returns the builder to an empty result state.
    void Reset();
    void DeleteArrayCopies();
    // Deletes the helper objects the generators handed to ownedObjects.
    void DeleteGenerated();

    // Bounds (x, y, width, height) of every toolpath point that has a
    // position, without the leading retract of each operation; (0, 0, 0, 0)
    // when there is none.
    QRectF GetPathBounds() const;

    // "Operation #n (...) -> tool", the heading of an operation's messages.
    static QString OperationLabel(const CutSetting* op);

    bool IsShapeAllowed(Shape* shape) const;
    void AddAutoLayerShapes(CutSetting* op, QList<Shape*>& list) const;
    // Appends each array once, in first-seen order, so copies come out the same way every build.
    void CollectArrays(Shape* shape, QList<ArrayShape*>& arrays, bool walkUp) const;
    void ExpandArray(ArrayShape* array);

    // Enters one depth pass by ramping forward along the path for half the
    // depth and back to its start for the other half.
    void RampAlongPath(PathShape* path, const OP_INFO& info, const Cut_Cnc& op, int pass,
        ToolpathWriter& writer, float& currentLevel, float target, float zOffset);

    // How a drill goes down into each hole: the depth below the start, the
    // step of each peck (the whole depth in one plunge) and the bottom below
    // the stock top; not valid when a countersink's depth cannot be told.
    struct DrillDepths
    {
        float depth = 0.0f;
        float step = 0.0f;
        float bottom = 0.0f;
        bool valid = true;
    };
    static DrillDepths DrillDepthsOf(const Cut_Drill& op);

    // The generators, one per operation kind; each appends toolpaths to its
    // record and reports through the operation's messages.
    void GenerateDrillOp(std::shared_ptr<OP_INFO> info);
    void GenerateDogboneOp(std::shared_ptr<OP_INFO> info, Shape* workingPath);
    void GenerateFluteOp(std::shared_ptr<OP_INFO> info);
    void GenerateProfileOp(std::shared_ptr<OP_INFO> info, bool bore);
    // Pocket, surfacing and face; the rest pocket calls it with rest set and
    // the area its larger tool cleared (or null).
    void GeneratePocketOp(std::shared_ptr<OP_INFO> info, bool rest, ClearedArea* cleared);
    void GenerateRestPocketOp(std::shared_ptr<OP_INFO> info);
    // Relief finishing and roughing from the operation's depth-map image.
    void GenerateReliefOp(std::shared_ptr<OP_INFO> info);
    void GenerateRoughingOp(std::shared_ptr<OP_INFO> info);
    // The operation's one depth map (a model's goes to the record's temporary
    // shapes); null after a warning when it has none or more than one.
    BitmapShape* FindDepthMap(const std::shared_ptr<OP_INFO>& info);

    // V-bit work: chamfers, textures, V-carving, its clearing and inlays.
    void GenerateChamferOp(std::shared_ptr<OP_INFO> info);
    void GenerateTexturingOp(std::shared_ptr<OP_INFO> info);
    void GenerateVCarveOp(std::shared_ptr<OP_INFO> info);
    void GenerateVCarveClearOp(std::shared_ptr<OP_INFO> info);
    void GenerateVCarveInlayPocketOp(std::shared_ptr<OP_INFO> info);
    void GenerateVCarveInlayPlugOp(std::shared_ptr<OP_INFO> info);
    // The number of crossings among the paths that are world copies of design shapes.
    static int CountShapeIntersections(const QList<Shape*>& paths);
    // The V-carve core of a V-carve or an inlay pocket; clearCut is the
    // clearing operation in front of it or null. Restores cut's passDepth.
    void GenerateVCarvePaths(const std::shared_ptr<OP_INFO>& info, Cut_VCarve& cut, Cut_VCarveClear* clearCut,
        float limitDepth, bool useLimit);
    // The rings of every depth pass of one island into passes; cut is the V-carve
    // family operation whose tool and stepovers count.
    void BuildDepthPassOffsets(OP_INFO& info, Cut_VCarve& cut, MedialOffsetter& medial, float maxRadius,
        float extra, double passDepth, float depthLimit, bool ringsOnly, bool& made, int progressBase,
        int progressSpan, DepthPassList& passes);
    void EmitDepthPasses(OP_INFO& info, DepthPassList& passes, bool depthByDepth);
    void GenerateVCarveClearing(const std::shared_ptr<OP_INFO>& info, Cut_VCarveClear& clearCut,
        Cut_VCarve& partner, float limitDepth, bool useLimit);
    void GeneratePlugClearing(
        const std::shared_ptr<OP_INFO>& info, Cut_VCarveClear& clearCut, Cut_VCarveInlayPlug& plug);
    // False when the tool has no included angle. Drops open paths; fills the
    // islands (ordered from the tool position) when given.
    bool PrepareVTool(OP_INFO& info, cncToolDef& tool, VToolGeometry& geometry, ShapePathTree* islands);
    // One toolpath along the medial walk of an island at the depth each radius needs.
    void EmitVCarveSteps(OP_INFO& info, MedialWalker& walker, double tolerance, float limitRadius,
        float& deepest, bool first, bool last, const VToolGeometry& geometry);
    // What the clearing tool cannot reach of a depth-limited V-carve's flat bottom, cut with the V-bit.
    void ClearFlatRest(OP_INFO& info, Cut_VCarve& cut, const Cut_VCarveClear& clearCut,
        MedialOffsetter& medial, float limitRadius, float limitDepth, int progressBase, int progressSpan);
    void EmitFlatRestPasses(OP_INFO& info, const QList<PathShape*>& area, const QList<PathShape*>& boundary,
        float stepover, float startDepth, float limitDepth, int progressBase, int progressSpan);
    // One list of pass groups per region of area: rings a stepover apart from
    // its medial axis, chained with bounds as their link region.
    void BuildMedialPocketOffsets(OP_INFO& info, const QList<PathShape*>& area,
        const QList<PathShape*>& bounds, float stepover, bool includeBoundary, int progressBase,
        int progressSpan, std::vector<std::vector<PassGroup>>& out);
    // A profile cut with trochoidal loops, and the pocket family cleared by them.
    void GenerateTrochoidalProfileOp(std::shared_ptr<OP_INFO> info);
    void GenerateTrochoidalPocket(std::shared_ptr<OP_INFO> info);

    // The pocket family's pass generators over tool-centre regions.
    using Region = ShapePathTree::Region;
    void GenerateOffsetPasses(OP_INFO& info, ShapePathTree& regions, ClearedArea* cleared);
    void GenerateRasterPasses(OP_INFO& info, ShapePathTree& regions, bool rest, ClearedArea* cleared);
    // Cuts a rest pocket's wall outline as a profile at every depth level.
    void GenerateRestOutlinePass(OP_INFO& info, bool fromSafe, bool last, QList<PathShape*>& outline);
    // Orders outline paths inner first from the tool position and turns each
    // closed one to the operation's cut direction.
    void OrderOutlinePaths(OP_INFO& info, QList<PathShape*>& paths);

    // Area clearing shared by the pocket-like generators: in which order the
    // (region, level) pairs are cut, how rings chain into pass groups, and
    // how the pass groups of one region at one level become tool moves.
    void OrderLevelGroups(
        const DepthLevels& levels, bool depthByDepth, Point2 start, QList<const Region*>& out);
    void ChildGroups(const Region* group, const ShapePathTree& nextLevel, QList<const Region*>& out);
    // Consumes the ring tree; the rings end up in the pass groups, except
    // those without primitives, which stay with the caller. innermostFirst
    // false turns the result round (outside in).
    void ChainRings(PathTree& rings, std::vector<PassGroup>& out, double directLink, const Region& region,
        bool innermostFirst);
    void EmitLevelPasses(OP_INFO& info, ToolpathWriter& writer, std::span<PassGroup> groups,
        const Region* group, const PassParams& params);
    // The Z at which to travel from `from` in previous to `to` in next: just
    // above the floor of the deepest level whose region holds both and keeps
    // the straight move (or one through a waypoint) inside it; else the
    // retract height.
    float LinkHeight(const Region* previous, const Point2& from, const Region* next, const Point2& to,
        float threshold, const DepthLevels* levels, float scallop, Point2* waypoint, bool* found) const;
    bool FindViaPoint(const Point2& a, const Point2& b, const Region& region, bool inset, Point2& out) const;
    bool FindClearedEntry(const Point2& start, const PassParams& params, Point2& out) const;
    // Ramps down into a pass along its path, from rampStartZ (the stock top
    // with fromTop) to targetZ; currentZ follows.
    void RampEntryAlongPath(PathShape& path, const OP_INFO& info, const Cut_Cnc& op, ToolpathWriter& writer,
        float& currentZ, float rampStartZ, float targetZ, bool fromTop);
    // Rings are made before any of their points is written, and a fine
    // stepover can fill memory with them alone: every vertex of a ring
    // becomes a toolpath point, so the rings made so far must fit the
    // operation's budget. Counts the rings from `from` on into vertices;
    // false, and the budget refused, once they do not fit.
    static bool RingsFit(OP_INFO& info, const QList<PathShape*>& rings, qsizetype& from, qsizetype& vertices);
    // A fine stepover makes rings by the ten thousand: their loops look at
    // the build's cancel once in this many.
    static constexpr int RingsBetweenCancelChecks = 16;
    // Polls the build's cancel and remembers a yes; also true once the
    // operation being generated has spent its point budget.
    bool CancelRequested();
    // Whether a generator should give up on info: cancelled, or its output
    // would not fit its budget.
    bool ShouldStop(const OP_INFO& info);

    // The bound on every operation's output. A lower estimate of the points
    // an operation will make, from its shapes and settings, so that a
    // setting that cannot fit is refused before anything is generated.
    qsizetype EstimatedPoints(const OP_INFO& info) const;
    // The depth levels an operation repeats its cut at (1 for the kinds
    // that cut in one go).
    static int DepthLevelCount(const OP_INFO& info);
    // The error of an operation whose output would not fit: its name and
    // the settings that make it so large.
    QString OutputSizeMessage(const OP_INFO& info) const;
    // The points an operation's toolpaths hold.
    static qsizetype PointsOf(const OP_INFO& info);
    // A job whose operations would not fit together: the error goes to
    // refused and to every operation that takes a good part of the job, each
    // naming its own settings. estimates are the low estimates of the
    // operations not generated.
    void AddJobSizeErrors(const OP_INFO& refused, const QHash<const OP_INFO*, qsizetype>& estimates) const;
    // The error of an operation whose generator ran out of memory.
    QString OutOfMemoryMessage(const OP_INFO& info) const;

    // Path preparation of the profile family.
    // Deletes the open paths of the working list; warns (once) when there were any.
    void DropOpenPaths(OP_INFO& info, const QString& message);
    // Replaces every closed path that crosses itself by the simple loops that
    // bound its area (even-odd, as the design fills it).
    static void ResolveSelfCrossings(QList<Shape*>& paths);
    // Removes primitives no longer than 0.0025 mm, keeping the origin tags in step.
    // Given the distance the paths were offset by (positive grows), no path
    // comes nearer its source for it.
    void DropTinySegments(QList<Shape*>& paths, QList<QList<int32_t>>* originTags, float offset = 0.0f);
    // Rotates offset paths to begin near the start points chosen on their sources.
    void CarryStartPoints(const QList<Shape*>& sources, QList<Shape*>& paths, float tolerance,
        QList<QList<int32_t>>* originTags);
    // One-sided offsets of a profile's open paths, appended to the working list;
    // takes and deletes the open paths.
    void OffsetOpenPaths(OP_INFO& info, Cut_Profile& op, float radius, QList<PathShape*>& openPaths,
        QHash<Shape*, Point2>& starts);
    // Refills the dependency table from tree's containment: every path a
    // node, each contained path a dependency of the path around it.
    void DependOnContainment(const QList<PathShape*>& paths, const PathTree& tree);
    // Tab centres of every path as distances along it, thinned so tabs never overlap.
    void CollectTabPositions(
        const Cut_Profile& op, const QList<Shape*>& paths, QHash<Shape*, QList<float>>& table);

    double arcTolerance = 4.0;
    // Offsets clean up far-apart outlines group by group: the same rings,
    // and a sheet of separate parts no longer costs one sweep over all of
    // them. Off only to compare against the single run.
    bool groupDisjointOffsets = true;
    unsigned options = 0;
    // The points each operation's toolpaths may hold within Build, and all
    // of a job's operations together.
    qsizetype pointLimit = ToolpathBudget::DefaultLimit;
    qsizetype jobPointLimit = ToolpathBudget::JobLimit;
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
    // Helper objects a generator made and toolpaths may still point at (region
    // paths, centre lines); they live until the next build or Reset.
    QList<MinNode*> ownedObjects;
    Point2 currentPoint;
    // Progress and cancel of the running build; null outside Build and in
    // generators called directly (tests), which then never cancel.
    CutBuildReporter* progress = nullptr;
    // Start of the running generator's slice of the progress range; each
    // generated operation owns ProgressPerOperation units from here.
    int progressBase = 0;
    static constexpr int ProgressPerOperation = 2000;
    // The region an area-clearing generator cut last, for the lift to the
    // next; cleared before and after each such generator.
    const Region* previousGroup = nullptr;
    // Per operation type, replaces the built-in generator (tests).
    QHash<int, Generator> generatorOverrides;
    // Threads of relief sampling and of roughing's level tracing; 0 takes
    // them from the ideal thread count.
    int reliefThreads = 0;

    // Makes a new bitmap (owned by the caller) of a model's depth map on the
    // layer, with the model's transform; null when the model has none. The
    // main window installs it; without it models are not machined.
    using DepthMapBitmapMaker = BitmapShape* (*)(ModelShape* model, Layer* layer);
    static inline DepthMapBitmapMaker makeDepthMapBitmap = nullptr;

private:
    // Build's steps; a failed allocation ends the job there, never the program.
    void BuildJob(CutRegistry* registry, const Point2& origin, CNCProjectSetup* setup,
        const QJsonObject* deviceSettings, CutBuildReporter* reporter);
    // Gives an operation's toolpaths and their memory back.
    static void DropToolpaths(OP_INFO& info);
    // The settings that decide how many points an operation makes, as
    // "its Stepover (now 1.5 mm)".
    QStringList SizeSettings(const OP_INFO& info) const;

    // Number of down steps of depth in steps of step. A depth of nothing
    // (0/0) or a step that cannot divide it gives no steps rather than an
    // undefined count.
    static int StepCount(float depth, float step);
    // Primitives of the paths among shapes: the V-carve family's measure of
    // work for its progress.
    static int PrimCount(const QList<Shape*>& shapes);

    // The build's setup, or the default one outside a build.
    const CNCProjectSetup& Setup() const { return projectSetup ? *projectSetup : defaultSetup; }
    QList<Shape*> OperationShapes(CutRegistry* registry, CutSetting* op) const;
    std::shared_ptr<OP_INFO> ReuseCachedResult(std::shared_ptr<OP_INFO> fresh);
    void Generate(const std::shared_ptr<OP_INFO>& info);
    void PrependRetract(float safeZ, OP_INFO& info) const;
    void CommitResult(const std::shared_ptr<OP_INFO>& info);

    void FlattenShape(Shape* shape, QList<Shape*>& workingShapes, Shape* userLink);
    void AddWorkingShape(Shape* path, Shape* source, QList<Shape*>& workingShapes);

    // The checks answer true when they reported an error.
    bool CheckToolNumbers(const QList<CutSetting*>& ops, const QJsonObject* deviceSettings);
    void FilterBoreShapes(OP_INFO& info) const;
    bool CheckTabs(OP_INFO& info) const;
    bool CheckOperation(OP_INFO& info) const;
    void ShowBuildMessages(bool errorFound);

    CutBuildReporter* reporter = nullptr;
    // The budget of the operation being generated within Build, or null.
    const ToolpathBudget* activeBudget = nullptr;
    // Stands in for the project's setup when a build is given none.
    CNCProjectSetup defaultSetup;
    // Leaf array copies of the running build, per operation of their source.
    QHash<CutSetting*, QList<Shape*>> arrayCopyShapes;
    CutRegistry* arrayRegistry = nullptr;
};
