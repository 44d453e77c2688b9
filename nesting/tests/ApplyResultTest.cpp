/*
 * Nests small squares with the real engine, writes the result back into a project and checks
 * shapes, pages, undo text and undo itself. The fixture keeps each shape twice, as a project shape
 * in millimetres and as integer contours in the session, tied together by a geometry id in
 * shapeById. A test adds parts and a sheet, calls Run to prepare, start and wait for the engine,
 * then calls ApplyResult on the same session. Expected counts rest on the sizes chosen, so
 * changing a side or a copy count changes the expectations below it.
 */
#include "NestingTestRings.h"
#include "NestingTestShapes.h"

#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "nesting/FullNestEngine.h"
#include "nesting/FullNestSession.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "shapes/text/FontRegistry.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeHost.h"
#include "undo/tests/RecordingSelectionHost.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// Contour units per millimetre: a side of 10 becomes 100000.
constexpr std::int64_t Mm = 10000;

using Window = RecordingSelectionHost;

// Squares of the project nested onto a container square of the project, run by the
// engine until every copy is placed.
class Apply : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        project.MakeCurrent();
        theApp.undoManager = &history;
        // The session gets the plain squares with the optional outline and grouping steps off, and
        // a fixed seed, so the expected positions follow from the sizes alone.
        session.options.simplify = 0;
        session.options.closeSlots = false;
        session.options.clustering = false;
        session.options.threads = 2;
        session.options.seed = 5;
        session.options.separatorThreadShare = 0;
    }
    void TearDown() override
    {
        // The engine goes first, while the project and shapes it was started for still exist.
        session.engine.reset();
        history.Clear();
        // The application must not keep pointing at this fixture's history once the fixture is
        // destroyed.
        theApp.undoManager = &UndoManager::Instance();
        RegistryFixture::TearDown();
    }
    Shape* AddShape(float x, float y, float side)
    {
        Shape* s = MakeSquare(x, y, side);
        project.AddShape(s, true);
        return s;
    }
    static FullNest::Contours Square(float x, float y, float side)
    {
        return { { testrings::Rect(std::llround(x * Mm), std::llround(y * Mm), std::llround((x + side) * Mm),
                       std::llround((y + side) * Mm)),
            {} } };
    }
    Shape* AddPart(float x, float y, float side, int count)
    {
        Shape* s = AddShape(x, y, side);
        FullNest::NestPart p;
        p.id = static_cast<int>(session.parts.size());
        p.geometryId = static_cast<quint64>(100 + p.id);
        p.contours = Square(x, y, side);
        p.count = count;
        session.parts.push_back(std::move(p));
        // The part is already in the list, so size - 1 is its id again: the third part has id 2
        // and geometryId 102, and is stored under 100 + 3 - 1 = 102.
        session.shapeById.insert(100 + static_cast<quint64>(session.parts.size()) - 1, s);
        return s;
    }
    Shape* AddSheet(float side, int copies)
    {
        Shape* s = AddShape(0, 0, side);
        FullNest::Container c;
        // A fixed id, so the fixture supports one sheet shape per test; more sheets come from
        // copies.
        c.geometryId = 900;
        c.contours = Square(0, 0, side);
        c.copies = copies;
        session.containers.push_back(std::move(c));
        session.shapeById.insert(900, s);
        return s;
    }
    // A locked square at the sheet's corner on that many copies.
    Shape* AddLocked(float x, float y, float side, int count)
    {
        Shape* s = AddShape(x, y, side);
        FullNest::LockedPart l;
        l.geometryId = 950;
        l.contours = Square(x, y, side);
        l.count = count;
        // Attaches to the last container, so AddSheet must have been called before.
        session.containers.back().lockedParts.push_back(std::move(l));
        session.shapeById.insert(950, s);
        return s;
    }
    // Waits until the engine reports this many placed copies, at most 20 seconds. A failed ASSERT
    // in here leaves only this helper; the calling test carries on.
    void Run(int placed)
    {
        QString error;
        ASSERT_TRUE(PrepareNest(session, &error, {})) << error.toStdString();
        session.Start(&receiver, [](const FullNest::EngineSnapshot&) {});
        ASSERT_TRUE(session.engine);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Polls the snapshot, since the callback given to Start does nothing. With placed = 0 the
        // loop ends at once.
        while (session.engine->snapshot().placed < placed && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(session.engine->snapshot().placed, placed);
    }
    int PageShapes(int page) const { return project.Page(page)->shapes.count; }

    Window window;
    QObject receiver;
    UndoManager history;
    Project project;
    // Declared last and so destroyed first, before the project, history and receiver it works
    // with.
    FullNestSession session;
};

} // namespace

TEST_F(Apply, NothingToApplyChangesNothing)
{
    QString error;
    // No engine has been started yet; after Run(0) there is one, but with no placement, which
    // gives the other message.
    EXPECT_FALSE(session.ApplyResult(&error, nullptr, 0));
    EXPECT_EQ(error, QStringLiteral("There is no nesting result to apply."));
    AddPart(0, 0, 500, 1); // larger than the sheet: nothing placed
    AddSheet(100, 1);
    Run(0);
    EXPECT_FALSE(session.ApplyResult(&error, nullptr, 0));
    EXPECT_EQ(error, QStringLiteral("No parts were placed."));
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(PageShapes(0), 2);
}

TEST_F(Apply, CopiesAreClonedOnOneSheetAndOneUndoRestoresEverything)
{
    Shape* part = AddPart(200, 0, 10, 3);
    AddSheet(100, 1);
    Run(3);
    EXPECT_EQ(session.CheckResult(), 0);
    const Matrix2 before = part->GetWorldTransform();
    // The old text shows that a successful apply clears the warning.
    QString error, warning = QStringLiteral("stale");
    ASSERT_TRUE(session.ApplyResult(&error, &warning, 0)) << error.toStdString();
    EXPECT_TRUE(warning.isEmpty());
    EXPECT_EQ(project.PageCount(), 1);
    EXPECT_EQ(PageShapes(0), 4) << "the part moved and cloned twice";
    // The part began at x = 200, so a right edge within the 100 mm sheet, plus half a millimetre
    // of slack, proves it moved.
    EXPECT_LT(part->GetBounds().Right(), 100.5f) << "moved into the sheet";
    EXPECT_EQ(history.UndoText(), QStringLiteral("Full Nest"));
    EXPECT_NE(std::find(window.events.begin(), window.events.end(), unsigned(LE_PROJECT_REPLACED)),
        window.events.end());
    history.Undo();
    EXPECT_EQ(PageShapes(0), 2);
    EXPECT_FLOAT_EQ(part->GetWorldTransform().dx, before.dx);
    EXPECT_FALSE(session.engine->isRunning()) << "the engine was stopped";
}

TEST_F(Apply, OneCopyIsOneTransformStep)
{
    AddPart(200, 0, 10, 1);
    AddSheet(100, 1);
    Run(1);
    ASSERT_TRUE(session.ApplyResult(nullptr, nullptr, 0));
    // Nothing is cloned here, so the undo step has a different name from the one with copies.
    EXPECT_EQ(history.UndoText(), QStringLiteral("Full Nest Transforms"));
    EXPECT_EQ(PageShapes(0), 2);
}

TEST_F(Apply, FurtherSheetsGoOnPagesOfTheirOwnWithTheirLockedShapes)
{
    // Two 60 mm squares on a 100 mm sheet with a locked corner: one a sheet.
    AddPart(200, 0, 60, 2);
    AddSheet(100, 2);
    AddLocked(90, 90, 10, 3);
    // One 60 mm square covers 3600 of 10000 mm², a share of 0.36, which lies above this value.
    session.options.autoAdvance = 0.3;
    Run(2);
    QString warning;
    ASSERT_TRUE(session.ApplyResult(nullptr, &warning, 0));
    // Three locked copies are asked for but there are two sheets, which leaves one over.
    EXPECT_TRUE(warning.contains(QStringLiteral("1 locked shape"))) << warning.toStdString();
    ASSERT_EQ(project.PageCount(), 2);
    EXPECT_EQ(PageShapes(1), 3) << "the sheet's copy, the locked shape's copy and the part";
    history.Undo();
    EXPECT_EQ(project.PageCount(), 1);
    EXPECT_EQ(PageShapes(0), 3);
}

TEST_F(Apply, AGridOfSheetsOnThisPage)
{
    AddPart(200, 0, 100, 5);
    AddSheet(100, 5);
    session.options.autoAdvance = 0.9;
    Run(5);
    // The last argument, 2 instead of 0, lays the sheets out on the current page.
    ASSERT_TRUE(session.ApplyResult(nullptr, nullptr, 2));
    EXPECT_EQ(project.PageCount(), 1);
    // Three columns, the second row towards negative y, 105 mm apart: each sheet's
    // copy with its part.
    std::vector<std::pair<float, float>> corners;
    for (MinNode* n = project.Page(0)->shapes.head; n; n = n->next) {
        Shape* s = static_cast<Shape*>(n);
        const Rect2 b = s->GetBounds();
        // Rounding to whole millimetres lets the pairs be compared exactly.
        corners.emplace_back(std::round(b.x), std::round(b.y));
    }
    const auto has = [&](float x, float y) {
        // The part is as large as its sheet, so both have the same corner and each position must
        // occur twice.
        return std::count(corners.begin(), corners.end(), std::pair(x, y)) >= 2; // a part on its sheet
    };
    EXPECT_TRUE(has(0, 0)) << "the first sheet stays where it is";
    EXPECT_TRUE(has(105, 0));
    EXPECT_TRUE(has(210, 0));
    EXPECT_TRUE(has(0, -105));
    EXPECT_TRUE(has(105, -105));
    // Five sheets and five parts; a stray extra shape would show up here.
    EXPECT_EQ(corners.size(), 10u);
}

TEST_F(Apply, APartKeyLabelsThePartsAndAddsTheKeyPage)
{
    // Makes the name Arial available on machines without that font, using the tests' own sans
    // family.
    if (!FontRegistry::Instance().hasFont(QStringLiteral("Arial"))) {
        KXFont f;
        f.name = QStringLiteral("Arial");
        f.font = QFont(testshapes::SansFamily());
        FontRegistry::Instance().addFont(f);
    }
    testshapes::PreferencesScope scope;
    AddPart(200, 0, 40, 1);
    AddSheet(100, 1);
    session.partKey = true;
    session.keyMaxHeight = 10;
    Run(1);
    ASSERT_TRUE(session.ApplyResult(nullptr, nullptr, 0));
    ASSERT_EQ(project.PageCount(), 2);
    EXPECT_EQ(project.PageStoredName(1), QStringLiteral("Key"));
    EXPECT_EQ(PageShapes(1), 2) << "a copy of the part where it was, with its label";
    EXPECT_EQ(PageShapes(0), 3) << "the sheet, the part and its label";
    bool labelOnSheet = false;
    for (MinNode* n = project.Page(0)->shapes.head; n; n = n->next) {
        Shape* s = static_cast<Shape*>(n);
        if (s->GetType() != ShapeType::Text) continue;
        const Rect2 b = s->GetBounds();
        // The part started at x = 200, so a label left behind would fail the right-edge test. The
        // height limit is keyMaxHeight with a little float slack.
        labelOnSheet = b.x >= 0 && b.Right() <= 100 && b.height <= 10.01f;
    }
    EXPECT_TRUE(labelOnSheet) << "the label went with its part";
    history.Undo();
    EXPECT_EQ(project.PageCount(), 1);
    EXPECT_EQ(PageShapes(0), 2);
}
