/*
 * Keeps the tool library in named groups, loads and saves it as JSON, and manages the separate set
 * of tools used by the project's operations. The groups are the stored data; the guid and hash
 * lookups are derived from them through IndexTool. Project tools sit in two tables, by hash and by
 * guid, gathered from the cuts. An edit goes through ApplyProjectTool, which changes the tables,
 * and then PushProjectToolsToOperations, which copies it into the cuts by guid. Collecting before
 * the push refills the tables from the cuts and drops the edit.
 */
#include "cnc/cncToolLibrary.h"

#include "app/NormalizePath.h"
#include "app/Preferences.h"
#include "app/SafeFileWriter.h"
#include "app/UserDeviceDef.h"
#include "cnc/CutSetting.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

cncToolLibrary theLibrary;
// The comma expression stores the library's address in theApp during static initialisation; the
// flag exists to give that assignment a place to run.
const bool libraryPublished = (theApp.toolLibrary = &theLibrary, true);

// Gives projectCuts something to return by reference when there is no cut registry.
const QList<CutSetting*> noCuts;

const QList<CutSetting*>& projectCuts()
{
    return theApp.cutRegistry ? theApp.cutRegistry->Cuts() : noCuts;
}

} // namespace

cncToolLibrary& cncToolLibrary::App()
{
    (void)libraryPublished;
    return theLibrary;
}

// Bit k set rules out tool kind k, the layout FirstToolNotOfKinds expects. Renumbering the tool
// kinds means revising these masks.
int ExcludedToolKindsForOperation(int operationType)
{
    constexpr int all = 0xFF;
    switch (operationType) {
    case 0:
    case 1:
    case 2:
    case 8:
    case 14:
        // 0x20 is bit 5, which is the drill.
        return 0x20;
    case 3:
        return 0xC0;
    case 4:
        return 0x7C;
    case 5:
    case 15:
        // The inverted masks name what is allowed: ~0x1C leaves bits 2, 3 and 4, the V-bit,
        // tapered ball mill and tapered end mill.
        return all & ~0x1C;
    case 12:
    case 13:
        return 0x60;
    case 17:
    case 18:
        return all & ~0x04;
    case 6:
    case 7:
    case 9:
    case 10:
    case 11:
    case 16:
        return all & ~0x01;
    default:
        return 0;
    }
}

// Follows the stored order of groups and tools; when nothing qualifies, the caller's tool is left
// untouched.
bool cncToolLibrary::FirstToolNotOfKinds(unsigned mask, cncToolDef& tool) const
{
    for (const ToolGroup& group : groups)
        for (const cncToolDef& candidate : group.tools) {
            const int kind = candidate.type;
            // The range test keeps the shift defined; a kind outside 0 to 31 has no bit and counts
            // as allowed.
            if (kind >= 0 && kind < 32 && (mask & (1u << kind)) != 0) continue;
            tool = candidate;
            return true;
        }
    return false;
}

// The file holds one object per group, mapping guids to tools. What survives a failure depends on
// the stage: a missing file changes nothing, one that cannot be opened only clears loaded, and a
// parse error empties the library.
bool cncToolLibrary::Load(const QString& filePath, QString* error)
{
    if (!QFileInfo::exists(filePath)) {
        if (error) *error = QStringLiteral("No file at %1").arg(filePath);
        return false;
    }
    loaded = false;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    Clear();
    if (parseError.error != QJsonParseError::NoError) {
        // Left unloaded and without a path, so a later save cannot replace
        // the user's file with an empty library.
        RebuildIndexes();
        if (error)
            *error = QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset);
        return false;
    }
    const QJsonObject top = doc.object();
    for (auto c = top.begin(); c != top.end(); ++c) {
        ToolGroup group;
        group.name = c.key();
        const QJsonObject tools = c.value().toObject();
        for (auto t = tools.begin(); t != tools.end(); ++t) {
            cncToolDef tool;
            if (t.value().isObject()) tool.FromJson(t.value().toObject());
            // The key and the enclosing group decide guid and category, overriding any Category
            // inside the object. projectTool must be cleared because new tools start with it true.
            tool.guid = t.key();
            tool.category = group.name;
            tool.projectTool = false;
            tool.EnsureGuid();
            group.tools.insert(tool.guid, tool);
        }
        groups.insert(group.name, group);
    }
    RebuildIndexes();
    path = filePath;
    RememberPath(filePath);
    modified = false;
    loaded = true;
    return true;
}

bool cncToolLibrary::Save(QString* error)
{
    RebuildIndexes();
    QJsonObject top;
    for (auto g = groups.begin(); g != groups.end(); ++g) {
        QJsonObject tools;
        for (auto t = g->tools.begin(); t != g->tools.end(); ++t) {
            cncToolDef tool = t.value();
            QString key = t.key();
            if (key.isEmpty()) key = tool.EnsureGuid();
            QJsonObject obj;
            tool.ToJson(obj);
            tools.insert(key, obj);
        }
        top.insert(g->name, tools);
    }
    if (!SafeFileWriter::write(path, QJsonDocument(top).toJson(QJsonDocument::Indented), error)) return false;
    // Reached only after a successful write, so a failed save leaves the library marked as
    // modified.
    modified = false;
    return true;
}

QString cncToolLibrary::InstallDefaultLibrary(const QString& folder, QString* error)
{
    // Registers the embedded resource explicitly, which Qt requires when it is linked in from a
    // static library.
    Q_INIT_RESOURCE(cnc);
    const QString target = QDir(folder).filePath(QStringLiteral("QuenmarkDefault.tools"));
    // An existing file is returned as it is, so tools saved in it are not overwritten.
    if (QFileInfo::exists(target)) return target;
    QFile source(QStringLiteral(":/res/default.tools"));
    if (!source.open(QIODevice::ReadOnly)) {
        if (error) *error = source.errorString();
        return QString();
    }
    if (!SafeFileWriter::ensureFolder(target, error)
        || !SafeFileWriter::write(target, source.readAll(), error))
        return QString();
    return target;
}

void cncToolLibrary::Clear()
{
    path.clear();
    groups.clear();
    modified = false;
    loaded = false;
}

// The lookups are rebuilt once the groups are in place rather than copied. The project tool tables
// are not touched.
void cncToolLibrary::CopyFrom(const cncToolLibrary& other)
{
    path = other.path;
    modified = other.modified;
    loaded = other.loaded;
    groups = other.groups;
    RebuildIndexes();
}

// Without a current device the recent list is not updated either. Load ignores the result, so a
// false here does not fail the load.
bool cncToolLibrary::RememberPath(const QString& filePath)
{
    if (!theApp.currentDevice) return false;
    theApp.currentDevice->LastDevLibraryPath = NormalizePath(filePath);
    return theApp.preferences && AddRecentPath(theApp.preferences->ToolLibraries, filePath);
}

void cncToolLibrary::RebuildIndexes()
{
    toolsByGuid.clear();
    hashByGuid.clear();
    guidByHash.clear();
    for (const ToolGroup& group : std::as_const(groups)) {
        // Taken by value because IndexTool may change the hash and guid of what it is given.
        for (cncToolDef tool : group.tools)
            IndexTool(tool);
    }
}

// Updates the caller's object, which lets AddTool and CopyGroup use tool.guid as the key straight
// afterwards.
void cncToolLibrary::IndexTool(cncToolDef& tool)
{
    tool.UpdateHash();
    tool.EnsureGuid();
    toolsByGuid.insert(tool.guid, tool);
    // A tool indexed earlier with other contents must lose its former hash entry, or that hash
    // would still lead to it. Tools with equal hashes share one guidByHash entry, held by the last
    // one indexed.
    const QByteArray old = hashByGuid.value(tool.guid);
    if (!old.isEmpty() && guidByHash.contains(old)) guidByHash.remove(old);
    hashByGuid.insert(tool.guid, tool.hash);
    guidByHash.insert(tool.hash, tool.guid);
}

bool cncToolLibrary::AddGroup(const QString& name)
{
    if (groups.contains(name)) return false;
    groups.insert(name, ToolGroup { name, {} });
    modified = true;
    return true;
}

// Groups are keyed by name, so the group is taken out and inserted again. Renaming a group to its
// present name is refused, because that name exists.
bool cncToolLibrary::RenameGroup(const QString& oldName, const QString& newName)
{
    if (!groups.contains(oldName) || groups.contains(newName)) return false;
    ToolGroup group = groups.take(oldName);
    group.name = newName;
    for (cncToolDef& tool : group.tools)
        tool.category = newName;
    groups.insert(newName, group);
    modified = true;
    return true;
}

bool cncToolLibrary::DeleteGroup(const QString& name)
{
    if (groups.remove(name) == 0) return false;
    modified = true;
    return true;
}

bool cncToolLibrary::CopyGroup(const QString& fromName, const QString& toName)
{
    if (!groups.contains(fromName) || groups.contains(toName)) return false;
    const ToolGroup from = groups.value(fromName);
    ToolGroup to { toName, {} };
    for (cncToolDef tool : from.tools) {
        tool.category = toName;
        // Cleared so that IndexTool draws a new guid. The hash stays equal to the original's, as
        // it covers neither guid nor category.
        tool.guid.clear();
        IndexTool(tool);
        to.tools.insert(tool.guid, tool);
    }
    groups.insert(toName, to);
    modified = true;
    return true;
}

// The caller's tool receives the category, guid and hash. A tool with the same guid in this group
// is replaced, so this also stores edits.
bool cncToolLibrary::AddTool(const QString& category, cncToolDef& tool)
{
    auto g = groups.find(category);
    if (g == groups.end()) return false;
    tool.category = category;
    tool.projectTool = false;
    IndexTool(tool);
    g->tools.insert(tool.guid, tool);
    modified = true;
    return true;
}

bool cncToolLibrary::RemoveTool(const QString& category, const QString& guid)
{
    auto g = groups.find(category);
    if (g == groups.end() || g->tools.remove(guid) == 0) return false;
    const QByteArray h = hashByGuid.value(guid);
    if (!h.isEmpty() && guidByHash.contains(h)) guidByHash.remove(h);
    toolsByGuid.remove(guid);
    hashByGuid.remove(guid);
    modified = true;
    return true;
}

// category is input and output: a name limits the search to that group, while an empty one
// searches all groups and receives the name of the one that matched.
bool cncToolLibrary::FindTool(QString& category, const QString& guid, cncToolDef& out) const
{
    if (!category.isEmpty()) {
        const auto g = groups.constFind(category);
        if (g == groups.cend() || !g->tools.contains(guid)) return false;
        out = g->tools.value(guid);
        return true;
    }
    for (const ToolGroup& group : groups) {
        const auto t = group.tools.constFind(guid);
        if (t == group.tools.cend()) continue;
        category = group.name;
        out = t.value();
        return true;
    }
    return false;
}

// Both groups are checked first because the tool is removed before it is added again, and AddTool
// fails only on a missing group. The moved tool gets a new guid, so the one passed in no longer
// finds it.
bool cncToolLibrary::MoveTool(const QString& fromCategory, const QString& toCategory, const QString& guid)
{
    if (fromCategory == toCategory || !groups.contains(fromCategory) || !groups.contains(toCategory))
        return false;
    QString from = fromCategory;
    cncToolDef tool;
    if (!FindTool(from, guid, tool)) return false;
    RemoveTool(fromCategory, guid);
    tool.category.clear();
    tool.guid.clear();
    return AddTool(toCategory, tool);
}

void cncToolLibrary::ResetProjectTools()
{
    projectToolsByHash.clear();
    projectToolsByGuid.clear();
    // Makes the next collection separate clashing guids again.
    projectToolsCollected = false;
}

void cncToolLibrary::CollectProjectTools()
{
    projectToolsByHash.clear();
    projectToolsByGuid.clear();
    for (CutSetting* cut : projectCuts()) {
        cncToolDef copy = cut->ToolDef;
        copy.UpdateHash();
        // Runs on the first collection after a reset. If two cuts carry guid G with hashes A and
        // B, the first keeps G and the second gets a new guid, written back so that a push finds
        // its own entry. On later passes the last cut with a shared guid takes the entry.
        if (!projectToolsCollected) {
            const auto seen = projectToolsByGuid.constFind(copy.guid);
            if (seen != projectToolsByGuid.cend() && seen->hash != copy.hash) {
                // Different tools must never share a guid, or pushing one
                // edit back would overwrite the other.
                copy.guid.clear();
                copy.EnsureGuid();
                cut->ToolDef = copy;
            }
        }
        // Cuts with identical tools share one entry here, while differing guids keep separate
        // entries in the other table.
        projectToolsByHash.insert(copy.hash, copy);
        projectToolsByGuid.insert(copy.guid, copy);
    }
    projectToolsCollected = true;
}

void cncToolLibrary::ReindexProjectTools()
{
    projectToolsByGuid.clear();
    for (cncToolDef tool : std::as_const(projectToolsByHash)) {
        tool.EnsureGuid();
        projectToolsByGuid.insert(tool.guid, tool);
    }
}

QMap<QByteArray, cncToolDef> cncToolLibrary::ProjectToolsByHash()
{
    RebuildIndexes();
    CollectProjectTools();
    return projectToolsByHash;
}

bool cncToolLibrary::IsProjectTool(const QString& guid) const
{
    if (guid.isEmpty()) return false;
    const auto t = projectToolsByGuid.constFind(guid);
    return t != projectToolsByGuid.cend() && projectToolsByHash.contains(t->hash);
}

// A tool shared by several operations has to suit them all, so the masks are combined: types 0 and
// 3 give 0x20 | 0xC0 = 0xE0. A guid that is not a project tool gives 0, which excludes nothing.
int cncToolLibrary::ExcludedKindsForProjectTool(const QString& guid) const
{
    if (!IsProjectTool(guid)) return 0;
    int mask = 0;
    for (const CutSetting* cut : projectCuts())
        if (cut->ToolDef.guid == guid) mask |= ExcludedToolKindsForOperation(cut->GetType());
    return mask;
}

// A known guid means an edit of that tool; otherwise the tool is added as new. The result is false
// only when the new tool's own guid already belongs to a project tool, and the caller's tool is
// then unchanged.
bool cncToolLibrary::ApplyProjectTool(const QString& guid, cncToolDef& tool)
{
    cncToolDef q = tool;
    q.UpdateHash();
    if (IsProjectTool(guid)) {
        const QByteArray old = projectToolsByGuid.value(guid).hash;
        // The key changes with the contents, so the old entry must go before the new one is added.
        if (q.hash != old && projectToolsByHash.remove(old) > 0) {
            projectToolsByHash.insert(q.hash, q);
            projectToolsByGuid.insert(guid, q);
        }
        tool = q;
        return true;
    }
    cncToolDef p = q;
    p.projectTool = true;
    p.UpdateHash();
    p.EnsureGuid();
    if (IsProjectTool(p.guid)) return false;
    projectToolsByHash.insert(p.hash, p);
    projectToolsByGuid.insert(p.guid, p);
    tool = p;
    return true;
}

void cncToolLibrary::PushProjectToolsToOperations()
{
    bool changed = false;
    for (CutSetting* cut : projectCuts()) {
        const auto entry = projectToolsByGuid.constFind(cut->ToolDef.guid);
        if (entry == projectToolsByGuid.cend()) {
            // The tables do not know this cut's tool. The cut is left alone, and flagging a change
            // makes the collection below pick the tool up.
            changed = true;
            continue;
        }
        if (entry->hash != cut->ToolDef.hash) {
            cut->ToolDef = entry.value();
            sendLaserEventArg(LE_OPERATION_CHANGED, cut);
            changed = true;
        }
    }
    if (changed) {
        sendLaserEvent(LE_PROJECT_MODIFIED);
        // Waits until the loop is done, since it clears the table that entry points into.
        CollectProjectTools();
    }
}
