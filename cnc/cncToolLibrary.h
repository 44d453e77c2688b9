#pragma once

#include "cnc/cncToolDef.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// One category of the library; its tools keyed by guid.
struct ToolGroup
{
    QString name;
    QMap<QString, cncToolDef> tools;
};

// The application's tool library: the categories of one ".tools" file and
// the index of the tools the project's operations carry. GUI thread only.
class cncToolLibrary
{
public:
    // The library of the application context.
    static cncToolLibrary& App();

    // False for a missing or unreadable file (content kept) and for a file
    // that does not parse (then empty, not loaded, error filled).
    bool Load(const QString& path, QString* error = nullptr);
    // Writes beside the file and renames into place, keeping "<path>.old".
    bool Save(QString* error = nullptr);
    void Clear();
    // Copies the built-in library into folder as "QuenmarkDefault.tools"
    // unless a file of that name is there; its path, or empty on failure.
    static QString InstallDefaultLibrary(const QString& folder, QString* error = nullptr);
    void CopyFrom(const cncToolLibrary& other);

    // With a current device: makes path its library and lists it among the
    // recent libraries; true when it was not listed yet.
    bool RememberPath(const QString& path);

    void RebuildIndexes();
    void IndexTool(cncToolDef& tool);

    bool AddGroup(const QString& name);
    // Copies the first tool (groups in name order, tools in guid order) whose
    // kind's bit is clear in the mask; false, tool unchanged, when none fits.
    bool FirstToolNotOfKinds(unsigned mask, cncToolDef& tool) const;
    bool RenameGroup(const QString& oldName, const QString& newName);
    bool DeleteGroup(const QString& name);
    bool CopyGroup(const QString& fromName, const QString& toName);
    bool AddTool(const QString& category, cncToolDef& tool);
    bool RemoveTool(const QString& category, const QString& guid);
    // An empty category searches all in key order and reports the one found.
    bool FindTool(QString& category, const QString& guid, cncToolDef& out) const;
    bool MoveTool(const QString& fromCategory, const QString& toCategory, const QString& guid);

    // Project tools: the copies the operations of the project carry.
    void CollectProjectTools();
    void ReindexProjectTools();
    QMap<QByteArray, cncToolDef> ProjectToolsByHash();
    bool IsProjectTool(const QString& guid) const;
    int ExcludedKindsForProjectTool(const QString& guid) const;
    bool ApplyProjectTool(const QString& guid, cncToolDef& tool);
    void PushProjectToolsToOperations();
    // As a new or freshly read project does.
    void ResetProjectTools();

    bool modified = false;
    bool loaded = false;
    QString path;
    QMap<QString, ToolGroup> groups;
    QMap<QString, cncToolDef> toolsByGuid;
    QMap<QString, QByteArray> hashByGuid;
    QMap<QByteArray, QString> guidByHash;
    QMap<QByteArray, cncToolDef> projectToolsByHash;
    QMap<QString, cncToolDef> projectToolsByGuid;
    QMap<QString, bool> expandedCategories;
    bool projectToolsCollected = false;
};

// Bit k set for each tool kind k the operation type cannot use.
int ExcludedToolKindsForOperation(int operationType);
