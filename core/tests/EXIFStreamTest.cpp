#include "core/EXIFStream.h"

#include <gtest/gtest.h>

TEST(EXIFStream, ReadsHandOutBytesInPlaceAndStopAtTheEnd)
{
    const QByteArray bytes("0123456789");
    EXIFStream s(bytes);
    EXPECT_TRUE(s.HasData());
    EXPECT_EQ(s.Length(), 10);
    ASSERT_TRUE(s.Skip(8));
    const quint8* at = s.Read(2);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at[0], '8');
    EXPECT_EQ(at[1], '9');
    EXPECT_EQ(s.Position(), 10);
    // Nothing is copied: the address lies inside the shared array.
    EXPECT_EQ(reinterpret_cast<const char*>(at), bytes.constData() + 8);

    EXPECT_EQ(s.Read(1), nullptr);
    EXPECT_EQ(s.Position(), 10);
    const quint8* end = s.Read(0);
    EXPECT_EQ(reinterpret_cast<const char*>(end), bytes.constData() + 10);
    EXPECT_EQ(s.Position(), 10);
}

TEST(EXIFStream, RequestsPastTheEndLeaveThePositionAlone)
{
    EXIFStream s(QByteArray("abcdef"));
    struct Step
    {
        unsigned n;
        bool read;
        qint32 position;
    } steps[] = {
        { 4, true, 4 },
        { 3, false, 4 },
        { 0xFFFFFFFFu, false, 4 },
        { 2, true, 6 },
        { 1, false, 6 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.n);
        EXPECT_EQ(s.Read(step.n) != nullptr, step.read);
        EXPECT_EQ(s.Position(), step.position);
    }
}

TEST(EXIFStream, SkipEndingAtTheEndReportsTheEnd)
{
    EXIFStream s(QByteArray("abcd"));
    EXPECT_TRUE(s.Skip(3));
    EXPECT_FALSE(s.Skip(1));
    EXPECT_EQ(s.Read(1), nullptr);

    EXIFStream empty { QByteArray() };
    EXPECT_FALSE(empty.HasData());
    EXPECT_EQ(empty.Read(1), nullptr);
}
