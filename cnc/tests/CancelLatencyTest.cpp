#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_VCarve.h"
#include "cnc/Cut_VCarveClear.h"
#include "cnc/Cut_VCarveInlayPlug.h"
#include "cnc/ToolKind.h"
#include "cnc/trochoid/TrochoidState.h"

#include "CutBuildTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A cancel must be heard within a second on the build users run; the
// sanitizers make every loop several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 CancelLimitMs = 4000;
#else
constexpr qint64 CancelLimitMs = 1000;
#endif

void SetMill(Cut_Cnc& op, float diameter)
{
    op.ToolDef.type = ToolKind_EndMill;
    op.ToolDef.diameter = diameter;
    op.ToolDef.length = 30.0f;
    op.startDepth = 0.0f;
    op.finalDepth = 3.0f;
    op.passDepth = 1.0f;
    op.feedRate = 25.0f;
    op.plungeRate = 5.0f;
    op.rampRate = 10.0f;
    op.spindleSpeed = 18000.0f;
}

void SetVBit(Cut_VCarve& op)
{
    op.ToolDef.type = ToolKind_VBit;
    op.ToolDef.includedAngle = 60.0f;
    op.ToolDef.diameter = 12.7f;
    op.ToolDef.length = 11.0f;
    op.startDepth = 0.0f;
    op.finalDepth = 5.0f;
    op.passDepth = 2.5f;
    op.feedRate = 25.0f;
    op.plungeRate = 5.0f;
    op.rampRate = 10.0f;
    op.spindleSpeed = 18000.0f;
    op.stepOver = 0.25f;
    op.finishStepOver = 0.25f;
    op.useFinishStepover = false;
    op.useMaxDepth = false;
}

// A 600 by 400 mm part cleared by each kind of area clearing at the finest
// its fields take (a stepover of 0.1 % of the 3 mm mill): tens of thousands
// of rings, seconds of work, or more than the budget holds. Cancel is
// clicked at moments that fall in different stages (the rings, their tree,
// the chains, the toolpath): the build returns within the limit of the
// click, cancelled, refused with the setting named, or done.
class CancelLatency : public ::testing::Test
{
protected:
    void TearDown() override { Clear(); }
    void Clear()
    {
        builder.Reset();
        Trochoid() = TrochoidState {};
        const QList<CutSetting*> cuts = registry.Cuts();
        for (CutSetting* op : cuts) {
            registry.RemoveCut(op);
            delete op;
        }
    }
    template<typename T> T* Add()
    {
        auto* op = new T;
        op->name = QStringLiteral("Fine clearing");
        registry.AddCut(op);
        registry.AssignShapes({ shape }, op);
        return op;
    }
    static void Link(CutSetting& front, CutSetting& back)
    {
        front.backLink = &back;
        back.frontLink = &front;
    }

    std::unique_ptr<PathShape> part { MakeRect(0, 0, 600, 400) };
    std::unique_ptr<PathShape> oval { MakeEllipse(300, 200, 300, 200, 720) };
    Shape* shape = part.get();
    CutRegistry registry;
    CNCProjectSetup setup;
    CutBuilder builder;
};

TEST_F(CancelLatency, EveryAreaClearingKindHearsCancelWithinItsLimit)
{
    enum Kind
    {
        PocketOffset,
        PocketOffsetRound,
        PocketRaster,
        VCarveClearing,
        InlayPlugClearing,
        TrochoidalPocket,
        TrochoidalPocketThatFits,
    };
    struct Case
    {
        const char* name;
        Kind kind;
    };
    const Case cases[] = {
        { "offset pocket", PocketOffset },
        { "offset pocket of an oval part", PocketOffsetRound },
        { "raster pocket", PocketRaster },
        { "V-carve clearing", VCarveClearing },
        { "inlay plug clearing", InlayPlugClearing },
        { "trochoidal pocket", TrochoidalPocket },
        { "trochoidal pocket of coarser loops", TrochoidalPocketThatFits },
    };
    setup.MaxDepth = 20.0f;
    for (const Case& c : cases) {
        for (const qint64 clickAfter : { 200, 1200 }) {
            SCOPED_TRACE(testing::Message() << c.name << ", cancel after " << clickAfter << " ms");
            // Rings round its 720 corners keep nearly all of them down to the centre.
            shape = c.kind == PocketOffsetRound ? oval.get() : part.get();
            switch (c.kind) {
            case PocketOffset:
            case PocketOffsetRound:
            case PocketRaster:
            case TrochoidalPocket:
            case TrochoidalPocketThatFits: {
                auto* pocket = Add<Cut_Pocket>();
                SetMill(*pocket, 3.0f);
                pocket->stepOver = 0.003f;
                pocket->pocketMethod = c.kind == PocketRaster ? 1 : 0;
                if (c.kind == TrochoidalPocket) {
                    pocket->useTrochoidal = true;
                    pocket->trochoidDiameter = 1.0f;
                    pocket->trochoidStepSize = 0.1f;
                    pocket->stepOver = 0.6f;
                } else if (c.kind == TrochoidalPocketThatFits) {
                    pocket->useTrochoidal = true;
                    pocket->trochoidDiameter = 2.0f;
                    pocket->trochoidStepSize = 2.0f;
                    pocket->stepOver = 1.5f;
                }
                break;
            }
            case VCarveClearing: {
                auto* clear = Add<Cut_VCarveClear>();
                SetMill(*clear, 3.0f);
                clear->stepOver = 0.003f;
                auto* vcarve = Add<Cut_VCarve>();
                SetVBit(*vcarve);
                Link(*clear, *vcarve);
                break;
            }
            case InlayPlugClearing: {
                auto* clear = Add<Cut_VCarveClear>();
                SetMill(*clear, 3.0f);
                clear->stepOver = 0.003f;
                auto* plug = Add<Cut_VCarveInlayPlug>();
                SetVBit(*plug);
                plug->inlayDepth = 4.0f;
                plug->glueGap = 0.5f;
                plug->surfaceGap = 0.5f;
                Link(*clear, *plug);
                break;
            }
            }
            CancellingReporter reporter;
            reporter.clickAfter = clickAfter;
            builder.Build(&registry, Point2(-5, -5), &setup, nullptr, &reporter);
            const qint64 returned = reporter.clock.elapsed();
            const QString shown = reporter.boxes.isEmpty() ? QString() : reporter.boxes.first().text;
            const char* outcome = "finished in";
            // Cancelled, refused or finished: back within the limit of the click.
            EXPECT_LT(returned - clickAfter, CancelLimitMs)
                << "returned " << returned << " ms after the start";
            if (reporter.clickedAt >= 0) {
                outcome = "returned after";
                EXPECT_TRUE(builder.cancelled);
                EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
            } else if (!shown.isEmpty()) {
                // Refused before the click: the message names the stepover.
                outcome = "refused in";
                EXPECT_TRUE(builder.cancelled);
                EXPECT_TRUE(shown.contains(QStringLiteral("Stepover (now"))) << shown.toStdString();
            } else {
                EXPECT_FALSE(builder.cancelled);
            }
            std::printf("[ cancel   ] %s, click at %lld ms: %s %lld ms\n", c.name, qlonglong(clickAfter),
                outcome, qlonglong(returned));
            Clear();
        }
    }
}

} // namespace
