#include "app/JsonDocumentFile.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(JsonDocumentFile, MissingFileIsNotOpened)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("absent.json");
    JsonDocumentFile doc;
    EXPECT_FALSE(doc.Load(path));
    EXPECT_FALSE(doc.IsOpened());
    EXPECT_TRUE(doc.ErrorText().startsWith("Unable to open file: " + path + "\n"));
}

TEST(JsonDocumentFile, MalformedFileIsOpenedButFailsAndKeepsOldRoot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"a\": ");
    f.close();
    JsonDocumentFile doc;
    ASSERT_TRUE(doc.Parse("{\"keep\": 1}"));
    EXPECT_FALSE(doc.Load(path));
    EXPECT_TRUE(doc.IsOpened());
    EXPECT_FALSE(doc.ErrorText().isEmpty());
    EXPECT_EQ(doc.Root().toMap().value("keep").toInt(), 1);
}

TEST(JsonDocumentFile, SaveDropsUnsupportedValuesAndRoundTrips)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.json");
    JsonDocumentFile doc;
    QVariantMap inner { { "n", 2.5 }, { "flag", true }, { "bytes", QByteArray("x") } };
    doc.SetRoot(QVariantMap { { "name", QString::fromUtf8("Fr\xc3\xa4se") }, { "inner", inner },
        { "list", QVariantList { 1, QByteArray("y"), "t" } }, { "raw", QByteArray("z") } });
    ASSERT_TRUE(doc.Save(path));

    JsonDocumentFile back(path);
    ASSERT_TRUE(back.IsOpened());
    const QVariantMap root = back.Root().toMap();
    EXPECT_FALSE(root.contains("raw"));
    EXPECT_EQ(root.value("name").toString(), QString::fromUtf8("Fr\xc3\xa4se"));
    const QVariantMap in = root.value("inner").toMap();
    EXPECT_EQ(in.size(), 2);
    EXPECT_DOUBLE_EQ(in.value("n").toDouble(), 2.5);
    const QVariantList list = root.value("list").toList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].toString(), "t");
}

TEST(JsonDocumentFile, ArrayRootAndUnwritablePath)
{
    JsonDocumentFile doc;
    ASSERT_TRUE(doc.Parse("[1, {\"a\": null}]"));
    EXPECT_EQ(doc.Root().toList().size(), 2);
    // A plain file where the folder should be blocks the save even for root.
    QTemporaryDir dir;
    const QString blocker = dir.filePath("blocker");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString target = blocker + "/x.json";
    EXPECT_FALSE(doc.Save(target));
    EXPECT_TRUE(doc.ErrorText().startsWith("Unable to open file: " + target));
}

TEST(JsonDocumentFile, SaveWritesMembersInKeyOrderAndLeavesStringListsOut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ordered.json");
    JsonDocumentFile doc;
    QVariantMap root;
    root.insert("zeta", 1);
    root.insert("alpha", QStringList { "a", "b" });
    root.insert("mid", QVariantMap { { "y", 2 }, { "b", 3 } });
    root.insert("beta", "text");
    doc.SetRoot(root);
    ASSERT_TRUE(doc.Save(path));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("alpha"));
    const qsizetype beta = text.indexOf("\"beta\"");
    const qsizetype mid = text.indexOf("\"mid\"");
    const qsizetype zeta = text.indexOf("\"zeta\"");
    ASSERT_GE(beta, 0);
    EXPECT_LT(beta, mid);
    EXPECT_LT(mid, zeta);
    EXPECT_LT(text.indexOf("\"b\""), text.indexOf("\"y\""));
}

TEST(JsonDocumentFile, ASaveWithoutPathUsesTheLastOneAndAFailedSaveKeepsTheNewPath)
{
    QTemporaryDir dir;
    const QString first = dir.filePath("first.json");
    JsonDocumentFile doc;
    doc.SetRoot(QVariantMap { { "n", 1 } });
    ASSERT_TRUE(doc.Save(first));
    doc.SetRoot(QVariantMap { { "n", 2 } });
    ASSERT_TRUE(doc.Save());
    EXPECT_EQ(JsonDocumentFile(first).Root().toMap().value("n").toInt(), 2);

    const QString missing = dir.filePath("no such folder/x.json");
    EXPECT_FALSE(doc.Save(missing));
    EXPECT_EQ(doc.ErrorText(), "Unable to open file: " + missing);
    EXPECT_EQ(doc.Path(), missing);
    EXPECT_FALSE(QFile::exists(missing));
    // The next good save clears the message.
    EXPECT_TRUE(doc.Save(first));
    EXPECT_TRUE(doc.ErrorText().isEmpty());
}

TEST(JsonDocumentFile, AValueThatIsNeitherListNorMapEmptiesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.json");
    JsonDocumentFile doc;
    doc.SetRoot(QVariantMap { { "n", 1 } });
    ASSERT_TRUE(doc.Save(path));
    doc.SetRoot(42);
    EXPECT_TRUE(doc.Save(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().trimmed().isEmpty());
}

TEST(JsonDocumentFile, VariantConversionsByType)
{
    struct Case
    {
        const char* what;
        QVariant value;
        bool ok;
        QJsonValue json;
    };
    const QVariantList mapsInList { QVariantMap { { "a", 1 } },
        QVariantMap { { "b", QVariantList { true, "x" } } } };
    const Case cases[] = {
        { "bool", QVariant(true), true, QJsonValue(true) },
        { "int", QVariant(-7), true, QJsonValue(-7) },
        { "64-bit", QVariant(qint64(1) << 40), true, QJsonValue(qint64(1) << 40) },
        { "float", QVariant(0.5f), true, QJsonValue(0.5) },
        { "string", QVariant(QStringLiteral("mm")), true, QJsonValue(QStringLiteral("mm")) },
        { "null pointer", QVariant::fromValue(nullptr), true, QJsonValue(QJsonValue::Null) },
        { "list of maps", QVariant(mapsInList), true,
            QJsonArray { QJsonObject { { "a", 1 } }, QJsonObject { { "b", QJsonArray { true, "x" } } } } },
        { "date", QVariant(QDate(2026, 12, 29)), false, QJsonValue(QJsonValue::Null) },
    };
    for (const Case& c : cases) {
        QJsonValue out(QStringLiteral("stale"));
        EXPECT_EQ(VariantToJsonValue(c.value, out), c.ok) << c.what;
        EXPECT_EQ(out, c.json) << c.what;
    }
    EXPECT_EQ(JsonValueToVariant(QJsonArray { QJsonObject { { "a", 1 } } })
                  .toList()
                  .at(0)
                  .toMap()
                  .value("a")
                  .toInt(),
        1);
}

TEST(JsonDocumentFile, AHolderMadeFromAMapHasNoFileYet)
{
    const JsonDocumentFile doc(QVariantMap { { "units", 1 } });
    EXPECT_EQ(doc.Root().toMap().value("units").toInt(), 1);
    EXPECT_TRUE(doc.Path().isEmpty());
    EXPECT_TRUE(doc.ErrorText().isEmpty());
    EXPECT_FALSE(doc.IsOpened());
}
