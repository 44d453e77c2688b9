/*
 * Checks how a job of shapes turns into the input of a nesting run: which rows become parts,
 * containers, locked parts or riders, which ids they get, and which error text a bad job gives.
 * Most tests build a job through the fixture, adjust its rows or options and let BuildSessionInput
 * fill the session, then read the session's parts, containers and id maps. One test calls
 * BuildInput directly with hand-made requests. The last test goes all the way: Setup, PrepareNest,
 * Start, a wait for snapshots, Stop and a check of the placements, in that order.
 */
#include "NestingTestShapes.h"

#include "nesting/FullNestEngine.h"
#include "nesting/FullNestJob.h"
#include "nesting/FullNestSession.h"
#include "nesting/NestInput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Area units in one square millimetre: contour coordinates are scaled by 1e4 along each axis, so a
// 100 x 100 rectangle has an area of 1e12, which divided by this gives 10000.
constexpr double Mm2 = 1e8;

// Owns the shapes of a job.
class NestInput : public ::testing::Test
{
protected:
    // The returned pointer stays valid as more shapes are added: a growing vector moves the
    // unique_ptrs, not the shapes they own.
    Shape* Add(std::unique_ptr<Shape> shape)
    {
        shapes.push_back(std::move(shape));
        return shapes.back().get();
    }
    Shape* AddRect(float l, float b, float r, float t) { return Add(testshapes::Rect(l, b, r, t)); }

    // A job of the shapes with its geometry computed and the largest as container.
    FullNestJob Job(const QList<Shape*>& selection)
    {
        FullNestJob job;
        job.SetShapes(selection);
        // The sizes must be known before the largest shape can be picked, so the geometry is
        // refreshed first.
        job.RefreshGeometry();
        job.PickLargestAsContainer();
        return job;
    }

    // Members are destroyed in reverse order, so the session, whose maps point at shapes, goes
    // before the shapes, and the preferences outlive both.
    testshapes::PreferencesScope scope;
    std::vector<std::unique_ptr<Shape>> shapes;
    FullNestSession session;
    QString error;
};

} // namespace

TEST_F(NestInput, ValidateNamesTheFirstProblem)
{
    // The roles are set by hand in each row, without picking the largest shape, so that the small
    // rectangle can be the container too.
    struct Row
    {
        const char* what;
        std::vector<int> roles; // per shape: 0 part, 1 container, 2 locked part
        QString message;
    };
    // In the second row the big sheet is a container but its only companion is locked, which
    // leaves nothing free to nest. In the third the 100 x 100 rectangle is the part and the 20 x
    // 20 one the container.
    const Row rows[] = {
        { "no container", { 0, 0 }, QStringLiteral("Choose at least one container.") },
        { "only locked parts", { 1, 2 }, QStringLiteral("There are no closed or open shapes to nest.") },
        { "part too large", { 0, 1 }, QStringLiteral("Every part is larger than the container.") },
        { "fine", { 1, 0 }, QString() },
    };
    Shape* big = AddRect(0, 0, 100, 100);
    Shape* small = AddRect(200, 0, 220, 20);
    for (const Row& r : rows) {
        FullNestJob job;
        job.SetShapes({ big, small });
        job.RefreshGeometry();
        for (int i = 0; i < 2; ++i) {
            job.rows[i].role
                = r.roles[static_cast<std::size_t>(i)] == 1 ? FullNestJob::Container : FullNestJob::Part;
            job.rows[i].locked = r.roles[static_cast<std::size_t>(i)] == 2;
        }
        // A leftover text shows that Validate also clears the error when the job is fine, instead
        // of writing it only on failure.
        error = QStringLiteral("stale");
        EXPECT_EQ(job.Validate(&error), r.message.isEmpty()) << r.what;
        EXPECT_EQ(error, r.message) << r.what;
        // The error pointer is optional, and the verdict must be the same without it.
        EXPECT_EQ(job.Validate(nullptr), r.message.isEmpty()) << r.what;
    }
    // A job without rows lacks both containers and parts; the missing container is reported first.
    FullNestJob empty;
    EXPECT_FALSE(empty.Validate(&error));
    EXPECT_EQ(error, QStringLiteral("Choose at least one container."));
}

TEST_F(NestInput, AnOpenPathContainerIsNoContainer)
{
    // Three sides of a 500 x 500 square without the closing edge: large enough to be picked as
    // container ahead of the 10 x 10 part.
    Shape* open = Add(testshapes::Polyline({ { 0, 0 }, { 500, 0 }, { 500, 500 }, { 0, 500 } }, false));
    Shape* part = AddRect(10, 10, 20, 20);
    FullNestJob job = Job({ open, part });
    ASSERT_EQ(job.rows[0].role, FullNestJob::Container);
    EXPECT_TRUE(job.Validate(&error)) << error.toStdString(); // its strip has some area
    EXPECT_FALSE(job.BuildSessionInput(session, &error));
    EXPECT_EQ(error, QStringLiteral("The container must be a closed shape."));
    // Parts are built before containers, so a failed build can leave parts in the session. Callers
    // must go by the return value, not by what the session holds.
    EXPECT_EQ(session.parts.size(), 1u);
    EXPECT_TRUE(session.containers.empty());
}

TEST_F(NestInput, GeometryIdsRunPartsThenEachContainerAndItsLockedParts)
{
    Shape* first = AddRect(0, 0, 100, 100);
    Shape* second = AddRect(200, 0, 400, 200);
    Shape* a = AddRect(500, 0, 510, 10);
    Shape* b = AddRect(520, 0, 530, 10);
    Shape* locked = AddRect(250, 50, 260, 60);
    FullNestJob job = Job({ first, second, a, b, locked });
    // Picking the largest already made the 200 x 200 rectangle a container; this adds the 100 x
    // 100 one, so that the order across two containers shows.
    job.SetRowRole(0, FullNestJob::Container);
    job.rows[4].locked = true;
    job.rows[4].count = 3;
    ASSERT_TRUE(job.BuildSessionInput(session, &error)) << error.toStdString();
    ASSERT_EQ(session.parts.size(), 2u);
    // Geometry ids start at 1 and are shared by parts, containers and locked parts, while a part's
    // own id starts at 0 and counts parts alone.
    EXPECT_EQ(session.parts[0].geometryId, 1u);
    EXPECT_EQ(session.parts[1].geometryId, 2u);
    EXPECT_EQ(session.parts[0].id, 0);
    EXPECT_EQ(session.parts[1].id, 1);
    ASSERT_EQ(session.containers.size(), 2u);
    EXPECT_EQ(session.containers[0].geometryId, 3u);
    EXPECT_EQ(session.containers[1].geometryId, 4u);
    ASSERT_EQ(session.containers[1].lockedParts.size(), 1u);
    EXPECT_EQ(session.containers[1].lockedParts[0].geometryId, 5u);
    EXPECT_EQ(session.containers[1].lockedParts[0].count, 3);
    const QList<quint64> ids = { 1, 2, 3, 4, 5 };
    // The order differs from the selection: a and b take 1 and 2 though they were added after both
    // sheets, and the locked part comes last because it belongs to the second container.
    const QList<Shape*> expected = { a, b, first, second, locked };
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(session.shapeById.value(ids[i]), expected[i]) << ids[i];
}

TEST_F(NestInput, ALockedShapeGoesToTheSmallestContainerThatHoldsIt)
{
    Shape* outer = AddRect(0, 0, 300, 300);
    Shape* inner = AddRect(100, 100, 250, 250);
    Shape* locked = AddRect(150, 150, 160, 160);
    Shape* outside = AddRect(1000, 0, 1010, 10);
    Shape* part = AddRect(400, 0, 410, 10);
    FullNestJob job = Job({ outer, inner, locked, outside, part });
    // The role is written straight into the row, so UpdateParents has to run afterwards for the
    // containment to take the new container into account.
    job.rows[1].role = FullNestJob::Container;
    job.rows[2].locked = true;
    job.rows[3].locked = true;
    job.UpdateParents();
    // Both sheets hold the locked shape, and the 150 x 150 one (row 1) wins over the 300 x 300 one
    // (row 0). A row inside no container gives -1.
    EXPECT_EQ(job.ContainerOfRow(job.rows[2]), 1);
    EXPECT_EQ(job.ContainerOfRow(job.rows[3]), -1);
    ASSERT_TRUE(job.BuildSessionInput(session, &error)) << error.toStdString();
    ASSERT_EQ(session.containers.size(), 2u);
    EXPECT_TRUE(session.containers[0].lockedParts.empty());
    ASSERT_EQ(session.containers[1].lockedParts.size(), 1u);
    EXPECT_EQ(session.shapeById.value(session.containers[1].lockedParts[0].geometryId), locked);
    // The locked shape outside every container is left out; the part stays.
    ASSERT_EQ(session.parts.size(), 1u);
    EXPECT_EQ(session.shapeById.value(session.parts[0].geometryId), part);
}

TEST_F(NestInput, ARiderNestsWithItsMainPartAndIsListedUnderItsId)
{
    Shape* sheet = AddRect(0, 0, 1000, 1000);
    Shape* main = AddRect(1100, 0, 1200, 100);
    Shape* rider = AddRect(1120, 20, 1140, 40);
    Shape* riderOfRider = AddRect(1125, 25, 1130, 30);
    FullNestJob job = Job({ sheet, main, rider, riderOfRider });
    // The parents form a chain, row 3 in row 2 in row 1, yet both riders end up listed under the
    // one part at its top.
    ASSERT_EQ(job.rows[2].parent, 1);
    ASSERT_EQ(job.rows[3].parent, 2);
    ASSERT_TRUE(job.BuildSessionInput(session, &error)) << error.toStdString();
    ASSERT_EQ(session.parts.size(), 1u);
    const FullNest::NestPart& part = session.parts[0];
    EXPECT_EQ(session.shapeById.value(part.geometryId), main);
    EXPECT_EQ(session.riderShapesById.value(part.geometryId), (QList<Shape*> { rider, riderOfRider }));
    // The rider is a hole of the main part, and its own rider an island in it.
    ASSERT_EQ(part.contours.size(), 2u);
    EXPECT_EQ(part.contours[0].holes.size(), 1u);
    // 100 x 100 for the main part, less the rider's 20 x 20, plus the 5 x 5 island: 9625 square
    // millimetres.
    EXPECT_NEAR(FullNest::ContoursArea(part.contours) / Mm2, 10000 - 400 + 25, 1e-6);
}

TEST_F(NestInput, ACutOutIsSubtractedFromItsContainer)
{
    Shape* sheet = AddRect(0, 0, 100, 100);
    Shape* cut = AddRect(10, 10, 30, 30);
    Shape* part = AddRect(200, 0, 210, 10);
    FullNestJob job = Job({ cut, part, sheet });
    // The sheet is already the container from picking. Taking the role away and giving it back
    // makes SetRowRole see a real change before the link of the cut-out is checked.
    job.SetRowRole(2, FullNestJob::Part);
    job.SetRowRole(2, FullNestJob::Container);
    ASSERT_EQ(job.rows[0].containerLink, 2);
    ASSERT_TRUE(job.BuildSessionInput(session, &error)) << error.toStdString();
    ASSERT_EQ(session.containers.size(), 1u);
    EXPECT_NEAR(FullNest::ContoursArea(session.containers[0].contours) / Mm2, 10000 - 400, 1e-6);
    // A cut-out is listed under its container's id, just as riders are under their part's, and
    // does not count among the parts to be placed.
    EXPECT_EQ(session.riderShapesById.value(session.containers[0].geometryId), (QList<Shape*> { cut }));
    EXPECT_EQ(session.parts.size(), 1u);
}

TEST_F(NestInput, AutomaticContainerCopiesDependOnMultiplePages)
{
    struct Row
    {
        int count;
        bool multiPage, simple;
        int copies;
    };
    // A count of 0 means automatic: -1 with multiple pages or in simple mode, otherwise a single
    // copy. A count given by the user is taken as it is, with multiple pages too.
    const Row rows[] = { { 0, true, false, -1 }, { 0, false, false, 1 }, { 0, false, true, -1 },
        { 3, false, false, 3 }, { 2, true, false, 2 } };
    Shape* sheet = AddRect(0, 0, 100, 100);
    Shape* part = AddRect(200, 0, 210, 10);
    for (const Row& r : rows) {
        FullNestJob job = Job({ sheet, part });
        job.rows[0].count = r.count;
        job.options.multiPage = r.multiPage;
        job.simpleMode = r.simple;
        ASSERT_TRUE(job.BuildSessionInput(session, &error)) << error.toStdString();
        ASSERT_EQ(session.containers.size(), 1u);
        EXPECT_EQ(session.containers[0].copies, r.copies) << r.count << r.multiPage << r.simple;
    }
}

TEST_F(NestInput, ARowTakesItsOwnRotationStepCountAndTheJobsMirroring)
{
    Shape* sheet = AddRect(0, 0, 100, 100);
    Shape* a = AddRect(200, 0, 210, 10);
    Shape* b = AddRect(300, 0, 320, 10);
    FullNestJob job = Job({ sheet, a, b });
    job.options.rotationStep = 45;
    job.options.allowMirror = true;
    // Zero is a real override here, not a sign for "unset": this row gets step 0, while the next
    // one, without an override, takes the job's 45.
    job.rows[1].rotationOverride = 0;
    job.rows[2].count = 4;
    ASSERT_TRUE(job.BuildSessionInput(session, &error));
    ASSERT_EQ(session.parts.size(), 2u);
    EXPECT_EQ(session.parts[0].rotationStep, 0);
    EXPECT_EQ(session.parts[1].rotationStep, 45);
    EXPECT_EQ(session.parts[1].count, 4);
    EXPECT_TRUE(session.parts[0].mirrorAllowed);
    EXPECT_EQ(session.parts[0].geometryOwner, -1); // until de-duplication runs
}

TEST_F(NestInput, RequestsWithoutShapeCountOrOutlineMakeNoPart)
{
    Shape* sheet = AddRect(0, 0, 100, 100);
    Shape* empty = Add(std::make_unique<PathShape>());
    Shape* part = AddRect(200, 0, 210, 10);
    FullNest::ContainerRequest container;
    container.shape = sheet;
    // Just the last of the four requests can become a part: the others have no shape, no outline
    // and no count, in that order.
    std::vector<FullNest::PartRequest> requests(4);
    requests[0].shape = nullptr;
    requests[1].shape = empty;
    requests[2].shape = part;
    requests[2].count = 0;
    requests[3].shape = part;
    requests[3].ridesWith = 1; // a request without an entry: it nests on its own
    ASSERT_TRUE(FullNest::BuildInput(requests, { container }, {}, session, &error));
    ASSERT_EQ(session.parts.size(), 1u);
    // Skipped requests use up no ids, so the one part is 1 and the container follows with 2.
    EXPECT_EQ(session.parts[0].geometryId, 1u);
    EXPECT_EQ(session.containers[0].geometryId, 2u);

    // Dropping the last request leaves nothing to nest. The failed build must also empty the id
    // map filled by the successful one above.
    requests.resize(3);
    EXPECT_FALSE(FullNest::BuildInput(requests, { container }, {}, session, &error));
    EXPECT_EQ(error, QStringLiteral("There are no closed or open shapes to nest."));
    EXPECT_TRUE(session.shapeById.isEmpty());
}

class TextInput : public NestInput
{
protected:
    // A failed assertion in SetUp keeps the test body from running, so text tests stop here when
    // no sans font is found.
    void SetUp() override { ASSERT_FALSE(testshapes::SansFamily().isEmpty()); }
};

TEST_F(TextInput, ATextPartIsOneMergedOutlineOnlyWithMergedOutlines)
{
    Shape* sheet = AddRect(0, 0, 500, 500);
    // Neither letter has an inner hole, so unmerged contours can be counted by letter: two, still
    // within a single part.
    Shape* text = Add(testshapes::Text(QStringLiteral("nm"), 20));
    for (const bool merge : { true, false }) {
        FullNestJob job = Job({ sheet, text });
        job.options.mergeOutlines = merge;
        ASSERT_TRUE(job.BuildSessionInput(session, &error)) << error.toStdString();
        ASSERT_EQ(session.parts.size(), 1u);
        EXPECT_EQ(session.parts[0].contours.size(), merge ? 1u : 2u) << merge;
    }
}

TEST_F(NestInput, SetupTakesTheJobAndDrawsAnOutlinePerPartAndLockedPart)
{
    Shape* sheet = AddRect(0, 0, 400, 300);
    Shape* a = AddRect(500, 0, 550, 40);
    Shape* b = AddRect(600, 0, 620, 20);
    Shape* locked = AddRect(10, 10, 60, 60);
    FullNestJob job = Job({ sheet, a, b, locked });
    job.rows[3].locked = true;
    job.options.partKey = true;
    job.options.keyLayer = 4;
    job.flipX = true;
    // Starts below zero so that the check further down shows Setup really wrote a time.
    std::int64_t ms = -1;
    ASSERT_TRUE(session.Setup(job, &error, &ms)) << error.toStdString();
    EXPECT_GE(ms, 0);
    EXPECT_TRUE(session.partKey);
    EXPECT_EQ(session.keyLayer, 4);
    EXPECT_TRUE(session.flipX);
    // Outlines are matched to parts by index, and locked outlines to containers by index, with an
    // empty list where a container has none. Hence the sum over all containers below.
    ASSERT_EQ(session.partOutlines.size(), session.parts.size());
    for (const FullNest::Contours& outline : session.partOutlines)
        EXPECT_FALSE(outline.empty());
    ASSERT_EQ(session.lockedOutlines.size(), session.containers.size());
    std::size_t lockedCount = 0;
    for (const auto& perContainer : session.lockedOutlines)
        lockedCount += perContainer.size();
    EXPECT_EQ(lockedCount, 1u);

    // The prepared run places both parts beside the locked one, without overlaps.
    session.options.threads = 2;
    session.options.seed = 3;
    ASSERT_TRUE(PrepareNest(session, &error, {})) << error.toStdString();
    QObject receiver;
    int placed = 0;
    session.Start(&receiver, [&](const FullNest::EngineSnapshot& s) { placed = s.placed; });
    QElapsedTimer t;
    t.start();
    // Pumping the event loop lets snapshots for the receiver arrive on this thread while the
    // engine works on its own. The loop gives up after 20 seconds, so a stuck run fails the count
    // below instead of hanging.
    while (placed < 2 && t.elapsed() < 20000) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The callback writes to a local variable, so the run is stopped before the result is read and
    // before that variable goes out of scope.
    session.Stop();
    EXPECT_EQ(placed, 2);
    ASSERT_TRUE(session.engine);
    EXPECT_EQ(session.CheckPlacements(session.engine->collectPlacements()), 0);

    // The part key option is still on in the job, so it is simple mode alone that turns it off in
    // the session.
    job.simpleMode = true;
    ASSERT_TRUE(session.Setup(job, &error));
    EXPECT_FALSE(session.engine) << "a new setup ends the earlier run";
    EXPECT_FALSE(session.partKey) << "simple mode never keys parts";
}
