// The nesting dialog: its selection checks, the options it reports (in
// millimetres whatever the units), what Cancel keeps and which nesting OK
// runs.
#include "ui/nesting/NestingDialog.h"

#include "NestingPictures.h"
#include "nesting/tests/NestingTestShapes.h"

#include "app/widgets/DialogFactory.h"
#include "controls/QNumEntry.h"
#include "core/CutRegistry.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/ShapeContext.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "undo/UndoManager.h"
#include "undo/tests/RecordingSelectionHost.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace testshapes;

namespace {

// The critical-message hook installed in SetUp captures nothing, so it writes to this static list.
// The list outlives a single test, which is why SetUp empties it.
QStringList& Criticals()
{
    static QStringList list;
    return list;
}

class NestingDialogTest : public ::testing::Test
{
protected:
    // Points application-wide hooks and pointers at members of this fixture. Whatever is
    // redirected here has to be put back in TearDown, because the members are destroyed right
    // after it.
    void SetUp() override
    {
        theApp.cutRegistry = &registry;
        project.MakeCurrent();
        theApp.undoManager = &history;
        theApp.designUnits.SetType(0);
        SetMessageBoxResponder(&answers);
        Criticals().clear();
        ShapeContext::criticalMessage = [](const QString& title, const QString& text) {
            Criticals().append(title + QLatin1Char('|') + text);
        };
        // Tests replace runModal with lambdas, one of which captures locals of its test body by
        // reference. The saved function goes back in TearDown so that no such lambda is called
        // after its test.
        savedRun = DialogFactory::instance().runModal;
    }
    void TearDown() override
    {
        DialogFactory::instance().runModal = savedRun;
        ShapeContext::criticalMessage = nullptr;
        SetMessageBoxResponder(nullptr);
        history.Clear();
        // Goes back to the shared instance, not to a pointer saved in SetUp; the other globals are
        // likewise reset to fixed values.
        theApp.undoManager = &UndoManager::Instance();
        theApp.cutRegistry = nullptr;
        theApp.designUnits.SetType(0);
    }
    // release() ends the unique_ptr's ownership before the shape is added, so the test gets a
    // plain pointer to look at the shape with and must not delete it.
    Shape* Add(std::unique_ptr<PathShape> shape)
    {
        Shape* s = shape.release();
        project.AddShape(s, true);
        return s;
    }
    // Joins title and text with a bar, the same form Criticals() uses, so one string comparison
    // checks both parts of a message.
    QStringList Asked() const
    {
        QStringList out;
        for (const MessageRequest& r : answers.requests)
            out << r.title + QLatin1Char('|') + r.text;
        return out;
    }
    // Finds a widget by its object name. The tests depend on these names: findChild returns null
    // for a name the dialog no longer uses.
    template<class T> static T* Child(QDialog& dialog, const char* name)
    {
        return dialog.findChild<T*>(QLatin1String(name));
    }

    RecordingSelectionHost window;
    CutRegistry registry;
    Layer layer;
    Project project;
    UndoManager history;
    PreferencesScope scope;
    // Refers into scope, so it has to be declared after it.
    Preferences& prefs = scope.preferences;
    RecordingMessageBoxResponder answers;
    std::function<int(QDialog&)> savedRun;
};

} // namespace

TEST_F(NestingDialogTest, TheSelectionNeedsPartsAndATargetRectangle)
{
    Shape* sheet = Add(Rect(0, 0, 100, 50));
    Shape* part = Add(Rect(200, 0, 210, 10));
    Shape* triangle = Add(Polyline({ { 300, 0 }, { 310, 0 }, { 305, 8 } }, true));
    Shape* empty = Add(std::make_unique<PathShape>());
    // One row: the selection, whether it passes, then the texts expected from message boxes and
    // from the critical hook. The two channels are checked apart because a refusal uses one or the
    // other.
    struct Case
    {
        QList<Shape*> selection;
        bool passes;
        QStringList asked;
        QStringList criticals;
    };
    const QString nothing = QStringLiteral("Nesting|Select shapes and a target rectangle to nest into.");
    const QString alone
        = QStringLiteral("Nesting|Select one or more shapes to nest into the target rectangle.");
    const QString degenerate = QStringLiteral("Nesting|At least one selected shape is degenerate.");
    // A lone rectangle could be the target, so parts are asked for; a lone triangle cannot be, and
    // is refused through the critical hook instead. An empty path only warns, even where it is the
    // only part beside the sheet.
    const Case cases[] = {
        { {}, false, { nothing }, {} },
        { { sheet }, false, { alone }, {} },
        { { triangle }, false, {}, { QStringLiteral("Nesting|Select a target rectangle to nest into") } },
        { { sheet, part }, true, {}, {} },
        // Warned once, and the check goes on.
        { { sheet, empty, part, empty }, true, { degenerate }, {} },
        { { sheet, empty }, true, { degenerate }, {} },
    };
    for (const Case& c : cases) {
        // The rows share both recorders, so each starts with them empty; otherwise a message from
        // one row would count against the next.
        answers.requests.clear();
        Criticals().clear();
        EXPECT_EQ(NestingDialog::validateSelection(c.selection), c.passes) << c.selection.size();
        EXPECT_EQ(Asked(), c.asked);
        EXPECT_EQ(Criticals(), c.criticals);
    }
}

TEST_F(NestingDialogTest, InchesShowAndReportMillimetresConverted)
{
    theApp.designUnits.SetType(2);
    // One inch is 25.4 mm, so 2.54 mm must read 0.100 and 12.7 mm must read 0.500. On the way
    // back, a typed 0.2 has to be reported as 5.08 mm.
    prefs.DockPadding = 2.54f;
    prefs.DockEdgeBuffer = 12.7f;
    NestingDialog dialog(&theApp);
    QList<std::pair<int, QVariant>> sent;
    QObject::connect(
        &dialog, &NestingDialog::nestingPrefChanged, [&](NestingDialog::NestingPref which, QVariant v) {
            sent.append({ int(which), v });
        });
    dialog.show();
    auto* padding = Child<QNumEntry>(dialog, "numPadding");
    EXPECT_EQ(padding->lineEdit()->text(), QStringLiteral("0.100"));
    EXPECT_EQ(Child<QNumEntry>(dialog, "numEdgeBuffer")->lineEdit()->text(), QStringLiteral("0.500"));
    padding->lineEdit()->setText(QStringLiteral("0.2"));
    // setText alone does not emit editingFinished, so the test emits it as if the user had left
    // the field.
    emit padding->lineEdit()->editingFinished();
    // Stops the test here if nothing was reported, since last() needs a list that is not empty.
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last().first, int(NestingDialog::Padding));
    EXPECT_NEAR(sent.last().second.toFloat(), 5.08f, 1e-3f);
}

TEST_F(NestingDialogTest, EveryClickIsReportedAndShowingRefillsFromThePreferences)
{
    prefs.DockLockInner = false;
    prefs.DockQuickNestLockRotation = true;
    prefs.NestMultisheet = false;
    prefs.NestLastMode = 1;
    NestingDialog dialog(&theApp);
    QList<std::pair<int, QVariant>> sent;
    // Connected before the first show, so the exact comparison below also proves that filling the
    // widgets from the preferences reports nothing.
    QObject::connect(
        &dialog, &NestingDialog::nestingPrefChanged, [&](NestingDialog::NestingPref which, QVariant v) {
            sent.append({ int(which), v });
        });
    dialog.show();
    auto* packwise = Child<QRadioButton>(dialog, "rbPackwise");
    EXPECT_TRUE(packwise->isChecked());
    EXPECT_TRUE(packwise->isEnabled());
    EXPECT_EQ(packwise->text(), QStringLiteral("Pack Wise"));
    EXPECT_TRUE(Child<QCheckBox>(dialog, "cbLockRotation")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(dialog, "cbLockInner")->isChecked());

    Child<QCheckBox>(dialog, "cbLockInner")->click();
    Child<QCheckBox>(dialog, "cbMultipage")->click();
    Child<QCheckBox>(dialog, "cbMultipage")->click();
    Child<QRadioButton>(dialog, "rbQuickNest")->click();
    // The button is already checked, so this click changes no state. The second Mode entry
    // expected below shows that clicks are reported, not changes.
    Child<QRadioButton>(dialog, "rbQuickNest")->click();
    const QList<std::pair<int, QVariant>> expected = {
        { NestingDialog::LockInner, true },
        { NestingDialog::MultiPage, true },
        { NestingDialog::MultiPage, false },
        { NestingDialog::Mode, 0 },
        { NestingDialog::Mode, 0 },
    };
    EXPECT_EQ(sent, expected);

    // The dialog never writes the preferences itself; a new show puts the
    // stored values back.
    dialog.hide();
    dialog.show();
    // The handler above only recorded the signals, so the preferences still hold mode 1 and an
    // unlocked inner. The clicks made before hiding must therefore be gone.
    EXPECT_TRUE(packwise->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(dialog, "cbLockInner")->isChecked());
}

TEST_F(NestingDialogTest, CancelRunsNothingAndKeepsTheChangedOption)
{
    Shape* sheet = Add(Rect(0, 0, 100, 50));
    Shape* part = Add(Rect(200, 0, 210, 10));
    NestingDialog dialog(&theApp);
    // Plays the part of whoever owns the preferences: the dialog only signals a change, and this
    // handler stores it.
    QObject::connect(
        &dialog, &NestingDialog::nestingPrefChanged, [&](NestingDialog::NestingPref which, QVariant v) {
            if (which == NestingDialog::MultiPage) prefs.NestMultisheet = v.toBool();
        });
    prefs.NestMultisheet = false;
    // Replaces the modal loop: the dialog is shown, one box is clicked from off to on, and the
    // call returns as if Cancel had been pressed.
    DialogFactory::instance().runModal = [](QDialog& shown) {
        shown.show();
        Child<QCheckBox>(static_cast<QDialog&>(shown), "cbMultipage")->click();
        return int(QDialog::Rejected);
    };
    dialog.runNesting({ sheet, part });
    EXPECT_TRUE(prefs.NestMultisheet);
    EXPECT_FALSE(history.CanUndo());
    // Still at the x it was added with, so no nesting moved the part.
    EXPECT_EQ(part->GetBounds().x, 200.0f);
}

TEST_F(NestingDialogTest, AModeOtherThanPackWiseRunsQuickNest)
{
    // Mode 1 is Pack Wise. 0 is what the Quick Nest button reports, while 2 and -1 stand for
    // stored values that match neither and must fall back to Quick Nest.
    for (int mode : { 0, 2, -1 }) {
        prefs.NestLastMode = mode;
        Shape* sheet = Add(Rect(0, 0, 100, 50));
        Shape* part = Add(Rect(200, 0, 210, 10));
        NestingDialog dialog(&theApp);
        bool quickShown = false;
        DialogFactory::instance().runModal = [&](QDialog& shown) {
            shown.show();
            // Read while the dialog is up, because the selected button has to agree with the
            // nesting that runs after OK.
            quickShown = Child<QRadioButton>(shown, "rbQuickNest")->isChecked();
            return int(QDialog::Accepted);
        };
        dialog.runNesting({ sheet, part });
        EXPECT_TRUE(quickShown) << mode;
        EXPECT_EQ(history.UndoText(), QStringLiteral("Quick Nest")) << mode;
        part->InvalidateAll();
        // The part started at x 200 and the sheet ends at 100, so a smaller x means it was moved
        // off its old place towards the sheet.
        EXPECT_LT(part->GetBounds().x, 100.0f) << mode;
        // Leaves no undo entry behind, so the text checked for the next mode can only come from
        // that mode's own run.
        history.Clear();
    }
}

TEST_F(NestingDialogTest, Picture)
{
    prefs.DockPadding = 3;
    prefs.DockEdgeBuffer = 1.5f;
    prefs.NestLastMode = 1;
    NestingDialog dialog(&theApp);
    dialog.show();
    SavePicture(&dialog, "nesting.png");
}
