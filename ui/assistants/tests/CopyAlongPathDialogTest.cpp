// Copy along path: where the copies land by count and by spacing, growing
// copies, copying backwards, and what OK and Cancel leave in the project.
#include "ui/assistants/CopyAlongPathDialog.h"

#include "AssistantTestSupport.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

class CopyAlongPath : public AssistantFixture
{
protected:
    void TearDown() override
    {
        dialog.reset();
        AssistantFixture::TearDown();
    }
    void Open(Shape* source, PathShape* path)
    {
        dialog = std::make_unique<CopyAlongPathDialog>();
        dialog->setShapes(source, path);
        dialog->show();
    }
    template<class T> T* Child(const char* name) { return dialog->findChild<T*>(QLatin1String(name)); }
    static Point2 Centre(Shape* s)
    {
        const Rect2 b = s->GetBounds();
        return Point2(b.x + b.width / 2, b.y + b.height / 2);
    }
    // The x of every copy's centre, in the order made.
    QList<float> Xs() const
    {
        QList<float> xs;
        for (Shape* c : dialog->Copies())
            xs << Centre(c).x;
        return xs;
    }
    void ExpectXs(const QList<float>& expected)
    {
        const QList<float> xs = Xs();
        ASSERT_EQ(xs.size(), expected.size());
        for (qsizetype i = 0; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i], expected[i], 0.05f) << i;
    }

    std::unique_ptr<CopyAlongPathDialog> dialog;
};

} // namespace

TEST_F(CopyAlongPath, CountsAndSpacingsOnAnOpenLine)
{
    Shape* source = AddRect(0, 0, 4, 4);
    PathShape* line = AddPolyline({ Point2(0, 0), Point2(50, 0), Point2(100, 0) });
    Open(source, line);
    ExpectXs({ 33.33f, 66.67f, 100.0f });
    EXPECT_EQ(PageShapeCount(), 5) << "the copies are in the project while the dialog is open";
    EXPECT_NEAR(Child<QDoubleSpinBox>("sbSpacing")->value(), 33.33, 0.01);
    EXPECT_TRUE(Child<QRadioButton>("rbCopies")->isChecked());

    Child<QDoubleSpinBox>("sbSpacing")->setValue(30);
    EXPECT_TRUE(Child<QRadioButton>("rbSpacing")->isChecked());
    ExpectXs({ 30, 60, 90 });
    EXPECT_EQ(Child<QSpinBox>("sbCopies")->value(), 4);
    Child<QDoubleSpinBox>("sbSpacing")->setValue(25);
    // The last step lands on the end, not back at the start.
    ExpectXs({ 25, 50, 75, 100 });

    Child<QDoubleSpinBox>("sbSpacing")->setValue(0);
    EXPECT_TRUE(dialog->Copies().isEmpty()) << "a spacing below 0.001 makes no copies";
    EXPECT_EQ(PageShapeCount(), 2);

    Child<QSpinBox>("sbCopies")->setValue(1);
    EXPECT_TRUE(dialog->Copies().isEmpty()) << "one object on an open path is the source alone";
    Child<QSpinBox>("sbCopies")->setValue(2);
    ExpectXs({ 100 });
}

TEST_F(CopyAlongPath, AClosedLoopLeavesTheLastPlaceToTheSource)
{
    Shape* source = AddRect(0, 0, 2, 2);
    PathShape* loop = AddPolyline({ Point2(0, 0), Point2(25, 0), Point2(25, 25), Point2(0, 25) }, true);
    Open(source, loop);
    ASSERT_EQ(dialog->Copies().size(), 3);
    const Point2 expected[] = { Point2(25, 0), Point2(25, 25), Point2(0, 25) };
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(Centre(dialog->Copies()[i]).x, expected[i].x, 0.05f) << i;
        EXPECT_NEAR(Centre(dialog->Copies()[i]).y, expected[i].y, 0.05f) << i;
    }
    Child<QRadioButton>("rbSpacing")->click();
    Child<QDoubleSpinBox>("sbSpacing")->setValue(30);
    EXPECT_EQ(Child<QSpinBox>("sbCopies")->value(), 4);
}

// The copies field holds at most 2000 objects, the source among them: a
// spacing that asks for more makes none and says why, instead of building
// them by the hundred thousand on every step of the field.
TEST_F(CopyAlongPath, ASpacingBeyondTheMostCopiesMakesNoneAndSaysSo)
{
    Shape* source = AddRect(0, 0, 1, 1);
    PathShape* line = AddPolyline({ Point2(0, 0), Point2(1000, 0) });
    Open(source, line);
    auto* spacing = Child<QDoubleSpinBox>("sbSpacing");
    auto* message = Child<QLabel>("lblTooMany");
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->isVisible());

    const struct
    {
        double spacing;
        int copies; // 0: too many
    } cases[] = { { 0.01, 0 }, { 0.5, 0 }, { 0.51, 1960 }, { 0.49, 0 }, { 100, 10 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spacing);
        spacing->setValue(c.spacing);
        if (c.copies == 0) {
            EXPECT_TRUE(dialog->Copies().isEmpty());
            EXPECT_EQ(PageShapeCount(), 2) << "no copy is left in the project";
            EXPECT_TRUE(message->isVisible());
            EXPECT_TRUE(message->text().contains(QLatin1String("2000"))) << message->text().toStdString();
            EXPECT_EQ(Child<QSpinBox>("sbCopies")->value(), 2000);
        } else {
            EXPECT_EQ(dialog->Copies().size(), c.copies);
            EXPECT_EQ(PageShapeCount(), 2 + c.copies);
            EXPECT_FALSE(message->isVisible());
            EXPECT_EQ(Child<QSpinBox>("sbCopies")->value(), c.copies + 1);
        }
    }

    // The most the field allows by count is still made in full.
    Child<QSpinBox>("sbCopies")->setValue(2000);
    EXPECT_EQ(dialog->Copies().size(), 1999);
    EXPECT_FALSE(message->isVisible());
    EXPECT_NEAR(Centre(dialog->Copies().last()).x, 1000.0f, 0.05f);
}

TEST_F(CopyAlongPath, GrowingCopiesStillEndAtTheEnd)
{
    Shape* source = AddRect(0, 0, 4, 4);
    PathShape* line = AddPolyline({ Point2(0, 0), Point2(100, 0) });
    Open(source, line);
    Child<QCheckBox>("cbScaleCopies")->click();
    EXPECT_TRUE(Child<QDoubleSpinBox>("sbScale")->isEnabled());
    Child<QDoubleSpinBox>("sbScale")->setValue(200);
    ExpectXs({ 26.67f, 60.0f, 100.0f });
    const float sizes[] = { 1.25f, 1.5f, 1.75f };
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(dialog->Copies()[i]->GetBounds().width, 4.0f * sizes[i], 1e-3f) << i;

    Child<QRadioButton>("rbSpacing")->click();
    EXPECT_FALSE(Child<QCheckBox>("cbScaleCopies")->isEnabled());
    for (Shape* c : dialog->Copies())
        EXPECT_NEAR(c->GetBounds().width, 4.0f, 1e-3f) << "spacing mode never scales";
}

TEST_F(CopyAlongPath, RotatedCopiesTurnWithThePath)
{
    Shape* source = AddRect(0, 0, 4, 2);
    PathShape* loop = AddPolyline({ Point2(0, 0), Point2(40, 0), Point2(40, 40), Point2(0, 40) }, true);
    Open(source, loop);
    Child<QCheckBox>("cbRotateCopies")->click();
    ASSERT_EQ(dialog->Copies().size(), 3);
    SavePicture(dialog.get(), "CopyAlongPathDialog.png");
    SavePicture(view.Render(nullptr, &project), "CopyAlongPathPreview.png");
    // Counter-clockwise: on the second side the long edge stands upright.
    EXPECT_NEAR(dialog->Copies()[0]->GetBounds().height, 4.0f, 1e-3f);
    EXPECT_NEAR(dialog->Copies()[1]->GetBounds().width, 4.0f, 1e-3f);

    PathShape* straight = AddPolyline({ Point2(0, 100), Point2(90, 100) });
    Shape* other = AddRect(0, 100, 4, 2);
    Open(other, straight);
    Child<QCheckBox>("cbRotateCopies")->click();
    for (Shape* c : dialog->Copies())
        EXPECT_NEAR(c->GetBounds().width, 4.0f, 1e-3f) << "a straight path turns nothing";
}

TEST_F(CopyAlongPath, ASourceNearTheEndCopiesBackwards)
{
    Shape* source = AddRect(97, 5, 2, 2);
    PathShape* line = AddPolyline({ Point2(0, 0), Point2(50, 0), Point2(100, 0) });
    Open(source, line);
    EXPECT_TRUE(dialog->CopiesBackwards());
    EXPECT_NEAR(dialog->StartDistance(), 3.0f, 1e-3f);
    ExpectXs({ 64.67f, 32.33f, 0.0f });

    Shape* middle = AddRect(30, 5, 2, 2);
    Open(middle, line);
    EXPECT_FALSE(dialog->CopiesBackwards());
    EXPECT_EQ(dialog->StartPrimitive(), 0);
    EXPECT_NEAR(dialog->StartDistance(), 30.0f, 1e-3f);
    ExpectXs({ 53.33f, 76.67f, 100.0f });

    Shape* outside = AddRect(-20, 30, 2, 2);
    Open(outside, line);
    EXPECT_NEAR(dialog->StartDistance(), 0.0f, 1e-3f)
        << "projecting onto no primitive starts at the beginning";
}

TEST_F(CopyAlongPath, OkHandsTheCopiesOverAndCancelLeavesNone)
{
    Shape* source = AddRect(0, 0, 4, 4);
    PathShape* line = AddPolyline({ Point2(0, 0), Point2(100, 0) });
    Open(source, line);
    Child<QSpinBox>("sbCopies")->setValue(6);
    Child<QCheckBox>("cbSelectResults")->click();
    EXPECT_TRUE(dialog->SelectResults());
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(PageShapeCount(), 2) << "the caller adds them back as one step";
    const QList<Shape*> taken = dialog->TakeCopies();
    EXPECT_EQ(taken.size(), 5);
    dialog.reset();
    for (Shape* s : taken)
        EXPECT_EQ(s->GetLayer(), source->GetLayer());
    qDeleteAll(taken);

    Open(source, line);
    Child<QSpinBox>("sbCopies")->setValue(3);
    Child<QCheckBox>("cbRotateCopies")->click();
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    dialog.reset();
    EXPECT_EQ(PageShapeCount(), 2);
    EXPECT_EQ(UndoCount(), 0);
}
