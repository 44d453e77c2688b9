// The bundle manifest: entry names, the version check, reading records back
// into items, and the vendor image helpers.
#include "net/bundles/BundleManifest.h"
#include "net/bundles/BundleEntryNames.h"
#include "net/bundles/VendorInfo.h"
#include "net/bundles/ZipAction.h"
#include "net/bundles/ZipReader.h"
#include "net/bundles/ZipWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The claims run in order on one object, so each expected name depends on the rows above it.
// Numbering starts at 1 and takes the first free number: once Default, _1 and _2 are handed out
// and Default_3.tools is claimed outright, the next Default.tools becomes Default_4.tools.
// vendor.json and KestrixSoftware.json get a number on their very first claim, so both count as
// taken from the start. Without a dot the number goes at the end, as in README_1.
TEST(BundleEntryNames, TakenNamesGetNumbersBeforeTheFirstDot)
{
    BundleEntryNames names;
    const std::pair<const char*, const char*> claims[] = {
        { "Default.tools", "Default.tools" },
        { "Default.tools", "Default_1.tools" },
        { "Default.tools", "Default_2.tools" },
        { "vendor.json", "vendor_1.json" },
        { "KestrixSoftware.json", "KestrixSoftware_1.json" },
        { "my.lib.tools", "my.lib.tools" },
        { "my.lib.tools", "my_1.lib.tools" },
        { "README", "README" },
        { "README", "README_1" },
        // Letter case counts.
        { "default.tools", "default.tools" },
        // A name that a number made is taken too.
        { "Default_3.tools", "Default_3.tools" },
        { "Default.tools", "Default_4.tools" },
    };
    for (const auto& [file, expected] : claims)
        EXPECT_EQ(names.Claim(file), expected) << file;
}

TEST(BundleManifest, VersionCheck)
{
    struct Case
    {
        const char* version; // JSON
        const char* program;
        bool accepted;
        bool warned;
    };
    const Case cases[] = {
        { R"({"Bundle": "1.0", "Quenmark": "1.0.00"})", "1.0.00", true, false },
        { R"({"Bundle": "1.0", "Quenmark": "1.0.99"})", "1.0.00", true, false },
        { R"({"Bundle": "1.0", "Quenmark": "1.2.00"})", "1.0.00", true, true },
        { R"({"Bundle": "1.0", "Quenmark": "2.0.00"})", "1.9.00", true, true },
        { R"({"Bundle": "1.0", "Quenmark": "0.9.00"})", "1.0.00", true, false },
        { R"({"Bundle": "1.0", "Quenmark": "x.y.z"})", "1.0.00", true, false },
        { R"({"Bundle": "1.1", "Quenmark": "1.0.00"})", "1.0.00", false, false },
        { R"({"Bundle": "1.0.0", "Quenmark": "1.0.00"})", "1.0.00", false, false },
        { R"({"Bundle": 1.0, "Quenmark": "1.0.00"})", "1.0.00", false, false },
        { R"({"Bundle": "1.0", "Quenmark": "2.0"})", "1.0.00", false, false },
        { R"({"Bundle": "1.0", "Quenmark": "1.0.0.0"})", "1.0.00", false, false },
        { R"({"Bundle": "1.0"})", "1.0.00", false, false },
        { R"(["1.0"])", "1.0.00", false, false },
    };
    for (const Case& c : cases) {
        const QJsonDocument doc = QJsonDocument::fromJson(c.version);
        // fromJson yields a document, but the check takes a value, so the root is wrapped by kind.
        // The array row thereby reaches the check as a value that is not an object.
        const QJsonValue value = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        bool warned = false;
        EXPECT_EQ(ManifestVersionCheck(value, c.program, [&] { warned = true; }), c.accepted) << c.version;
        // Read in a statement of its own, after the call has had its chance to run the callback.
        // Refused rows expect no warning either.
        EXPECT_EQ(warned, c.warned) << c.version;
    }
}

TEST(BundleManifest, RecordsBecomeReaderItems)
{
    // Mixes keys that are carried over with ones that must not be: link-name given as a number,
    // checked, a null icon-pixmap, and a path from whoever made the bundle.
    const QJsonObject record = QJsonDocument::fromJson(R"({
        "name": "Shop", "filename": "Shop.tools", "source": "Shop.tools", "action": "import-toollib",
        "group": "Tool Libraries", "icon": "filetype:tool-library", "link-name": 5, "size": 1234,
        "checked": true, "icon-pixmap": null, "path": "/home/someone/Shop.tools"})")
                                   .object();
    // The returned item belongs to the caller, hence the unique_ptr around each result.
    std::unique_ptr<ZipAction> item(ManifestRecordToItem(record));
    const QVariantMap expected {
        { "name", "Shop" },
        { "filename", "Shop.tools" },
        { "source", "Shop.tools" },
        { "action", "import-toollib" },
        { "group", "Tool Libraries" },
        { "icon", "filetype:tool-library" },
        { "size", 1234 },
        { "class", "reader" },
    };
    // Comparing the whole map also catches extra keys, so a path that slipped through would fail
    // here. The class entry is not in the record; the conversion adds it.
    EXPECT_EQ(item->properties, expected);

    // A size in quotes is not converted to a number; the property is left out altogether.
    std::unique_ptr<ZipAction> quoted(ManifestRecordToItem(QJsonObject { { "size", "12" } }));
    EXPECT_FALSE(quoted->has("size"));
    // 5e9 is above the int maximum of 2147483647. Unlike the quoted size, the property is kept,
    // with the value 0.
    std::unique_ptr<ZipAction> huge(ManifestRecordToItem(QJsonObject { { "size", 5e9 } }));
    EXPECT_EQ(huge->value("size"), QVariant(0));
}

// Writes a real zip file and opens it again, so the tests read the manifest the way a bundle on
// disk is read. Each call to Bundle reuses the same path and replaces the reader, so a reference
// from an earlier call is dangling afterwards.
class ManifestFileTest : public ::testing::Test
{
protected:
    // A bundle holding only a manifest of this text.
    ZipReader& Bundle(const QByteArray& manifest)
    {
        const QString path = dir.filePath("b.qnzip");
        {
            // The inner scope ends the writer's life before the reader opens the same file.
            ZipWriter writer(path);
            writer.AddData(BundleManifestName, manifest);
            // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
            // has to return a reference.
            EXPECT_TRUE(writer.close());
        }
        reader = std::make_unique<ZipReader>(path);
        return *reader;
    }
    // Declared before the reader so that it is destroyed after it; the directory is removed only
    // once the reader is gone.
    QTemporaryDir dir;
    std::unique_ptr<ZipReader> reader;
};

TEST_F(ManifestFileTest, NonObjectElementsAreSkippedButCounted)
{
    // Version 1.2.00 is newer than the program's 1.0.00, so this bundle warns and yet is read to
    // the end.
    ZipReader& bundle = Bundle(R"({"KestrixSoftware": {"version": {"Bundle": "1.0", "Quenmark": "1.2.00"},
        "manifest": [{"name": "A"}, 7, "text", {"name": "B"}], "guid": "abc"}})");
    bool warned = false;
    QStringList names;
    QList<int> seen;
    EXPECT_TRUE(ReadBundleManifest(
        bundle, "1.0.00", [&] { warned = true; },
        [&](ZipAction* item, int index, int count) {
            // The callback owns the item, so it is wrapped first. For the elements 7 and "text"
            // the pointer is null, which is why the name is read only after a test.
            std::unique_ptr<ZipAction> owned(item);
            seen << index;
            // The count is the length of the array, not the number of objects: four elements, of
            // which two give items.
            EXPECT_EQ(count, 4);
            if (item) names << item->value("name").toString();
        }));
    EXPECT_TRUE(warned);
    EXPECT_EQ(names, QStringList({ "A", "B" }));
    EXPECT_EQ(seen, QList<int>({ 0, 1, 2, 3 }));
}

// Covers text that is not JSON, a root that is an array, a missing KestrixSoftware key, a refused
// version, and a manifest that is an object instead of an array. The refused version comes with a
// usable record, which shows that the version is judged before any item is handed out.
TEST_F(ManifestFileTest, WrongShapesAreRefusedWithoutItems)
{
    const char* manifests[] = {
        "not json",
        R"([1, 2])",
        R"({"Other": {}})",
        R"({"KestrixSoftware": {"version": {"Bundle": "1.1", "Quenmark": "1.0.00"}, "manifest": [{"name": "A"}]}})",
        R"({"KestrixSoftware": {"version": {"Bundle": "1.0", "Quenmark": "1.0.00"}, "manifest": {"name": "A"}}})",
    };
    for (const char* manifest : manifests) {
        int items = 0;
        EXPECT_FALSE(ReadBundleManifest(Bundle(manifest), "1.0.00", {}, [&](ZipAction* item, int, int) {
            delete item;
            ++items;
        })) << manifest;
        EXPECT_EQ(items, 0) << manifest;
    }
    // Larger than 1 MiB.
    QByteArray big
        = R"({"KestrixSoftware": {"version": {"Bundle": "1.0", "Quenmark": "1.0.00"}, "manifest": [], "x": ")";
    // The filler alone is 1048576 bytes, so the text around it pushes the manifest over the limit.
    // The suffix closes the string and both objects, leaving valid JSON with an accepted version,
    // so size is the only ground for refusal.
    big += QByteArray(1048576, 'x') + "\"}}";
    EXPECT_FALSE(
        ReadBundleManifest(Bundle(big), "1.0.00", {}, [](ZipAction* item, int, int) { delete item; }));
}

TEST(BundleManifest, GuidIsTenLettersOrDigits)
{
    const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{10}$"));
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString guid = MakeBundleGuid();
        EXPECT_TRUE(form.match(guid).hasMatch()) << guid.toStdString();
        seen.insert(guid);
    }
    // The set drops repeats, so at least 46 of the 50 must differ. A constant or barely changing
    // result fails, while a rare chance repeat does not.
    EXPECT_GT(seen.size(), 45);
}

QImage Filled(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // A new QImage of a given size has uninitialised pixels, so they are set before use.
    image.fill(Qt::darkCyan);
    return image;
}

TEST(VendorImages, BannerAndIconSizes)
{
    // An empty expected size means refused. Accepted images come out at 1024 x 512 whether they
    // have to shrink or grow; 256 x 128 is still enlarged, while 400 x 127 is refused although it
    // is wider.
    const std::pair<QSize, QSize> banners[] = {
        { { 2048, 1024 }, { 1024, 512 } },
        { { 300, 150 }, { 1024, 512 } },
        { { 256, 128 }, { 1024, 512 } },
        { { 200, 100 }, {} },
        { { 400, 127 }, {} },
    };
    for (const auto& [in, out] : banners) {
        const QImage fitted = FitBannerImage(Filled(in.width(), in.height()));
        // A null image reports 0 x 0 but QSize() is -1 x -1, so null is mapped by hand to match
        // the empty entries.
        EXPECT_EQ(fitted.isNull() ? QSize() : fitted.size(), out) << in.width() << "x" << in.height();
    }
    // The shorter side decides: 300 x 200 gives 200, 600 x 400 is capped at 256, and 300 x 63
    // falls below the minimum of 64. An image that is already square keeps its size even above the
    // cap, as 512 does.
    const std::pair<QSize, int> icons[] = {
        { { 300, 200 }, 200 },
        { { 600, 400 }, 256 },
        { { 512, 512 }, 512 },
        { { 64, 64 }, 64 },
        { { 50, 50 }, 0 },
        { { 300, 63 }, 0 },
    };
    for (const auto& [in, side] : icons) {
        const QImage icon = SquareIconImage(Filled(in.width(), in.height()), 64, 256);
        EXPECT_EQ(icon.isNull() ? 0 : icon.width(), side) << in.width() << "x" << in.height();
        if (!icon.isNull()) {
            EXPECT_EQ(icon.height(), icon.width());
        }
    }
}

TEST(VendorImages, Base64RoundTripAndScaling)
{
    const QString text = ImageToPngBase64(Filled(300, 150));
    EXPECT_EQ(PngFromBase64(text).size(), QSize(300, 150));
    EXPECT_TRUE(ImageToPngBase64(QImage()).isEmpty());
    EXPECT_TRUE(PngFromBase64("not an image").isNull());
    // The limit applies to the longer side and the proportions stay: 300 x 150 becomes 64 x 32.
    EXPECT_EQ(PngFromBase64(ScalePngBase64(text, 64)).size(), QSize(64, 32));
    EXPECT_TRUE(ScalePngBase64("", 64).isEmpty());
    // The byte count is the length of the Base64 text, not of the decoded PNG.
    EXPECT_EQ(DescribeImage(Filled(300, 150), text),
        QStringLiteral("300 x 150 pixels,  %1 bytes").arg(text.size()));
    EXPECT_TRUE(DescribeImage(QImage()).isEmpty());
}

TEST(VendorLinks, OnlyWebAndMailAddressesLink)
{
    struct Case
    {
        const char* typed;
        const char* target; // empty: shown as plain text
        const char* shown;
    };
    const Case cases[] = {
        { "www.example.com/shop", "https://www.example.com/shop", "www.example.com/shop" },
        { "https://example.com/help", "https://example.com/help", "example.com/help" },
        { "http://example.com", "http://example.com", "example.com" },
        { "mailto:help@example.com", "mailto:help@example.com", "help@example.com" },
        { "file:///etc/passwd", "", "/etc/passwd" },
        { "javascript:alert(1)", "", "alert(1)" },
        { "smb://server/share", "", "server/share" },
    };
    for (const Case& c : cases) {
        const VendorLink link = VendorLinkFor(c.typed);
        EXPECT_EQ(link.target.toString(), QString::fromLatin1(c.target)) << c.typed;
        EXPECT_EQ(link.shown, QString::fromLatin1(c.shown)) << c.typed;
    }
    EXPECT_FALSE(VendorLinkFor("").target.isValid());
}

} // namespace
