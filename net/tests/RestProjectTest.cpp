// The project documents and the cut update, against a real server, curl and
// a small project: three shapes, layers, a profile, a pocket with a rest
// pocket linked behind it and a V-carving.

#include "RestTestSupport.h"

#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/Cut_RestPocket.h"
#include "cnc/Cut_VCarve.h"
#include "cnc/oplibrary/OperationsLibraryFile.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "net/rest/RestBridge.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/parametric/RectShape.h"
#include "undo/UndoManager.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <memory>

namespace {

// Used both for the grants given to the servers and for signing the requests, so a 401 in these
// tests comes from a missing capability and not from a wrong secret.
const QString Secret = QStringLiteral("project-secret");

// Puts a small set of cuts in place of the application's own state and sends real HTTP requests to
// it. The project is opened separately, so a test can also look at the state without one.
class RestProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each exchange keeps the old value and sets the new one in one step; TearDown puts the
        // kept values back.
        savedProject = std::exchange(theApp.project, nullptr);
        savedRegistry = std::exchange(theApp.cutRegistry, &registry);
        savedLayers = std::exchange(theApp.layers, {});
        savedLayerIndex = std::exchange(theApp.currentLayerIndex, -1);
        savedLibraries = std::exchange(theApp.operationsLibraries, {});
        savedUnits = theApp.controlUnits.type;
        // In this unit the numbers in the requests equal the stored ones. The test of the cut
        // entries switches to another unit to see the conversion.
        theApp.controlUnits.SetType(0);
        // The undo manager is shared by the whole process, so steps left by another test would
        // spoil the counts below.
        UndoManager::Instance().Clear();

        // The order of the add calls fixes the indexes in the routes: 0 is the profile, 1 the
        // pocket, 2 the rest pocket and 3 the V-carving.
        profile = add<Cut_Profile>(QStringLiteral("Outline"));
        profile->ToolDef.name = QStringLiteral("3 mm end mill");
        profile->ToolDef.feedRate = 10.0f;
        profile->ToolDef.plungeRate = 2.0f;
        profile->ToolDef.spindleSpeed = 18000.0f;
        profile->whichSide = 7; // a side the table does not name
        pocket = add<Cut_Pocket>(QStringLiteral("Clear"));
        pocket->startDepth = 1.5f;
        pocket->isLinkPrimary = true;
        rest = add<Cut_RestPocket>(QStringLiteral("Rest"));
        rest->startDepth = 0.25f; // its own value, hidden by the link
        // From here on the rest pocket reports the pocket's startDepth of 1.5 in place of its own
        // 0.25, and an update of that field is refused.
        pocket->LinkTo(rest);
        vcarve = add<Cut_VCarve>(QStringLiteral("Letters"));
    }

    void TearDown() override
    {
        // The server goes first, so no request can reach the bridge while the state behind it is
        // taken apart.
        server.reset();
        // Undo steps refer to the cuts, so they are dropped while the cuts still exist.
        UndoManager::Instance().Clear();
        // A global that one test sets to true; left on, it would make the updates of later tests
        // fail with 409.
        CutEditorOpen = false;
        registry.Clear();
        theApp.project = savedProject;
        theApp.cutRegistry = savedRegistry;
        theApp.layers = savedLayers;
        theApp.currentLayerIndex = savedLayerIndex;
        theApp.operationsLibraries = savedLibraries;
        theApp.controlUnits.SetType(savedUnits);
    }

    // Creates a cut and hands it to the registry. The fixture keeps the plain pointer for its
    // checks and does not delete the cut itself.
    template<class Kind> Kind* add(const QString& name)
    {
        auto* op = new Kind;
        op->name = name;
        registry.AddCut(op);
        return op;
    }

    // Called by the tests that need shapes. It has to come after SetUp has created the profile, to
    // which the shapes are assigned.
    void openProject()
    {
        project = std::make_unique<Project>();
        // The application gets a plain pointer while the fixture owns the project. TearDown resets
        // the pointer before the fixture's members are destroyed.
        theApp.project = project.get();
        for (int i = 0; i < 3; ++i) {
            auto* rect = new RectShape;
            rect->Rx = 5;
            rect->Ry = 5;
            rect->Transform = Matrix2(Point2(20.0f * i, 0));
            // The fields are written directly, so the shape is told to drop what it had worked out
            // before. The three shapes lie at x = 0, 20 and 40.
            rect->InvalidateAll();
            project->AddShape(rect, false);
            // Two of the three shapes go to the profile, so its shape count of 2 cannot be
            // mistaken for the project's count of 3.
            if (i < 2) registry.AssignShape(rect, profile);
        }
    }

    // Starts the server at the first request and keeps it for the rest of the test, so state set
    // before that request is already in place.
    RunningServer& running()
    {
        if (!server)
            server = std::make_unique<RunningServer>(RestServerKind::AppApi, &bridge, [](RestServer& s) {
                // Reading needs the first capability and updating the second; this server grants
                // both, so the capabilities do not get in the way of the other tests.
                s.setAppAuths({ { Secret, { "project", "project_write" } } });
            });
        return *server;
    }

    CurlReply get(const QString& path) { return RunCurl({ "-H", MinuteAuth(Secret), running().url(path) }); }
    CurlReply post(const QString& path, const QByteArray& body)
    {
        // The body is sent as it stands, which lets a test post text that is not JSON at all.
        return RunCurl({ "-X", "POST", "-H", MinuteAuth(Secret), "--data-binary", QString::fromUtf8(body),
            running().url(path) });
    }

    static int undoSteps() { return UndoManager::Instance().undoList.count; }

    RestBridge bridge;
    CutRegistry registry;
    std::unique_ptr<Project> project;
    std::unique_ptr<RunningServer> server;
    Cut_Profile* profile = nullptr;
    Cut_Pocket* pocket = nullptr;
    Cut_RestPocket* rest = nullptr;
    Cut_VCarve* vcarve = nullptr;

private:
    Project* savedProject = nullptr;
    CutRegistry* savedRegistry = nullptr;
    QList<Layer*> savedLayers;
    qint32 savedLayerIndex = -1;
    QList<OperationsLibraryFile*> savedLibraries;
    int savedUnits = 0;
};

// An index past the end, or a reply without cuts, gives an empty object, so a test then fails on
// its comparisons instead of crashing.
QJsonObject CutAt(const CurlReply& reply, int n)
{
    return reply.json().value(QStringLiteral("cuts")).toArray().at(n).toObject();
}

} // namespace

TEST_F(RestProjectTest, TheProjectDocumentWithAndWithoutAProject)
{
    CurlReply reply = get(QStringLiteral("/api/project"));
    ASSERT_EQ(reply.status, 200);
    // A missing project is not an error: the reply is 200 with these three fields and no workspace
    // or device. Comparing the whole object shows that nothing else is sent.
    EXPECT_EQ(
        reply.json(), (QJsonObject { { "filename", "" }, { "modified", false }, { "shape_count", 0 } }));

    openProject();
    project->fileName = QStringLiteral("/work/table.kxpj2");
    theApp.workArea.deviceSize = { 600.0f, 400.0f };
    // The stock has another size than the device, so the check of workpiece_size shows which of
    // the two is reported. 300.25 has an exact float value and comes back without rounding.
    theApp.workArea.stockSize = { 300.25f, 200.0f };
    theApp.workArea.deviceOrigin = QPointF(10.0, 20.5);
    theApp.workArea.useDeviceArea = false;
    reply = get(QStringLiteral("/api/project"));
    ASSERT_EQ(reply.status, 200);
    const QJsonObject document = reply.json();
    EXPECT_EQ(document.value("filename").toString(), QStringLiteral("/work/table.kxpj2"));
    EXPECT_EQ(document.value("shape_count").toInt(), 3);
    EXPECT_EQ(document.value("workspace").toObject().value("workpiece_size").toObject(),
        (QJsonObject { { "x", 300.25 }, { "y", 200.0 } }));
    // The offset of the workpiece is the deviceOrigin set above.
    EXPECT_EQ(document.value("workspace").toObject().value("workpiece_offset").toObject(),
        (QJsonObject { { "x", 10.0 }, { "y", 20.5 } }));
    EXPECT_FALSE(document.value("workspace").toObject().value("machine_view").toBool());
    EXPECT_EQ(document.value("device").toObject(), (QJsonObject { { "name", "" }, { "supports_z", false } }));
}

TEST_F(RestProjectTest, LayersSkipEmptyEntriesAndKeepTheirIndex)
{
    Layer first;
    first.index = 0;
    first.name = QStringLiteral("Cut");
    first.colour = QColor(255, 0, 0);
    first.type = 1;
    first.useCount = 4;
    Layer third;
    third.index = 2;
    third.name = QStringLiteral("Tools");
    third.colour = QColor(0, 0, 255);
    third.type = 2;
    third.hide = 1;
    Layer odd;
    odd.index = 3;
    odd.type = 9;
    // The empty entry is left out of the reply, so the three layers sit at positions 0, 1 and 2
    // but keep their indexes 0, 2 and 3. The last one has a type without a name of its own and is
    // reported as "none".
    theApp.layers = { &first, nullptr, &third, &odd };
    theApp.currentLayerIndex = 2;

    const CurlReply reply = get(QStringLiteral("/api/layers"));
    ASSERT_EQ(reply.status, 200);
    // Refers to a layer's index and not to its position in the array: 2 is "Tools", which sits at
    // position 1.
    EXPECT_EQ(reply.json().value("active_index").toInt(), 2);
    const QJsonArray layers = reply.json().value("layers").toArray();
    ASSERT_EQ(layers.size(), 3);
    // in_use follows from the use count: 4 gives true here, while the next layer, whose count was
    // not set, gives false.
    EXPECT_EQ(layers.at(0).toObject(),
        (QJsonObject { { "index", 0 }, { "name", "Cut" }, { "color", "#ff0000" }, { "type", "normal" },
            { "hidden", false }, { "in_use", true }, { "shape_count", 4 } }));
    EXPECT_EQ(layers.at(1).toObject().value("index").toInt(), 2);
    EXPECT_EQ(layers.at(1).toObject().value("type").toString(), QStringLiteral("tool"));
    EXPECT_TRUE(layers.at(1).toObject().value("hidden").toBool());
    EXPECT_FALSE(layers.at(1).toObject().value("in_use").toBool());
    EXPECT_EQ(layers.at(2).toObject().value("type").toString(), QStringLiteral("none"));
}

TEST_F(RestProjectTest, CutEntriesReportKindsLinksEnumerationsAndUnits)
{
    openProject();
    theApp.controlUnits.SetType(3); // in/min
    const CurlReply reply = get(QStringLiteral("/api/cuts"));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json().value("product").toString(), QStringLiteral("quenmark"));
    ASSERT_EQ(reply.json().value("cuts").toArray().size(), 4);

    const QJsonObject outline = CutAt(reply, 0);
    EXPECT_EQ(outline.value("index").toInt(), 0);
    EXPECT_EQ(outline.value("kind").toString(), QStringLiteral("normal"));
    EXPECT_EQ(outline.value("operation").toString(), QStringLiteral("profile"));
    EXPECT_EQ(outline.value("shape_count").toInt(), 2);
    EXPECT_TRUE(outline.value("enabled").toBool());
    const QJsonObject tool = outline.value("tool").toObject();
    EXPECT_EQ(tool.value("name").toString(), QStringLiteral("3 mm end mill"));
    // Rates are stored in mm per second and reported in the unit set above: 10 × 60 / 25.4 =
    // 23.622 in/min, rounded to three decimals. The plunge rate of 2 gives 4.724 in the same way.
    EXPECT_DOUBLE_EQ(tool.value("feed_rate").toDouble(), 23.622);
    EXPECT_DOUBLE_EQ(tool.value("plunge_rate").toDouble(), 4.724);
    // The spindle speed is not a feed and stays unconverted.
    EXPECT_DOUBLE_EQ(tool.value("spindle_rpm").toDouble(), 18000.0);
    const QJsonObject settings = outline.value("settings").toObject();
    EXPECT_EQ(settings.value("cutDirection").toString(), QStringLiteral("climb"));
    EXPECT_TRUE(settings.value("whichSide").isDouble()) << "a side without a name stays a number";
    EXPECT_EQ(settings.value("whichSide").toInt(), 7);
    // These fields are kept out of the settings; the name, the enabled flag and the tool have
    // places of their own in the entry.
    for (const char* hidden : { "name", "doOutput", "paintColor", "ToolDef" })
        EXPECT_FALSE(settings.contains(QLatin1String(hidden))) << hidden;
    EXPECT_TRUE(outline.value("shared_fields").toArray().isEmpty());

    // The rest pocket takes its depths from the pocket in front of it.
    const QJsonObject restEntry = CutAt(reply, 2);
    EXPECT_EQ(restEntry.value("operation").toString(), QStringLiteral("restpocket"));
    // The array is compared in order, so the shared fields have to come sorted by name.
    EXPECT_EQ(restEntry.value("shared_fields").toArray(), (QJsonArray { "finalDepth", "startDepth" }));
    // The value in effect is reported: 1.5 from the pocket and not the 0.25 stored in the rest
    // pocket itself.
    EXPECT_DOUBLE_EQ(restEntry.value("settings").toObject().value("startDepth").toDouble(), 1.5);
    // The list names what a cut takes from another one, so it is empty for the primary although
    // its depths are used by the rest pocket.
    EXPECT_TRUE(CutAt(reply, 1).value("shared_fields").toArray().isEmpty());

    EXPECT_EQ(CutAt(reply, 3).value("operation").toString(), QStringLiteral("v-carving"));

    // One cut, and one past the end.
    const CurlReply one = get(QStringLiteral("/api/cuts/2"));
    ASSERT_EQ(one.status, 200);
    EXPECT_EQ(one.json(), restEntry);
    const CurlReply past = get(QStringLiteral("/api/cuts/4"));
    EXPECT_EQ(past.status, 404);
    EXPECT_EQ(past.json().value("error").toString(), QStringLiteral("Cut index out of range"));
    // Not an integer: no route at all.
    const CurlReply word = get(QStringLiteral("/api/cuts/two"));
    EXPECT_EQ(word.status, 404);
    // The empty body tells an unmatched route from an index out of range, which has the same
    // status but sends a JSON error.
    EXPECT_TRUE(word.body.isEmpty());
}

TEST_F(RestProjectTest, TheMaterialLibraryListsTheOpenLibrariesWithTheirContent)
{
    QTemporaryDir folder;
    OperationsLibraryFile wood;
    ASSERT_TRUE(wood.saveAs(folder.filePath(QStringLiteral("Wood.qnops"))));
    // The second entry is null and must be skipped, which leaves one library in the reply.
    theApp.operationsLibraries = { &wood, nullptr };
    const CurlReply reply = get(QStringLiteral("/api/material-library"));
    ASSERT_EQ(reply.status, 200);
    const QJsonArray libraries = reply.json().value("libraries").toArray();
    ASSERT_EQ(libraries.size(), 1);
    EXPECT_EQ(libraries.at(0).toObject().value("name").toString(), QStringLiteral("Wood"));
    EXPECT_EQ(libraries.at(0).toObject().value("filename").toString(), wood.path);
    // The content is the library's own JSON document, passed on unchanged.
    EXPECT_EQ(libraries.at(0).toObject().value("content").toObject(), wood.toJson().object());
}

TEST_F(RestProjectTest, InvalidUpdatesAreRefusedAndChangeNothing)
{
    openProject();
    struct Case
    {
        const char* path;
        const char* body;
        int status;
        const char* error;
    };
    // The rows cover type, range, field name, link and index. 1e39 is a valid double but exceeds
    // the largest float, about 3.4e38, so it is refused as not finite; 1e12 fits a float and gets
    // as far as the range check. Names of enumeration values are case-sensitive, so "Climb" is
    // refused, and so is the number 0 although it is what climb is stored as.
    const Case cases[] = {
        { "/api/cuts/0", R"({"name": "  "})", 400, "'name' must be a non-empty string" },
        { "/api/cuts/0", R"({"name": 5})", 400, "'name' must be a non-empty string" },
        { "/api/cuts/0", R"({"enabled": "true"})", 400, "'enabled' must be a boolean" },
        { "/api/cuts/0", R"({"settings": []})", 400, "'settings' must be an object" },
        { "/api/cuts/0", R"({"settings": {"cutDirection": "Climb"}})", 400,
            "'settings.cutDirection' must be one of: climb, conventional" },
        { "/api/cuts/0", R"({"settings": {"cutDirection": 0}})", 400,
            "'settings.cutDirection' must be one of: climb, conventional" },
        { "/api/cuts/0", R"({"settings": {"depthOrder": 2.5}})", 400,
            "'settings.depthOrder' must be an integer" },
        { "/api/cuts/0", R"({"settings": {"depthOrder": "2"}})", 400,
            "'settings.depthOrder' must be an integer" },
        { "/api/cuts/0", R"({"settings": {"passDepth": "1"}})", 400,
            "'settings.passDepth' must be a number" },
        { "/api/cuts/0", R"({"settings": {"useTrochoidal": 1}})", 400,
            "'settings.useTrochoidal' must be a boolean" },
        // The operation form's own ranges hold here too.
        { "/api/cuts/0", R"({"settings": {"feedRate": -5}})", 400,
            "'settings.feedRate' must be between 0.1 and 1000" },
        { "/api/cuts/0", R"({"settings": {"feedRate": 0}})", 400,
            "'settings.feedRate' must be between 0.1 and 1000" },
        { "/api/cuts/0", R"({"settings": {"feedRate": 1e39}})", 400,
            "'settings.feedRate' must be a finite number" },
        { "/api/cuts/0", R"({"settings": {"finalDepth": -1}})", 400,
            "'settings.finalDepth' must be between 0 and 300" },
        { "/api/cuts/0", R"({"settings": {"finalDepth": 1e39}})", 400,
            "'settings.finalDepth' must be a finite number" },
        { "/api/cuts/0", R"({"settings": {"passDepth": 0}})", 400,
            "'settings.passDepth' must be between 0.01 and 100" },
        { "/api/cuts/0", R"({"settings": {"passDepth": 1e-30}})", 400,
            "'settings.passDepth' must be between 0.01 and 100" },
        { "/api/cuts/0", R"({"settings": {"spindleSpeed": 1e12}})", 400,
            "'settings.spindleSpeed' must be between 0 and 36000" },
        { "/api/cuts/0", R"({"settings": {"rampAngle": 90}})", 400,
            "'settings.rampAngle' must be between 1 and 89" },
        { "/api/cuts/0", R"({"settings": {"name": "x"}})", 400,
            "Unknown or read-only field 'settings.name' for this operation" },
        { "/api/cuts/0", R"({"settings": {"noSuchField": 1}})", 400,
            "Unknown or read-only field 'settings.noSuchField' for this operation" },
        { "/api/cuts/0", R"({"settings": {"Tabs": 1}})", 400, "Field 'settings.Tabs' is read-only" },
        // Sorted, foo comes first; the valid settings beside it are not applied.
        { "/api/cuts/0", R"({"settings": {"passDepth": 0.5}, "foo": 1})", 400,
            "Unknown or read-only field 'foo'" },
        { "/api/cuts/0", R"({"name": "New", "enabled": "no"})", 400, "'enabled' must be a boolean" },
        { "/api/cuts/2", R"({"settings": {"startDepth": 3}})", 400,
            "'settings.startDepth' is taken from the linked primary operation" },
        { "/api/cuts/0", R"(["name"])", 400, "Request body must be a JSON object" },
        { "/api/cuts/0", "not json", 400, "Request body must be a JSON object" },
        { "/api/cuts/-1", R"({"name": "A"})", 404, "Operation index out of range" },
        { "/api/cuts/4", R"({"name": "A"})", 404, "Operation index out of range" },
    };
    // Taken once before the loop and compared once after it, so a change made by a refused request
    // shows up whichever cut it hit. This also covers requests with a valid part, such as the new
    // name beside a wrong "enabled": nothing is applied until the whole body has passed.
    const QByteArray before = QJsonDocument(bridge.buildCuts()).toJson();
    for (const Case& c : cases) {
        // The first operand is made a std::string because two character pointers cannot be joined
        // with +.
        SCOPED_TRACE(std::string(c.path) + " " + c.body);
        const CurlReply reply = post(QString::fromLatin1(c.path), c.body);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.json().value("error").toString(), QString::fromUtf8(c.error));
    }
    EXPECT_EQ(QJsonDocument(bridge.buildCuts()).toJson(), before);
    EXPECT_EQ(undoSteps(), 0);
}

TEST_F(RestProjectTest, AValidUpdateIsOneUndoStepAndNoChangeIsNone)
{
    openProject();
    // Equal to what is stored: the unchanged entry, no step.
    CurlReply reply = post(
        QStringLiteral("/api/cuts/0"), R"({"name": "Outline", "settings": {"cutDirection": "climb"}})");
    ASSERT_EQ(reply.status, 200);
    // The answer to an update is the same entry that the bridge builds for a read.
    EXPECT_EQ(reply.json(), bridge.buildCut(0));
    EXPECT_EQ(undoSteps(), 0);

    // Six fields in one request. depthOrder 2.0 counts as an integer, unlike the 2.5 refused
    // above; "none" is stored as -1 and "conventional" as 1.
    reply = post(QStringLiteral("/api/cuts/0"),
        R"({"name": " Outer edge ", "enabled": false,
                     "settings": {"whichSide": "none", "cutDirection": "conventional", "depthOrder": 2.0, "passDepth": 0.75}})");
    ASSERT_EQ(reply.status, 200);
    // A name made of spaces alone is refused, but spaces around other text are kept.
    EXPECT_EQ(profile->name, QStringLiteral(" Outer edge ")) << "stored as sent";
    EXPECT_FALSE(profile->doOutput);
    EXPECT_EQ(profile->whichSide, -1);
    EXPECT_EQ(profile->cutDirection, 1);
    EXPECT_EQ(profile->depthOrder, 2);
    EXPECT_FLOAT_EQ(profile->passDepth, 0.75f);
    EXPECT_EQ(reply.json().value("name").toString(), QStringLiteral(" Outer edge "));
    EXPECT_EQ(
        reply.json().value("settings").toObject().value("whichSide").toString(), QStringLiteral("none"));
    // The name, the enabled flag and the four settings make up a single step, so one undo takes
    // all of them back.
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_EQ(UndoManager::Instance().UndoText(), QStringLiteral("Change cut settings"));

    UndoManager::Instance().Undo();
    EXPECT_EQ(profile->name, QStringLiteral("Outline"));
    EXPECT_TRUE(profile->doOutput);
    // Undo brings back the 7, a side without a name in the table, so the step restores the stored
    // number and not a named value.
    EXPECT_EQ(profile->whichSide, 7);
    EXPECT_EQ(profile->cutDirection, 0);

    // A secondary may change what it does not share.
    reply = post(QStringLiteral("/api/cuts/2"), R"({"settings": {"passDepth": 0.5}})");
    ASSERT_EQ(reply.status, 200);
    // passDepth is not among the shared fields of the rest pocket, so the link does not block it
    // as it does startDepth.
    EXPECT_FLOAT_EQ(rest->passDepth, 0.5f);
    EXPECT_EQ(reply.json().value("index").toInt(), 2);
}

TEST_F(RestProjectTest, WhileTheEditorIsOpenEveryUpdateIsRefused)
{
    openProject();
    // Stands for the open settings editor; no window is needed, as the update checks just this
    // flag.
    CutEditorOpen = true;
    // The rows fix the order of the checks. The index comes first, so -1 and 4 give 404 even now.
    // The editor comes next, before the body is examined, so the blank name gives 409 and not the
    // 400 it gets while the editor is closed.
    const struct
    {
        const char* path;
        const char* body;
        int status;
    } cases[] = {
        { "/api/cuts/0", R"({"name": "New"})", 409 },
        { "/api/cuts/0", R"({"name": "  "})", 409 },
        { "/api/cuts/-1", R"({"name": "New"})", 404 },
        { "/api/cuts/4", R"({"name": "New"})", 404 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const CurlReply reply = post(QString::fromLatin1(c.path), c.body);
        EXPECT_EQ(reply.status, c.status);
        if (c.status == 409) {
            EXPECT_EQ(reply.json().value("error").toString(),
                QStringLiteral("The cut settings editor is open in the application"));
        }
    }
    // The refused updates carried a new name, so the old one and the empty undo list show that
    // none of them was applied.
    EXPECT_EQ(profile->name, QStringLiteral("Outline"));
    EXPECT_EQ(undoSteps(), 0);
}

TEST_F(RestProjectTest, EachRouteNeedsItsCapability)
{
    // A server beside the fixture's own, since that one grants what this test needs to leave out.
    // The secret is valid but its one capability opens none of these routes.
    RunningServer readOnly(RestServerKind::AppApi, &bridge, [](RestServer& s) {
        s.setAppAuths({ { Secret, { "state" } } });
    });
    for (const char* path :
        { "/api/project", "/api/layers", "/api/cuts", "/api/material-library", "/api/cuts/0" })
        EXPECT_EQ(RunCurl({ "-H", MinuteAuth(Secret), readOnly.url(QLatin1String(path)) }).status, 401)
            << path;
    // An empty object is the smallest body that is a JSON object, so the 401 comes from the
    // missing capability and not from the content.
    EXPECT_EQ(RunCurl({ "-X", "POST", "-H", MinuteAuth(Secret), "--data-binary", "{}",
                          readOnly.url("/api/cuts/0") })
                  .status,
        401);
    // May read but not write: the same address answers a GET with 200 and a POST with 401, so the
    // capability depends on the method as well as on the path.
    RunningServer reader(RestServerKind::AppApi, &bridge, [](RestServer& s) {
        s.setAppAuths({ { Secret, { "project" } } });
    });
    EXPECT_EQ(RunCurl({ "-H", MinuteAuth(Secret), reader.url("/api/cuts/0") }).status, 200);
    EXPECT_EQ(
        RunCurl({ "-X", "POST", "-H", MinuteAuth(Secret), "--data-binary", "{}", reader.url("/api/cuts/0") })
            .status,
        401);
}
