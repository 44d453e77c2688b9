#include "tools/filedialog/FileDialogInstructions.h"

#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace {

void expectSame(const FileDialogInstructions& got, const FileDialogInstructions& want)
{
    EXPECT_EQ(got.owner, want.owner);
    EXPECT_EQ(got.save, want.save);
    EXPECT_EQ(got.severalFiles, want.severalFiles);
    EXPECT_EQ(got.title, want.title);
    EXPECT_EQ(got.defaultSuffix, want.defaultSuffix);
    EXPECT_EQ(got.filterFields, want.filterFields);
    EXPECT_EQ(got.filterIndex, want.filterIndex);
    EXPECT_EQ(got.folder, want.folder);
    EXPECT_EQ(got.fileName, want.fileName);
}

} // namespace

TEST(FileDialogInstructions, EveryLineOfTheFile)
{
    const QByteArray longTitle = "T:" + QByteArray(300, 'a');
    // The first piece of a long line ends after 4095 characters; what follows is a line of its own.
    const QByteArray pieces = "T:" + QByteArray(4093, 'b') + "N:rest.txt";
    struct Row
    {
        const char* name;
        QByteArray text;
        std::function<void(FileDialogInstructions&)> expect; // applied to the defaults
    };
    const Row rows[] = {
        { "no M or O line opens one file", "KXDLG\nT:Open\n",
            [](auto& i) { i.title = QStringLiteral("Open"); } },
        { "lower-case s opens", "KXDLG\nM:s\nO:m\n", [](auto&) {} },
        { "only upper-case S saves", "KXDLG\nM:Save\n", [](auto& i) { i.save = true; } },
        { "O:M allows several files", "KXDLG\nM:O\nO:M\n", [](auto& i) { i.severalFiles = true; } },
        { "a 300-character title is cut to 253", "KXDLG\n" + longTitle + "\n",
            [](auto& i) { i.title = QString(253, QLatin1Char('a')); } },
        { "trailing blanks of a value are lost", "KXDLG\nT:My title \t \nN:  name.txt  \nE:qnpj \n",
            [](auto& i) {
                i.title = QStringLiteral("My title");
                i.fileName = QStringLiteral("  name.txt");
                i.defaultSuffix = QStringLiteral("qnpj");
            } },
        { "two filter pairs and I:1", "KXDLG\nF:Text (*.txt)|*.txt|Pictures|*.png;*.jpg\nI:1\n",
            [](auto& i) {
                i.filterFields = QStringList { QStringLiteral("Text (*.txt)"), QStringLiteral("*.txt"),
                    QStringLiteral("Pictures"), QStringLiteral("*.png;*.jpg") };
                i.filterIndex = 1;
            } },
        { "byte-order mark and CR LF", "\xEF\xBB\xBFKXDLG\r\nM:S\r\nT:Save\r\nP:/home/u/w\\x\r\n",
            [](auto& i) {
                i.save = true;
                i.title = QStringLiteral("Save");
                i.folder = QStringLiteral("/home/u/w\\x");
            } },
        { "a line past 4095 characters goes on as a further line", "KXDLG\n" + pieces + "\n",
            [](auto& i) {
                i.title = QString(4093, QLatin1Char('b')).left(FileDialogInstructions::TitleLength);
                i.fileName = QStringLiteral("rest.txt");
            } },
        { "a later letter replaces an earlier one", "KXDLG\nT:one\nM:S\nT:two\nM:O\n",
            [](auto& i) { i.title = QStringLiteral("two"); } },
        { "the owner and the index read like C's number parsers", "KXDLG\nH:  -42xyz\nI:+3rd\n",
            [](auto& i) {
                i.owner = -42;
                i.filterIndex = 3;
            } },
        { "numbers without digits give 0, too many digits the limit", "KXDLG\nH:99999999999999999999\nI:x1\n",
            [](auto& i) { i.owner = std::numeric_limits<qint64>::max(); } },
        { "unknown letters, lower case and lines without a colon are skipped",
            "KXDLG\nt:lower\nX:unknown\nTT:no colon\nT\n:T\n", [](auto&) {} },
        { "values are cut to the lengths kept",
            "KXDLG\nE:" + QByteArray(40, 'e') + "\nP:/" + QByteArray(300, 'p') + "\nN:" + QByteArray(300, 'n')
                + "\n",
            [](auto& i) {
                i.defaultSuffix = QString(30, QLatin1Char('e'));
                i.folder = QLatin1Char('/') + QString(258, QLatin1Char('p'));
                i.fileName = QString(259, QLatin1Char('n'));
            } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FileDialogInstructions want;
        row.expect(want);
        expectSame(FileDialogInstructions::parse(row.text), want);
    }
}

TEST(FileDialogInstructions, NameFiltersPairDisplayTextsWithTheirPatterns)
{
    FileDialogInstructions i;
    i.filterFields = QStringList { QStringLiteral("SVG (*.svg *.svgz)"), QStringLiteral("*.svg;*.svgz"),
        QStringLiteral("Pictures"), QStringLiteral("*.png;*.jpg"), QStringLiteral("Dangling display text") };
    EXPECT_EQ(i.nameFilters(),
        (QStringList { QStringLiteral("SVG (*.svg *.svgz)"), QStringLiteral("Pictures (*.png *.jpg)") }));
    EXPECT_TRUE(FileDialogInstructions::parse("KXDLG\nF:\n").nameFilters().isEmpty());
}
