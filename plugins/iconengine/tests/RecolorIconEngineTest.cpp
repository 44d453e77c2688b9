/*
 * Tests the engine class directly, without Qt's plug-in look-up: choice of pixmap for a mode and
 * state, scaling, caching, null state and streaming. Pictures are filled with reference colours
 * and a changed theme is in force, so a result pixel tells both which picture was used and which
 * colour group was applied. The streaming tests also fix the byte layout, field by field.
 */
#include "IconEngineTestSupport.h"

#include <QBuffer>
#include <QDataStream>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

// A picture of one reference colour, or of two side by side, the second from column split on.
QPixmap filled(QSize size, QRgb colour, QRgb right = 0, int split = -1)
{
    // A right colour of 0 means a single colour throughout. Without a split column the second
    // colour starts in the middle, at column 32 of a picture 64 wide.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    if (split < 0) split = size.width() / 2;
    if (right)
        for (int y = 0; y < size.height(); ++y)
            for (int x = split; x < size.width(); ++x)
                image.setPixel(x, y, right);
    return QPixmap::fromImage(image);
}

constexpr QRgb Black = 0xFF000000u; // reference colour 1
constexpr QRgb Red = 0xFFFF0000u; // reference colour 6
constexpr QRgb Green = 0xFF00FF00u; // reference colour 3

QRgb themed(int role, int group)
{
    return opaque(changedColor(role, group));
}

// The bytes are returned even when write() refuses; a caller that cares passes written to learn of
// it.
QByteArray streamed(const RecolorIconEngine& engine, bool* written = nullptr)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    const bool ok = engine.write(out);
    if (written) *written = ok;
    return bytes;
}

} // namespace

// The base SetUp comes first because it clears the properties and publishes a theme of its own;
// the changed theme has to be the last one loaded.
class RecolorIconEngineTest : public IconEngineTest
{
protected:
    void SetUp() override
    {
        IconEngineTest::SetUp();
        hostPublishes({}, unseenTheme(changedTheme()));
    }
};

TEST_F(RecolorIconEngineTest, ModesAndStatesNeverAddedComeFromTheDefaultPixmap)
{
    // One picture in Normal/Off must serve other modes and states, yet the colour follows the
    // requested mode: black becomes role 1 of the Disabled group, then of the Active group.
    RecolorIconEngine single;
    single.addPixmap(filled(QSize(4, 4), Black), QIcon::Normal, QIcon::Off);
    EXPECT_EQ(
        pixelAt(single.pixmap(QSize(4, 4), QIcon::Disabled, QIcon::On), 0), themed(1, IconTheme::Disabled));
    EXPECT_EQ(
        pixelAt(single.pixmap(QSize(4, 4), QIcon::Active, QIcon::Off), 0), themed(1, IconTheme::Active));

    // Normal/On becomes the default; a derived Off mode keeps the Off picture.
    RecolorIconEngine both;
    both.addPixmap(filled(QSize(4, 4), Red), QIcon::Normal, QIcon::Off);
    both.addPixmap(filled(QSize(4, 4), Green), QIcon::Normal, QIcon::On);
    EXPECT_EQ(
        pixelAt(both.pixmap(QSize(4, 4), QIcon::Disabled, QIcon::Off), 0), themed(6, IconTheme::Disabled));
    EXPECT_EQ(
        pixelAt(both.pixmap(QSize(4, 4), QIcon::Disabled, QIcon::On), 0), themed(3, IconTheme::Disabled));

    // A later slot above the default does not take its place.
    RecolorIconEngine later;
    later.addPixmap(filled(QSize(4, 4), Red), QIcon::Normal, QIcon::On);
    later.addPixmap(filled(QSize(4, 4), Green), QIcon::Disabled, QIcon::On);
    // Active/On was not added. Red in its themed form shows that Normal/On is still the default,
    // although Disabled/On was added after it.
    EXPECT_EQ(pixelAt(later.pixmap(QSize(4, 4), QIcon::Active, QIcon::On), 0), themed(6, IconTheme::Active));
    EXPECT_EQ(
        pixelAt(later.pixmap(QSize(4, 4), QIcon::Disabled, QIcon::On), 0), themed(3, IconTheme::Disabled));
}

TEST_F(RecolorIconEngineTest, ScaledPixmapsFitTheTargetKeepingTheirShape)
{
    struct Row
    {
        const char* name;
        QSize source;
        QSize request;
        qreal scale;
        QSize result;
    };
    // The target is the request times the scale, and the picture is fitted inside it. A 64 x 32
    // picture asked for at 32 x 32 becomes 32 x 16, and a 16 x 16 request at 1.5 gives 24 x 24.
    const Row rows[] = {
        { "the right size comes back as it is", QSize(32, 32), QSize(16, 16), 2.0, QSize(32, 32) },
        { "a larger one is scaled down", QSize(64, 64), QSize(16, 16), 2.0, QSize(32, 32) },
        { "a smaller one is scaled up", QSize(8, 8), QSize(16, 16), 1.0, QSize(16, 16) },
        { "a wide picture at a square size stays wide", QSize(64, 32), QSize(32, 32), 1.0, QSize(32, 16) },
        { "a fractional scale truncates", QSize(64, 64), QSize(16, 16), 1.5, QSize(24, 24) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecolorIconEngine engine;
        // Two colours side by side let the first and last columns be checked away from the seam,
        // where scaling leaves them unmixed.
        engine.addPixmap(filled(row.source, Black, Red), QIcon::Normal, QIcon::Off);
        const QPixmap got = engine.scaledPixmap(row.request, QIcon::Normal, QIcon::Off, row.scale);
        EXPECT_EQ(got.size(), row.result);
        EXPECT_EQ(pixelAt(got, 0), themed(1, IconTheme::Normal));
        EXPECT_EQ(pixelAt(got, row.result.width() - 1), themed(6, IconTheme::Normal));
    }

    // Smooth scaling blends the colours where they meet; a 32 x 32 pixmap at scale 2 is not touched.
    RecolorIconEngine big;
    // Halving 64 columns makes result column 16 from source columns 32 and 33. With the split at
    // 33 the first is black and the second red, so this pixel must be a blend; a split at 32 would
    // fall between two result columns.
    big.addPixmap(filled(QSize(64, 64), Black, Red, 33), QIcon::Normal, QIcon::Off);
    const QRgb seam = pixelAt(big.scaledPixmap(QSize(16, 16), QIcon::Normal, QIcon::Off, 2.0), 16, 8);
    EXPECT_NE(seam, themed(1, IconTheme::Normal));
    EXPECT_NE(seam, themed(6, IconTheme::Normal));
    RecolorIconEngine exact;
    exact.addPixmap(filled(QSize(32, 32), Black, Red), QIcon::Normal, QIcon::Off);
    // 16 times 2 is the picture's own width of 32, so columns 15 and 16, on either side of the
    // seam, keep pure theme colours.
    const QPixmap same = exact.scaledPixmap(QSize(16, 16), QIcon::Normal, QIcon::Off, 2.0);
    EXPECT_EQ(pixelAt(same, 15, 8), themed(1, IconTheme::Normal));
    EXPECT_EQ(pixelAt(same, 16, 8), themed(6, IconTheme::Normal));
}

TEST_F(RecolorIconEngineTest, ARepeatedRequestIsServedAgainUntilTheThemeOrThePixmapChanges)
{
    RecolorIconEngine engine;
    engine.addPixmap(filled(QSize(8, 8), Black), QIcon::Normal, QIcon::Off);
    const QPixmap first = engine.pixmap(QSize(8, 8), QIcon::Normal, QIcon::Off);
    // Equal cache keys mean that the same pixmap data came back, not a second rendering that looks
    // alike.
    EXPECT_EQ(engine.pixmap(QSize(8, 8), QIcon::Normal, QIcon::Off).cacheKey(), first.cacheKey());

    IconTheme other = changedTheme();
    other.setColor(1, IconTheme::Normal, QColor(1, 1, 1));
    // The request below repeats the earlier one exactly, so a cached pixmap that ignored the theme
    // would still show the old colour.
    hostPublishes({}, other);
    EXPECT_EQ(pixelAt(engine.pixmap(QSize(8, 8), QIcon::Normal, QIcon::Off), 0), 0xFF010101u);

    // This replaces the picture in the same slot with the theme unchanged, so the cached result
    // has to be dropped for that reason alone. Red must then appear as role 6 of the latest theme.
    engine.addPixmap(filled(QSize(8, 8), Red), QIcon::Normal, QIcon::Off);
    EXPECT_EQ(pixelAt(engine.pixmap(QSize(8, 8), QIcon::Normal, QIcon::Off), 0), opaque(other.color(6, 0)));
}

TEST_F(RecolorIconEngineTest, ActualSizeFitsThePixmapIntoTheRequest)
{
    RecolorIconEngine empty;
    // With no pixmap to measure, the request itself is returned.
    EXPECT_EQ(empty.actualSize(QSize(20, 10), QIcon::Normal, QIcon::Off), QSize(20, 10));
    RecolorIconEngine engine;
    engine.addPixmap(filled(QSize(40, 20), Black), QIcon::Normal, QIcon::Off);
    // A 40 x 20 picture is not enlarged to fill 64 x 64. For 16 x 16 it shrinks to 16 x 8 in
    // proportion, here through the default pixmap, as Disabled/On was not added.
    EXPECT_EQ(engine.actualSize(QSize(64, 64), QIcon::Normal, QIcon::Off), QSize(40, 20));
    EXPECT_EQ(engine.actualSize(QSize(16, 16), QIcon::Disabled, QIcon::On), QSize(16, 8));
}

TEST_F(RecolorIconEngineTest, AnEngineIsNullUntilItsFirstPixmap)
{
    RecolorIconEngine engine;
    // The hook reports through this bool. It starts false so that the true below can come from the
    // hook alone, and it is used again later to see it turn back.
    bool hook = false;
    engine.virtual_hook(QIconEngine::IsNullHook, &hook);
    EXPECT_TRUE(engine.isNull());
    EXPECT_TRUE(hook);
    engine.addPixmap(QPixmap(), QIcon::Normal, QIcon::Off);
    engine.addFile(QString(), QSize(), QIcon::Normal, QIcon::Off);
    EXPECT_TRUE(engine.isNull()) << "nothing to add";
    // Any slot will do: a pixmap in Active/On alone makes the engine non-null.
    engine.addPixmap(filled(QSize(2, 2), Black), QIcon::Active, QIcon::On);
    engine.virtual_hook(QIconEngine::IsNullHook, &hook);
    EXPECT_FALSE(engine.isNull());
    EXPECT_FALSE(hook);
    // clone() hands over a new engine that the caller owns. The copy must bring its pixmap along
    // and keep recolouring by theme.
    std::unique_ptr<QIconEngine> copy(engine.clone());
    EXPECT_FALSE(copy->isNull());
    EXPECT_EQ(copy->key(), QStringLiteral("RecolorIconEnginePlugin"));
    EXPECT_EQ(pixelAt(copy->pixmap(QSize(2, 2), QIcon::Active, QIcon::On), 0), themed(1, IconTheme::Active));
}

TEST_F(RecolorIconEngineTest, AnEngineFromAFileStreamsTheFileNameAndReadsItBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tool.png"));
    ASSERT_TRUE(filled(QSize(4, 4), Red).save(file));
    RecolorIconEngine engine;
    engine.addFile(file, QSize(), QIcon::Normal, QIcon::Off);
    // This gives the engine one slot backed by a file and one holding a bare pixmap, the two kinds
    // of entry that the stream distinguishes.
    engine.addPixmap(filled(QSize(4, 4), Green), QIcon::Selected, QIcon::On);

    bool written = false;
    const QByteArray bytes = streamed(engine, &written);
    ASSERT_TRUE(written);
    QDataStream in(bytes);
    // QDataStream stores no field types here, so the variables must match the written layout
    // exactly: a qint32 count, a bool, then the default mode and state as qint32.
    qint32 count = 0, defaultMode = 0, defaultState = 0;
    bool enabled = false;
    in >> count >> enabled >> defaultMode >> defaultState;
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(defaultMode, int(QIcon::Selected)) << "the lower slot";
    EXPECT_EQ(defaultState, int(QIcon::On));
    // Each entry is mode, state and kind, followed by a file name for kind 1 or the pixmap itself
    // for kind 0.
    qint32 mode = -1, state = -1, kind = -1;
    QString name;
    in >> mode >> state >> kind >> name;
    EXPECT_EQ(mode, int(QIcon::Normal));
    EXPECT_EQ(state, int(QIcon::Off));
    EXPECT_EQ(kind, 1) << "a file is named, not copied";
    EXPECT_EQ(name, file);
    QPixmap picture;
    in >> mode >> state >> kind >> picture;
    EXPECT_EQ(mode, int(QIcon::Selected));
    EXPECT_EQ(state, int(QIcon::On));
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(picture.size(), QSize(4, 4));

    RecolorIconEngine back;
    QDataStream again(bytes);
    // The stream holds just the name of the first picture, so the temporary file must still exist
    // when it is read back.
    ASSERT_TRUE(back.read(again));
    EXPECT_EQ(pixelAt(back.pixmap(QSize(4, 4), QIcon::Normal, QIcon::Off), 0), themed(6, IconTheme::Normal));
    EXPECT_EQ(pixelAt(back.pixmap(QSize(4, 4), QIcon::Selected, QIcon::On), 0), themed(3, IconTheme::Normal));
    // Writing the engine that was read gives the same bytes, so the file name and the default slot
    // survived as well.
    EXPECT_EQ(streamed(back), bytes);

    RecolorIconEngine empty;
    streamed(empty, &written);
    EXPECT_FALSE(written) << "nothing to write";
}

TEST_F(RecolorIconEngineTest, BadStreamsAreRefused)
{
    // Builds a stream by hand, which allows values that write() would not be expected to produce.
    auto stream = [](std::function<void(QDataStream&)> fill) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        fill(out);
        return bytes;
    };
    const QPixmap picture = filled(QSize(2, 2), Black);
    struct Row
    {
        const char* name;
        QByteArray bytes;
        bool read;
        bool nullAfter;
    };
    // Four modes and two states make eight slots, so a count of 9 cannot be right. Each remaining
    // bad row spoils one field of an entry, and nullAfter tells whether an earlier entry was kept.
    const Row rows[] = {
        { "count 0", stream([](QDataStream& s) { s << qint32(0) << true << qint32(0) << qint32(1); }), false,
            true },
        { "count 9", stream([](QDataStream& s) { s << qint32(9) << true << qint32(0) << qint32(1); }), false,
            true },
        { "mode 4, after a good entry that stays", stream([&](QDataStream& s) {
             // The header promises two entries. The first, Normal/Off, is sound and stays in the
             // engine although read() fails at the second.
             s << qint32(2) << true << qint32(0) << qint32(1);
             s << qint32(0) << qint32(1) << qint32(0) << picture;
             s << qint32(4) << qint32(1) << qint32(0) << picture;
         }),
            false, false },
        { "a negative mode", stream([&](QDataStream& s) {
             s << qint32(1) << true << qint32(0) << qint32(1) << qint32(-1) << qint32(1) << qint32(0)
               << picture;
         }),
            false, true },
        { "state 2", stream([&](QDataStream& s) {
             s << qint32(1) << true << qint32(0) << qint32(1) << qint32(0) << qint32(2) << qint32(0)
               << picture;
         }),
            false, true },
        { "kind 2", stream([&](QDataStream& s) {
             s << qint32(1) << true << qint32(0) << qint32(1) << qint32(0) << qint32(1) << qint32(2)
               << picture;
         }),
            false, true },
        { "a null pixmap", stream([](QDataStream& s) {
             s << qint32(1) << true << qint32(0) << qint32(1) << qint32(0) << qint32(1) << qint32(0)
               << QPixmap();
         }),
            false, true },
        { "an empty file name", stream([](QDataStream& s) {
             s << qint32(1) << true << qint32(0) << qint32(1) << qint32(0) << qint32(1) << qint32(1)
               << QString();
         }),
            false, true },
        { "one good entry", stream([&](QDataStream& s) {
             // The entry is mode 1, state 0, which is Disabled/On, while the header names 3 and 0,
             // Selected/On, as default. The stream has no such entry, yet the read succeeds. The
             // false after the count switches recolouring off.
             s << qint32(1) << false << qint32(3) << qint32(0) << qint32(1) << qint32(0) << qint32(0)
               << picture;
         }),
            true, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new engine for each row keeps entries accepted from one stream out of the next null
        // check.
        RecolorIconEngine engine;
        QDataStream in(row.bytes);
        EXPECT_EQ(engine.read(in), row.read);
        EXPECT_EQ(engine.isNull(), row.nullAfter);
    }

    // The stored flag decides whether the icon is recoloured.
    RecolorIconEngine excluded;
    // This takes the last row, so the good entry with the false flag has to stay at the end of the
    // table.
    QDataStream in(rows[std::size(rows) - 1].bytes);
    ASSERT_TRUE(excluded.read(in));
    // The theme would replace reference colour 1; plain black shows that the stored flag was
    // obeyed. Normal/Off is served from the stream's single Disabled/On picture.
    EXPECT_EQ(pixelAt(excluded.pixmap(QSize(2, 2), QIcon::Normal, QIcon::Off), 0), Black);
}
