// The network finder: its rows from endpoint reports, and one run against a
// discovery engine on loopback with a made-up machine on 127.0.0.1.
#include "testsupport/RecordingMessageBoxResponder.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "net/beacon/BeaconEngine.h"
#include "net/beacon/NetworkBeacon.h"
#include "ui/device/widgets/MDNSDeviceFinderWizard.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace Beacon;

namespace {

const QHostAddress lo(QHostAddress::LocalHost);

Endpoint MakeEndpoint(const QString& key, const char* name, const char* address, quint16 port = 0)
{
    Endpoint e;
    e.key = key;
    e.address = QHostAddress(QString::fromLatin1(address));
    e.port = port;
    if (name) e.properties.insert(QStringLiteral("name"), QString::fromLatin1(name));
    return e;
}

// A port of the system's choice, held while the holder lives, so that no
// test running beside this one can take it before the engine binds it:
// shared, so that the engine binds it too, and on every address, so that
// datagrams to 127.0.0.1 reach the engine's socket, which is bound there.
quint16 HeldPort(QUdpSocket& holder)
{
    if (!holder.bind(QHostAddress(QHostAddress::AnyIPv4), 0,
            QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        return 0;
    return holder.localPort();
}

// The engine of the test: loopback only, with two profiles listening on
// ports of their own, one making a device of a registered protocol and one
// of a protocol that does not exist.
class NetworkFinderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedPrefs = theApp.preferences;
        theApp.preferences = &prefs;
        SetMessageBoxResponder(&messages);
        goodPort = HeldPort(goodHolder);
        oddPort = HeldPort(oddHolder);
        ASSERT_NE(goodPort, 0);
        ASSERT_NE(oddPort, 0);
        EngineEnvironment env;
        InterfaceInfo loopback;
        loopback.index = 1;
        loopback.name = QStringLiteral("lo");
        loopback.address = lo;
        loopback.prefixLength = 8;
        env.scanInterfaces = [loopback] { return QList<InterfaceInfo> { loopback }; };
        env.sharedPortAddress = lo;
        env.tickIntervalMs = 20;
        env.registry = { { QStringLiteral("bench"),
                             [this] { return Listening("bench", goodPort, "Custom GCode"); } },
            { QStringLiteral("odd"), [this] { return Listening("odd", oddPort, "No Such Protocol"); } } };
        NetworkBeacon::Engine::setEnvironment(env);
    }
    void TearDown() override
    {
        Settle();
        NetworkBeacon::Engine::setEnvironment({});
        SetMessageBoxResponder(nullptr);
        theApp.preferences = savedPrefs;
    }

    static Profile Listening(const char* id, quint16 port, const char* protocol)
    {
        Profile p;
        p.id = QString::fromLatin1(id);
        p.listenPorts = { port };
        p.fieldMap = { { QStringLiteral("name"), QStringLiteral("n") } };
        const QString name = QString::fromLatin1(protocol);
        p.toDeviceDef = [name](const Endpoint& e, UserDeviceDef& def) {
            def.Name = name;
            def.Info = e.address.toString();
            return true;
        };
        return p;
    }
    void Announce(quint16 port, const char* name)
    {
        const QByteArray data = QJsonDocument(QJsonObject { { "n", name } }).toJson(QJsonDocument::Compact);
        machine.writeDatagram(data, lo, port);
    }
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    static QListWidget* List(MDNSDeviceFinderWizard& w) { return w.findChild<QListWidget*>("lwDevices"); }

    Preferences prefs;
    Preferences* savedPrefs = nullptr;
    RecordingMessageBoxResponder messages;
    QUdpSocket goodHolder, oddHolder;
    quint16 goodPort = 0, oddPort = 0;
    QUdpSocket machine;
};

} // namespace

TEST_F(NetworkFinderTest, RowsFollowTheReportsOfOneEndpoint)
{
    MDNSDeviceFinderWizard wizard;
    wizard.show();
    QListWidget* list = List(wizard);
    wizard.ListEndpoint(MakeEndpoint("bench|192.168.1.20", "Laser", "192.168.1.20"), Found);
    wizard.ListEndpoint(MakeEndpoint("BENCH|192.168.1.20", "Laser 2", "192.168.1.20"), Updated);
    wizard.ListEndpoint(MakeEndpoint("bench|10.0.0.9", nullptr, "10.0.0.9"), Found);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QString("Laser 2 (192.168.1.20)"));
    EXPECT_EQ(list->item(1)->text(), QString(" (10.0.0.9)"));
    EXPECT_FALSE(wizard.button(QWizard::FinishButton)->isEnabled());

    Endpoint stale = MakeEndpoint("bench|10.0.0.9", "Cutter", "10.0.0.9");
    stale.stale = true;
    wizard.ListEndpoint(stale, Stale);
    QListWidgetItem* item = list->item(1);
    EXPECT_TRUE(item->font().italic());
    EXPECT_EQ(item->foreground(), wizard.palette().brush(QPalette::Disabled, QPalette::Text));
    // A lost one stays listed, greyed and choosable.
    wizard.ListEndpoint(MakeEndpoint("bench|192.168.1.20", "Laser 2", "192.168.1.20"), Removed);
    EXPECT_TRUE(list->item(0)->font().italic());
    EXPECT_TRUE(list->item(0)->flags() & Qt::ItemIsEnabled);
    list->item(0)->setSelected(true);
    EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isEnabled());
    // Seen again: plain once more.
    wizard.ListEndpoint(MakeEndpoint("bench|10.0.0.9", "Cutter", "10.0.0.9"), Updated);
    EXPECT_FALSE(item->font().italic());
    EXPECT_EQ(item->foreground(), QBrush());
}

TEST(NetworkFinderToolTip, PortAndProperties)
{
    Endpoint e = MakeEndpoint("k", "Laser", "10.0.0.1", 0);
    e.properties.insert("model", "cv_laser_40pro");
    e.properties.insert("empty", "");
    e.properties.insert("net", QVariantMap { { "ssid", "Shop" }, { "rssi", -40 }, { "blank", "" } });
    EXPECT_EQ(MDNSDeviceFinderWizard::ToolTip(e),
        QString("model: cv_laser_40pro\nname: Laser\nrssi: -40\nssid: Shop"));
    e.port = 8080;
    EXPECT_TRUE(MDNSDeviceFinderWizard::ToolTip(e).startsWith("Port: 8080\nmodel: "));
}

TEST_F(NetworkFinderTest, KnownMachinesAreListedAtOnceAndAChoiceMakesADevice)
{
    // Discovery already knows the machine before the finder opens.
    NetworkBeacon earlier;
    Settle();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            Announce(goodPort, "Shop Laser");
            return !earlier.endpoints().isEmpty();
        },
        10000));

    MDNSDeviceFinderWizard wizard;
    wizard.show();
    Settle();
    QListWidget* list = List(wizard);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 1; }, 10000));
    EXPECT_EQ(list->item(0)->text(), QString("Shop Laser (127.0.0.1)"));

    list->item(0)->setSelected(true);
    wizard.accept();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(wizard.deviceChosen, 1);
    EXPECT_EQ(wizard.device.Name, QString("Custom GCode"));
    EXPECT_EQ(wizard.device.Info, QString("127.0.0.1"));
    EXPECT_FALSE(wizard.device.GUID.isEmpty());
    EXPECT_TRUE(messages.requests.isEmpty());
}

TEST_F(NetworkFinderTest, AMachineOfNoKnownProtocolKeepsTheFinderOpen)
{
    MDNSDeviceFinderWizard wizard;
    wizard.show();
    Settle();
    QListWidget* list = List(wizard);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            Announce(oddPort, "Mystery");
            return list->count() == 1;
        },
        10000));
    list->item(0)->setSelected(true);
    wizard.accept();
    EXPECT_EQ(wizard.deviceChosen, 0);
    EXPECT_TRUE(wizard.isVisible());
    ASSERT_EQ(messages.requests.size(), 1);
    EXPECT_EQ(messages.requests[0].title, QString("Unsupported device"));
    EXPECT_EQ(messages.requests[0].text,
        QString("'Mystery (127.0.0.1)' could not be matched to a machine profile."));
    wizard.reject();
    EXPECT_EQ(wizard.deviceChosen, 0);
}

TEST_F(NetworkFinderTest, RefreshRestsForSixTicks)
{
    MDNSDeviceFinderWizard wizard;
    wizard.show();
    Settle();
    wizard.ListEndpoint(MakeEndpoint("bench|10.0.0.9", "Cutter", "10.0.0.9"), Found);
    auto* refresh = wizard.findChild<QPushButton*>("pbRefresh");
    ASSERT_TRUE(refresh->isEnabled());
    QElapsedTimer sinceClick;
    sinceClick.start();
    refresh->click();
    EXPECT_EQ(List(wizard)->count(), 0) << "Refresh lists afresh";
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return refresh->isEnabled(); }, 15000));
    // Six ticks of the running timer, the first partly gone by the click; a
    // coarse timer may fire 5 % early, and a busy machine only makes it later.
    EXPECT_GE(sinceClick.elapsed(), 5 * MDNSDeviceFinderWizard::PollMs * 95 / 100);
}
