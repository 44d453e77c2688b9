/*
 * Prints the design view to a PDF through a replaced dialog callback, which records its arguments
 * and points the printer at a temporary file. An empty page never reaches the callback, a
 * confirmed print writes the file and leaves the view's zoom as it was, and a cancelled one writes
 * nothing.
 */
#include "editor/widgets/tests/EditWindowTestSupport.h"

#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

using EditWindowPrint = EditWindowFixture;

TEST_F(EditWindowPrint, ThroughTheDialogToAPdfPrinter)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("design.pdf"));
    QStringList titles;
    QList<bool> selectionOptions;
    edit->runPrintDialog = [&](QPrinter& printer, const QString& title, bool selection) {
        titles << title;
        selectionOptions << selection;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    };
    edit->Print(true);
    EXPECT_TRUE(titles.isEmpty()) << "a page without shapes opens no dialog";

    PathShape* s = Square(10, 10, 20);
    const float zoom = edit->Transform().zoom;
    edit->Print(false);
    EXPECT_EQ(titles, QStringList { QStringLiteral("Print your design") });
    EXPECT_EQ(selectionOptions, QList<bool> { false });
    EXPECT_GT(QFileInfo(file).size(), 0);
    EXPECT_FALSE(edit->Printing());
    EXPECT_FLOAT_EQ(edit->Transform().zoom, zoom);

    Select({ s });
    edit->Print(true);
    EXPECT_EQ(selectionOptions.last(), true) << "the selection option, though the whole page prints";

    // A cancelled dialog prints nothing.
    QFile::remove(file);
    edit->runPrintDialog = [](QPrinter&, const QString&, bool) { return false; };
    edit->Print(true);
    EXPECT_FALSE(QFileInfo::exists(file));
}

} // namespace
