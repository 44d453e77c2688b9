/*
 * Joins operations into chains through frontLink and backLink and compares the resulting order.
 * LinkTo picks the side by rule or refuses the pair, LinkAfter sets the order directly, and Unlink
 * or destruction takes an operation out again. The operation flagged isLinkPrimary decides who
 * owns shared values such as startDepth, so losing it changes the answers of the remaining
 * members.
 */
#include "cnc/Cut_Drill.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Relief.h"
#include "cnc/Cut_RestPocket.h"
#include "cnc/Cut_Roughing.h"
#include "cnc/Cut_VCarveClear.h"
#include "cnc/Cut_VCarveInlayPocket.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Accepts any member: it walks frontLink to the head, then collects along backLink. A cycle in the
// links would keep it from ending.
QList<CutSetting*> chainFromFront(CutSetting* any)
{
    CutSetting* front = any;
    while (front->frontLink)
        front = front->frontLink;
    QList<CutSetting*> out;
    for (CutSetting* op = front; op; op = op->backLink)
        out.append(op);
    return out;
}

// Takes ownership of op, so pass a freshly allocated operation and keep no second owner.
std::unique_ptr<CutSetting> withTool(CutSetting* op, float diameter)
{
    op->ToolDef.diameter = diameter;
    return std::unique_ptr<CutSetting>(op);
}

TEST(OperationLinks, RestPocketsSortByToolSize)
{
    auto p = withTool(new Cut_Pocket, 6);
    p->isLinkPrimary = true;
    auto r2 = withTool(new Cut_RestPocket, 2);
    auto r4 = withTool(new Cut_RestPocket, 4);
    auto r3 = withTool(new Cut_RestPocket, 3);
    // Linking in the order 2, 4, 3 still gives the chain 6, 4, 3, 2, because the diameter and not
    // the call order places a rest pocket.
    ASSERT_TRUE(p->LinkTo(r2.get()));
    ASSERT_TRUE(p->LinkTo(r4.get()));
    ASSERT_TRUE(p->LinkTo(r3.get()));
    EXPECT_EQ(chainFromFront(p.get()), (QList<CutSetting*> { p.get(), r4.get(), r3.get(), r2.get() }));
    EXPECT_EQ(r3->LinkPrimary(), p.get());
    EXPECT_EQ(r3->LinkOwnerOf("startDepth"), p.get());
    EXPECT_EQ(r3->LinkOwnerOf("stepOver"), r3.get());
    EXPECT_TRUE(r3->LinksShareShapes());
    // The operation itself is left out; the ones in front come first, nearest to farthest, then
    // those behind.
    EXPECT_EQ(r3->LinkedOperations(), (QList<CutSetting*> { r4.get(), p.get(), r2.get() }));
    EXPECT_TRUE(CutSetting::LinkOrderAllows(p.get(), r2.get()));
    EXPECT_FALSE(CutSetting::LinkOrderAllows(r2.get(), p.get()));
    EXPECT_FALSE(CutSetting::LinkOrderAllows(r2.get(), r2.get()));
    EXPECT_FALSE(CutSetting::LinkOrderAllows(nullptr, r2.get()));
}

TEST(OperationLinks, RulesDecideSideOrRefuse)
{
    auto relief = withTool(new Cut_Relief, 3);
    auto rough = withTool(new Cut_Roughing, 6);
    // The call starts from the relief, yet the roughing lands in front of it.
    ASSERT_TRUE(relief->LinkTo(rough.get()));
    EXPECT_EQ(chainFromFront(relief.get()), (QList<CutSetting*> { rough.get(), relief.get() }));

    auto pocket = withTool(new Cut_Pocket, 6);
    auto drill = withTool(new Cut_Drill, 3);
    // A refused link must leave both operations as they were, with no half-made connection.
    EXPECT_FALSE(pocket->LinkTo(drill.get()));
    EXPECT_EQ(pocket->frontLink, nullptr);
    EXPECT_EQ(pocket->backLink, nullptr);
    EXPECT_EQ(drill->LinkPrimary(), nullptr);

    auto inlay = withTool(new Cut_VCarveInlayPocket, 6);
    auto clear = withTool(new Cut_VCarveClear, 3);
    inlay->isLinkPrimary = true;
    ASSERT_TRUE(inlay->LinkTo(clear.get()));
    EXPECT_EQ(clear->LinkOwnerOf("startDepth"), clear.get()); // nothing shared
    EXPECT_TRUE(CutSetting::LinkOrderAllows(inlay.get(), pocket.get())); // different chains
}

TEST(OperationLinks, UnlinkKeepsNeighboursAndClearsLonePrimary)
{
    auto a = withTool(new Cut_Pocket, 6);
    auto b = withTool(new Cut_RestPocket, 4);
    auto c = withTool(new Cut_RestPocket, 2);
    a->isLinkPrimary = true;
    // LinkAfter puts its argument behind the caller, so these two calls give a, b, c.
    a->LinkAfter(b.get());
    b->LinkAfter(c.get());
    EXPECT_EQ(b->LinkedOperations(), (QList<CutSetting*> { a.get(), c.get() }));
    // Removing the head keeps b and c joined but leaves them without a primary, so b owns its
    // startDepth again.
    a->Unlink();
    EXPECT_EQ(chainFromFront(b.get()), (QList<CutSetting*> { b.get(), c.get() }));
    EXPECT_EQ(b->LinkPrimary(), nullptr);
    EXPECT_FALSE(b->LinksShareShapes());
    EXPECT_EQ(b->LinkOwnerOf("startDepth"), b.get());

    auto p = withTool(new Cut_Pocket, 6);
    auto q = withTool(new Cut_RestPocket, 4);
    p->isLinkPrimary = true;
    p->LinkTo(q.get());
    q->Unlink();
    // A primary whose last member leaves also loses its flag, which is why the flag is set again
    // before the next link.
    EXPECT_FALSE(p->isLinkPrimary);
    EXPECT_EQ(p->backLink, nullptr);
    // Destruction unlinks too.
    p->isLinkPrimary = true;
    p->LinkTo(q.get());
    q.reset();
    EXPECT_EQ(p->backLink, nullptr);
    EXPECT_FALSE(p->isLinkPrimary);
}

} // namespace
