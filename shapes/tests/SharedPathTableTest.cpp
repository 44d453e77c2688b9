#include "ShapeTestSupport.h"

#include <memory>

namespace {

void RegisterPath(PathShape& p, SharedPrimTable& prims, SharedVertTable& verts)
{
    RegisterSharedPathData(&p, &prims, &verts);
}

} // namespace

TEST(SharedPathTable, EqualVertexListsShareOneEntryThatGoesWithItsLastUser)
{
    SharedPrimTable prims;
    SharedVertTable verts;
    auto a = std::unique_ptr<PathShape>(MakeSquare(0, 0, 10));
    auto b = std::unique_ptr<PathShape>(MakeSquare(0, 0, 10));
    RegisterPath(*a, prims, verts);
    RegisterPath(*b, prims, verts);
    ASSERT_EQ(verts.ByKey.size(), 1);
    ASSERT_EQ(prims.ByKey.size(), 1);
    const QList<Vert>* shared = verts.ByKey.first();
    EXPECT_EQ(a->Verts.list.constData(), shared->constData());
    EXPECT_EQ(b->Verts.list.constData(), shared->constData());

    a.reset();
    EXPECT_EQ(verts.ByKey.size(), 1);
    b.reset();
    EXPECT_TRUE(verts.ByKey.isEmpty());
    EXPECT_TRUE(prims.ByKey.isEmpty());
}

TEST(SharedPathTable, EditedPathLeavesTheEntryOfItsOldContent)
{
    SharedPrimTable prims;
    SharedVertTable verts;
    {
        std::unique_ptr<PathShape> p(MakeSquare(0, 0, 10));
        RegisterPath(*p, prims, verts);
        p->Verts.list[1].pos.x = 11; // detaches: the table keeps the old list
        EXPECT_EQ(verts.ByKey.first()->at(1).pos.x, 10.0f);
    }
    EXPECT_EQ(verts.ByKey.size(), 1);
    EXPECT_TRUE(prims.ByKey.isEmpty());
    verts.Clear();
    EXPECT_TRUE(verts.ByKey.isEmpty());
}

TEST(SharedPathTable, CloneOfASharedPathSharesAndReleasesCleanly)
{
    SharedPrimTable prims;
    SharedVertTable verts;
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 10));
    RegisterPath(*p, prims, verts);
    std::unique_ptr<PathShape> c(static_cast<PathShape*>(p->Clone(nullptr)));
    EXPECT_EQ(c->Verts.Table, &verts);
    p.reset();
    EXPECT_EQ(verts.ByKey.size(), 1);
    c.reset();
    EXPECT_TRUE(verts.ByKey.isEmpty());
}

TEST(SharedPathTable, KeysSeeFlagsAndTheSignOfZero)
{
    Vert v;
    QList<Vert> a { v };
    Vert flagged = v;
    flagged.flags = 1;
    Vert negZero = v;
    negZero.c0.x = -0.0f;
    EXPECT_EQ(v, negZero); // equal as values
    const QByteArray k = HashPathPoints(a);
    EXPECT_EQ(k.size(), 16);
    EXPECT_NE(k, HashPathPoints(QList<Vert> { flagged }));
    EXPECT_NE(k, HashPathPoints(QList<Vert> { negZero }));
    EXPECT_EQ(HashPathPoints(QList<Vert> {}), QByteArray());
    EXPECT_EQ(HashPathPoints(QList<Prim> {}), QByteArray());
    EXPECT_NE(
        HashPathPoints(QList<Prim> { Prim { 0, 0, 1 } }), HashPathPoints(QList<Prim> { Prim { 1, 0, 1 } }));
}

TEST(SharedPathTable, EmptyListsShareTheEmptyKey)
{
    SharedVertTable verts;
    SharedVertArray a, b;
    a.Table = b.Table = &verts;
    verts.Register(a, -1);
    verts.Register(b, -1);
    EXPECT_EQ(verts.ByKey.size(), 1);
    EXPECT_TRUE(verts.ByKey.contains(QByteArray()));
}

TEST(SharedPathTable, IdsFindTheSharedListAgain)
{
    SharedPrimTable prims;
    SharedPrimArray h;
    h.list = { Prim { 0, 0, 1 }, Prim { 0, 1, 2 } };
    h.Table = &prims;
    prims.Register(h, 4);
    const QByteArray key = HashPathPoints(h.list);

    SharedPrimArray found = prims.FindById(4);
    EXPECT_EQ(found.Table, &prims);
    EXPECT_EQ(found.list.constData(), h.list.constData());

    SharedPrimArray missing = prims.FindById(5);
    EXPECT_TRUE(missing.list.isEmpty());
    EXPECT_EQ(missing.Table, nullptr);

    EXPECT_EQ(prims.IdOfKey(QByteArray("nope")), -1);
    EXPECT_EQ(prims.IdOfKey(key), 0); // no id given yet: 0 entered
    prims.IdOf[prims.ByKey.value(key)] = 7;
    EXPECT_EQ(prims.IdOfKey(key), 7);
}

TEST(SharedPathTable, ReadListIntTokens)
{
    const QByteArray text("L12 7B3 -4");
    int pos = 1, value = 0;
    ASSERT_TRUE(ReadListInt(text, pos, value));
    EXPECT_EQ(value, 12);
    EXPECT_EQ(pos, 3);
    ASSERT_TRUE(ReadListInt(text, pos, value));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(text[pos], 'B');
    ++pos;
    ASSERT_TRUE(ReadListInt(text, pos, value));
    EXPECT_EQ(value, 3);
    ASSERT_TRUE(ReadListInt(text, pos, value));
    EXPECT_EQ(value, -4);
    EXPECT_EQ(pos, text.size());

    pos = int(text.size());
    value = 99;
    ASSERT_TRUE(ReadListInt(text, pos, value));
    EXPECT_EQ(value, 0); // no digits
}

TEST(SharedPathTable, OverlongTokenIsRejectedWithoutBeingMisread)
{
    const QByteArray exact = "L" + QByteArray(30, '0') + "5 1";
    int pos = 1, value = -1;
    EXPECT_TRUE(ReadListInt(exact, pos, value)); // 31 bytes fit
    EXPECT_EQ(value, 5);

    const QByteArray longer = "L" + QByteArray(31, '0') + "5 1";
    pos = 1;
    value = -1;
    EXPECT_FALSE(ReadListInt(longer, pos, value));
    EXPECT_EQ(value, -1);
    EXPECT_EQ(longer[pos], ' '); // the whole token was consumed
    EXPECT_TRUE(ReadListInt(longer, pos, value));
    EXPECT_EQ(value, 1);
}
