// Files written by other programs: fixtures made from the drawings in
// data/svg/sources by their command-line tools (data/svg/make-fixtures.sh),
// with the producers' own bounds of every item beside them.
#include "FormatsTestSupport.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

constexpr double MmPerPx = 25.4 / 96.0;

struct QueryItem
{
    QString id;
    double x, y, width, height; // pixels, y downwards
};

QString FixturePath(const QString& name)
{
    return QStringLiteral(QM_TEST_DATA_DIR "/svg/") + name;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

QList<QueryItem> ReadQuery(const QString& name)
{
    QList<QueryItem> items;
    for (const QByteArray& line : ReadFile(FixturePath(name + ".query")).split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(',');
        if (parts.size() != 5) continue;
        items.append({ QString::fromUtf8(parts[0]), parts[1].toDouble(), parts[2].toDouble(),
            parts[3].toDouble(), parts[4].toDouble() });
    }
    return items;
}

bool IsContainer(const QString& tag)
{
    return tag == "svg" || tag == "g" || tag == "a" || tag == "switch";
}

bool IsDrawn(const QString& tag)
{
    static const QSet<QString> drawn { "path", "rect", "circle", "ellipse", "line", "polyline", "polygon",
        "use" };
    return drawn.contains(tag);
}

// The items of the document in the order the producer lists them: the
// containers and what they draw, outside definitions.
void CollectItems(const QDomElement& e, QList<QDomElement>& out)
{
    const QString tag = e.tagName().section(QLatin1Char(':'), -1);
    if (!IsContainer(tag) && !IsDrawn(tag) && tag != "text") return;
    out.append(e);
    if (IsContainer(tag))
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            CollectItems(c, out);
}

bool Contains(const QDomNode& ancestor, const QDomNode& node)
{
    for (QDomNode n = node; !n.isNull(); n = n.parentNode())
        if (n == ancestor) return true;
    return false;
}

// The document with every drawn item but the target put out of the walk's
// reach; they stay where they are, so uses still find them.
QByteArray IsolateItem(const QByteArray& text, int target)
{
    QDomDocument doc;
    doc.setContent(text);
    QList<QDomElement> items;
    CollectItems(doc.documentElement(), items);
    const QDomElement keep = items[target];
    // What a use draws stays too.
    QString href = keep.attribute(QStringLiteral("xlink:href"), keep.attribute(QStringLiteral("href")));
    QDomElement referenced;
    for (const QDomElement& e : items)
        if (!href.isEmpty() && e.attribute(QStringLiteral("id")) == href.mid(1)) referenced = e;
    auto hide = [&](QDomElement e) {
        QDomElement wrapper = doc.createElement(QStringLiteral("metadata"));
        e.parentNode().replaceChild(wrapper, e);
        wrapper.appendChild(e);
    };
    for (int i = 0; i < items.size(); ++i) {
        QDomElement e = items[i];
        const QString tag = e.tagName().section(QLatin1Char(':'), -1);
        if (i == target || !IsDrawn(tag) || Contains(keep, e) || Contains(e, keep)) continue;
        if (!referenced.isNull() && Contains(referenced, e)) continue;
        hide(e);
    }
    // The element a use draws is defined on demand from where it is.
    if (!referenced.isNull()) hide(referenced);
    return doc.toByteArray();
}

// The producer's bounds also take in the point of a moveto that draws
// nothing (cairo ends its paths with one); the import makes no shape of it.
// Only for files whose paths are placed by the root alone.
void AddLoneMoveTos(const QDomElement& e, Rect2& b)
{
    if (e.tagName() != QLatin1String("path")) return;
    const QStringList t = e.attribute(QStringLiteral("d"))
                              .split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 2 < t.size(); ++i) {
        if (t[i] != QLatin1String("M")) continue;
        const bool lone
            = i + 3 == t.size() || t[i + 3] == QLatin1String("Z") || t[i + 3] == QLatin1String("M");
        if (lone)
            b.AddPoint(Point2(float(t[i + 1].toDouble() * MmPerPx), float(-t[i + 2].toDouble() * MmPerPx)));
    }
}

void ExpectBoundsMatch(const Rect2& b, const QueryItem& q, const std::string& what)
{
    // Within a hundredth of a millimetre; the design's y axis points up.
    EXPECT_NEAR(b.x, q.x * MmPerPx, 0.01) << what << " left";
    EXPECT_NEAR(b.Right(), (q.x + q.width) * MmPerPx, 0.01) << what << " right";
    EXPECT_NEAR(b.Bottom(), -q.y * MmPerPx, 0.01) << what << " top";
    EXPECT_NEAR(b.y, -(q.y + q.height) * MmPerPx, 0.01) << what << " bottom";
}

struct Fixture
{
    const char* name;
    QList<int> layers; // one per colour of the drawing
};

class SvgFixturesTest : public ::testing::TestWithParam<Fixture>
{
protected:
    ScopedLayerTable layerTable;
    ScopedPreferences prefs;
};

TEST_P(SvgFixturesTest, ImportsInMillimetresWithTheProducersBounds)
{
    const Fixture& f = GetParam();
    const QByteArray text = ReadFile(FixturePath(QString::fromLatin1(f.name) + ".svg"));
    const QList<QueryItem> query = ReadQuery(QString::fromLatin1(f.name));
    ASSERT_FALSE(query.isEmpty());

    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(text));
    QList<QDomElement> items;
    CollectItems(doc.documentElement(), items);
    ASSERT_EQ(items.size(), query.size()) << "the producer lists the same items";
    for (int i = 0; i < items.size(); ++i) {
        const QString id = items[i].attribute(QStringLiteral("id"));
        if (!id.isEmpty()) {
            EXPECT_EQ(id, query[i].id) << i;
        }
    }

    SvgResult whole = ImportSvg(text);
    ASSERT_TRUE(whole.group());
    ExpectBoundsMatch(ExactBounds(whole.shape.get()), query[0], "whole drawing");

    int compared = 0;
    for (int i = 0; i < items.size(); ++i) {
        const QString tag = items[i].tagName().section(QLatin1Char(':'), -1);
        if (!IsDrawn(tag)) continue;
        SvgResult one = ImportSvg(IsolateItem(text, i));
        ASSERT_TRUE(one.group()) << query[i].id.toStdString();
        Rect2 b = ExactBounds(one.shape.get());
        if (QString::fromLatin1(f.name).startsWith(QLatin1String("rsvg"))) AddLoneMoveTos(items[i], b);
        ExpectBoundsMatch(b, query[i], query[i].id.toStdString());
        ++compared;
    }
    EXPECT_GE(compared, 4);
}

TEST_P(SvgFixturesTest, OneLayerPerColour)
{
    const Fixture& f = GetParam();
    SVGTranslator translator;
    SvgResult r = ImportSvg(ReadFile(FixturePath(QString::fromLatin1(f.name) + ".svg")), &translator);
    ASSERT_TRUE(r.group());
    QSet<int> used;
    for (Shape* s : r.Leaves())
        used.insert(layerTable.IndexOf(s->GetLayer()));
    EXPECT_EQ(used, QSet<int>(f.layers.begin(), f.layers.end()));
    // Every colour its own layer, and each layer one colour.
    QSet<QRgb> colours;
    for (const ImportLayerEntry& e : translator.layerMap.Entries()) {
        bool output = false;
        for (Shape* s : e.shapes)
            output = output || r.Leaves().contains(s);
        if (output) colours.insert(qRgb(e.red, e.green, e.blue));
    }
    EXPECT_EQ(colours.size(), used.size());
}

INSTANTIATE_TEST_SUITE_P(Producers, SvgFixturesTest,
    ::testing::Values(Fixture { "inkscape-plain-shapes", { 1, 2, 3 } },
        Fixture { "inkscape-plain-layers", { 0, 5, 7 } }, Fixture { "inkscape-layers", { 0, 5, 7 } },
        Fixture { "rsvg-shapes", { 1, 2, 3 } }, Fixture { "rsvg-layers", { 0, 5, 7 } },
        Fixture { "rsvg-text", { 9, 10, 11, 16 } }),
    [](const ::testing::TestParamInfo<Fixture>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    });

TEST(SvgFixtures, AllFixturesHaveTheirBounds)
{
    const QStringList files = QDir(FixturePath(QString())).entryList({ "*.svg" }, QDir::Files);
    EXPECT_EQ(files.size(), 6);
    for (const QString& f : files)
        EXPECT_TRUE(QFile::exists(FixturePath(QFileInfo(f).completeBaseName() + ".query")))
            << f.toStdString();
}

} // namespace
