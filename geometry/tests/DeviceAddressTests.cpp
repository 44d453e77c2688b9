/*
 * Runs IsValidHostName and IsValidDeviceAddress over fixed texts and compares the verdicts. Both
 * must agree on host names and dotted IPv4, while a full eight-group IPv6 address passes just the
 * second. The length test builds names on either side of the limits of 63 characters a label and
 * 253 in all.
 */
#include "geometry/DeviceAddress.h"

#include <QString>

#include <gtest/gtest.h>

TEST(DeviceAddress, HostNamesAndIPv4)
{
    struct Case
    {
        const char* text;
        bool want;
    };
    // Four numbers are held to IPv4 rules, so 256 and the leading zero in 01 fail, yet three or
    // five numbers pass.
    const Case cases[] = {
        { "192.168.1.20", true },
        { "192.168.1.256", false },
        { "192.168.01.2", false },
        { "192.168.0.0", true },
        { "192.168.1.2a", false },
        { "1.2.3", true },
        { "1.2.3.4.5", true },
        { "router.lan", true },
        { "my-printer", true },
        { "-printer", false },
        { "printer-", false },
        { "a..b", false },
        { ".local", false },
        { "local.", false },
        { "", false },
        { "cnc1.shop.example.com", true },
        { "cnc1.shop.2.com", false },
        { "under_score", false },
        { "1000.1.1.1", false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.want, IsValidHostName(QString::fromLatin1(c.text))) << c.text;
        EXPECT_EQ(c.want, IsValidDeviceAddress(QString::fromLatin1(c.text))) << c.text;
    }
}

TEST(DeviceAddress, FullFormIPv6Only)
{
    EXPECT_TRUE(IsValidDeviceAddress(QStringLiteral("fe80:0:0:0:0:0:0:1")));
    EXPECT_TRUE(IsValidDeviceAddress(QStringLiteral("FE80:0000:0:0:0:0:abcd:1")));
    EXPECT_FALSE(IsValidDeviceAddress(QStringLiteral("fe80::1")));
    EXPECT_FALSE(IsValidDeviceAddress(QStringLiteral("host:8080")));
    EXPECT_FALSE(IsValidDeviceAddress(QStringLiteral("fe80:0:0:0:0:0:0:12345")));
    EXPECT_FALSE(IsValidDeviceAddress(QStringLiteral("fe80:0:0:0:0:0:0:g")));
    // The colons that the address check accepts above are refused in a host name.
    EXPECT_FALSE(IsValidHostName(QStringLiteral("fe80:0:0:0:0:0:0:1")));
}

TEST(DeviceAddress, LengthLimits)
{
    EXPECT_TRUE(IsValidHostName(QString(63, QLatin1Char('a'))));
    EXPECT_FALSE(IsValidHostName(QString(64, QLatin1Char('a'))));
    // 253 characters in labels of 63 is the longest accepted name.
    QString name = QString(63, QLatin1Char('a')) + '.' + QString(63, QLatin1Char('b')) + '.'
        + QString(63, QLatin1Char('c')) + '.' + QString(61, QLatin1Char('d'));
    ASSERT_EQ(253, name.size());
    EXPECT_TRUE(IsValidDeviceAddress(name));
    // The last label grows from 61 to 62, still a legal length, so the refusal comes from the
    // total of 254.
    name += QLatin1Char('d');
    EXPECT_FALSE(IsValidHostName(name));
    EXPECT_FALSE(IsValidDeviceAddress(name));
}
