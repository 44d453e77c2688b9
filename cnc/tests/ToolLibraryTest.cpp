#include "app/NormalizePath.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "cnc/Cut_Chamfer.h"
#include "cnc/Cut_Profile.h"
#include "cnc/cncToolLibrary.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEvent_Arg.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

cncToolDef makeTool(const QString& name, float diameter, int kind = ToolKind_EndMill)
{
    cncToolDef t;
    t.name = name;
    t.diameter = diameter;
    t.type = kind;
    t.UpdateHash();
    return t;
}

class ToolLibraryTest : public ::testing::Test
{
protected:
    QString file(const char* name) const { return QDir(dir.path()).filePath(name); }
    QTemporaryDir dir;
    cncToolLibrary lib;
};

TEST_F(ToolLibraryTest, SaveLoadKeepsCategoriesGuidsAndValues)
{
    lib.path = file("mine.tools");
    ASSERT_TRUE(lib.AddGroup("Wood"));
    ASSERT_TRUE(lib.AddGroup("Empty"));
    cncToolDef a = makeTool("6mm", 6.0f);
    a.feedRate = 31.6667f;
    cncToolDef b = makeTool("Ball", 3.175f, ToolKind_BallMill);
    b.passDepth = 1.143f;
    ASSERT_TRUE(lib.AddTool("Wood", a));
    ASSERT_TRUE(lib.AddTool("Wood", b));
    EXPECT_FALSE(a.guid.isEmpty());
    EXPECT_TRUE(lib.modified);
    ASSERT_TRUE(lib.Save());
    EXPECT_FALSE(lib.modified);

    cncToolLibrary back;
    ASSERT_TRUE(back.Load(lib.path));
    EXPECT_TRUE(back.loaded);
    EXPECT_EQ(back.groups.keys(), QStringList({ "Empty", "Wood" }));
    EXPECT_TRUE(back.groups["Empty"].tools.isEmpty());
    EXPECT_EQ(back.groups["Wood"].tools.keys(), lib.groups["Wood"].tools.keys());
    const cncToolDef& a2 = back.groups["Wood"].tools[a.guid];
    EXPECT_EQ(a2.hash, a.hash);
    EXPECT_EQ(a2.category, "Wood");
    EXPECT_FALSE(a2.projectTool);
    EXPECT_FLOAT_EQ(a2.feedRate, 31.6667f);
    EXPECT_EQ(back.guidByHash.value(b.hash), b.guid);

    const QJsonObject saved = QJsonDocument::fromJson(readFile(lib.path)).object();
    EXPECT_TRUE(saved["Empty"].isObject());
    EXPECT_EQ(saved["Wood"].toObject()[a.guid].toObject().size(), 22);
}

TEST_F(ToolLibraryTest, LoadRemembersPathForCurrentDevice)
{
    lib.path = file("dev.tools");
    lib.AddGroup("G");
    ASSERT_TRUE(lib.Save());
    EXPECT_FALSE(lib.RememberPath(lib.path)); // no device
    UserDeviceDef device;
    Preferences prefs;
    theApp.currentDevice = &device;
    theApp.preferences = &prefs;
    ASSERT_TRUE(lib.Load(file("dev.tools")));
    EXPECT_EQ(device.LastDevLibraryPath, NormalizePath(file("dev.tools")));
    EXPECT_EQ(prefs.ToolLibraries.size(), 1);
    EXPECT_FALSE(lib.RememberPath(file("dev.tools"))); // already listed
    theApp.currentDevice = nullptr;
    theApp.preferences = nullptr;
}

TEST_F(ToolLibraryTest, TopLevelArrayLoadsEmpty)
{
    writeFile(file("array.tools"), "[1, 2]");
    lib.groups.insert("Old", ToolGroup { "Old", {} });
    ASSERT_TRUE(lib.Load(file("array.tools")));
    EXPECT_TRUE(lib.loaded);
    EXPECT_TRUE(lib.groups.isEmpty());
    EXPECT_EQ(lib.path, file("array.tools"));
}

TEST_F(ToolLibraryTest, UnparsableFileIsReportedAndNotOverwritten)
{
    const QByteArray broken = "{\"Wood\": {\"{x}\": {\"Name\": \"a\"} ";
    writeFile(file("bad.tools"), broken);
    lib.path = file("other.tools");
    lib.AddGroup("Kept?");
    QString error;
    EXPECT_FALSE(lib.Load(file("bad.tools"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(lib.loaded);
    EXPECT_TRUE(lib.groups.isEmpty());
    EXPECT_NE(lib.path, file("bad.tools"));
    EXPECT_FALSE(lib.Save());
    EXPECT_EQ(readFile(file("bad.tools")), broken);
}

TEST_F(ToolLibraryTest, MissingFileChangesNothing)
{
    lib.AddGroup("Stay");
    lib.loaded = true;
    EXPECT_FALSE(lib.Load(file("none.tools")));
    EXPECT_TRUE(lib.loaded);
    EXPECT_TRUE(lib.groups.contains("Stay"));
}

TEST_F(ToolLibraryTest, SaveKeepsPreviousFileAsOld)
{
    lib.path = file("lib.tools");
    lib.AddGroup("One");
    ASSERT_TRUE(lib.Save());
    const QByteArray first = readFile(lib.path);
    lib.AddGroup("Two");
    ASSERT_TRUE(lib.Save());
    EXPECT_EQ(readFile(lib.path + ".old"), first);
    EXPECT_TRUE(readFile(lib.path).contains("\"Two\""));
    lib.path = file("lib.tools") + "/x.tools"; // parent is a file
    lib.AddGroup("Three");
    EXPECT_FALSE(lib.Save());
    EXPECT_TRUE(lib.modified);
}

TEST_F(ToolLibraryTest, DefaultLibraryInstallsOnceAndLoads)
{
    const QString folder = file("libs");
    const QString path = cncToolLibrary::InstallDefaultLibrary(folder);
    ASSERT_EQ(path, QDir(folder).filePath("QuenmarkDefault.tools"));
    ASSERT_TRUE(lib.Load(path));
    ASSERT_EQ(lib.groups.keys(), QStringList { "Baltic Birch" });
    const ToolGroup& birch = lib.groups["Baltic Birch"];
    ASSERT_EQ(birch.tools.size(), 16);
    QStringList names;
    for (const cncToolDef& t : birch.tools) {
        names.append(t.name);
        EXPECT_EQ(t.fluteCount, 2);
        EXPECT_FLOAT_EQ(t.spindleSpeed, 18000.0f);
        EXPECT_FLOAT_EQ(t.rampAngle, 22.5f);
        EXPECT_FALSE(t.projectTool);
    }
    EXPECT_TRUE(names.contains("3mm 2 Flute Endmill"));
    EXPECT_TRUE(names.contains(QString::fromUtf8("90\u00b0 2 Flute V-Bit")));
    EXPECT_EQ(lib.toolsByGuid.size(), 16);
    EXPECT_EQ(lib.guidByHash.size(), 16); // every tool's content differs

    // An existing file, edited by the user, is left alone.
    writeFile(path, "{}");
    EXPECT_EQ(cncToolLibrary::InstallDefaultLibrary(folder), path);
    EXPECT_EQ(readFile(path), QByteArray("{}"));
}

TEST_F(ToolLibraryTest, GroupOperations)
{
    lib.AddGroup("A");
    cncToolDef t = makeTool("t", 3.0f);
    lib.AddTool("A", t);
    const QString guid = t.guid;

    EXPECT_FALSE(lib.AddGroup("A"));
    EXPECT_FALSE(lib.RenameGroup("missing", "B"));
    ASSERT_TRUE(lib.RenameGroup("A", "B"));
    EXPECT_EQ(lib.groups["B"].tools[guid].category, "B");
    EXPECT_EQ(lib.groups["B"].name, "B");
    EXPECT_TRUE(lib.groups["B"].tools.contains(guid)); // guid unchanged

    ASSERT_TRUE(lib.CopyGroup("B", "C"));
    EXPECT_FALSE(lib.CopyGroup("B", "C"));
    const QString copyGuid = lib.groups["C"].tools.firstKey();
    EXPECT_NE(copyGuid, guid);
    EXPECT_EQ(lib.groups["C"].tools[copyGuid].category, "C");
    EXPECT_TRUE(lib.toolsByGuid.contains(copyGuid));

    lib.AddGroup("D");
    EXPECT_FALSE(lib.MoveTool("B", "B", guid));
    EXPECT_FALSE(lib.MoveTool("B", "D", "{nope}"));
    ASSERT_TRUE(lib.MoveTool("B", "D", guid));
    EXPECT_TRUE(lib.groups["B"].tools.isEmpty());
    ASSERT_EQ(lib.groups["D"].tools.size(), 1);
    EXPECT_NE(lib.groups["D"].tools.firstKey(), guid);
    EXPECT_FALSE(lib.toolsByGuid.contains(guid));

    EXPECT_FALSE(lib.RemoveTool("D", guid));
    EXPECT_TRUE(lib.RemoveTool("C", copyGuid));
    EXPECT_FALSE(lib.toolsByGuid.contains(copyGuid));
    EXPECT_TRUE(lib.DeleteGroup("D"));
    EXPECT_FALSE(lib.DeleteGroup("D"));
}

TEST_F(ToolLibraryTest, FindAndDuplicateGuidsAcrossCategories)
{
    cncToolDef lower = makeTool("lower", 1.0f);
    cncToolDef upper = makeTool("upper", 2.0f);
    lower.guid = upper.guid = "{11111111-2222-3333-4444-555555555555}";
    lib.groups.insert("wood", ToolGroup { "wood", { { lower.guid, lower } } });
    lib.groups.insert("Wood", ToolGroup { "Wood", { { upper.guid, upper } } });
    lib.RebuildIndexes();
    EXPECT_EQ(lib.toolsByGuid[upper.guid].name, "lower"); // last category in key order

    QString category;
    cncToolDef found;
    ASSERT_TRUE(lib.FindTool(category, upper.guid, found));
    EXPECT_EQ(category, "Wood");
    EXPECT_EQ(found.name, "upper");
    category = "wood";
    ASSERT_TRUE(lib.FindTool(category, upper.guid, found));
    EXPECT_EQ(found.name, "lower");
    category = "Metal";
    EXPECT_FALSE(lib.FindTool(category, upper.guid, found));
}

// Collects the application events the library sends.
class EventSink : public QObject
{
public:
    EventSink() { MainWindowReceiver = this; }
    ~EventSink() override { MainWindowReceiver = nullptr; }
    bool event(QEvent* e) override
    {
        if (e->type() < 1000 || e->type() >= 1100) return QObject::event(e);
        const auto* arg = dynamic_cast<LaserEvent_Arg*>(e);
        events.append({ int(e->type()), arg ? arg->arg : nullptr });
        return true;
    }
    QList<std::pair<int, void*>> events;
};

class ProjectToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theApp.cutRegistry = &registry;
        lib.ResetProjectTools();
    }
    void TearDown() override
    {
        theApp.cutRegistry = nullptr;
        registry.Clear();
    }
    CutSetting* add(CutSetting* cut, const cncToolDef& tool)
    {
        cut->ToolDef = tool;
        registry.AddCut(cut);
        return cut;
    }
    CutRegistry registry;
    cncToolLibrary lib;
};

TEST_F(ProjectToolsTest, OneEntryPerHashAndGuidRepairOnce)
{
    cncToolDef tool = makeTool("shared", 6.0f);
    tool.guid = "{aaaaaaaa-0000-0000-0000-000000000001}";
    cncToolDef copy = tool;
    copy.guid = "{aaaaaaaa-0000-0000-0000-000000000002}";
    cncToolDef clash = makeTool("different", 3.0f);
    clash.guid = tool.guid;
    add(new Cut_Profile, tool);
    add(new Cut_Profile, copy);
    CutSetting* third = add(new Cut_Profile, clash);

    lib.CollectProjectTools();
    EXPECT_EQ(lib.projectToolsByHash.size(), 2);
    EXPECT_EQ(lib.projectToolsByGuid.size(), 3);
    const QString repaired = third->ToolDef.guid;
    EXPECT_NE(repaired, tool.guid);
    lib.CollectProjectTools();
    EXPECT_EQ(third->ToolDef.guid, repaired);
    EXPECT_TRUE(lib.IsProjectTool(tool.guid));
    EXPECT_FALSE(lib.IsProjectTool(""));
}

TEST_F(ProjectToolsTest, EditedToolIsPushedIntoEveryOperation)
{
    cncToolDef tool = makeTool("bit", 6.0f);
    tool.guid = "{bbbbbbbb-0000-0000-0000-000000000001}";
    CutSetting* a = add(new Cut_Profile, tool);
    CutSetting* b = add(new Cut_Profile, tool);
    cncToolDef other = makeTool("other", 2.0f);
    other.guid = "{bbbbbbbb-0000-0000-0000-000000000002}";
    CutSetting* c = add(new Cut_Profile, other);
    lib.CollectProjectTools();

    cncToolDef edited = tool;
    edited.diameter = 8.0f;
    ASSERT_TRUE(lib.ApplyProjectTool(tool.guid, edited));
    EXPECT_NE(edited.hash, tool.hash);
    EventSink sink;
    lib.PushProjectToolsToOperations();
    const QList<std::pair<int, void*>> expected = { { 1017, a }, { 1017, b }, { 1010, nullptr } };
    EXPECT_EQ(sink.events, expected);
    EXPECT_FLOAT_EQ(a->ToolDef.diameter, 8.0f);
    EXPECT_FLOAT_EQ(b->ToolDef.diameter, 8.0f);
    EXPECT_FLOAT_EQ(c->ToolDef.diameter, 2.0f);

    sink.events.clear();
    lib.PushProjectToolsToOperations();
    EXPECT_TRUE(sink.events.isEmpty());
    c->ToolDef.guid = "{bbbbbbbb-0000-0000-0000-00000000000f}";
    lib.PushProjectToolsToOperations();
    EXPECT_EQ(sink.events, (QList<std::pair<int, void*>> { { 1010, nullptr } }));
}

TEST_F(ProjectToolsTest, ApplyNewToolRefusesTakenGuid)
{
    cncToolDef tool = makeTool("bit", 6.0f);
    tool.guid = "{cccccccc-0000-0000-0000-000000000001}";
    add(new Cut_Profile, tool);
    lib.CollectProjectTools();
    cncToolDef fresh = makeTool("new", 4.0f);
    fresh.guid = tool.guid;
    fresh.projectTool = false;
    // Content differs, so it is not the stored tool: still a project tool
    // by guid, so it is taken as an edit of that tool.
    EXPECT_TRUE(lib.ApplyProjectTool(tool.guid, fresh));
    cncToolDef stranger = makeTool("stranger", 5.0f);
    stranger.guid = tool.guid;
    EXPECT_FALSE(lib.ApplyProjectTool("{cccccccc-0000-0000-0000-000000000009}", stranger));
    cncToolDef unnamed = makeTool("unnamed", 7.0f);
    ASSERT_TRUE(lib.ApplyProjectTool("", unnamed));
    EXPECT_TRUE(unnamed.projectTool);
    EXPECT_TRUE(lib.IsProjectTool(unnamed.guid));
}

TEST_F(ProjectToolsTest, ExcludedKindsUnionOverOperations)
{
    cncToolDef vbit = makeTool("v", 12.7f, ToolKind_VBit);
    vbit.guid = "{dddddddd-0000-0000-0000-000000000001}";
    add(new Cut_Chamfer, vbit);
    add(new Cut_Profile, vbit);
    lib.CollectProjectTools();
    const int mask = lib.ExcludedKindsForProjectTool(vbit.guid);
    for (int kind = 0; kind < 8; ++kind) {
        const bool allowed = kind == 2 || kind == 3 || kind == 4;
        EXPECT_EQ((mask & (1 << kind)) == 0, allowed) << kind;
    }
    EXPECT_EQ(lib.ExcludedKindsForProjectTool("{unknown}"), 0);
    EXPECT_EQ(ExcludedToolKindsForOperation(4), 0x7C);
    EXPECT_EQ(ExcludedToolKindsForOperation(19), 0);
}

} // namespace
