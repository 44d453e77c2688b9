/*
 * Tests the built plug-in as Qt uses it: icons are made from files, Qt picks the engine by suffix,
 * and the resulting pixels are compared with the published theme. Where a path cannot be loaded or
 * a pixmap must be supplied by hand, the tests take an engine straight from the plug-in's factory.
 * The program and the plug-in each keep their own engine state, so the application's properties
 * are what carries a theme from one to the other.
 */
#include "IconEngineTestSupport.h"

#include "app/ProgramPlugins.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QIconEnginePlugin>
#include <QImageReader>
#include <QJsonArray>
#include <QPainter>
#include <QPluginLoader>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString ReferenceIcon = QStringLiteral(":/res/icons/reference.png");
constexpr int ReferenceWidth = 10; // colours 0 to 7, a transparent pixel, a colour matching none
constexpr QRgb Unmatched = 0xFF8040C8u;

// Icons made from files go through the built plug-in, as in the program.
class RecolorIconEnginePluginTest : public IconEngineTest
{
protected:
    // Qt searches its library paths for icon engines, so the folder has to be added before a test
    // makes an icon from a file.
    void SetUp() override
    {
        AddProgramPluginFolder();
        IconEngineTest::SetUp();
    }

    // The loader is static, so the tests share one plug-in instance. The result is null when the
    // plug-in does not load or lacks the interface; the suffix test asserts that it is not.
    static QIconEnginePlugin* factory()
    {
        static QPluginLoader loader(QStringLiteral(QM_PLUGIN_FILE));
        return qobject_cast<QIconEnginePlugin*>(loader.instance());
    }
};

// The name of the engine behind an icon, as Qt streams it.
QString engineKey(const QIcon& icon)
{
    // QIcon's stream operator writes the engine's key ahead of the engine's own data, so reading
    // one string back is enough.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << icon;
    QDataStream in(bytes);
    QString key;
    in >> key;
    return key;
}

QString copyOfReference(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile::copy(ReferenceIcon, path);
    // A file copied out of the resources is read-only, and on Windows such a file cannot be
    // deleted with the temporary folder.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

QPixmap row(const QIcon& icon, QIcon::Mode mode = QIcon::Normal)
{
    // Asking for the picture's own size avoids scaling, so column x of the result is still colour
    // x of the reference.
    return icon.pixmap(QSize(ReferenceWidth, 1), mode);
}

} // namespace

TEST_F(RecolorIconEnginePluginTest, TheProgramsPluginFolderHoldsThePluginAndComesFirst)
{
    const QFileInfo built(QStringLiteral(QM_PLUGIN_FILE));
    EXPECT_EQ(built.absolutePath(),
        QFileInfo(ProgramPluginFolder() + QStringLiteral("/iconengines")).absoluteFilePath());
    // Qt keeps its library paths in canonical form, hence the canonical path on the other side.
    EXPECT_EQ(
        QCoreApplication::libraryPaths().value(0), QFileInfo(ProgramPluginFolder()).canonicalFilePath());
}

TEST_F(RecolorIconEnginePluginTest, QtSeesTheFactoryAndItsFourSuffixes)
{
    QPluginLoader loader(QStringLiteral(QM_PLUGIN_FILE));
    // The metadata is read from the library file without creating the plug-in's object. Qt matches
    // file suffixes against the Keys array in it.
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value(QStringLiteral("className")).toString(), QStringLiteral("RecolorIconEnginePlugin"));
    EXPECT_EQ(meta.value(QStringLiteral("IID")).toString(),
        QStringLiteral("org.qt-project.Qt.QIconEngineFactoryInterface"));
    EXPECT_EQ(meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray(),
        (QJsonArray {
            QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("dfr"), QStringLiteral("dfv") }));
    ASSERT_NE(factory(), nullptr);
    EXPECT_EQ(engineKey(QIcon(ReferenceIcon)), QStringLiteral("RecolorIconEnginePlugin"));
}

TEST_F(RecolorIconEnginePluginTest, ReferenceColoursTakeTheThemeColoursOfTheModesGroup)
{
    // Each role gets a colour of its own, so a mix-up of roles shows: role 1 has red 40 and blue
    // 215, role 2 has red 70 and blue 190. Green differs by group and exposes a wrong mode.
    const IconTheme theme = changedTheme();
    IconTheme::publish(theme);
    const QIcon icon(ReferenceIcon);
    struct Row
    {
        QIcon::Mode mode;
        int group;
    };
    // Selected maps to the Normal group: the theme's Selected colours play no part in recolouring.
    const Row rows[] = {
        { QIcon::Normal, IconTheme::Normal },
        { QIcon::Disabled, IconTheme::Disabled },
        { QIcon::Active, IconTheme::Active },
        { QIcon::Selected, IconTheme::Normal },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.mode));
        const QPixmap pixmap = row(icon, r.mode);
        ASSERT_EQ(pixmap.size(), QSize(ReferenceWidth, 1));
        // The changed theme does give role 0 another colour, with red 10 and blue 240, so white
        // staying white is a rule of the engine and not a coincidence.
        EXPECT_EQ(pixelAt(pixmap, 0), 0xFFFFFFFFu) << "white, colour 0, stays";
        for (int role = 1; role < IconTheme::RoleCount; ++role)
            EXPECT_EQ(pixelAt(pixmap, role), opaque(changedColor(role, r.group))) << "colour " << role;
        EXPECT_EQ(pixelAt(pixmap, 8), 0u) << "transparent stays";
        EXPECT_EQ(pixelAt(pixmap, 9), Unmatched);
    }
}

TEST_F(RecolorIconEnginePluginTest, TheLogosKeepTheirColoursAndAPieceOfTheirPathsCountsAsThem)
{
    IconTheme::publish(changedTheme());
    const QPixmap plain = QPixmap(ReferenceIcon);
    // Both logo pictures are compared with the reference row, so they must hold the same ten
    // pixels. Those include the reference colours, which any other icon would have replaced.
    for (const char* logo : { ":/res/icons/quenmark-square-256.png", ":/res/icons/kestrix-square-256.png" }) {
        SCOPED_TRACE(logo);
        const QIcon icon { QLatin1String(logo) };
        EXPECT_EQ(engineKey(icon), QStringLiteral("RecolorIconEnginePlugin"));
        for (QIcon::Mode mode : { QIcon::Normal, QIcon::Disabled, QIcon::Active })
            for (int x = 0; x < ReferenceWidth; ++x)
                EXPECT_EQ(pixelAt(row(icon, mode), x), pixelAt(plain, x));
    }
    // This path is a folder, so no picture can come from it and the pixmap is added by hand. Being
    // contained in a logo's path is enough to switch recolouring off.
    std::unique_ptr<QIconEngine> piece(factory()->create(QStringLiteral(":/res/icons/")));
    piece->addPixmap(plain, QIcon::Normal, QIcon::Off);
    EXPECT_EQ(
        pixelAt(piece->pixmap(QSize(ReferenceWidth, 1), QIcon::Normal, QIcon::Off), 1), pixelAt(plain, 1));

    // The path ends in 64 where the logo's has 256, so it is not contained in either logo path,
    // and pixel 1, a reference colour, must change.
    std::unique_ptr<QIconEngine> other(
        factory()->create(QStringLiteral(":/res/icons/quenmark-square-64.png")));
    other->addPixmap(plain, QIcon::Normal, QIcon::Off);
    EXPECT_NE(
        pixelAt(other->pixmap(QSize(ReferenceWidth, 1), QIcon::Normal, QIcon::Off), 1), pixelAt(plain, 1));
}

TEST_F(RecolorIconEnginePluginTest, DfrAndDfvFilesHoldingPngRecolourLikePng)
{
    IconTheme::publish(changedTheme());
    QTemporaryDir dir;
    // The three files have identical PNG content, with tool.png as the control; the suffix selects
    // the engine, and the picture has to load whatever the suffix says.
    for (const char* name : { "tool.dfr", "tool.dfv", "tool.png" }) {
        SCOPED_TRACE(name);
        const QIcon icon(copyOfReference(dir, QLatin1String(name)));
        EXPECT_EQ(engineKey(icon), QStringLiteral("RecolorIconEnginePlugin"));
        EXPECT_EQ(pixelAt(row(icon), 3), opaque(changedColor(3, IconTheme::Normal)));
    }
}

TEST_F(RecolorIconEnginePluginTest, SvgIconsComeHereRatherThanToQtsOwnEngine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("square.svg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The fill is reference colour 6, so the drawn square must come out in the theme's colour for
    // role 6.
    file.write("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'>"
               "<rect width='4' height='4' fill='#ff0000'/></svg>");
    // Closing flushes the text to disk before the icon reads the file.
    file.close();
    IconTheme::publish(changedTheme());
    const QIcon icon(path);
    EXPECT_EQ(engineKey(icon), QStringLiteral("RecolorIconEnginePlugin"));
    // Drawing the square depends on Qt's SVG image format plug-in; checking for it first separates
    // a missing reader from a recolouring error.
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("svg")) << "the SVG image reader is installed";
    EXPECT_EQ(pixelAt(icon.pixmap(QSize(4, 4)), 1, 1), opaque(changedColor(6, IconTheme::Normal)));
}

TEST_F(RecolorIconEnginePluginTest, ANewThemeRecoloursTheSameIconAtItsNextPaint)
{
    // One icon object serves all three paints, so a colour kept from an earlier theme would show.
    const QIcon icon(ReferenceIcon);
    // Paints on a fresh transparent canvas and returns pixel 2, the Highlight colour. The painter
    // is ended before the canvas is read.
    auto paintedColour = [&icon] {
        QImage canvas(ReferenceWidth, 1, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        icon.paint(&painter, QRect(0, 0, ReferenceWidth, 1));
        painter.end();
        return canvas.pixel(2, 0);
    };
    const QRgb before = paintedColour();
    EXPECT_EQ(before, 0xFF00E1FFu) << "the unchanged theme draws the reference colour";
    IconTheme theme;
    theme.setColor(IconTheme::Highlight, IconTheme::Normal, QColor(1, 2, 3));
    // Publishing is all the test does: painting itself must notice the new hash. QColor(1, 2, 3)
    // then reads back as 0xFF010203.
    IconTheme::publish(theme);
    EXPECT_EQ(paintedColour(), 0xFF010203u);
    theme.setColor(IconTheme::Highlight, IconTheme::Normal, QColor(200, 100, 50));
    IconTheme::publish(theme);
    EXPECT_EQ(paintedColour(), 0xFFC86432u);
}

TEST_F(RecolorIconEnginePluginTest, AFileThatDoesNotLoadGivesARedPixmapOfTheRequestedSize)
{
    const QIcon icon(QStringLiteral(":/res/icons/no-such-icon.png"));
    EXPECT_TRUE(icon.isNull());
    // The icon above is null, so the engine is created directly to see what it draws for a file it
    // cannot load.
    std::unique_ptr<QIconEngine> engine(factory()->create(QStringLiteral("/nowhere/missing.png")));
    const QPixmap missing = engine->pixmap(QSize(24, 16), QIcon::Normal, QIcon::Off);
    EXPECT_EQ(missing.size(), QSize(24, 16));
    // The bottom right corner shows that the red covers the whole 24 x 16 area.
    EXPECT_EQ(pixelAt(missing, 23, 15), 0xFFFF0000u);
    EXPECT_EQ(engine->actualSize(QSize(24, 16), QIcon::Normal, QIcon::Off), QSize(24, 16));
}

TEST_F(RecolorIconEnginePluginTest, TheProgramsThemeValueConvertsInsideThePlugin)
{
    // This program's icon theme is a type of its own to the plug-in, which has its own copy.
    const IconTheme theme = changedTheme();
    IconTheme::publish(theme);
    const QIcon icon(ReferenceIcon);
    EXPECT_EQ(pixelAt(row(icon), 5), opaque(changedColor(5, IconTheme::Normal)));
    // The plug-in writes back what it loaded, the hash unsigned.
    const QVariant hash = qApp->property(IconTheme::PropertyHash);
    EXPECT_EQ(hash.metaType(), QMetaType::fromType<qulonglong>());
    EXPECT_EQ(hash.toULongLong(), quint64(theme.hash()));
    // The property now holds the plug-in's own type, so value<IconTheme>() has to convert it back.
    // Equal hashes show that the theme survived both directions.
    EXPECT_EQ(qApp->property(IconTheme::PropertyTheme).value<IconTheme>().hash(), theme.hash());
}

TEST_F(RecolorIconEnginePluginTest, WithDebugOnEachCreatedEngineNamesItsFile)
{
    // Static because the handler below must be a lambda without captures to become a function
    // pointer. It is cleared in case the test runs repeatedly in one process.
    static QStringList messages;
    messages.clear();
    // hostPublishes refreshes the program's copy of the engine. The plug-in still has its old
    // hash, so the unseen theme opens its gate when the icon is created, and it reads the debug
    // flag then.
    hostPublishes({ { QLatin1String(RecolorIconEngine::PropertyDebug), true } }, unseenTheme());
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { messages << text; });
    const QIcon icon(ReferenceIcon);
    // The previous handler is restored before the checks, so a failing assertion cannot leave the
    // collecting one installed.
    qInstallMessageHandler(previous);
    const QStringList created = messages.filter(QStringLiteral("RecolorIconEngine created:"));
    ASSERT_EQ(created.size(), 1) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(created.first().contains(QStringLiteral(":/res/icons/reference.png")));
}
