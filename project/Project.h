#pragma once

#include "core/Point2.h"
#include "project/FeederPrefs.h"
#include "project/PageSetup.h"
#include "project/ProjectBitmapTable.h"
#include "project/UiPrefs.h"
#include "shapes/FiniteGeometry.h"
#include "shapes/SharedPathTable.h"
#include "shapes/bitmap/PictureBudget.h"
#include "undo/UndoShapeHost.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class BitmapShape;
class GroupModelShape;
class GroupShape;
class ModelShape;
class Layer;
class MinList;
class QFont;
struct GantryRotaryConfig;
class PathShape;
class ProjectPage;
class QIODevice;
class QXmlStreamReader;
class QXmlStreamWriter;
class Shape;
class TextShape;
class QXmlStreamAttributes;
class XmlPullReader;
struct Rect2;

// The open project. Its pages hold the shapes; it publishes itself to the
// undo steps while it is the application's project.
class Project : public UndoShapeHost
{
public:
    Project();
    ~Project() override;
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // Makes this the application's project (and the undo steps' host).
    void MakeCurrent();
    // While one lives, shapes that ask for their project without naming one
    // (a bitmap for its image table) reach the given project: the readers
    // open one, so that what they read joins the project it is read into,
    // which need not be the application's yet.
    class ReadScope
    {
    public:
        explicit ReadScope(Project* project);
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        Project* previous;
    };

    ProjectPage* AddPage();
    int PageCount() const { return int(pages.size()); }
    ProjectPage* Page(int index) const;
    ProjectPage* CurrentPage() const { return Page(currentPage); }
    // The page whose list holds the shape at top level, or -1.
    int PageOf(const Shape* shape) const;

    void AddShape(Shape* shape, bool countReferences) override;
    void RemoveShape(Shape* shape, bool releaseReferences) override;
    void InsertShapeAfter(Shape* shape, bool countReferences, Shape* anchor) override;
    void InsertShapeOnPage(Shape* shape, bool countReferences, int page, bool front, Shape* anchor) override;
    void RemoveShapeFromPage(Shape* shape, bool releaseReferences, int page) override;
    void RemoveShapeWithoutStep(Shape* shape) override;
    bool HasShape(const Shape* shape) const override;
    void KeepShapesInProject(QList<Shape*>& shapes) const override;
    Shape* FirstShapeOfCurrentPage() const override;
    Shape* LastShapeOfCurrentPage() const override;
    int CurrentPageIndex() const override { return currentPage; }
    void LinkShapes(Shape* shape, Shape* partner) override;
    void UnlinkShape(Shape* shape) override;
    Shape* LinkedShape(const Shape* shape) const;

    Shape* LinkedShapeOf(const Shape* shape) const { return LinkedShape(shape); }

    // Queries on the current page; empty when it does not exist.
    int CountPageShapes() const;
    void ListCurrentPageShapes(QList<Shape*>& out, bool includeGroups) const;
    void ListAllPageShapes(QList<Shape*>& out, bool includeGroups) const;
    void CollectCurrentPageShapes(QSet<Shape*>& out) const;
    bool ShapesInRect(const Rect2& rect, QList<Shape*>& out, bool includeHidden) const;
    bool ShapesCrossingRect(const Rect2& rect, QList<Shape*>& out, bool includeHidden) const;
    bool ShapesAtPoint(
        const Point2& p, float tolerance, QList<Shape*>& out, bool includeHidden, bool firstOnly) const;
    // A shape of the current page (group members included) assigned to an
    // operation that machines the inside of its closed outline (pockets,
    // V-carves, inlays) whose interior holds the point. The layers are
    // searched upwards from layerIndex; on a layer the topmost shape wins.
    // layerIndex becomes the found shape's layer; null when there is none.
    Shape* PickFilledAt(const Point2& p, int& layerIndex, bool includeHidden) const;
    // Whether the operation kind machines the inside of an outline.
    static bool IsFillingOperationType(int type);

    void SetNotes(const QString& text) { notes = text; }
    void SetShowNotesOnLoad(int show) { showNotesOnLoad = show; }

    // Reads only the root element's version and device; leaves the outputs
    // alone when the device holds no element at all.
    static void ReadHeader(QIODevice* device, QString& appVersion, QString& deviceName);
    // Three dot-separated numbers each, compared as numbers.
    static bool VersionAtLeast(const QString& version, const QString& minimum);

    // Geometry sharing between paths through the two tables.
    void ShareShapeGeometry(PathShape* path);
    void ShareCurrentPageGeometry();
    // Shares the current page's geometry and numbers the stored lists.
    void PrepareGeometryForWrite();
    // The same for the listed shapes only (group members included).
    void ShareShapesGeometry(const QList<Shape*>& shapes);
    // Sharing on: the current page's paths and stored text outlines join the
    // tables, and paths read later are shared. Off: the tables are emptied.
    void SetSharedPathData(bool on);
    // Empties a table. Each of its maps is cleared in place while the table
    // is its only user and otherwise let go of; paths that still hold lists
    // of the table keep their content.
    static void ClearSharedPathTable(SharedPrimTable& table);
    static void ClearSharedPathTable(SharedVertTable& table);
    // Numbers a table's stored lists 0, 1, ... for the next write.
    static void AssignGeometryIds(SharedPrimTable& table);
    static void AssignGeometryIds(SharedVertTable& table);
    // The key's stored list has another holder besides the table (or no
    // data at all); false for a key the table does not hold.
    static bool IsSharedGeometry(const SharedPrimTable& table, const QByteArray& key);
    static bool IsSharedGeometry(const SharedVertTable& table, const QByteArray& key);

    // Shapes with an outline on the layer, a group's leaves tested in its place.
    void ShapesOnLayer(QList<Shape*>& out, const Layer* layer) const;
    // The current page's shapes on the layer, in depth-first order: a group
    // whose plain shapes all lie on the layer is taken whole, any other group
    // is entered; containers other than groups are passed over. Shapes taken
    // from inside a group are also listed in grouped (emptied first).
    QList<Shape*> CurrentPageShapesOnLayer(const Layer* layer, QList<Shape*>* grouped = nullptr) const;
    // Forgets the links of a used shape and, for a group, of its members.
    void UnlinkShapeTree(Shape* shape);
    // The font as the shape element stores it: family and nine numbers, then ",0".
    static QString FontDescription(const QFont& font);
    // A loaded project drawn under other mirror flags than the preferences'
    // is flipped about the centre of the current page's shapes.
    void AdaptMirrorToPreferences();
    // The text outline paths read from a file follow the preferences' mirror flags.
    void MirrorTextPaths();

    // No shapes on any page, no notes, never modified and never saved or loaded.
    bool IsEmpty() const;
    // False for an index outside the pages.
    bool IsPageModified(int index) const;

    // One shape element. A text without text is not written, a group is
    // whatever it holds; ReadShape returns null for an element that gives no usable
    // shape and leaves the reader on the element's end.
    // Groups nested deeper than MaxGroupDepth are left out with a warning;
    // members of groups nested deeper than MaxIndentedGroupDepth are written
    // without line breaks, so that the file grows linearly with the depth.
    void WriteShape(
        Shape* shape, QXmlStreamWriter& writer, const QString& elementName, int version, bool share);
    Shape* ReadShape(XmlPullReader& reader, GroupShape* parent);
    void ReadGroupChildren(XmlPullReader& reader, GroupShape* group);
    // The "BackupPath" child of a text and the "LogoPath" child of a bar
    // code; skipped for any other shape.
    void ReadTextPathChild(XmlPullReader& reader, Shape* shape);
    void ReadLogoPath(XmlPullReader& reader, Shape* shape);
    // One "Mesh" of a model group: appended to the group, or read and
    // discarded without one.
    void ReadMesh(QXmlStreamReader& reader, GroupModelShape* group);
    // Bitmaps share their images through the table while this is on.
    static bool KeepImagesPreference();
    static constexpr int MaxGroupDepth = 256;
    static constexpr int MaxIndentedGroupDepth = 16;
    // Empties the numbering of a document write.
    void BeginShapeWrite();

    // Shape references and array memberships through IDs: numbered before a
    // write, collected while reading and resolved once everything is read.
    void AssignShapeIds();
    // Forgets the numbers of referenced shapes and the references still
    // waiting for their shape.
    void ClearShapeReferences();
    void AssignArrayIds();
    void AddPendingReference(Shape* shape, qint32 id);
    void ClearArrayTables();
    // "UsedByShape" / "UsesShape": pairs the shape with the earlier one of
    // the same number, or waits for a later one.
    void ReadPairAttribute(Shape* shape, int number);
    Shape* FindPendingPair(int number) const;
    void ClearPairTables();
    void ResolveReferences();
    void ResolvePairLinks(MinList& shapes);
    void ResolveArrays();
    // Files of versions before per-operation tab switches: operations of
    // shapes that carry tabs get their tabs switched on.
    void UpgradeTabs();
    // Every layer a save must carry.
    void WriteLayers(QXmlStreamWriter& writer) const;

    // The project document. Save prepares the tables and writes; Write stops
    // at the first writer error and gives false. Load fails for a root of
    // another name and for a document that is not well-formed XML: then
    // nothing is read, and LoadError names the fault with its line and column.
    bool Save(QIODevice* device, int version, const QString& device_);
    // Saves into a file beside the path that replaces it only once complete
    // and on disk: a failed or interrupted save leaves the previous file as
    // it was, a good one keeps it as "<path>.old" (SafeFileWriter, as the
    // window's saves). error receives the reason of a failure.
    bool Save(const QString& path, int version, const QString& device_, QString* error = nullptr);
    bool Write(QIODevice* device);
    bool Load(QIODevice* device);
    // The checks Load makes before it takes anything, without reading into a
    // project: false, with the reason where there is one, for a document that
    // Load refuses.
    static bool CheckDocument(QIODevice* device, QString* error = nullptr);
    bool Read(XmlPullReader& reader);
    QString LoadError() const { return loadError; }

    // Shapes documents: a list of shapes without pages, layers or
    // operations, as the clipboard and the art library keep them.
    // WriteShapeList writes top-level shapes of this project. The readers
    // take a shapes document or a project document (also of the product
    // family) and give false only for a missing root or one of another name:
    // ReadShapeList adds the top-level shapes to the current page (later
    // pages of a project become groups), ReadShapeGroups page by page.
    void WriteShapeList(QIODevice* device, const QList<Shape*>& shapes);
    bool ReadShapeList(QIODevice* device, bool countReferences);
    bool ReadShapeGroups(QIODevice* device);
    // The shapes the last read left out for coordinates past what a design
    // can hold; their warning is in ProjectLoadWarnings too.
    const DroppedGeometry& DroppedOnRead() const { return droppedOnRead; }
    // The warning of the last read about the texts it left out, laid out
    // past what its texts may hold; empty when it kept them all.
    const QString& TextsLeftOutOnRead() const { return textsLeftOut; }
    // The clipboard format of a shapes document.
    static const QString ShapeListMimeType;

    // The pocketed shape under p on the current page: the closed shape on
    // the highest layer above layerFloor whose first operation is a pocket
    // (a group stands for its members); raises layerFloor to its layer.
    Shape* PocketShapeAt(const Point2& p, int& layerFloor, bool includeHidden) const;

    // Elements owned by the operation and setup subsystems, wired by the
    // application: the CNC setup after the header, the operations and
    // link chains after the pages, and a reader for any top-level element
    // this class does not know (true when it consumed the element).
    std::function<void(QXmlStreamWriter&)> writeSettingsElements;
    std::function<void(QXmlStreamWriter&)> writeOperationElements;
    std::function<bool(QXmlStreamReader&)> readOtherElement;
    // Runs before anything of a document is read.
    std::function<void()> beginRead;
    // Runs once all elements are read and the shape references are
    // resolved, before the tab upgrade and the choice of the current page.
    std::function<void()> finishRead;
    // A gantry rotary group read while the device keeps rotary settings with
    // its projects; the protocol side takes it and may set rotarySettingChanged.
    std::function<void(const GantryRotaryConfig&)> applyGantryRotary;

    // Shapes that left a page without an undo step, each with the shape that
    // preceded it then (null: it was first): an anchor that is on no page
    // stands for its predecessor.
    QHash<const Shape*, Shape*> standIns;
    QHash<const Shape*, qint32> cutIndexOfShape;
    QHash<qint32, Shape*> shapeOfCutIndex;
    qint32 nextCutIndex = 0;
    QHash<const Shape*, qint32> idOfShape;
    QHash<qint32, Shape*> shapeOfId;
    QHash<qint32, QList<Prim>> primitivesById;
    QHash<qint32, QList<Vert>> verticesById;
    QHash<Shape*, qint32> pendingReferences;
    QHash<Shape*, qint32> arrayIds;
    QHash<qint32, QList<Shape*>> arraySources;
    QList<Shape*> textPathsToMirror;
    ProjectBitmapTable bitmapTable;
    bool imagesForced = false;
    // Depth base images of models: the digests whose data the current write
    // has written, and the images the current read has met, by digest.
    QSet<QString> writtenDepthBases;
    QHash<QString, QImage> loadedDepthBases;
    // The pictures the current read decoded, by their encoded bytes, and
    // the bound they share.
    QHash<QByteArray, std::shared_ptr<const BitmapShape>> picturesRead;
    PictureBudget picturesBudget;
    // What the pictures of one document may hold together; 0 is the bound
    // every picture has (PictureBudget). Tests lower it.
    qint64 pictureBound = 0;
    bool rotarySettingChanged = false;
    qint32 shapeSerial = 0;
    // Groups open around the shape being read.
    int groupReadDepth = 0;
    QString loadError;
    DroppedGeometry droppedOnRead;
    QString textsLeftOut;

    SharedPrimTable primitiveTable;
    SharedVertTable vertexTable;
    bool shareGeometry = false;

    UiPrefs uiPrefs;
    FeederPrefs feederPrefs;
    // Whether "UIPrefs" carries the selection and job-origin settings; the
    // application sets these from the preferences before a save.
    bool saveSelectionPrefs = false;
    bool saveJobOriginPrefs = false;

    qint32 formatVersion = 0;
    QString fileName;
    QByteArray lastSendName;
    bool askForSendName = true;
    bool mirrorGiven = false;
    bool mirrorX = false;
    bool mirrorY = false;
    float materialHeight = 0.0f;
    bool writeAllLayers = false;
    QByteArray thumbnailPng;
    QString notes;
    QString appVersion;
    QString deviceName;
    qint32 showNotesOnLoad = 0;

    // Page list. Indexes outside the page range are ignored.
    int AppendPage();
    int InsertNewPage(int index);
    void InsertPage(int index, ProjectPage* page);
    // The caller owns the returned page; null for an invalid index.
    ProjectPage* TakePage(int index);
    void RemovePage(int index);
    void MovePage(int from, int to);
    int DuplicatePage(int index);
    void SetPageName(int index, const QString& name);
    QString PageName(int index) const;
    QString PageStoredName(int index) const;
    QString UniquePageName(const QString& name) const;
    const QByteArray& PageThumbnail(int index) const;
    void MarkPageModified(int index);
    int NextStaleThumbnailPage(int start) const;

    // Thumbnails of the current page (256 pixels, for the file) and of one
    // page; RenderPageThumbnail is false for an invalid index.
    void UpdateProjectThumbnail();
    bool RenderPageThumbnail(int index, int size);

    // Page setups.
    PageSetup GetBaseSetup() const { return baseSetup; }
    void SetBaseSetup(const PageSetup& setup);
    PageSetup GetPageSetup(int index) const;
    bool PageHasOwnSetup(int index) const;
    void SetPageSetupAt(int index, const PageSetup& setup);
    void ResetPageSetup(int index);
    void SyncPageSetupsWithBase();
    void LoadPageSetup();

    void SetCurrentPage(int index);
    void SaveCurrentPageState();

    // The workpiece origin on the current page's stock, by the setup's
    // origin code: 1 (W, 0), 2 (W/2, H/2), 3 (0, H), 4 (W, H), else (0, 0).
    Point2 GetOriginOffset() const;
    int OriginType() const;
    // Makes the variable texts and bar codes of the current page build their
    // outlines again, so that they follow EvaluateVariableText and the
    // current date, serial and merge row.
    void RefreshVariableShapes();

    PageSetup baseSetup;
    // Wired by the application: the CNC setup and the operations take the
    // current page's setup; the design view gives and shows the page's view.
    std::function<void(const PageSetup&)> applyPageSetup;
    std::function<QRectF()> visibleSceneRect;
    std::function<void(const QRectF&)> showViewRect;
    const ProjectPage* currentPageShapes = nullptr;

    QList<ProjectPage*> pages;
    int currentPage = 0;
    bool modified = false;
    // Grows with every change of a page's shape list; caches of the pages'
    // contents compare it.
    quint64 revision = 0;

private:
    // Writes the shape's element up to its children; a group is left open
    // inside its "Children" (true), any other shape is closed.
    bool WriteShapeStart(
        Shape* shape, QXmlStreamWriter& writer, const QString& elementName, int version, bool share);
    // The attributes and early children of the shape kinds other than
    // paths and groups.
    void WriteShapeContent(Shape* shape, QXmlStreamWriter& writer, int version);
    // How the content of an element was read: usable, failed (the shape is
    // dropped once the element is read) or given up (the rest is skipped).
    enum class ContentRead
    {
        Read,
        Failed,
        GivenUp,
    };
    ContentRead ReadShapeContent(
        Shape* shape, const QXmlStreamAttributes& attributes, bool hasArrayId, qint64 line);
    void WriteBitmapContent(BitmapShape* bitmap, QXmlStreamWriter& writer, int version);
    ContentRead ReadBitmapContent(BitmapShape* bitmap, const QXmlStreamAttributes& attributes, qint64 line);
    // The picture of a bitmap's "Data": decoded, shared with an earlier
    // bitmap of the same bytes, or left out (with a warning) past the bound
    // the document's pictures share.
    enum class PictureLoad
    {
        Loaded,
        Failed,
        OverBound,
    };
    PictureLoad LoadBitmapData(BitmapShape* bitmap, const QByteArray& bytes, qint64 line);
    // False when the bitmap holds no image to show; repairs its transform.
    bool FinishBitmap(BitmapShape* bitmap, qint64 line);
    void WriteModelAttributes(ModelShape* model, QXmlStreamWriter& writer);
    void WriteModelChildren(ModelShape* model, QXmlStreamWriter& writer);
    void ReadModelAttributes(ModelShape* model, const QXmlStreamAttributes& attributes);
    // A child of a model element; false for a name the model does not know.
    bool ReadModelChild(QXmlStreamReader& reader, ModelShape* model);
    void FinishModel(ModelShape* model, const QXmlStreamAttributes& attributes);
    // Layout settings, mirror correction and sharing once a text's children are read.
    void FinishText(TextShape* text);
    // Every text of the pages laid out once the document's shapes and their
    // links are read, before anything takes them; documentBytes: the size
    // of the document. The texts past the bound are left out with
    // DiscardReadShapes.
    void LayOutReadTexts(qint64 documentBytes);
    // Takes a shape read as another shape's own part (and its members) out
    // of the reference, pair, link and array tables; with releaseOpIndex also
    // out of the operation numbers.
    void ForgetOwnedShape(Shape* shape, bool releaseOpIndex);
    // The same for shapes that go, the tables walked once for all of them.
    void ForgetReadShapes(const QList<Shape*>& shapes, bool releaseOpIndex);
    // Leaves out shapes the reader cannot use (LeaveOutShapes: out of their
    // groups, unhooked from the shapes that name them, uncounted, deleted),
    // with every table entry they made.
    void DiscardReadShape(Shape* shape);
    void DiscardReadShapes(const QList<Shape*>& shapes);
    // Empties what a document read fills, before it starts.
    void ClearLoadTables();
    // Around a document read: images shared through the table whatever the
    // preference, and the table emptied afterwards when it is off.
    void BeginImageRead();
    void EndImageRead();
    // The one warning of a read about the shapes it left out.
    void ReportDroppedGeometry();
    void MarkModified(ProjectPage* page, Shape* shape);
    // Counts the shape in the use counts of its layer and operation; the
    // project then releases its shapes' counts when it goes.
    void CountReferences(Shape* shape);
    // Adds delta to the use counts of every shape on the pages, when the
    // project counts them.
    void ChangePageRefCounts(int delta);
    // Writes the device's rotary settings and hands the rest to the protocol.
    void ApplyGantryRotary(const GantryRotaryConfig& rotary);
    // Drops shapes deleted while reading from the tables that name them.
    void ForgetShapes(const QSet<const Shape*>& gone);
    bool IsActive() const;
    QHash<const Shape*, Shape*> linkedShapes;
    // Shapes were added to the pages with their references counted: the
    // application's project (shapes read from a file, added by the user);
    // copies read into a temporary project are not counted.
    bool countsReferences = false;
};
