#include "core/VariableTextSettings.h"
#include "core/AppContext.h"
#include "project/CsvRecords.h"
#include "project/Project.h"
#include "project/XmlValues.h"
#include "shapes/tests/ShapeTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <limits>

#include <sys/stat.h>

namespace {

// Each test starts from the program's start-up state of the one record.
class VariableTextTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        vt.Reset();
        ProjectLoadWarnings.clear();
    }
    void TearDown() override
    {
        vt.Reset();
        ProjectLoadWarnings.clear();
        RegistryFixture::TearDown();
    }
    QString WriteFile(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    static QList<QStringList> Table(std::initializer_list<QStringList> rows)
    {
        return QList<QStringList>(rows);
    }

    QTemporaryDir dir;
    VariableTextSettings& vt = GlobalVariableText;
};

TEST(VariableTextCounter, AdvanceWrapsPastTheEndOnly)
{
    VariableTextSettings v;
    v.start = 1;
    v.end = 10;
    v.increment = 3;
    v.current = 1;
    QList<int> seen;
    for (int i = 0; i < 5; ++i) {
        seen << v.current;
        v.Advance();
    }
    EXPECT_EQ(seen, QList<int>({ 1, 4, 7, 10, 1 }));

    v.current = 50; // already above the end
    v.Advance();
    EXPECT_EQ(v.current, 1);

    v.increment = -4; // no lower bound
    v.current = 1;
    v.Advance();
    v.Advance();
    EXPECT_EQ(v.current, -7);

    v.start = 0;
    v.end = std::numeric_limits<qint32>::max();
    v.current = v.end;
    v.increment = 1;
    v.Advance();
    EXPECT_EQ(v.current, 0);
}

TEST(VariableTextCounter, RetreatWrapsToTheTopOfTheRange)
{
    struct Case
    {
        qint32 start, end, increment, current, expected;
    };
    const Case cases[] = {
        { 1, 9, 2, 1, 7 },
        { 1, 9, 1, 1, 9 },
        { 1, 9, 2, 5, 3 },
        { 0, 99, 10, 0, 90 },
        { 1, 10, 3, 1, 7 },
        // Steps that cannot wrap stop at the start instead of failing.
        { 1, 3, 5, 1, 1 },
        { 2, 9, 0, 1, 2 },
        { 2, 9, -1, 0, 2 },
        { std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), 7,
            std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max() - 10 },
    };
    for (const Case& c : cases) {
        VariableTextSettings v;
        v.start = c.start;
        v.end = c.end;
        v.increment = c.increment;
        v.current = c.current;
        v.Retreat();
        EXPECT_EQ(v.current, c.expected)
            << c.start << ".." << c.end << " by " << c.increment << " from " << c.current;
    }
}

TEST(VariableTextCounter, ResetsAndFieldLookup)
{
    VariableTextSettings v;
    v.fileName = "x.csv";
    v.rows = { { "a", "b", "c" }, { "d" } };
    v.start = 4;
    v.end = 8;
    v.current = 6;
    v.increment = 2;
    v.autoAdvance = true;

    EXPECT_EQ(v.CsvField(0, 2), "c");
    EXPECT_EQ(v.CsvField(1, 0), "d");
    // A column past a short row is empty, not the next row's field.
    EXPECT_TRUE(v.CsvField(1, 1).isEmpty());
    for (const auto& [row, column] : { std::pair { -1, 0 }, { 2, 0 }, { 0, -1 }, { 0, 3 } })
        EXPECT_TRUE(v.CsvField(row, column).isEmpty()) << row << "," << column;
    EXPECT_EQ(&v.CsvField(-1, 0), &v.CsvField(9, 9));

    v.ResetCurrent();
    EXPECT_EQ(v.current, 4);
    v.ClearCsv();
    EXPECT_TRUE(v.fileName.isEmpty());
    EXPECT_TRUE(v.rows.isEmpty());
    EXPECT_EQ(v.end, 8);

    v.Reset();
    EXPECT_EQ(std::tie(v.current, v.start, v.end, v.increment), std::tuple(0, 0, 999, 1));
    EXPECT_FALSE(v.autoAdvance);
}

TEST(CsvRecords, RecordsEndAtLineBreaksOutsideQuotes)
{
    struct Case
    {
        const char* text;
        QStringList records;
    };
    const Case cases[] = {
        { "a,b\nc,d", { "a,b", "c,d" } },
        { "a\n\n\r\nb\n\n", { "a", "b" } },
        { "\n\na", { "", "a" } },
        { "", {} },
        { "1,\"two\nlines\",x\n2,y,z", { "1,\"two\nlines\",x", "2,y,z" } },
        { "\"say \"\"hi\nthere\"\"\"\nnext", { "\"say \"\"hi\nthere\"\"\"", "next" } },
        { "a,\"\"\nb", { "a,\"\"", "b" } },
        { "\"open\nto the end", { "\"open\nto the end" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCsvRecords(QString::fromUtf8(c.text)), c.records) << c.text;
}

TEST(CsvRecords, FieldsSplitAtCommasOutsideQuotes)
{
    struct Case
    {
        const char* record;
        QStringList fields;
    };
    const Case cases[] = {
        { "a,b,", { "a", "b", "" } },
        { "a,b", { "a", "b" } },
        { "", {} },
        { ",", { "", "" } },
        { "\"x,y\",z", { "x,y", "z" } },
        { "\"a\"\"b\"", { "a\"b" } },
        { "ab\"c,d\"ef", { "abc,def" } },
        { "\"two\nlines\",3", { "two\nlines", "3" } },
        { "say \"\"hi\"\"", { "say \"hi\"" } },
        { "\"unclosed,run", { "unclosed,run" } },
        // Empty quoted fields stay empty, wherever they stand.
        { "a,\"\",b", { "a", "", "b" } },
        { "\"\",b", { "", "b" } },
        { "a,\"\"", { "a", "" } },
        { "\"\"", { "" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCsvFields(QString::fromUtf8(c.record)), c.fields) << c.record;
}

TEST_F(VariableTextTest, LoadWithResetTakesTheWholeTable)
{
    vt.start = 5;
    vt.end = 7;
    vt.current = 6;
    vt.increment = 4;
    const QString path = WriteFile("names.csv", "Ann,1\r\nBob,2\r\nCid,3\r\n");
    EXPECT_EQ(vt.LoadCsvFile(path, true), VariableTextSettings::CsvLoaded);
    EXPECT_EQ(vt.fileName, path);
    EXPECT_EQ(vt.rows, Table({ { "Ann", "1" }, { "Bob", "2" }, { "Cid", "3" } }));
    EXPECT_EQ(vt.recordCount, 3);
    EXPECT_EQ(std::tie(vt.start, vt.end, vt.current, vt.increment), std::tuple(0, 2, 0, 1));
}

TEST_F(VariableTextTest, QuotedLineBreakStaysInsideItsField)
{
    const QString path
        = WriteFile("addr.csv", "name,address\r\nAnn,\"1 Main St\r\nSpringfield\"\r\nBob,\"x, y\"\n");
    ASSERT_EQ(vt.LoadCsvFile(path, true), VariableTextSettings::CsvLoaded);
    ASSERT_EQ(vt.rows.size(), 3);
    EXPECT_EQ(vt.CsvField(1, 0), "Ann");
    EXPECT_EQ(vt.CsvField(1, 1), "1 Main St\nSpringfield");
    EXPECT_EQ(vt.CsvField(2, 1), "x, y");
    EXPECT_EQ(vt.end, 2);
}

TEST_F(VariableTextTest, BadFilesKeepTheRowsLoadedBefore)
{
    const QString good = WriteFile("good.csv", "a,b\nc,d\n");
    ASSERT_EQ(vt.LoadCsvFile(good, true), VariableTextSettings::CsvLoaded);
    const QList<QStringList> before = vt.rows;
    vt.current = 1;

    EXPECT_EQ(vt.LoadCsvFile(WriteFile("ragged.csv", "a,b\nc,d,e\nf,g\n"), true),
        VariableTextSettings::CsvBadFormat);
    EXPECT_EQ(vt.rows, before);
    EXPECT_EQ(vt.recordCount, 1); // records before the offending one
    EXPECT_EQ(std::tie(vt.start, vt.end, vt.current), std::tuple(0, 1, 1));

    EXPECT_EQ(vt.LoadCsvFile(dir.filePath("missing.csv"), true), VariableTextSettings::CsvNotFound);
    EXPECT_EQ(vt.rows, before);
    // A folder is no merge file.
    EXPECT_EQ(vt.LoadCsvFile(dir.path(), true), VariableTextSettings::CsvNotFound);
    EXPECT_EQ(vt.rows, before);

    vt.fileName.clear();
    EXPECT_EQ(vt.OpenCsvFile(true), VariableTextSettings::CsvLoaded);
    EXPECT_EQ(vt.rows, before);
}

TEST_F(VariableTextTest, OnlyRegularFilesWithinTheLimitAreRead)
{
    const QString good = WriteFile("good.csv", "a,b\nc,d\n");
    ASSERT_EQ(vt.LoadCsvFile(good, true), VariableTextSettings::CsvLoaded);
    const QList<QStringList> before = vt.rows;

    // Opening a FIFO for reading would wait for a writer for ever, and
    // /dev/zero never ends.
    const QString fifo = dir.filePath("pipe.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = dir.filePath("huge.csv");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(VariableTextSettings::MaxCsvBytes + 1)); // sparse
    }
    struct Case
    {
        QString path;
        int result;
        QString reason;
    };
    const Case cases[] = {
        { fifo, VariableTextSettings::CsvNotFound, "not a regular file" },
        { "/dev/zero", VariableTextSettings::CsvNotFound, "not a regular file" },
        { dir.path(), VariableTextSettings::CsvNotFound, "not a regular file" },
        { huge, VariableTextSettings::CsvNotFound, "larger than 64 MB" },
        { dir.filePath("missing.csv"), VariableTextSettings::CsvNotFound, "No such file or directory" },
        { WriteFile("ragged.csv", "a,b\nc,d,e\n"), VariableTextSettings::CsvBadFormat,
            "record 2 has 3 fields where the records before it have 2" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vt.LoadCsvFile(c.path, true), c.result) << c.path.toStdString();
        EXPECT_EQ(vt.csvError, c.reason) << c.path.toStdString();
        EXPECT_EQ(vt.rows, before) << c.path.toStdString();
    }
    EXPECT_EQ(vt.LoadCsvFile(good, true), VariableTextSettings::CsvLoaded);
    EXPECT_TRUE(vt.csvError.isEmpty());
}

TEST_F(VariableTextTest, ProjectLoadNamesWhyTheMergeFileWasNotRead)
{
    const QByteArray doc
        = "<QuenmarkProject AppVersion=\"1.0.0\"><VariableText>"
          "<Filename Value=\"/dev/zero\"/></VariableText><Notes Notes=\"kept\"/></QuenmarkProject>";
    Project project;
    QBuffer in;
    in.setData(doc);
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(project.Load(&in));
    EXPECT_EQ(ProjectLoadWarnings, QStringList("Could not load CSV file /dev/zero: not a regular file"));
    EXPECT_EQ(project.notes, "kept");
    EXPECT_TRUE(vt.rows.isEmpty());
}

TEST_F(VariableTextTest, MissingPathFallsBackToTheFileBesideTheProject)
{
    const QString beside = WriteFile("merge.csv", "x,1\ny,2\n");
    Project project;
    project.fileName = dir.filePath("job.qnpj");
    project.MakeCurrent();
    vt.fileName = QStringLiteral("/no/such/folder/merge.csv");
    EXPECT_EQ(vt.OpenCsvFile(true), VariableTextSettings::CsvLoaded);
    EXPECT_EQ(QFileInfo(vt.fileName), QFileInfo(beside));
    EXPECT_EQ(vt.rows.size(), 2);

    vt.fileName = QStringLiteral("/no/such/folder/other.csv");
    EXPECT_EQ(vt.OpenCsvFile(true), VariableTextSettings::CsvNotFound);
    EXPECT_EQ(vt.fileName, "/no/such/folder/other.csv");
    EXPECT_EQ(vt.rows.size(), 2);
}

TEST_F(VariableTextTest, LoadWithoutResetFitsTheRangeToTheRows)
{
    struct Case
    {
        qint32 start, end, current;
        qint32 fitStart, fitEnd, fitCurrent;
    };
    // Four rows: the largest index is 3.
    const Case cases[] = {
        { 1, 2, 2, 1, 2, 2 },
        { -3, 2, 1, 0, 2, 1 },
        { 9, 2, 1, 3, 3, 1 },
        { 1, 7, 5, 1, 3, 0 },
        { 2, 1, 1, 2, 3, 1 },
        { 0, 3, -1, 0, 3, 0 },
    };
    const QString path = WriteFile("four.csv", "a\nb\nc\nd\n");
    for (const Case& c : cases) {
        vt.fileName = path;
        vt.start = c.start;
        vt.end = c.end;
        vt.current = c.current;
        vt.increment = 5;
        ASSERT_EQ(vt.OpenCsvFile(false), VariableTextSettings::CsvLoaded);
        EXPECT_EQ(std::tie(vt.start, vt.end, vt.current), std::tuple(c.fitStart, c.fitEnd, c.fitCurrent))
            << c.start << " " << c.end << " " << c.current;
        EXPECT_EQ(vt.increment, 5);
    }
}

QByteArray WriteElement(const VariableTextSettings& v)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.writeStartElement("VariableText");
    EXPECT_TRUE(v.Write(w));
    w.writeEndElement();
    return bytes;
}

bool ReadElement(VariableTextSettings& v, const QByteArray& bytes, const QString& projectFile = {})
{
    QXmlStreamReader r(bytes);
    EXPECT_TRUE(r.readNextStartElement());
    const bool ok = v.Read(r, projectFile);
    EXPECT_TRUE(r.isEndElement());
    EXPECT_EQ(r.name(), u"VariableText");
    return ok;
}

TEST_F(VariableTextTest, ElementRoundTripsInItsOrder)
{
    VariableTextSettings v;
    v.start = 3;
    v.end = 40;
    v.current = 7;
    v.increment = 2;
    v.autoAdvance = true;
    EXPECT_EQ(WriteElement(v),
        "<VariableText><Start Value=\"3\"/><End Value=\"40\"/><Current Value=\"7\"/><Increment Value=\"2\"/>"
        "<AutoAdvance Value=\"1\"/></VariableText>");

    v.fileName = WriteFile("list.csv", "1\n2\n3\n4\n5\n6\n7\n8\n");
    const QByteArray bytes = WriteElement(v);
    EXPECT_TRUE(bytes.endsWith("<Filename Value=\"" + v.fileName.toUtf8() + "\"/></VariableText>"));

    VariableTextSettings back;
    EXPECT_TRUE(ReadElement(back, bytes));
    // The range read is fitted to the eight rows of the file.
    EXPECT_EQ(std::tie(back.start, back.end, back.current, back.increment), std::tuple(3, 7, 7, 2));
    EXPECT_TRUE(back.autoAdvance);
    EXPECT_EQ(back.fileName, v.fileName);
    EXPECT_EQ(back.rows.size(), 8);
}

TEST_F(VariableTextTest, ElementWithBadValuesWarnsAndKeepsTheRest)
{
    VariableTextSettings v;
    const QByteArray bytes
        = "<VariableText><Start Value=\"x\"/><End Value=\"50\"><Nested/></End>"
          "<Other Value=\"1\"/><AutoAdvance Value=\"maybe\"/><Increment Value=\"5\"/></VariableText>";
    EXPECT_TRUE(ReadElement(v, bytes));
    EXPECT_EQ(std::tie(v.start, v.end, v.increment), std::tuple(0, 50, 5));
    EXPECT_FALSE(v.autoAdvance);
    EXPECT_EQ(ProjectLoadWarnings.size(), 2);
    EXPECT_TRUE(v.fileName.isEmpty());
}

TEST_F(VariableTextTest, ProjectLoadReportsAMissingMergeFileAndKeepsLoading)
{
    QByteArray doc;
    {
        Project source;
        source.AddShape(MakeSquare(0, 0, 10), true);
        source.SetNotes("kept");
        vt.current = 4;
        vt.fileName = "/gone/data.csv";
        QBuffer out(&doc);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(source.Save(&out, 1, QString()));
    }
    vt.Reset();
    Project project;
    QBuffer b(&doc);
    b.open(QIODevice::ReadOnly);
    EXPECT_TRUE(project.Load(&b));
    EXPECT_EQ(ProjectLoadWarnings,
        QStringList("Could not load CSV file /gone/data.csv: No such file or directory"));
    EXPECT_EQ(vt.current, 4);
    EXPECT_EQ(vt.fileName, "/gone/data.csv");
    EXPECT_EQ(project.CountPageShapes(), 1);
    EXPECT_EQ(project.notes, "kept");
}

TEST_F(VariableTextTest, ProjectFindsTheMergeFileBesideItselfAndWritesTheElement)
{
    WriteFile("rows.csv", "a,b\nc,d\n");
    const QByteArray doc = "<QuenmarkProject AppVersion=\"1.0.0\"><VariableText><End Value=\"1\"/>"
                           "<Filename Value=\"/moved/away/rows.csv\"/></VariableText></QuenmarkProject>";
    Project project;
    project.fileName = dir.filePath("p.qnpj");
    QBuffer in;
    in.setData(doc);
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(project.Load(&in));
    EXPECT_TRUE(ProjectLoadWarnings.isEmpty()) << ProjectLoadWarnings.join("|").toStdString();
    EXPECT_EQ(vt.rows.size(), 2);
    EXPECT_EQ(vt.fileName, dir.filePath("rows.csv"));

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(project.Save(&out, 1, QString()));
    const QByteArray saved = out.data();
    const qsizetype variable = saved.indexOf("<VariableText>");
    ASSERT_GE(variable, 0);
    EXPECT_LT(variable, saved.indexOf("<UIPrefs>"));
    EXPECT_GT(saved.indexOf(("<Filename Value=\"" + dir.filePath("rows.csv") + "\"/>").toUtf8()), variable);
}

} // namespace

TEST_F(VariableTextTest, DockChoosesAndClearsTheMergeFile)
{
    vt.start = 5;
    vt.current = 17;
    vt.end = 40;
    vt.increment = 3;
    vt.ResetCurrent();
    EXPECT_EQ(vt.current, 5);

    QByteArray ten;
    for (int i = 0; i < 10; ++i)
        ten += "row" + QByteArray::number(i) + ",x\n";
    EXPECT_EQ(vt.SetCsvFile(WriteFile("ten.csv", ten)), VariableTextSettings::CsvLoaded);
    EXPECT_EQ(std::tie(vt.start, vt.current, vt.end, vt.increment), std::tuple(0, 0, 9, 1));

    vt.start = 2;
    vt.current = 4;
    vt.ClearCsvFile();
    EXPECT_TRUE(vt.fileName.isEmpty());
    EXPECT_TRUE(vt.rows.isEmpty());
    EXPECT_EQ(std::tie(vt.start, vt.current, vt.end, vt.increment), std::tuple(2, 4, 9, 1));

    // A file that is not there is reported and leaves the range alone.
    EXPECT_EQ(vt.SetCsvFile(dir.filePath("missing.csv")), VariableTextSettings::CsvNotFound);
    EXPECT_EQ(std::tie(vt.start, vt.current, vt.end, vt.increment), std::tuple(2, 4, 9, 1));
}
