/*
 * Checks the cursor table, the process-wide cursor arrays built at startup, and the dialog text
 * tables. The cursor arrays carry state: a fill sets them and marks them filled, later fills do
 * nothing, and a reset lets the next fill run. The cursor test walks through that cycle in order
 * and needs arrays that nothing has filled before it in the same process. The other tests only
 * read constant tables.
 */
#include "core/CursorTables.h"
#include "core/DialogTexts.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(ToolCursorTable, IdsPathsAndHotSpots)
{
    // A repeated id would leave the set smaller than the table; together with the loop over 0 to
    // ToolCursorRecordCount - 1 this shows that the ids have no gaps and no strays.
    QSet<int> ids;
    for (const ToolCursorRecord& r : ToolCursorTable) {
        ids.insert(r.id);
        if (r.id == TextCursorId)
            EXPECT_STREQ(r.path, "") << "the text cursor has no picture";
        else
            EXPECT_TRUE(QByteArray(r.path).startsWith(":/res/icons/")) << r.id;
    }
    EXPECT_EQ(ids.size(), ToolCursorRecordCount) << "every id once";
    for (int id = 0; id < ToolCursorRecordCount; ++id)
        EXPECT_TRUE(ids.contains(id)) << id;

    // Order and the irregular hot spots are part of the table.
    EXPECT_EQ(ToolCursorTable[1].id, 4);
    EXPECT_EQ(ToolCursorTable[3].id, 5);
    EXPECT_EQ(ToolCursorTable[8].hotY, 10);
    EXPECT_EQ(ToolCursorTable[9].hotX, 2);
    EXPECT_EQ(ToolCursorTable[13].hotX, 11);
    EXPECT_EQ(ToolCursorTable[16].hotX, 0);
}

TEST(ToolCursors, FilledOnceWithTextAndArrowCursors)
{
    // Must run before the first fill, since that puts the I-beam into the text slot.
    for (const QCursor& c : ToolCursors())
        EXPECT_EQ(c.shape(), Qt::ArrowCursor) << "arrows until the design tools fill them";
    EXPECT_FALSE(ToolCursorsFilled());
    FillToolCursors(1.0f);
    EXPECT_TRUE(ToolCursorsFilled());
    for (auto* cursors : { &ToolCursors(), &ToolCursorsInverted() }) {
        EXPECT_EQ((*cursors)[TextCursorId].shape(), Qt::IBeamCursor);
        EXPECT_EQ((*cursors)[ArrowCursorId].shape(), Qt::ArrowCursor);
    }
    // A marker the fill would never put there: if the second fill ran, the slot would be an I-beam
    // again.
    ToolCursors()[TextCursorId] = QCursor(Qt::WaitCursor);
    FillToolCursors(1.25f);
    EXPECT_EQ(ToolCursors()[TextCursorId].shape(), Qt::WaitCursor) << "a second fill changes nothing";

    // Marked for rebuilding (the cursor size changed), the next fill runs.
    ResetToolCursors();
    EXPECT_FALSE(ToolCursorsFilled());
    FillToolCursors(1.25f, 2.0);
    EXPECT_TRUE(ToolCursorsFilled());
    EXPECT_EQ(ToolCursors()[TextCursorId].shape(), Qt::IBeamCursor);
}

TEST(DialogTexts, ViewMenuSelectsEveryOrientationInOrder)
{
    // Headings do not advance next, so orientations must count up across sections: rows 1 to 6, 8
    // to 19 and 21 to 28 give 6 + 12 + 8 = 26.
    int sections = 0, next = 0;
    for (const ViewMenuEntry& e : Model3DViewMenu) {
        ASSERT_NE(e.text.comment, nullptr) << e.text.source;
        EXPECT_STREQ(e.text.context, "Model3DImportWidget");
        if (e.section) {
            ++sections;
            continue;
        }
        EXPECT_EQ(e.orientation, next++) << e.text.source;
    }
    EXPECT_EQ(sections, 3);
    EXPECT_EQ(next, 26);
    EXPECT_STREQ(Model3DViewMenu[0].text.source, "Basic Views");
    EXPECT_STREQ(Model3DViewMenu[7].text.source, "Angled Views");
    EXPECT_STREQ(Model3DViewMenu[20].text.source, "Isometric Views");
    EXPECT_STREQ(Model3DViewMenu[28].text.comment, "View 3D model from a bottom, back and right angle.");
    // No translation is installed, so the source text comes back.
    EXPECT_EQ(Model3DViewMenu[1].text.translated(), "Top View");
}

TEST(DialogTexts, WizardAndSizeWidget)
{
    EXPECT_STREQ(Model3DImportTexts::CalculatingDepthMap.source, "Calculating depth map...");
    EXPECT_STREQ(Model3DImportTexts::EditModel.context, "Model3DImportWizard");
    EXPECT_EQ(Model3DSizeWidget::InchSuffix, " in");
    EXPECT_EQ(Model3DSizeWidget::MillimetreSuffix2, " mm");
    EXPECT_EQ(Model3DSizeWidget::ButtonStyle, "QToolButton { padding: 4px; }");
    EXPECT_STREQ(Model3DSizeWidget::ToolTips[2].source, "Display model size as percentage.");
    EXPECT_EQ(GerberJobExtension, "gbrjob");
}
