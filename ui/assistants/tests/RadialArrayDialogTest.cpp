// The circular array dialog over small squares: where the copies go, how
// start, end, step and count keep each other, the last shape as the centre,
// what it remembers and that Cancel and a second show leave nothing extra.
#include "ui/assistants/RadialArrayDialog.h"

#include "AssistantTestSupport.h"

#include "core/AppContext.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QJsonObject>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>

namespace {

class RadialArrayDialogTest : public AssistantFixture
{
protected:
    void TearDown() override
    {
        // The dialog works on the fixture's host and shapes, so it goes before the base class
        // takes those down.
        dialog.reset();
        AssistantFixture::TearDown();
    }
    // (x, y) is the lower left corner, so Square(9, -1) with side 2 has its centre at (10, 0), the
    // place CopyAngles() measures from.
    PathShape* Square(float x, float y, float side = 2)
    {
        return AddPolyline({ { x, y }, { x + side, y }, { x + side, y + side }, { x, y + side } }, true);
    }
    // The selection and the preferences have to be in place before this call: the dialog reads
    // them and has its copies on the page as soon as it is shown.
    void Open()
    {
        dialog = std::make_unique<RadialArrayDialog>(host);
        dialog->show();
    }
    template<class T> T* Child(const char* name) const { return dialog->findChild<T*>(QLatin1String(name)); }
    QDoubleSpinBox* Number(const char* name) const { return Child<QDoubleSpinBox>(name); }
    QSpinBox* Copies() const { return Child<QSpinBox>("sbCopies"); }
    // Counts the top-level shapes of the page, sources and copies alike.
    int PageShapes() const
    {
        int n = 0;
        for (MinNode* m = project.CurrentPage()->shapes.head; m; m = m->next)
            ++n;
        return n;
    }
    // The copies' turns about the origin from the source at (10, 0), in
    // degrees and in the order made, counted the way the first one goes.
    QList<double> CopyAngles() const
    {
        QList<double> angles;
        for (Shape* copy : dialog->array.created) {
            const Rect2 b = copy->GetBounds();
            const double a = std::atan2(b.y + b.height / 2, b.x + b.width / 2) * 180.0 / M_PI;
            // atan2 gives -180 to 180; adding 360 before the remainder brings it to 0 up to 360,
            // so -90 becomes 270.
            angles << std::fmod(a + 360.0, 360.0);
        }
        // A first copy beyond 180 means the array runs the other way round, so all angles are
        // mirrored: 315 becomes 45. The remainder keeps a 0 from turning into 360.
        if (!angles.isEmpty() && angles.first() > 180.0)
            for (double& a : angles)
                a = std::fmod(360.0 - a, 360.0);
        return angles;
    }

    std::unique_ptr<RadialArrayDialog> dialog;
};

} // namespace

TEST_F(RadialArrayDialogTest, CopiesStandAtEvenStepsAroundTheCentre)
{
    struct Case
    {
        double start, end;
        int copies;
        QList<double> angles;
    };
    // In a full turn the last place would fall on the source, so 8 copies at 360 / 8 = 45 degrees
    // make 7 new shapes. On a part turn the end is a place of its own: 90 / 3 = 30 and all 3 are
    // made.
    const Case cases[] = {
        { 0, 360, 8, { 45, 90, 135, 180, 225, 270, 315 } },
        { 0, 90, 3, { 30, 60, 90 } },
    };
    for (const Case& c : cases) {
        Shape* source = Square(9, -1);
        Select({ source });
        prefs.RadialArray_UseLastAsCenter = false;
        Open();
        // The centre is moved to the origin because CopyAngles() measures the angles about it.
        Number("sbCenterX")->setValue(0);
        Number("sbCenterY")->setValue(0);
        Number("sbStart")->setValue(c.start);
        Copies()->setValue(c.copies);
        Number("sbEnd")->setValue(c.end);
        const QList<double> angles = CopyAngles();
        ASSERT_EQ(angles.size(), c.angles.size()) << c.end;
        for (int i = 0; i < angles.size(); ++i)
            EXPECT_NEAR(angles[i], c.angles[i], 1e-2) << c.end << " " << i;
        // The dialog holds the source in its array, so it is destroyed before the source is
        // discarded.
        dialog.reset();
        Discard({ source });
    }
}

// Editing the end or the count works out the step anew, and editing the step moves the end, so the
// value just typed is kept. The start on its own changes neither.
TEST_F(RadialArrayDialogTest, EndStepAndCountKeepEachOther)
{
    Select({ Square(9, -1) });
    Open();
    // The step of the form, until one of the three changes.
    EXPECT_DOUBLE_EQ(Number("sbStep")->value(), 45.0);
    Number("sbStart")->setValue(10);
    // Worked out anew it would be (360 - 10) / 8 = 43.75.
    EXPECT_DOUBLE_EQ(Number("sbStep")->value(), 45.0) << "the start changes neither";
    EXPECT_DOUBLE_EQ(Number("sbEnd")->value(), 360.0);
    Number("sbEnd")->setValue(250);
    EXPECT_DOUBLE_EQ(Number("sbStep")->value(), 30.0) << "(250 - 10) / 8";
    Number("sbStep")->setValue(20);
    EXPECT_DOUBLE_EQ(Number("sbEnd")->value(), 170.0) << "20 x 8 + 10";
    Copies()->setValue(4);
    EXPECT_DOUBLE_EQ(Number("sbStep")->value(), 40.0) << "(170 - 10) / 4";
    EXPECT_DOUBLE_EQ(Number("sbEnd")->value(), 170.0);
}

TEST_F(RadialArrayDialogTest, AStoredEndOtherThanAFullTurnSetsTheStepOnShow)
{
    prefs.RadialArral_End = 180.0f;
    prefs.RadialArray_NumCopies = 6;
    Select({ Square(9, -1) });
    Open();
    EXPECT_DOUBLE_EQ(Number("sbEnd")->value(), 180.0);
    // 180 / 6, not the 45 the form starts with; and as this is no full turn, all 6 copies are
    // made.
    EXPECT_DOUBLE_EQ(Number("sbStep")->value(), 30.0);
    EXPECT_EQ(dialog->array.created.size(), 6);
}

TEST_F(RadialArrayDialogTest, TheLastShapeStaysAsTheCentre)
{
    Shape* a = Square(9, -1);
    Shape* b = Square(-21, -1);
    Shape* hub = Square(-1, -1);
    // The order matters: the hub comes last and so becomes the centre. It stands about the origin,
    // with one square 10 to its right and the other 20 to its left.
    Select({ a, b, hub });
    prefs.RadialArray_UseLastAsCenter = true;
    Open();
    Copies()->setValue(4);
    ASSERT_EQ(dialog->array.created.size(), 2 * 3) << "three new places of the two others";
    const Rect2 now = hub->GetBounds();
    EXPECT_FLOAT_EQ(now.x, -1.0f) << "the hub stays";
    EXPECT_FLOAT_EQ(now.y, -1.0f);
    for (Shape* copy : dialog->array.created) {
        const Rect2 r = copy->GetBounds();
        // Four places are 90 degrees apart, so a turned square still has bounds of side 2, and
        // adding 1 to its corner gives its centre.
        const double distance = std::hypot(r.x + 1, r.y + 1);
        EXPECT_TRUE(std::fabs(distance - 10.0) < 1e-3 || std::fabs(distance - 20.0) < 1e-3)
            << distance << ": the shapes turn about the hub";
    }
}

TEST_F(RadialArrayDialogTest, CancelAndASecondShowLeaveNoExtraCopies)
{
    Shape* source = Square(9, -1);
    Select({ source });
    Open();
    EXPECT_EQ(dialog->array.created.size(), 7);
    // The source and its 7 copies. A second set, or copies taken as sources, would push this
    // number up after the next show.
    EXPECT_EQ(PageShapes(), 8);
    dialog->hide();
    dialog->show();
    EXPECT_EQ(dialog->array.sources, QList<Shape*> { source }) << "the sources are taken once";
    EXPECT_EQ(PageShapes(), 8);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(dialog->array.created.isEmpty());
    // Cancel takes the copies off the page again and leaves the source.
    EXPECT_EQ(PageShapes(), 1);
}

TEST_F(RadialArrayDialogTest, OkStoresTheSettingsUnderTheirKeys)
{
    // Created before accept(), so that it is there to catch what the dialog sends.
    EventRecorder events;
    Select({ Square(9, -1) });
    Open();
    Number("sbStart")->setValue(15);
    Number("sbEnd")->setValue(195);
    Copies()->setValue(5);
    // A click toggles the box. Rotating ends up off and grouping on, so they open as on and off.
    Child<QCheckBox>("cbRotateObjects")->click();
    Child<QCheckBox>("cbGroupResults")->click();
    dialog->accept();
    const QJsonObject json = prefs.ToJson();
    // The start and end are stored under a prefix spelled differently from that of the count; the
    // strings here have to match what ToJson() writes.
    EXPECT_DOUBLE_EQ(json.value(QStringLiteral("RadialArral_Start")).toDouble(), 15.0);
    EXPECT_DOUBLE_EQ(json.value(QStringLiteral("RadialArral_End")).toDouble(), 195.0);
    EXPECT_EQ(json.value(QStringLiteral("RadialArray_NumCopies")).toInt(), 5);
    EXPECT_FALSE(prefs.RadialArray_RotateCopies);
    EXPECT_TRUE(prefs.RadialArray_GroupResults);
    // Runs the event loop once, so a posted event reaches the recorder before it is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(events.Count(1003), 1);
    // The dialog's own list of copies, not the fixture's spin box of the same name. 15 to 195 is
    // half a turn, so all 5 are made.
    EXPECT_EQ(dialog->Copies().size(), 5) << "accepted copies wait for the main window";
}

TEST_F(RadialArrayDialogTest, Picture)
{
    Shape* a = AddPolygonPath(3, Point2(110, 75), 6);
    Shape* hub = AddPolygonPath(8, Point2(90, 75), 2);
    Select({ a, hub });
    prefs.RadialArray_UseLastAsCenter = true;
    Open();
    // Rendered while the dialog is open, so its copies are on the page and show in the picture.
    QImage page = view.Render(nullptr, &project);
    const QImage form = dialog->grab().toImage();
    QImage picture(
        page.width() + form.width(), std::max(page.height(), form.height()), QImage::Format_ARGB32);
    // A new QImage starts with undefined pixels, and the lower of the two pictures does not cover
    // its full height.
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.drawImage(0, 0, page);
    p.drawImage(page.width(), 0, form);
    // The painter has to be finished before the image is used elsewhere.
    p.end();
    SavePicture(picture, "circular-array.png");
}
