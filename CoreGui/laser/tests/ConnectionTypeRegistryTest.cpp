/*
 * Checks the table of connection types: its order and contents, the lookup by id, and the factory
 * that builds a transport from an id. Both tests first call RegisterConnectionTypes, which fills
 * one registry shared by the whole process, so the second test may find it filled already. The
 * first walks the rows and builds a synchronous transport from each, then tries ids that have no
 * row. The second installs a translator after the fill to show that labels are stored text, not
 * looked up on each read.
 */
#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/ConnectionTypeInfo.h"
#include "core/DeviceTables.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Translates every text of the "Connection" context to "Translated".
class ConnectionTranslator : public QTranslator
{
public:
    // A QTranslator with no file loaded counts as empty, and installTranslator reports failure for
    // an empty one.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        return qstrcmp(context, "Connection") == 0 ? QStringLiteral("Translated")
                                                   : QString::fromUtf8(sourceText);
    }
};

} // namespace

TEST(ConnectionTypeRegistry, NineRowsInDeviceListOrder)
{
    RegisterConnectionTypes();
    const struct
    {
        const char* code;
        const char* label;
        const char* icon;
        int id;
        // A null name leaves the class unchecked; the transport must still exist and report its
        // id.
        const char* className; // of the synchronous transport
    } rows[] = {
        { "LibUSB", "USB", ":/res/icons/usb-off-128.png", 6, "Connection_LibUSB" },
        { "TCP", "Ethernet or Wifi/TCP", ":/res/icons/ethernet-off-128.png", 3, "Connection_TCP" },
        { "UDP", "Ethernet or Wifi/UDP", ":/res/icons/ethernet-off-128.png", 2, nullptr },
        { "Serial", "Serial/USB", ":/res/icons/usb-off-128.png", 0, "Connection_Serial_Sync" },
        { "HTTP", "Ethernet or Wifi/HTTP", ":/res/icons/ethernet-off-128.png", 9, "Connection_HTTP_Sync" },
        { "TCP_R", "Kestrix Relay", ":/res/icons/kx_relay-128.png", 4, nullptr },
        { "TCP_PK", "Ethernet or Wifi/TCP Ruida", ":/res/icons/ethernet-off-128.png", 5, nullptr },
        { "WebApi", "Ethernet or Wifi/WebAPI", ":/res/icons/ethernet-off-128.png", 12, "Connection_WebApi" },
        { "None", "None", ":/res/icons/ban-128.png", 13, "Connection_None" },
    };
    // Held by reference, so the size check at the end sees what the second registration did.
    const QList<const ConnectionTypeInfo*>& registry = ConnectionTypeRegistry();
    ASSERT_EQ(registry.size(), 9);
    for (int i = 0; i < 9; ++i) {
        const ConnectionTypeInfo* info = registry.at(i);
        SCOPED_TRACE(rows[i].code);
        EXPECT_EQ(info->code, QLatin1String(rows[i].code));
        EXPECT_EQ(info->label, QLatin1String(rows[i].label));
        EXPECT_EQ(info->icon, QLatin1String(rows[i].icon));
        EXPECT_TRUE(QFile::exists(info->icon));
        EXPECT_EQ(info->type, rows[i].id);
        // Compares addresses: the lookup must return the registry's own entry, not an equal copy.
        EXPECT_EQ(FindConnectionType(rows[i].id), info);
        std::unique_ptr<Connection> sync(CreateConnection(rows[i].id, false));
        ASSERT_NE(sync, nullptr);
        EXPECT_EQ(sync->GetType(), rows[i].id);
        if (rows[i].className) {
            EXPECT_STREQ(sync->metaObject()->className(), rows[i].className);
        }
    }
    // The same id 0 gave Connection_Serial_Sync above, so the flag alone picks the class.
    std::unique_ptr<Connection> async(CreateConnection(0, true));
    EXPECT_STREQ(async->metaObject()->className(), "Connection_Serial_Async");

    // The rows use ids 0, 2 to 6, 9, 12 and 13. These are the holes between them and values beyond
    // both ends.
    for (int id : { -1, 1, 7, 8, 10, 11, 14, 15, 100 }) {
        EXPECT_EQ(FindConnectionType(id), nullptr) << id;
        EXPECT_EQ(CreateConnection(id, false), nullptr) << id;
    }
    RegisterConnectionTypes(); // a second call adds nothing
    EXPECT_EQ(registry.size(), 9);
}

TEST(ConnectionTypeRegistry, LabelsAreTranslatedOnceWhenFilled)
{
    RegisterConnectionTypes();
    ConnectionTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // Proves that the translator is active; without this the next check could pass for the wrong
    // reason.
    EXPECT_EQ(QCoreApplication::translate("Connection", "USB"), QStringLiteral("Translated"));
    EXPECT_EQ(FindConnectionType(6)->label, QStringLiteral("USB"));
    QCoreApplication::removeTranslator(&translator);
}
