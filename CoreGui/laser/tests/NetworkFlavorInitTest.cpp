/*
 * Runs Init() on the three network flavours against a loopback HTTP server and checks which API
 * client comes out and which address it calls. RevealingDescriptor writes a device description
 * whose base URL turns scheme, host and port into path segments, and Bound ties a flavour to a
 * device, a connection and a message recorder before pointing it at that description. A test then
 * calls Init() and sends a probe, and the recorded request path shows how the client was
 * configured. Falcon and RRF share one table of cases; WeCreat is set up by hand because its
 * address does not depend on the device.
 */
#include "StreamTestSupport.h"

#include "CoreGui/laser/ConnectionTypeInfo.h"
#include "CoreGui/laser/Connection_Serial.h"
#include "CoreGui/laser/Connection_TCP.h"
#include "CoreGui/laser/Connection_WebApi.h"
#include "CoreGui/laser/Protocol_Flavor_Creality_Falcon.h"
#include "CoreGui/laser/Protocol_Flavor_RRF_HTTP.h"
#include "CoreGui/laser/Protocol_Flavor_WeCreat_Http.h"
#include "app/UserDeviceDef.h"
#include "net/ApiClient.h"

#include "LoopbackHttpServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A device description whose base URL always leads to the loopback stand-in
// and carries the scheme, host and port the client was given in its path, so
// a test reads them off the request without addressing the real host.
class RevealingDescriptor
{
public:
    RevealingDescriptor()
        : server([](const LoopbackHttpServer::Request&) {
            // The probe endpoint declares a JSON response, so the reply body has to be JSON; an
            // empty object is enough.
            LoopbackHttpServer::Reply r;
            r.body = "{}";
            return r;
        })
    {
        path = dir.filePath("device.json");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // The raw strings leave {scheme}, {host} and {port} for the client to fill in, so http and
        // port 8080 arrive as /http/, the host, then /8080/probe. The file is flushed and closed
        // when f goes out of scope at the end of the constructor, before a test can use path.
        f.write(R"({"connection": {"base_url": ")" + server.baseUrl()
            + R"(/{scheme}/{host}/{port}", "transport": "http"},
                    "queues": {"q": {}}, "policies": {"p": {"queue": "q"}},
                    "endpoints": {"probe": {"policy": "p", "url": "/probe", "response": {"type": "json"}}}})");
    }

    // Where a call through client went; empty when nothing arrived.
    QByteArray Probe(WebAPI::ApiClient* client)
    {
        // One server serves a whole loop of flavours; the count taken first keeps a request from
        // an earlier round from passing as this one's.
        const qsizetype before = server.requests().size();
        if (!client->call("probe").waitFor(3000) || server.requests().size() == before) return QByteArray();
        return server.requests().last().target;
    }

    LoopbackHttpServer server;
    // Deleted with its contents along with this object, so path must not be used after it.
    QTemporaryDir dir;
    QString path;
};

struct Flavor
{
    const char* name;
    std::function<Protocol_GCode_Custom*()> make;
    QByteArray port;
};

const Flavor kFlavors[] = {
    { "Creality Falcon", [] { return new Protocol_Flavor_Creality_Falcon; }, "8080" },
    { "RepRapFirmware", [] { return new Protocol_Flavor_RRF_HTTP; }, "80" },
};

// descriptorPath is reached through the concrete class, hence the casts. A flavour added to
// kFlavors needs its own branch here and in ClientOf and WebApiOf, which take whatever is not a
// Falcon for RRF.
void SetDescriptor(Protocol_GCode_Custom* p, const QString& path)
{
    if (auto* falcon = qobject_cast<Protocol_Flavor_Creality_Falcon*>(p))
        falcon->descriptorPath = path;
    else if (auto* rrf = qobject_cast<Protocol_Flavor_RRF_HTTP*>(p))
        rrf->descriptorPath = path;
}

WebAPI::ApiClient* ClientOf(Protocol_GCode_Custom* p)
{
    if (auto* falcon = qobject_cast<Protocol_Flavor_Creality_Falcon*>(p)) return falcon->apiClient;
    return qobject_cast<Protocol_Flavor_RRF_HTTP*>(p)->apiClient;
}

Connection_WebApi* WebApiOf(Protocol_GCode_Custom* p)
{
    if (auto* falcon = qobject_cast<Protocol_Flavor_Creality_Falcon*>(p)) return falcon->webApiConnection;
    return qobject_cast<Protocol_Flavor_RRF_HTTP*>(p)->webApiConnection;
}

struct Bound
{
    // Takes ownership of c. The description path has to be set before the test calls Init(), which
    // loads it.
    explicit Bound(const Flavor& f, Connection* c, const QString& descriptor)
        : protocol(f.make())
        , connection(c)
    {
        device.Info = QStringLiteral("10.9.8.7");
        protocol->SetDevice(&device);
        protocol->SetConnection(connection.get());
        protocol->msgCallback = &messages;
        SetDescriptor(protocol.get(), descriptor);
    }
    // The body runs before any member is destroyed, so Shutdown() still finds the connection, the
    // callback and the device alive.
    ~Bound() { protocol->Shutdown(); }
    // device and messages are handed over as plain pointers; declared ahead of protocol, they are
    // destroyed after it.
    UserDeviceDef device;
    RecordingCallback messages;
    std::unique_ptr<Protocol_GCode_Custom> protocol;
    std::unique_ptr<Connection> connection;
};

} // namespace

TEST(NetworkFlavorInit, ASerialLinkGivesNoClientAndSendsNothing)
{
    RevealingDescriptor api;
    for (const Flavor& f : kFlavors) {
        SCOPED_TRACE(f.name);
        auto* serial = static_cast<Connection_Serial*>(CreateConnection(ConnectionType_Serial, true));
        serial->SetTargetPort(QStringLiteral("/dev/quenmark-no-such-port"));
        Bound b(f, serial, api.path);
        EXPECT_FALSE(b.protocol->Init());
        EXPECT_EQ(ClientOf(b.protocol.get()), nullptr);
    }
    EXPECT_TRUE(api.server.requests().isEmpty());
}

TEST(NetworkFlavorInit, OverTcpTheFlavourConnectsItsOwnClientToTheDeviceAddress)
{
    RevealingDescriptor api;
    for (const Flavor& f : kFlavors) {
        SCOPED_TRACE(f.name);
        // The TCP link is given no host here, so the host in the probed path has to come from
        // device.Info.
        Bound b(f, new Connection_TCP, api.path);
        ASSERT_TRUE(b.protocol->Init()) << b.messages.Dump().toStdString();
        WebAPI::ApiClient* client = ClientOf(b.protocol.get());
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->parent(), b.protocol.get());
        EXPECT_EQ(WebApiOf(b.protocol.get()), nullptr);
        EXPECT_EQ(api.Probe(client), "/http/10.9.8.7/" + f.port + "/probe");
    }
}

TEST(NetworkFlavorInit, OverTheWebApiTransportTheConnectionIsConfiguredAndConnects)
{
    RevealingDescriptor api;
    for (const Flavor& f : kFlavors) {
        SCOPED_TRACE(f.name);
        auto* web = new Connection_WebApi;
        // Differs from the address Bound puts into device.Info, so the probed path shows that the
        // connection's own host wins.
        web->SetHost(QStringLiteral("10.1.1.5"));
        web->Connect(); // asked before the protocol was ready: deferred
        Bound b(f, web, api.path);
        ASSERT_TRUE(b.protocol->Init());
        EXPECT_EQ(WebApiOf(b.protocol.get()), web);
        EXPECT_EQ(ClientOf(b.protocol.get()), web->Client());
        EXPECT_EQ(QByteArray::number(web->Port()), f.port);
        EXPECT_TRUE(web->ClientReady());
        EXPECT_FALSE(web->ApplyRequested()) << "the deferred connect ran";
        EXPECT_EQ(api.Probe(web->Client()), "/http/10.1.1.5/" + f.port + "/probe");
    }
}

TEST(NetworkFlavorInit, ADescriptionThatDoesNotLoadFailsInitAndSaysSo)
{
    for (const Flavor& f : kFlavors) {
        for (const int type : { ConnectionType_TCP, ConnectionType_WebApi }) {
            SCOPED_TRACE(std::string(f.name) + " on " + std::to_string(type));
            Bound b(f, CreateConnection(type, true), QStringLiteral("/nonexistent/device.json"));
            EXPECT_FALSE(b.protocol->Init());
            EXPECT_TRUE(
                b.messages.Has(1, "The device description /nonexistent/device.json could not be loaded."))
                << b.messages.Dump().toStdString();
            // Over TCP the cast gives null and this check is skipped.
            if (auto* web = qobject_cast<Connection_WebApi*>(b.connection.get())) {
                EXPECT_FALSE(web->ClientReady());
            }
        }
    }
}

TEST(NetworkFlavorInit, WeCreatAlwaysTalksToItsFixedAddress)
{
    RevealingDescriptor api;
    {
        Protocol_Flavor_WeCreat_Http protocol;
        UserDeviceDef device;
        device.Info = QStringLiteral("10.9.8.7");
        Connection_WebApi connection;
        protocol.SetDevice(&device);
        // This failed Init() still leaves a client behind, and the call below has to succeed on
        // the same protocol once a connection is set.
        EXPECT_FALSE(protocol.Init()) << "no link at all";
        EXPECT_NE(protocol.apiClient, nullptr);
        protocol.SetConnection(&connection);
        protocol.descriptorPath = api.path;
        ASSERT_TRUE(protocol.Init());
        EXPECT_EQ(protocol.apiClient->parent(), &protocol);
        EXPECT_EQ(api.Probe(protocol.apiClient), "/http/192.168.42.1/8080/probe");
        // connection is declared after protocol and therefore destroyed first; shutting down by
        // hand comes before either goes.
        protocol.Shutdown();
        EXPECT_EQ(protocol.apiClient, nullptr);
    }
    {
        Protocol_Flavor_WeCreat_Http protocol;
        RecordingCallback messages;
        Connection_WebApi connection;
        protocol.msgCallback = &messages;
        protocol.SetConnection(&connection);
        protocol.descriptorPath = QStringLiteral("/nonexistent/wecreat.json");
        EXPECT_FALSE(protocol.Init());
        EXPECT_TRUE(messages.Has(1, "The WeCreat device description")) << messages.Dump().toStdString();
        protocol.Shutdown();
    }
    // The description in the resources loads.
    WebAPI::ApiClient client;
    EXPECT_TRUE(client.loadDescriptor(Protocol_Flavor_WeCreat_Http().descriptorPath));
}
