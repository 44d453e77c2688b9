#include "DxfTestSupport.h"

#include "FuzzHarness.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QString DataDir()
{
    return QStringLiteral(QM_TEST_DATA_DIR "/dxf");
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Fixtures()
{
    return QDir(DataDir()).entryList({ QStringLiteral("*.dxf") }, QDir::Files, QDir::Name);
}

class DxfFixtures : public ::testing::Test
{
protected:
    DxfImportFixture fixture;
};

// Each file written by the fixture script imports what the script recorded:
// the bounds of everything but the texts and the colours of its layers.
TEST_F(DxfFixtures, FilesOfEveryVersionImportTheirGeometry)
{
    const QStringList files = Fixtures();
    ASSERT_EQ(files.size(), 5) << "R12, R2000, R2007, R2018 and the R14 file from PostScript";
    for (const QString& name : files) {
        const QJsonObject expected
            = QJsonDocument::fromJson(ReadFile(DataDir() + QLatin1Char('/')
                                          + QFileInfo(name).completeBaseName() + QStringLiteral(".expected")))
                  .object();
        ASSERT_FALSE(expected.isEmpty()) << qPrintable(name);
        DXFTranslator t;
        const DxfResult r = ImportDxf(ReadFile(DataDir() + QLatin1Char('/') + name), &t);
        ASSERT_TRUE(r.group()) << qPrintable(name);
        QList<Shape*> geometry;
        bool texts = false;
        for (Shape* s : r.Leaves()) {
            if (s->GetType() == ShapeType::Text)
                texts = true;
            else
                geometry.append(s);
        }
        if (!name.startsWith(QLatin1String("pstoedit"))) {
            EXPECT_TRUE(texts) << qPrintable(name);
        }
        const Rect2 box = ExactBounds(geometry);
        const QJsonArray b = expected.value(QStringLiteral("bounds")).toArray();
        EXPECT_NEAR(box.x, b[0].toDouble(), 1e-3) << qPrintable(name);
        EXPECT_NEAR(box.y, b[1].toDouble(), 1e-3) << qPrintable(name);
        EXPECT_NEAR(box.Right(), b[2].toDouble(), 1e-3) << qPrintable(name);
        EXPECT_NEAR(box.Bottom(), b[3].toDouble(), 1e-3) << qPrintable(name);

        QSet<QRgb> colours;
        for (const ImportLayerEntry& e : t.layerMap.Entries())
            colours.insert(qRgb(e.red, e.green, e.blue));
        for (const QJsonValue& c : expected.value(QStringLiteral("colours")).toArray()) {
            const QJsonArray rgb = c.toArray();
            EXPECT_TRUE(colours.contains(qRgb(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt()))) << qPrintable(
                name) << " " << rgb[0].toInt() << "," << rgb[1].toInt() << "," << rgb[2].toInt();
        }
        EXPECT_FALSE(colours.contains(qRgb(0, 255, 0))) << qPrintable(name) << ": the layer that is off";
    }
}

TEST_F(DxfFixtures, DamagedFilesComeThroughWhole)
{
    FuzzHarness harness([] { return std::make_unique<DXFTranslator>(); }, { QStringLiteral("DXF Import") });
    harness.silentNull = true;
    harness.flipCopies = 100;
    int groups = 0;
    uint32_t seed = 20261227;
    for (const QString& name : Fixtures())
        groups += harness.Run(name, ReadFile(DataDir() + QLatin1Char('/') + name), seed++);
    EXPECT_GT(groups, 0);
}

} // namespace
