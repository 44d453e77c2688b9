// Arrange > Nesting over a fake window: the nesting dialog over the
// selection, Quick Nest as one undo step, and refusals shown to the user.
#include "DesignCommandsFixture.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/MessageBoxes.h"
#include "shapes/ShapeContext.h"
#include "ui/nesting/NestingDialogs.h"

#include <QCoreApplication>
#include <QDialog>

#include <QRadioButton>

namespace {

class QuickNestAction : public DesignCommandsFixture
{
public:
    void SetUp() override
    {
        DesignCommandsFixture::SetUp();
        // The runner the window installs, over the design commands.
        RegisterNestingDialogs(*commands);
        // The shape model's messages reach the message boxes, as the window has them.
        ShapeContext::criticalMessage
            = [](const QString& title, const QString& text) { ShowCritical(title, text); };
        savedRun = DialogFactory::instance().runModal;
        // The nesting dialog is answered with OK, after a look at it.
        DialogFactory::instance().runModal = [this](QDialog& dialog) {
            shown << dialog.objectName();
            return int(QDialog::Accepted);
        };
    }
    void TearDown() override
    {
        DialogFactory::instance().runModal = savedRun;
        UnregisterNestingDialogs();
        ShapeContext::criticalMessage = nullptr;
        DesignCommandsFixture::TearDown();
    }
    void Trigger()
    {
        commands->on_actionNesting_triggered();
        QCoreApplication::processEvents();
    }
    static Rect2 BoundsOf(Shape* s)
    {
        s->InvalidateAll();
        return s->GetBounds();
    }
    std::function<int(QDialog&)> savedRun;
    QStringList shown;
};

} // namespace

TEST_F(QuickNestAction, NestsTheSelectionIntoItsRectangleAsOneStep)
{
    prefs().DockPadding = 2;
    prefs().DockEdgeBuffer = 1;
    Shape* sheet = Add(Box(0, 0, 60, 40));
    Shape* a = Add(Box(100, 0, 20, 20));
    Shape* b = Add(Polygon({ { 140, 0 }, { 170, 0 }, { 155, 25 } }));
    Select({ sheet, a, b });
    const int before = Steps();
    Trigger();
    EXPECT_EQ(shown, QStringList { QStringLiteral("NestingDialog") });
    EXPECT_TRUE(answers.requests.isEmpty());
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(NewestStep(), QStringLiteral("Quick Nest"));
    const Rect2 inside = Rect2::FromCoords(1, 1, 59, 39);
    EXPECT_TRUE(inside.ContainsRectNear(BoundsOf(a), 1e-3f));
    EXPECT_TRUE(inside.ContainsRectNear(BoundsOf(b), 1e-3f));
    EXPECT_EQ(BoundsOf(sheet).x, 0.0f) << "the target stays";
    history().Undo();
    EXPECT_EQ(BoundsOf(a).x, 100.0f);
    EXPECT_EQ(BoundsOf(b).x, 140.0f);
    EXPECT_EQ(Steps(), before);
    prefs().DockPadding = 0;
    prefs().DockEdgeBuffer = 0;
}

TEST_F(QuickNestAction, WithoutATargetRectangleTheUserIsTold)
{
    Shape* b = Add(Polygon({ { 140, 0 }, { 170, 0 }, { 155, 25 } }));
    Select({ b });
    const int before = Steps();
    Trigger();
    // The selection check comes before the dialog.
    EXPECT_EQ(AskedTitles(), QStringList { QStringLiteral("Nesting") });
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(Steps(), before);
}

TEST_F(QuickNestAction, CancelInTheDialogNestsNothing)
{
    Shape* sheet = Add(Box(0, 0, 60, 40));
    Shape* a = Add(Box(100, 0, 20, 20));
    Select({ sheet, a });
    DialogFactory::instance().runModal = [](QDialog&) { return int(QDialog::Rejected); };
    const int before = Steps();
    Trigger();
    EXPECT_EQ(Steps(), before);
    EXPECT_EQ(BoundsOf(a).x, 100.0f);
}

TEST_F(QuickNestAction, OptionsChangedInTheDialogAreStoredAtOnce)
{
    Shape* sheet = Add(Box(0, 0, 60, 40));
    Shape* a = Add(Box(100, 0, 20, 20));
    Select({ sheet, a });
    prefs().NestLastMode = 1;
    DialogFactory::instance().runModal = [](QDialog& dialog) {
        dialog.show();
        dialog.findChild<QRadioButton*>(QStringLiteral("rbQuickNest"))->click();
        return int(QDialog::Rejected);
    };
    Trigger();
    EXPECT_EQ(prefs().NestLastMode, 0);
}
