/*
 * Builds small medial axes by hand and checks the contacts that computeContacts derives from them,
 * where a vertex projects onto the segments named by its edges. The first three tests go from
 * segments and vertices through computeContacts, one of them on to sortJunctions. The last two
 * write contacts directly, so linkContacts and sortJunctions are checked apart from the
 * projection. Contacts, vertices and edges refer to one another by list index, so the expected
 * numbers depend on the order in which the helpers append.
 */
#include "geometry/MedialContacts.h"

#include "MedialTestPaths.h"

#include <gtest/gtest.h>

using namespace medialtest;

namespace {

// Segments 0..9 along one loop, then 10..11 on an island.
MedialAxis withSegments()
{
    MedialAxis axis;
    for (int i = 0; i < 10; ++i) {
        // Segment i covers x from 10i to 10i + 10 on y = 0, so a vertex at x projects to u = (x -
        // 10i) / 10 before clamping.
        axis.segments.append({ P(i * 10, 0), P(i * 10 + 10, 0) });
        axis.origins.append({ 0, i, 0.0, 1.0 });
    }
    axis.segments.append({ P(0, 50), P(10, 50) });
    // Runs back over segment 10, so x = 2.5 is u = 0.25 there and u = 0.75 here.
    axis.segments.append({ P(10, 50), P(0, 50) });
    axis.origins.append({ 1, 0, 0.25, 0.75 });
    return axis; // segment 11 has no origin
}

int addVertex(MedialAxis& axis, DPoint2 p, std::initializer_list<std::pair<int, int>> sites)
{
    MedialVertex v;
    v.pos = p;
    // Taken before the append below, so the edges can already name the vertex they belong to.
    const int vi = axis.vertices.size();
    for (const auto& [a, b] : sites) {
        MedialEdge e;
        e.vertex0 = vi;
        e.vertex1 = vi;
        e.siteA = a;
        e.siteB = b;
        axis.edges.append(e);
        v.edges.append(axis.edges.size() - 1);
    }
    axis.vertices.append(v);
    return vi;
}

// First segment and count for each loop; the position in this list becomes the contact's polygon.
const QList<MedialSegmentRange> kRanges { { 0, 10 }, { 10, 2 } };

} // namespace

TEST(MedialContacts, OnePerDistinctSiteInEdgeOrder)
{
    MedialAxis axis = withSegments();
    // Three pairs name 4, 5 and 6 twice each, and -1 and 99 match no segment, so three contacts
    // remain. x = 50 is the end of 4 (u = 1), the start of 5 (u = 0) and before 6, which clamps to
    // 0.
    addVertex(axis, P(50, 5), { { 4, 5 }, { 5, 6 }, { 6, 4 }, { -1, 99 } });
    computeContacts(axis, kRanges);
    ASSERT_EQ(axis.contacts.size(), 3);
    EXPECT_EQ(axis.vertices[0].contacts, (QList<int> { 0, 1, 2 }));
    const int segs[] = { 4, 5, 6 };
    const double us[] = { 1.0, 0.0, 0.0 };
    for (int i = 0; i < 3; ++i) {
        const MedialContact& c = axis.contacts[i];
        EXPECT_EQ(c.segment, segs[i]);
        EXPECT_EQ(c.u, us[i]);
        EXPECT_EQ(c.vertex, 0);
        EXPECT_EQ(c.polygon, 0);
        EXPECT_EQ(c.originPrim, segs[i]);
        EXPECT_TRUE(c.active);
        EXPECT_EQ(c.mark, 0);
    }
    EXPECT_EQ(axis.contacts[0].pos.x, 50.0);
}

TEST(MedialContacts, LeafOnASegmentEnd)
{
    // The leaf sits where segment 7 ends and 8 starts: only 8 gives a contact.
    MedialAxis axis = withSegments();
    // A single edge makes this a leaf. The four-edge vertex at x = 50 keeps both contacts at such
    // a joint.
    addVertex(axis, P(80, 0), { { 7, 8 } });
    computeContacts(axis, kRanges);
    ASSERT_EQ(axis.contacts.size(), 1);
    EXPECT_EQ(axis.contacts[0].segment, 8);
    EXPECT_EQ(axis.contacts[0].u, 0.0);
    sortJunctions(axis);
    EXPECT_EQ(axis.contacts[0].nextAroundVertex, 0);
    EXPECT_EQ(axis.contacts[0].prevAroundVertex, 0);
}

TEST(MedialContacts, OriginsAndLoops)
{
    MedialAxis axis = withSegments();
    addVertex(axis, P(2.5, 55), { { 10, 11 }, { 10, 11 } });
    addVertex(axis, P(-5, 3), { { 3, 3 }, { 3, 3 } });
    computeContacts(axis, kRanges);
    ASSERT_EQ(axis.contacts.size(), 3);
    const MedialContact& island = axis.contacts[0];
    EXPECT_EQ(island.polygon, 1);
    EXPECT_EQ(island.originSource, 1);
    // u = 0.25 is mapped into the origin's range 0.25 to 0.75, giving 0.375.
    EXPECT_DOUBLE_EQ(island.originT, 0.25 + 0.5 * 0.25);
    const MedialContact& noOrigin = axis.contacts[1];
    EXPECT_EQ(noOrigin.segment, 11);
    EXPECT_EQ(noOrigin.originSource, -1);
    EXPECT_EQ(noOrigin.originPrim, -1);
    EXPECT_EQ(noOrigin.originT, 0.0);
    // Projecting before the start of segment 3 clamps to its start.
    EXPECT_EQ(axis.contacts[2].u, 0.0);
    EXPECT_EQ(axis.contacts[2].pos.x, 30.0);

    // A segment outside every range has no loop.
    computeContacts(axis, { { 0, 10 } });
    // The second run replaces the list, so the references taken above must not be used after it.
    EXPECT_EQ(axis.contacts[0].polygon, -1);
}

TEST(MedialContacts, LinkAlongLoops)
{
    MedialAxis axis = withSegments();
    auto contact = [&](int seg, double u, int polygon) {
        MedialContact c;
        c.segment = seg;
        c.u = u;
        c.polygon = polygon;
        axis.contacts.append(c);
    };
    // Appended out of loop order, so the links must come from sorting by segment and then u.
    contact(2, 0.5, 0);
    contact(9, 0.0, 0);
    contact(2, 0.25, 0);
    contact(10, 0.5, 1); // alone on its loop
    contact(4, 0.5, -1);
    linkContacts(axis, 2);
    // Chain 2/0.25 -> 2/0.5 -> 9/0 -> 2/0.25.
    EXPECT_EQ(axis.contacts[2].nextOnPolygon, 0);
    EXPECT_EQ(axis.contacts[0].nextOnPolygon, 1);
    EXPECT_EQ(axis.contacts[1].nextOnPolygon, 2);
    EXPECT_EQ(axis.contacts[2].prevOnPolygon, 1);
    EXPECT_EQ(axis.contacts[1].prevOnPolygon, 0);
    EXPECT_EQ(axis.contacts[0].prevOnPolygon, 2);
    EXPECT_EQ(axis.contacts[3].nextOnPolygon, -1);
    EXPECT_EQ(axis.contacts[3].prevOnPolygon, -1);
    EXPECT_EQ(axis.contacts[4].nextOnPolygon, -1);

    // Inactive contacts are stepped over.
    for (MedialContact& c : axis.contacts)
        c.nextOnPolygon = c.prevOnPolygon = -1;
    axis.contacts[0].active = false;
    linkContacts(axis, 2);
    EXPECT_EQ(axis.contacts[2].nextOnPolygon, 1);
    EXPECT_EQ(axis.contacts[1].prevOnPolygon, 2);
    // The inactive contact still points forward, but its neighbours no longer point to it.
    EXPECT_EQ(axis.contacts[0].nextOnPolygon, 1);
    // Only one active contact: it links to itself.
    axis.contacts[1].active = false;
    linkContacts(axis, 2);
    EXPECT_EQ(axis.contacts[2].nextOnPolygon, 2);
    EXPECT_EQ(axis.contacts[2].prevOnPolygon, 2);
}

TEST(MedialContacts, SortAroundVertex)
{
    MedialAxis axis = withSegments();
    MedialVertex v;
    v.pos = P(0, 0);
    for (const DPoint2& p : { P(0, 1), P(1, 0), P(-1, -1), P(-1, 0) }) {
        MedialContact c;
        c.pos = p;
        c.vertex = 0;
        v.contacts.append(axis.contacts.size());
        axis.contacts.append(c);
    }
    // Becomes index 0, the value its contacts were given beforehand.
    axis.vertices.append(v);
    sortJunctions(axis);
    // Ascending angle: (-1,-1) at -135, (1,0) at 0, (0,1) at 90, (-1,0) at 180.
    EXPECT_EQ(axis.vertices[0].contacts, (QList<int> { 2, 1, 0, 3 }));
    // The ring closes from the largest angle back to the smallest.
    EXPECT_EQ(axis.contacts[3].nextAroundVertex, 2);
    EXPECT_EQ(axis.contacts[2].prevAroundVertex, 3);
    EXPECT_EQ(axis.contacts[1].nextAroundVertex, 0);
}
