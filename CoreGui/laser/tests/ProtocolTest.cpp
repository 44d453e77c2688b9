#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolDescriptor.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/UserDeviceDef.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ProtocolRegistry, HoldsOnlyTheCustomGCodeFamily)
{
    const MinList& reg = ProtocolDescriptors();
    ASSERT_EQ(reg.count, 1);
    auto* d = static_cast<ProtocolDescriptor*>(reg.head);
    EXPECT_EQ(d->name, "Custom GCode");
    EXPECT_EQ(d->connectionTypes, (QList<int> { 13, 0, 3 }));
    EXPECT_EQ(d->Category(), "GCode");
    EXPECT_FALSE(d->IsLabs());
    EXPECT_EQ(FindProtocolDescriptor("Custom GCode"), d);
    EXPECT_EQ(FindProtocolDescriptor("custom gcode"), nullptr);
    EXPECT_EQ(CreateProtocol("Other", std::nullopt), nullptr);
}

TEST(ProtocolRegistry, FactoryTakesFlavourFromKey)
{
    struct Case
    {
        std::optional<QString> key;
        int flavor;
    } cases[] = { { std::nullopt, 1 }, { QString("marlin"), 9 }, { QString("nonsense"), 0 } };
    for (const Case& c : cases) {
        std::unique_ptr<Protocol> p(CreateProtocol("Custom GCode", c.key));
        auto* custom = dynamic_cast<Protocol_GCode_Custom*>(p.get());
        ASSERT_NE(custom, nullptr);
        EXPECT_EQ(custom->Flavor(), c.flavor);
        EXPECT_TRUE(custom->IsCustomGCode());
        EXPECT_EQ(custom->GetName(), "Custom GCode");
    }
}

TEST(ProtocolRegistry, NetworkedFlavoursGetTheirOwnProtocols)
{
    struct Case
    {
        std::optional<QString> key;
        const char* className;
        int flavor;
    } cases[] = { { std::nullopt, "Protocol_GCode_Custom", 1 },
        { QString("creality_falcon"), "Protocol_Flavor_Creality_Falcon", 14 },
        { QString("wecreat_http"), "Protocol_Flavor_WeCreat_Http", 7 },
        { QString("rrf_http"), "Protocol_Flavor_RRF_HTTP", 13 },
        { QString("wecreat"), "Protocol_GCode_Custom", 6 },
        { QString("no_such_flavour"), "Protocol_GCode_Custom", 0 } };
    for (const Case& c : cases) {
        std::unique_ptr<Protocol> p(CreateGCodeProtocol(c.key));
        ASSERT_NE(p, nullptr) << c.className;
        EXPECT_STREQ(p->metaObject()->className(), c.className) << c.key.value_or("(none)").toStdString();
        auto* custom = dynamic_cast<Protocol_GCode_Custom*>(p.get());
        ASSERT_NE(custom, nullptr);
        EXPECT_EQ(custom->Flavor(), c.flavor) << c.className;
        EXPECT_TRUE(p->inherits("Protocol_GCode_Base"));
        EXPECT_TRUE(p->inherits("Protocol"));
    }
}

TEST(ProtocolRegistry, CategoryByFlagsThenName)
{
    struct Case
    {
        const char* name;
        bool dsp, galvo;
        const char* category;
    } cases[] = { { "Epilog", false, false, "Print" }, { "Epilog", true, false, "DSP" },
        { "Epilog", false, true, "Galvo" }, { "Other", true, true, "DSP" },
        { "Other", false, false, "GCode" }, { "epilog", false, false, "GCode" } };
    for (const Case& c : cases) {
        ProtocolDescriptor d(c.name, QString(), {}, nullptr);
        d.caps[9] = c.dsp;
        d.caps[11] = c.galvo;
        EXPECT_EQ(d.Category(), c.category) << c.name << c.dsp << c.galvo;
    }
    EXPECT_EQ(ProtocolDescriptors().count, 1) << "a descriptor leaves the registry with its end";
}

TEST(EscapeDeviceBytes, EscapesControlAndHighBytes)
{
    struct Case
    {
        QByteArray in;
        QString out;
    } cases[] = {
        { QByteArray("ok\r\n"), QStringLiteral("ok\\x0D\n") },
        { QByteArray(1, '\x18'), QStringLiteral("\\x18") },
        { QByteArray("G1 X1"), QStringLiteral("G1 X1") },
        { QByteArray(), QString() },
        { QByteArray("a\tb"), QStringLiteral("a\tb") },
        { QByteArray("\x85"
                     "x\x00",
              3),
            QStringLiteral("\\x85x\\x00") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeDeviceBytes(c.in), c.out) << c.in.toHex().constData();
}

TEST(ProtocolDummy, RefusesMachineActions)
{
    Protocol_Dummy dummy;
    EXPECT_TRUE(dummy.IsReady());
    EXPECT_FALSE(dummy.AllowComms());
    EXPECT_FALSE(dummy.SupportsFileOutput());
    EXPECT_EQ(dummy.SendJob("G0", 0, 0), 2);
    EXPECT_EQ(dummy.GetName(), "No Machine");
    EXPECT_EQ(dummy.AxisLetter(0), "Invalid");
    EXPECT_EQ(dummy.AxisLetter(3), "A");
    quint8 mode = 9;
    EXPECT_FALSE(dummy.GetCCMode(mode)); // no device bound
    EXPECT_TRUE(dummy.inherits("Protocol"));
}

TEST(ProtocolDefaults, DeviceBackedSettings)
{
    Protocol_Dummy dummy;
    UserDeviceDef device;
    device.Settings.insert("ccDiameter", 80);
    device.Settings.insert("RotaryParkBeforeY", 12.5);
    dummy.SetDevice(&device);
    quint8 mode = 0;
    int axis = -1;
    float diameter = 0, focus = 0;
    bool convex = false;
    ASSERT_TRUE(dummy.GetCCSettings(mode, axis, diameter, focus, convex));
    EXPECT_EQ(axis, 0);
    EXPECT_FLOAT_EQ(diameter, 80);
    EXPECT_FLOAT_EQ(focus, 100);
    EXPECT_TRUE(convex);
    EXPECT_FALSE(dummy.GetRotaryParkPosition(0).has_value());
    EXPECT_FLOAT_EQ(dummy.GetRotaryParkPosition(1).value(), 12.5f);
    dummy.SetRotaryParkPosition(1, std::nullopt);
    EXPECT_FALSE(device.Settings.contains("RotaryParkBeforeY"));
}

TEST(ProtocolDefaults, WhatTheBaseAnswersWithoutADevice)
{
    Protocol_Dummy dummy;
    EXPECT_TRUE(dummy.GetDeviceClassSources(QStringLiteral("any model")).isEmpty());
    EXPECT_TRUE(dummy.GetDeviceClassSource().isEmpty());
    UserDeviceDef device;
    device.Settings.insert("DeviceClassSource", "A1_Blue_20W");
    dummy.SetDevice(&device);
    EXPECT_EQ(dummy.GetDeviceClassSource(), QStringLiteral("A1_Blue_20W"));
    // Ready and not busy.
    EXPECT_TRUE(dummy.IsIdle());
    EXPECT_FALSE(dummy.ReportsInches());
    const MachineStatus status = dummy.GetMachineStatus();
    for (int axis = 0; axis < 4; ++axis) {
        EXPECT_EQ(status.workOffset[axis], 0.0f);
        EXPECT_EQ(status.machinePosition[axis], 0.0f);
        EXPECT_EQ(status.workPosition[axis], 0.0f);
    }
    EXPECT_EQ(status.toolLengthOffset, 0.0f);
}
