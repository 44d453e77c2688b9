// The machine-control routes through curl: each body's checks and messages,
// and the command that reaches the machine afterwards.

#include "net/tests/RestFakeMachine.h"
#include "net/tests/RestTestSupport.h"

#include "app/Preferences.h"
#include "core/AppContext.h"

namespace {

const QString Secret = QStringLiteral("pendant");

class RestMachineRoutesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedPrefs = theApp.preferences;
        theApp.preferences = &prefs;
        theApp.toolModel.Reset();
        theApp.controlUnits.SetType(0);
    }
    void TearDown() override
    {
        theApp.preferences = savedPrefs;
        theApp.toolModel.Reset();
        theApp.controlUnits.SetType(0);
    }
    Preferences prefs;
    Preferences* savedPrefs = nullptr;
};

} // namespace

TEST_F(RestMachineRoutesTest, EachBodyIsCheckedBeforeItsCommandIsPosted)
{
    RestBridge bridge;
    FakeMachine& machine = InstallFakeMachine(bridge);
    RunningServer server(
        RestServerKind::Pendant, &bridge, [](RestServer& s) { s.setAppAuths(PendantGrant(Secret)); });
    // Two saved positions for the index checks.
    server.call([&] {
        server->onSavedPositionsChanged(
            QJsonArray { QJsonObject { { "index", 0 } }, QJsonObject { { "index", 1 } } });
    });
    const QString ok = R"({"status":"ok"})";
    const auto error
        = [](const QString& message) { return QStringLiteral(R"({"error":"%1"})").arg(message); };
    struct Case
    {
        const char* method;
        const char* path;
        QByteArray body;
        bool z; // the machine can move Z
        QString answer;
        QStringList calls;
    };
    const QList<Case> cases {
        { "POST", "/api/jog", R"({"axis":"x+y-"})", true, ok, { "jogXY 1 -1" } },
        { "POST", "/api/jog", R"({"axis":"z-","distance":2})", false, ok, {} },
        { "POST", "/api/jog", R"({"axis":"z-","distance":2})", true, ok, { "jogZ -1" } },
        { "POST", "/api/jog", R"({"axis":"x+","distance":0})", true,
            error("'distance' must be a number greater than 0"), {} },
        { "POST", "/api/jog", R"({"axis":"x+","distance":"5"})", true,
            error("'distance' must be a number greater than 0"), {} },
        { "POST", "/api/jog", R"({"distance":1})", true, error("Missing 'axis' parameter"), {} },
        { "POST", "/api/jog", R"({"axis":"X+"})", true, error("Invalid 'axis' value"), {} },
        { "POST", "/api/jog", "not json", true, error("Missing 'axis' parameter"), {} },
        { "PUT", "/api/jog/settings", R"({"xy_distance":3,"z_speed":-1})", true,
            error("'z_speed' must be a number greater than 0"), {} },
        { "PUT", "/api/jog/settings", R"({})", true, error("No jog settings given"), {} },
        { "POST", "/api/home", R"({"axes":5})", true, ok, { "home -1" } },
        { "POST", "/api/home", R"({"axes":"y"})", true, ok, { "home 1" } },
        { "POST", "/api/home", R"({"axes":"xy"})", true, error("Invalid 'axes' value"), {} },
        { "POST", "/api/zero", R"({})", true, ok, { "zero -1" } },
        { "POST", "/api/zero", R"({"axes":"Z"})", true, error("Invalid 'axes' value"), {} },
        { "PUT", "/api/zero/edit", R"({"x":"12","z":1.5})", true, ok,
            { "setWorkpieceZero 0 0", "setWorkpieceZero 2 1.5" } },
        { "POST", "/api/goto", R"({"origin":"machine"})", true, ok, { "goTo - - - 1" } },
        { "POST", "/api/goto", R"({"x":10,"y":null,"z":-1})", true, ok, { "goTo 10 - -1 2" } },
        { "POST", "/api/goto", R"({"x":10,"origin":"work"})", true, error("Invalid 'origin' value"), {} },
        { "POST", "/api/goto/saved/go", R"({"index":1.0})", true, ok, {} },
        { "POST", "/api/goto/saved/go", R"({"index":1.5})", true,
            error("Missing or invalid 'index' parameter"), {} },
        { "POST", "/api/goto/saved/go", R"({"index":2})", true, error("Missing or invalid 'index' parameter"),
            {} },
        { "POST", "/api/goto/saved/go", R"({})", true, error("Missing or invalid 'index' parameter"), {} },
        { "POST", "/api/goto/saved/add", R"({"x":1})", true, error("Missing 'name' parameter"), {} },
        { "PUT", "/api/spindle/speed", R"({"rpm":12000})", true, ok, {} },
        { "PUT", "/api/spindle/speed", R"({"rpm":-1})", true, error("Missing or invalid 'rpm' parameter"),
            {} },
        { "PUT", "/api/spindle/speed", R"({"rpm":100.5})", true, error("Missing or invalid 'rpm' parameter"),
            {} },
        { "POST", "/api/override/speed", R"({"action":"increment_large"})", true, ok, { "overrideSpeed 2" } },
        { "POST", "/api/override/power", R"({"action":""})", true, error("Missing 'action' parameter"), {} },
        { "POST", "/api/override/power", R"({"action":"up"})", true, error("Invalid 'action' value"), {} },
        { "PUT", "/api/units", R"({"units":"IN/MIN"})", true,
            error("Invalid 'units' value. Must be 'mm/s', 'mm/min', 'in/s', or 'in/min'"), {} },
        { "PUT", "/api/units", R"({"units":5})", true, error("Missing 'units' parameter"), {} },
        { "POST", "/api/coolant/toggle", "", true, ok, { "toggleCoolant" } },
        { "POST", "/api/aux/stop", "", true, ok, { "auxStop" } },
        { "POST", "/api/job/stop", "", true, ok, { "stop" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.method, c.path, c.body).toStdString());
        machine.calls.clear();
        machine.z = c.z;
        const CurlReply reply = RunCurl({ "-X", c.method, "-H", MinuteAuth(Secret), "-H",
            "Content-Type: application/json", "--data-binary", c.body, server.url(c.path) });
        RunPostedCommands(bridge);
        EXPECT_EQ(reply.status, c.answer == ok ? 200 : 400);
        EXPECT_EQ(reply.body, c.answer.toUtf8());
        EXPECT_EQ(machine.calls, c.calls);
    }

    // What the accepted bodies changed besides the machine's calls.
    const ToolSettings& settings = theApp.toolModel.settings();
    EXPECT_FLOAT_EQ(settings.zJogDistance(), 2.0f);
    EXPECT_FLOAT_EQ(settings.xyJogDistance(), 0.0f); // the refused jog settings changed nothing
    EXPECT_FLOAT_EQ(settings.spindleSpeed(), 12000.0f);
}
