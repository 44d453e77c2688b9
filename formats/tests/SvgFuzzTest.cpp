/*
 * Runs damaged copies of the SVG test files through the SVG translator, then checks the harness
 * that does it. FuzzHarness takes a function that makes a translator and the error text to expect,
 * and derives its variants from the bytes and a seed. The second test gives it a translator with
 * no import of its own, to prove that a failure without a message is reported.
 */
#include "FuzzHarness.h"

#include "FormatsTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

TEST(SvgFuzz, DamagedFixturesComeThroughWhole)
{
    ScopedPreferences prefs;
    FuzzHarness harness(
        [] { return std::make_unique<SVGTranslator>(); }, { QStringLiteral("Error parsing SVG") });
    harness.flipCopies = 300;
    QStringList paths;
    for (const char* folder : { "/svg", "/svg/sources", "/svg/text" }) {
        const QDir dir(QStringLiteral(QM_TEST_DATA_DIR) + QLatin1String(folder));
        for (const QString& f : dir.entryList({ "*.svg" }, QDir::Files, QDir::Name))
            paths.append(dir.filePath(f));
    }
    ASSERT_GE(paths.size(), 11);
    int groups = 0;
    // Each file takes the next seed and names are sorted within a folder, so a run repeats exactly
    // while the set of files stays the same.
    uint32_t seed = 20240601;
    for (const QString& path : paths) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        groups += harness.Run(QFileInfo(path).fileName(), file.readAll(), seed++);
    }
    // Damaged files often still give a drawing.
    EXPECT_GT(groups, 0);
}

// The harness itself must notice a translator that fails without a word.
class SilentTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("silent"); }
};

TEST(SvgFuzz, HarnessFlagsSilentFailures)
{
    FuzzHarness harness([] { return std::make_unique<SilentTranslator>(); }, { QStringLiteral("Error") });
    harness.flipCopies = 1;
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter intercept(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        harness.Run(QStringLiteral("x"), QByteArray("abcdefghijklmnop"), 1);
    }
    // Sixteen cuts and one flipped copy make 17. The check stands outside the interceptor's scope,
    // or its own failure would be swallowed.
    ASSERT_EQ(failures.size(), 17) << "every cut and the one flipped copy";
    EXPECT_TRUE(QString::fromUtf8(failures.GetTestPartResult(0).message())
                    .contains(QStringLiteral("null without a message")));
    const QList<FuzzHarness::Variant> a = FuzzHarness::Variants(QByteArray(64, 'x'), 7, 4);
    const QList<FuzzHarness::Variant> b = FuzzHarness::Variants(QByteArray(64, 'x'), 7, 4);
    ASSERT_EQ(a.size(), 20);
    EXPECT_EQ(a[3].bytes.size(), 12) << "cut at three sixteenths";
    for (int i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].bytes, b[i].bytes) << "the same seed gives the same variants";
    // Index 16 is the first flipped copy, right after the sixteen cuts.
    EXPECT_NE(a[16].bytes, QByteArray(64, 'x'));
}

} // namespace
