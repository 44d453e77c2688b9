#pragma once

#include <QHash>
#include <QSet>
#include <QString>

class cncToolDef;

// What tools need of the global tool library: the guids already in use and
// the tools met in project files, keyed by hash. GUI thread only.
class ToolRegistry
{
public:
    static ToolRegistry& Instance();

    void AddLibraryGuid(const QString& guid);
    void RemoveLibraryGuid(const QString& guid);
    // True when a library tool or a project tool already carries the guid.
    bool KnowsGuid(const QString& guid) const;

    // Replaces an entry of the same hash.
    void RecordProjectTool(const cncToolDef& tool);
    const QHash<QByteArray, cncToolDef>& ProjectToolsByHash() const;
    // Empties both project tables, as the project reader does before a read.
    void ClearProjectTools();
    // Rebuilds the guid-keyed table from the hash-keyed one.
    void RebuildProjectGuids();

private:
    ToolRegistry();
    ~ToolRegistry();

    QSet<QString> m_libraryGuids;
    QHash<QByteArray, cncToolDef>* m_projectByHash;
    QSet<QString> m_projectGuids;
};
