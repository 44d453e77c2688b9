// The depth-map page: the stored map against a render of its own, what each
// option change costs, the cut-off slider and automatic depth, the labels and
// the preview; and the progress window of bulk re-rendering.
#include "ui/imports/DepthMapConvertWidget.h"
#include "geometry/raster/DepthMapConvert.h"
#include "geometry/tests/DepthMeshes.h"
#include "ui/imports/RenderDepthWithProgress.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressDialog>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Looks a child up by both type and object name. A missing child fails the test by name but is
// still returned as null, and callers use the result at once, so the name here and the object name
// in the page must be changed together.
template<class T> T* Find(QWidget& page, const char* name)
{
    T* w = page.findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(w) << name;
    return w;
}

// Fixture that records the page's three depth signals, in the order they arrive, as words in
// `events`. Tests clear the list, act on a control by its object name and then read the list: an
// empty list means no render ran, and "finished" without "recalculate" means a render that was not
// announced as a new resolution is. The renderer is a process-wide service, so it is installed
// before each test and taken out after it.
class DepthPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallDepthMapRenderer();
        QObject::connect(
            &page, &DepthMapConvertWidget::DepthCacheRecalculate, &page, [this] { events << "recalculate"; });
        QObject::connect(
            &page, &DepthMapConvertWidget::DepthCacheProgress, &page, [this](int) { events << "progress"; });
        QObject::connect(
            &page, &DepthMapConvertWidget::DepthCacheFinished, &page, [this] { events << "finished"; });
        page.resize(600, 400);
    }
    void TearDown() override { ModelShapeServices::Get().renderDepthMap = nullptr; }

    // Two blocks 10 mm apart: tops at 10 and 5 mm over a 0 mm floor.
    static std::unique_ptr<ModelShape> Steps()
    {
        auto m = std::make_unique<ModelShape>();
        AddBox(*m, 0, 0, 0, 10, 10, 10);
        // The numbers are two opposite corners, so the footprint of both blocks is 20 x 10 mm. The
        // pixel counts expected by the tests follow from that.
        AddBox(*m, 10, 0, 0, 20, 10, 5);
        return m;
    }

    DepthMapConvertWidget page;
    QStringList events;
};

} // namespace

TEST_F(DepthPage, AMatchingStoredMapShowsAtOnceAndTheFirstChangeRendersOnce)
{
    auto model = Steps();
    // The controls must agree with the settings the map is made with; this test covers the case
    // where they match.
    page.setSettings(model->DepthSettings);
    // Asking for the map before the page has the model makes the model hold one, so that setModel
    // finds it ready.
    ASSERT_FALSE(model->GetDepthMap().isNull());
    page.setModel(model.get());
    EXPECT_EQ(events, QStringList({ "finished" })) << "nothing rendered";
    EXPECT_TRUE(page.showingStoredMap());
    EXPECT_FALSE(page.lastPreview().isNull());
    EXPECT_FALSE(page.hasDepthBuffer());

    events.clear();
    // A stored map is only a picture, without the depth buffer that options are mapped from. The
    // first change therefore has to render once to get the buffer.
    Find<QCheckBox>(page, "chkInvert")->click();
    EXPECT_EQ(events.count("finished"), 1);
    EXPECT_FALSE(events.contains("recalculate"));
    EXPECT_FALSE(page.showingStoredMap());
    EXPECT_TRUE(page.hasDepthBuffer());
    EXPECT_TRUE(page.converter()->invert());
    events.clear();
    // The buffer from the previous click is still there, so not even "finished" is sent.
    Find<QCheckBox>(page, "chkEqualize")->click();
    EXPECT_TRUE(events.isEmpty()) << "later changes re-map without rendering";
}

TEST_F(DepthPage, AModelWithoutStoredMapRendersWithAutomaticDepth)
{
    auto model = Steps();
    page.setModel(model.get());
    EXPECT_TRUE(events.contains("progress"));
    EXPECT_EQ(events.last(), "finished");
    EXPECT_FALSE(page.showingStoredMap());
    EXPECT_TRUE(Find<QCheckBox>(page, "chkAutoDepth")->isChecked());
    EXPECT_TRUE(page.converter()->autoDepth());
    // Half of the 10 mm is hidden below the lower top.
    EXPECT_EQ(Find<QSlider>(page, "sldDepthCutoff")->value(), 500);
    // 20 x 10 mm at 10 pixels per millimetre, plus two pixels each way: 20 * 10 + 2 = 202 and 10 *
    // 10 + 2 = 102.
    EXPECT_EQ(Find<QLabel>(page, "lblResolution")->text(), "202 x 102 pixels");
}

TEST_F(DepthPage, OnlyANewResolutionRendersAgain)
{
    auto model = Steps();
    page.setModel(model.get());
    struct Case
    {
        const char* control;
        std::function<void()> change;
    };
    // These options change how depths become grey values or what is drawn from them, not the
    // depths themselves, so the existing buffer serves them all.
    const QList<Case> cases = {
        { "bit depth", [this] { Find<QComboBox>(page, "cmbBitDepth")->setCurrentIndex(0); } },
        { "inversion", [this] { Find<QCheckBox>(page, "chkInvert")->click(); } },
        { "equalisation", [this] { Find<QCheckBox>(page, "chkEqualize")->click(); } },
        { "transparency", [this] { Find<QCheckBox>(page, "chkTransparentBg")->click(); } },
        { "outline", [this] { Find<QCheckBox>(page, "chkOutline")->click(); } },
    };
    // The changes add up, as nothing is undone between rounds; the checks after the loop read the
    // state that all five leave behind.
    for (const Case& k : cases) {
        events.clear();
        k.change();
        EXPECT_TRUE(events.isEmpty()) << k.control;
    }
    EXPECT_FALSE(page.converter()->sixteenBit());
    EXPECT_TRUE(page.converter()->traceOutline());

    events.clear();
    // The first entry is 5 pixels per millimetre. The buffer was made at 10, so this change cannot
    // be served from it.
    Find<QComboBox>(page, "cmbResolution")->setCurrentIndex(0);
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.first(), "recalculate");
    EXPECT_EQ(events.last(), "finished");
    EXPECT_EQ(page.converter()->resolution(), 5.0f);
    // Half the density with the same two extra pixels: 20 * 5 + 2 = 102 and 10 * 5 + 2 = 52.
    EXPECT_EQ(Find<QLabel>(page, "lblResolution")->text(), "102 x 52 pixels");
}

TEST_F(DepthPage, MovingTheSliderLeavesAutomaticDepth)
{
    auto model = Steps();
    page.setModel(model.get());
    ASSERT_TRUE(Find<QCheckBox>(page, "chkAutoDepth")->isChecked());
    // Moving the slider unticks the box from code. That must not run what a user's click on the
    // box runs, since the click also moves the plane to 0 and would discard the 300 just set.
    Find<QSlider>(page, "sldDepthCutoff")->setValue(300);
    EXPECT_FALSE(Find<QCheckBox>(page, "chkAutoDepth")->isChecked());
    EXPECT_FALSE(page.converter()->autoDepth());
    EXPECT_EQ(Find<QSlider>(page, "sldDepthCutoff")->value(), 300)
        << "the automatic slot would have moved it to 0";
    // The slider counts thousandths of the depth range: 300 / 1000 = 0.3.
    EXPECT_FLOAT_EQ(page.converter()->cutoff(), 0.3f);

    // Switching automatic depth off by hand puts the plane back at 0.
    Find<QCheckBox>(page, "chkAutoDepth")->click();
    ASSERT_TRUE(Find<QCheckBox>(page, "chkAutoDepth")->isChecked());
    // Ticking the box computes the plane afresh: the lower top lies 5 mm down in a 10 mm range, so
    // 5 / 10 gives 500, whatever the slider held before.
    EXPECT_EQ(Find<QSlider>(page, "sldDepthCutoff")->value(), 500);
    Find<QCheckBox>(page, "chkAutoDepth")->click();
    EXPECT_EQ(Find<QSlider>(page, "sldDepthCutoff")->value(), 0);
    EXPECT_FLOAT_EQ(page.converter()->cutoff(), 0.0f);
}

TEST_F(DepthPage, DraggingTheSliderRedrawsAtMostEvery20Milliseconds)
{
    auto model = Steps();
    page.setModel(model.get());
    // The cache key changes when the pixmap is replaced or altered, so comparing keys shows
    // whether a redraw took place without comparing pixels.
    const qint64 before = page.lastPreview().cacheKey();
    // No event loop runs between these calls, so a timer cannot fire before the whole burst is in.
    for (int v : { 100, 200, 300, 400 })
        Find<QSlider>(page, "sldDepthCutoff")->setValue(v);
    EXPECT_EQ(page.lastPreview().cacheKey(), before) << "the redraw waits for the timer";
    // The 10 s are only an upper bound for a slow machine; the wait ends with the first redraw.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.lastPreview().cacheKey() != before; }, 10000));
    const qint64 after = page.lastPreview().cacheKey();
    // Checks that no second redraw follows in a few of the timer's periods.
    QTest::qWait(60);
    EXPECT_EQ(page.lastPreview().cacheKey(), after) << "one redraw for the burst";
}

TEST_F(DepthPage, DepthLabelsInMillimetresAndInches)
{
    struct Case
    {
        bool metric;
        const char* low;
        const char* high;
    };
    // The block is 25.4 mm high, exactly one inch, so both units have a round top label. Zero is
    // written without decimals, other depths with two in millimetres and three in inches.
    for (const Case& k : { Case { true, "0 mm", "25.40 mm" }, Case { false, "0 in", "1.000 in" } }) {
        // Declared before the widget, so the model is still alive when the widget is destroyed.
        ModelShape model;
        AddBox(model, 0, 0, 0, 10, 10, 25.4f);
        DepthMapConvertWidget widget;
        widget.setMetric(k.metric);
        widget.setModel(&model);
        EXPECT_EQ(Find<QLabel>(widget, "lblDepthMin")->text(), k.low);
        EXPECT_EQ(Find<QLabel>(widget, "lblDepthMax")->text(), k.high);
    }
}

TEST_F(DepthPage, SetSettingsPicksTheNearestChoicesWithoutRunningSlots)
{
    auto model = Steps();
    page.setModel(model.get());
    struct Case
    {
        int bits;
        float dpmm;
        int bitIndex;
        int resolutionIndex;
    };
    // Two of the values are ties: 12 bits lies midway between 8 and 16 and goes up, while 7.5 lies
    // midway between 5 and 10 pixels per millimetre and goes down. 7.6 is already nearer to 10.
    for (const Case& k : { Case { 12, 7.5f, 1, 0 }, Case { 8, 7.6f, 0, 1 }, Case { 16, 40.0f, 1, 3 } }) {
        DepthMapSettings s;
        s.bitDepth = k.bits;
        s.dotsPerMillimetre = k.dpmm;
        s.cutoff = 0.25f;
        events.clear();
        page.setSettings(s);
        EXPECT_EQ(Find<QComboBox>(page, "cmbBitDepth")->currentIndex(), k.bitIndex) << k.bits;
        EXPECT_EQ(Find<QComboBox>(page, "cmbResolution")->currentIndex(), k.resolutionIndex) << k.dpmm;
        EXPECT_EQ(Find<QSlider>(page, "sldDepthCutoff")->value(), 250);
        EXPECT_TRUE(events.isEmpty());
        // setSettings moves the controls only. The converter still has the 10 pixels per
        // millimetre it got when the model was set.
        EXPECT_EQ(page.converter()->resolution(), 10.0f) << "the converter is left alone";
    }
}

TEST_F(DepthPage, StoredImageSizeInInchesAndResizingRescales)
{
    ModelShape model;
    AddBox(model, 0, 0, 0, 254, 127, 1);
    model.DepthSettings.dotsPerMillimetre = 5.0f;
    // 254 x 127 mm at 5 pixels per millimetre is 1270 x 635. The label shows the stored image's
    // own size, so the two extra pixels of a fresh render do not appear.
    QImage stored(1270, 635, QImage::Format_Grayscale8);
    stored.fill(128);
    model.SetDepthMap(stored, 5.0f);
    // A child page, so that resizing it is immediate.
    QWidget host;
    host.resize(1200, 900);
    // The host owns the page and deletes it. The model is declared before the host, so it outlives
    // both.
    auto* child = new DepthMapConvertWidget(&host);
    child->resize(600, 400);
    child->setMetric(false);
    child->setSettings(model.DepthSettings);
    host.show();
    child->setModel(&model);
    ASSERT_TRUE(child->showingStoredMap());
    // 254 / 25.4 = 10 and 127 / 25.4 = 5.
    EXPECT_EQ(Find<QLabel>(*child, "lblSize")->text(), "10.000 in x 5.000 in");
    EXPECT_EQ(Find<QLabel>(*child, "lblResolution")->text(), "1270 x 635 pixels");

    QLabel* preview = Find<QLabel>(*child, "lblPreview");
    const QSize small = preview->pixmap().size();
    child->resize(1100, 800);
    const QSize large = preview->pixmap().size();
    EXPECT_GT(large.width(), small.width());
    EXPECT_LE(large.width(), preview->width() - 10);
    EXPECT_LE(large.height(), preview->height() - 10);
}

TEST_F(DepthPage, RendersThatCannotBeMadeKeepTheOldPreview)
{
    // Under one pixel: finished, but nothing to show.
    ModelShape speck;
    // At 10 pixels per millimetre 0.04 mm covers 0.4 of a pixel.
    AddBox(speck, 0, 0, 0, 0.04f, 0.04f, 1);
    page.setModel(&speck);
    EXPECT_EQ(events.count("finished"), 1);
    EXPECT_FALSE(page.hasDepthBuffer());
    EXPECT_TRUE(page.lastPreview().isNull());
    EXPECT_FALSE(page.createShape(nullptr, nullptr));

    // 410 mm renders at 5 px/mm; at 40 px/mm it would need 2.7e8 cells.
    ModelShape large;
    AddBox(large, 0, 0, 0, 410, 410, 1);
    DepthMapSettings low;
    low.dotsPerMillimetre = 5.0f;
    // The settings go in before the model, because setModel renders at once with what the controls
    // say.
    page.setSettings(low);
    page.setModel(&large);
    ASSERT_TRUE(page.hasDepthBuffer());
    const qint64 shown = page.lastPreview().cacheKey();
    events.clear();
    Find<QComboBox>(page, "cmbResolution")->setCurrentIndex(3);
    // No "progress" between the two: the size is refused before any rendering starts, yet
    // "finished" still comes, so a listener that reacted to "recalculate" gets its closing signal.
    EXPECT_EQ(events, QStringList({ "recalculate", "finished" }));
    // The old buffer is dropped although the old picture stays on screen, so a visible preview
    // does not mean that there is something to insert.
    EXPECT_FALSE(page.hasDepthBuffer());
    EXPECT_EQ(page.lastPreview().cacheKey(), shown);
    EXPECT_FALSE(page.createShape(nullptr, nullptr)) << "nothing to insert";
}

// Stands outside the fixture because it needs no page, so it installs and removes the renderer
// itself.
TEST(RenderDepthWithProgress, RendersOnlyStaleModelsAndShowsNothingForNone)
{
    InstallDepthMapRenderer();
    ModelShape fresh, stale;
    AddBox(fresh, 0, 0, 0, 10, 10, 1);
    AddBox(stale, 0, 0, 0, 10, 10, 1);
    // A 4 x 4 image stands for an up-to-date map. A real render of this box would be 102 x 102,
    // and a changed cache key would give away any replacement.
    fresh.SetDepthMap(QImage(4, 4, QImage::Format_Grayscale8), 10.0f);
    const qint64 key = fresh.DepthMap.cacheKey();
    // A null entry in the list is skipped, and with no stale model there is no work to show.
    RenderDepthWithProgress({ &fresh, nullptr }, nullptr);
    EXPECT_EQ(fresh.DepthMap.cacheKey(), key);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QProgressDialog*>(w) && w->isVisible());

    RenderDepthWithProgress({ &fresh, &stale }, nullptr);
    // Checked straight after the call: the function returns only once the stale maps are done.
    EXPECT_FALSE(stale.DepthMapDirty);
    EXPECT_EQ(stale.DepthMap.size(), QSize(102, 102));
    EXPECT_EQ(fresh.DepthMap.cacheKey(), key);
    ModelShapeServices::Get().renderDepthMap = nullptr;
}
