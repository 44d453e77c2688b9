/*
 * Checks the exchange between host properties and engine state: what a refresh reads, when it runs
 * and what it writes back. The tests set properties on qApp, trigger a refresh directly or through
 * the engine, then look at the properties or the debug flag. A separate death test counts the
 * version banner.
 */
#include "IconEngineTestSupport.h"

#include <cstdlib>

using RecolorIconEngineHandshakeTest = IconEngineTest;

TEST_F(RecolorIconEngineHandshakeTest, TolerancesAreClampedAndWrittenBackUnderTheirNames)
{
    // 50 is cut to 30 and -4 raised to 0, while "abc" is no number and falls back to 3.
    hostPublishes({ { QLatin1String(RecolorIconEngine::PropertyToleranceRed), 50 },
                      { QLatin1String(RecolorIconEngine::PropertyToleranceGreen), -4 },
                      { QLatin1String(RecolorIconEngine::PropertyToleranceBlue), QStringLiteral("abc") } },
        unseenTheme());
    EXPECT_EQ(qApp->property(RecolorIconEngine::PropertyToleranceRed), QVariant(30));
    EXPECT_EQ(qApp->property(RecolorIconEngine::PropertyToleranceGreen), QVariant(0));
    EXPECT_EQ(qApp->property(RecolorIconEngine::PropertyToleranceBlue), QVariant(3));

    RecolorIconEngine::setColorMatchTolerances(7, 31, -1);
    EXPECT_EQ(qApp->property(RecolorIconEngine::PropertyToleranceRed), QVariant(7));
    EXPECT_EQ(qApp->property(RecolorIconEngine::PropertyToleranceGreen), QVariant(30));
    EXPECT_EQ(qApp->property(RecolorIconEngine::PropertyToleranceBlue), QVariant(0));
}

// isDebugEnabled() refreshes on each call, so the flag it returns shows whether the gate was open.
TEST_F(RecolorIconEngineHandshakeTest, FlagsAloneWaitForTheNextThemeChange)
{
    EXPECT_FALSE(RecolorIconEngine::isDebugEnabled());
    qApp->setProperty(RecolorIconEngine::PropertyDebug, true);
    EXPECT_FALSE(RecolorIconEngine::isDebugEnabled()) << "the hash is unchanged";
    IconTheme::publish(unseenTheme());
    EXPECT_TRUE(RecolorIconEngine::isDebugEnabled());

    // Without a hash property the gate stays shut as well.
    qApp->setProperty(IconTheme::PropertyHash, QVariant());
    // With no hash to compare and a refresh already done, _propertyInit returns before it reads
    // this flag, so debug stays on.
    qApp->setProperty(RecolorIconEngine::PropertyDebug, false);
    EXPECT_TRUE(RecolorIconEngine::isDebugEnabled());
    IconTheme::publish(unseenTheme());
    EXPECT_FALSE(RecolorIconEngine::isDebugEnabled());
}

TEST_F(RecolorIconEngineHandshakeTest, APublishedThemeIsLoadedAndItsHashWrittenBack)
{
    IconTheme theme = changedTheme();
    IconTheme::publish(theme);
    RecolorIconEngine engine;
    // No refresh is called by name here; using an engine must be enough to load the theme.
    engine.addPixmap(QPixmap(1, 1), QIcon::Normal, QIcon::Off);
    const QVariant hash = qApp->property(IconTheme::PropertyHash);
    EXPECT_EQ(hash.metaType(), QMetaType::fromType<qulonglong>());
    EXPECT_EQ(hash.toULongLong(), quint64(theme.hash()));

    // A hash no loadable theme matches: every later refresh reads everything again.
    qApp->setProperty(IconTheme::PropertyTheme, QVariant());
    // With the theme property gone nothing replaces the stored hash, so 12345 keeps differing from
    // it and each debug change below is seen at once.
    qApp->setProperty(IconTheme::PropertyHash, QVariant::fromValue(qulonglong(12345)));
    RecolorIconEngine::_propertyInit(false);
    qApp->setProperty(RecolorIconEngine::PropertyDebug, true);
    EXPECT_TRUE(RecolorIconEngine::isDebugEnabled());
    qApp->setProperty(RecolorIconEngine::PropertyDebug, false);
    EXPECT_FALSE(RecolorIconEngine::isDebugEnabled());
}

namespace {

int bannerCount = 0;

// A plain function with a global counter, because Qt takes the handler as a function pointer. A
// message that carries a source file in its context is not counted.
void countBanner(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QStringLiteral("--------------- Icon Engine Plugin Version: "))
        && text.contains(QStringLiteral("0.6.0.0")) && !context.file)
        ++bannerCount;
}

} // namespace

TEST(RecolorIconEngineBanner, TheVersionIsWrittenOncePerProcess)
{
    // A fresh process: the banner belongs to the first engine of a process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code tells the count on failure: 10 means no banner, 12 means two.
    EXPECT_EXIT(
        {
            qInstallMessageHandler(countBanner);
            for (int i = 0; i < 3; ++i)
                RecolorIconEngine engine;
            std::exit(bannerCount == 1 ? 0 : 10 + bannerCount);
        },
        ::testing::ExitedWithCode(0), "");
}
