// The offset dialog: the overlap warning, the live preview as temporary
// shapes outside the history, and what Cancel and OK leave behind.
#include "ui/assistants/OffsetDialog.h"

#include "AssistantTestSupport.h"

#include "controls/QNumEntry.h"
#include "core/LaserEventType.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoManager.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Opens the offset dialog on selected squares and checks what its live preview does to the
// project, the selection and the undo history. Open selects the shapes, notes the redraw count,
// shows the dialog and waits for that count to rise, which tells that the first preview has been
// built. The tests then press the dialog's own buttons or type a distance, and read PreviewShapes,
// the page's shape count and the undo count. Selecting has to come before opening, because the
// dialog takes its sources from the selection at that moment. The event and message recorders are
// fixture members, so they are in place before a dialog exists.
class OffsetDialogTest : public AssistantFixture
{
protected:
    void TearDown() override
    {
        // The dialog goes first, while the host and project it works on still exist.
        dialog.reset();
        theApp.designUnits.SetType(0);
        AssistantFixture::TearDown();
    }
    PathShape* Square(float x, float y, float side)
    {
        return AddPolyline(
            { Point2(x, y), Point2(x + side, y), Point2(x + side, y + side), Point2(x, y + side) }, true);
    }
    void Open(const QList<Shape*>& shapes)
    {
        OpenWithoutPreview(shapes);
        WaitForFirstPreview();
    }
    void OpenWithoutPreview(const QList<Shape*>& shapes)
    {
        Select(shapes);
        // Counted after Select and before the dialog is shown, so a redraw caused by selecting is
        // not mistaken for the first preview.
        redrawsAtOpening = events.Count(LE_REDRAW);
        dialog = std::make_unique<OffsetDialog>(host);
        dialog->show();
    }
    // The first preview comes from a timer; every preview ends with a redraw.
    void WaitForFirstPreview()
    {
        // A failed ASSERT leaves this helper but not the calling test, so a test that needs the
        // preview checks the size of PreviewShapes itself before indexing into it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return events.Count(LE_REDRAW) > redrawsAtOpening; }, 10000));
    }
    template<class T> T* Child(const char* name) { return dialog->findChild<T*>(QLatin1String(name)); }
    // Typed keys have to go to the line edit inside the number entry, so that they pass through
    // the same text handling as a user's.
    QLineEdit* DistanceText() { return Child<QNumEntry>("sbDistance")->findChild<QLineEdit*>(); }

    EventRecorder events;
    MessageRecorder messages;
    std::unique_ptr<OffsetDialog> dialog;
    int redrawsAtOpening = 0;
};

} // namespace

TEST_F(OffsetDialogTest, OverlapMeansAProperCrossing)
{
    // In the last row the first square covers x 50 to 60 and the third 45 to 55, and they cross
    // between x 50 and 55. The square at x 0 stands between them in the list, so comparing list
    // neighbours alone would miss the pair; ordered by left edge (0, 45, 50) the two are adjacent.
    struct Row
    {
        const char* what;
        QList<QRectF> squares;
        bool overlaps;
    } rows[] = {
        { "crossing", { QRectF(0, 0, 10, 10), QRectF(5, 5, 10, 10) }, true },
        { "touching at a corner", { QRectF(0, 0, 10, 10), QRectF(10, 10, 10, 10) }, false },
        { "nested", { QRectF(0, 0, 30, 30), QRectF(10, 10, 5, 5) }, false },
        { "apart", { QRectF(0, 0, 10, 10), QRectF(40, 0, 10, 10) }, false },
        { "one shape", { QRectF(0, 0, 10, 10) }, false },
        { "crossing after a sort by left edge",
            { QRectF(50, 0, 10, 10), QRectF(0, 40, 5, 5), QRectF(45, 5, 10, 10) }, true },
    };
    for (const Row& r : rows) {
        QList<Shape*> shapes;
        for (const QRectF& q : r.squares)
            shapes << Square(float(q.x()), float(q.y()), float(q.width()));
        EXPECT_EQ(OffsetDialog::CheckOverlaps(shapes), r.overlaps) << r.what;
        Discard(shapes);
    }

    // A group has no outline of its own, whatever its members do.
    auto* group = new GroupShape;
    Shape* a = Square(0, 0, 10);
    Shape* b = Square(5, 5, 10);
    // Square has put both into the project, so they are taken out again before the group receives
    // them; otherwise each would be held in two places.
    project.RemoveShape(a, false);
    project.RemoveShape(b, false);
    group->AddChild(a, true);
    group->AddChild(b, true);
    Add(group);
    EXPECT_FALSE(OffsetDialog::CheckOverlaps({ group }));
}

TEST_F(OffsetDialogTest, TheWarningComesOnlyForOverlappingSelections)
{
    Shape* a = Square(0, 0, 10);
    Shape* b = Square(5, 5, 10);
    Open({ a, b });
    EXPECT_TRUE(dialog->SelectionOverlaps());
    EXPECT_EQ(messages.titles, QStringList { QStringLiteral("Intersecting Shapes Detected") });
    dialog.reset();
    // The recorder outlives the dialog, so the first warning is cleared to let the second opening
    // be judged by itself.
    messages.titles.clear();
    Open({ a });
    EXPECT_TRUE(messages.titles.isEmpty());
}

TEST_F(OffsetDialogTest, TypingPreviewsAndLeavingTheFieldUnchangedDoesNot)
{
    // The square is 40 wide and the distance applies on both sides: outward gives 40 + 2 * 12 =
    // 64, inward 40 - 2 * 12 = 16.
    for (const bool inward : { false, true }) {
        Shape* a = Square(0, 0, 40);
        Open({ a });
        ASSERT_EQ(dialog->PreviewShapes().size(), 1);
        if (inward) Child<QRadioButton>("rbInward")->click();
        QLineEdit* text = DistanceText();
        text->selectAll();
        // Taken after the direction click, which may redraw too, so the difference holds the
        // typing alone: the text becomes 1 and then 12, hence two previews.
        const int before = events.Count(LE_REDRAW);
        QTest::keyClicks(text, QStringLiteral("12"));
        EXPECT_EQ(events.Count(LE_REDRAW) - before, 2) << "one preview per change of the text";
        ASSERT_EQ(dialog->PreviewShapes().size(), 1);
        EXPECT_NEAR(dialog->PreviewShapes()[0]->GetBounds().width, inward ? 16.0f : 64.0f, 0.1f) << inward;
        const int typed = events.Count(LE_REDRAW);
        // Raises the signal directly, as leaving the field would, while the distance is still 12.
        QMetaObject::invokeMethod(Child<QNumEntry>("sbDistance"), "editingFinished");
        EXPECT_EQ(events.Count(LE_REDRAW), typed) << "the value did not change";
        EXPECT_EQ(UndoCount(), 0);
        // The dialog and its preview go before the source square is discarded, and the next pass
        // starts with an empty page.
        dialog.reset();
        Discard({ a });
    }
}

TEST_F(OffsetDialogTest, BothAddsTwoResultsOnTheCurrentLayerAndOutwardRemovesThem)
{
    // Set before the dialog opens, because the previews are expected on whichever layer is
    // current.
    theApp.currentLayerIndex = 3;
    Shape* a = Square(0, 0, 20);
    Open({ a });
    Child<QRadioButton>("rbBoth")->click();
    const QList<Shape*> both = dialog->PreviewShapes();
    ASSERT_EQ(both.size(), 2);
    for (Shape* s : both) {
        EXPECT_TRUE(InProject(s));
        EXPECT_EQ(s->GetLayer(), &layers[3]);
    }
    EXPECT_GT(both[0]->GetBounds().width, both[1]->GetBounds().width) << "outward first, then inward";
    // The source and its two previews. The previews are real shapes of the project, although the
    // undo count stays at 0.
    EXPECT_EQ(PageShapeCount(), 3);
    SavePicture(dialog.get(), "OffsetDialog.png");
    SavePicture(view.Render(nullptr, &project), "OffsetPreview.png");
    // From here on the shapes listed in both may have been deleted, so the list is asked for
    // again.
    Child<QRadioButton>("rbOutward")->click();
    EXPECT_EQ(dialog->PreviewShapes().size(), 1);
    EXPECT_EQ(PageShapeCount(), 2);
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(OffsetDialogTest, TheSourcesAreTheSelectionAsItOpens)
{
    // The squares stand far enough apart for the preview's left edge to tell them apart: a result
    // from the first starts near 0, one from the second near 100, and 50 lies between.
    Shape* a = Square(0, 0, 20);
    Shape* b = Square(100, 0, 40);
    for (const bool beforeFirstPreview : { true, false }) {
        SCOPED_TRACE(beforeFirstPreview ? "changed before the first preview" : "changed after it");
        if (beforeFirstPreview) {
            OpenWithoutPreview({ a });
            // The selection changes while the first preview is still waiting on its timer, so
            // sources read at the timer's call would be the wrong square.
            Select({ b });
            WaitForFirstPreview();
        } else {
            Open({ a });
            Select({ b });
            // Another corner style makes the dialog compute its preview again, now with the other
            // square selected.
            Child<QRadioButton>("rbMiteredCorner")->click();
        }
        ASSERT_EQ(dialog->PreviewShapes().size(), 1);
        EXPECT_LT(dialog->PreviewShapes()[0]->GetBounds().x, 50.0f)
            << "still the square the dialog opened on";
        dialog.reset();
    }
}

// A preview is not the user's shape: the selection never takes it, and
// whatever held it lets go when the dialog deletes it.
TEST_F(OffsetDialogTest, APreviewIsNeverSelectedAndLeavesNoTraceInTheHistory)
{
    Shape* a = Square(0, 0, 20);
    Open({ a });
    ASSERT_EQ(dialog->PreviewShapes().size(), 1);
    Shape* preview = dialog->PreviewShapes().first();
    host.SetSelection({ a, preview });
    EXPECT_EQ(window.selection.shapes, QList<Shape*> { a });
    EXPECT_FALSE(preview->IsSelected());
    // Adds straight to the selection object, without the host, to show that the selection itself
    // refuses a preview.
    window.selection.Add(preview);
    EXPECT_FALSE(window.selection.Contains(preview));
    UndoManager::Instance().Push(new UndoChangeSelection(QList<Shape*> { preview, a }));
    // The cast holds because the step just pushed is the newest one, at the head of the list.
    auto* step = static_cast<UndoChangeSelection*>(UndoManager::Instance().undoList.head);
    EXPECT_EQ(step->newSelection, QList<Shape*> { a }) << "the step keeps no preview either";
    dialog->reject();
    EXPECT_TRUE(dialog->PreviewShapes().isEmpty());
    // The preview has been deleted by now. A step still holding its pointer would reach freed
    // memory when undone and redone.
    UndoManager::Instance().Undo();
    UndoManager::Instance().Redo();
    EXPECT_EQ(window.selection.shapes, QList<Shape*> { a });
}

TEST_F(OffsetDialogTest, CancelLeavesProjectAndPreferencesAsTheyWere)
{
    // Both values differ from what the test picks in the dialog, so a preference written in spite
    // of Cancel would show.
    prefs.OffsetDistance = 3.0f;
    prefs.OffsetDirection = 1;
    Shape* a = Square(0, 0, 20);
    Open({ a });
    Child<QRadioButton>("rbBoth")->click();
    Child<QCheckBox>("cbDeleteOriginal")->click();
    // The text is not selected first, as the resulting number does not matter here, just that the
    // distance was edited.
    QTest::keyClicks(DistanceText(), QStringLiteral("7"));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(PageShapeCount(), 1);
    EXPECT_TRUE(dialog->PreviewShapes().isEmpty());
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_FLOAT_EQ(prefs.OffsetDistance, 3.0f);
    EXPECT_EQ(prefs.OffsetDirection, 1);
    EXPECT_FALSE(prefs.OffsetDeleteOriginals);
}

TEST_F(OffsetDialogTest, ValuesAreMillimetresAndThePreviewIsGoneWhenFinished)
{
    // Type 2 is inches, so the typed 1 has to come back from Values as 25.4 mm.
    theApp.designUnits.SetType(2);
    Shape* a = Square(0, 0, 20);
    Open({ a });
    QLineEdit* text = DistanceText();
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("1"));
    Child<QRadioButton>("rbSquareCorner")->click();
    Child<QCheckBox>("cbSelectResult")->click();
    // Stays at -1 if the finished signal never arrives, which no shape count could be mistaken
    // for. When it does arrive, the page should hold the source square alone.
    int previewsAtFinish = -1;
    QObject::connect(dialog.get(), &QDialog::finished, [&] { previewsAtFinish = PageShapeCount(); });
    dialog->accept();
    EXPECT_EQ(previewsAtFinish, 1) << "the real offset starts from the project without the preview";
    // The dialog object outlives accept, so the values can still be read after it has closed.
    const OffsetDialogValues v = dialog->Values();
    EXPECT_NEAR(v.distance, 25.4f, 1e-3f);
    EXPECT_EQ(v.corners, 1);
    EXPECT_EQ(v.direction, 0);
    EXPECT_TRUE(v.selectOutput);
}
