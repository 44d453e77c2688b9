/*
 * Holds the guids of library tools and the tools met in project files, in one instance shared by
 * the whole program. Recording, clearing and rebuilding also update cncToolLibrary, so its project
 * tables follow the ones here.
 */
#include "cnc/ToolRegistry.h"

#include "cnc/cncToolDef.h"
#include "cnc/cncToolLibrary.h"

ToolRegistry& ToolRegistry::Instance()
{
    static ToolRegistry registry;
    return registry;
}

ToolRegistry::ToolRegistry()
    : m_projectByHash(new QHash<QByteArray, cncToolDef>)
{
}

ToolRegistry::~ToolRegistry()
{
    // Deleted here because cncToolDef is complete in this file, while the header only declares it.
    delete m_projectByHash;
}

void ToolRegistry::AddLibraryGuid(const QString& guid)
{
    m_libraryGuids.insert(guid);
}

void ToolRegistry::RemoveLibraryGuid(const QString& guid)
{
    m_libraryGuids.remove(guid);
}

bool ToolRegistry::KnowsGuid(const QString& guid) const
{
    if (m_libraryGuids.contains(guid) || m_projectGuids.contains(guid)) return true;
    const cncToolLibrary& library = cncToolLibrary::App();
    return library.toolsByGuid.contains(guid) || library.projectToolsByGuid.contains(guid);
}

void ToolRegistry::RecordProjectTool(const cncToolDef& tool)
{
    m_projectByHash->insert(tool.hash, tool);
    cncToolLibrary::App().projectToolsByHash.insert(tool.hash, tool);
    // An empty guid stays out of the set, or KnowsGuid would report it as taken.
    if (!tool.guid.isEmpty()) m_projectGuids.insert(tool.guid);
}

const QHash<QByteArray, cncToolDef>& ToolRegistry::ProjectToolsByHash() const
{
    return *m_projectByHash;
}

void ToolRegistry::ClearProjectTools()
{
    m_projectByHash->clear();
    m_projectGuids.clear();
    cncToolLibrary::App().ResetProjectTools();
}

void ToolRegistry::RebuildProjectGuids()
{
    m_projectGuids.clear();
    // value() refers to the stored tool, so EnsureGuid acts on the table's entry and not on a
    // copy.
    for (auto it = m_projectByHash->begin(); it != m_projectByHash->end(); ++it)
        m_projectGuids.insert(it.value().EnsureGuid());
    cncToolLibrary::App().ReindexProjectTools();
}
