/*
 * Exercises the variable text dock, whose controls edit the global settings in GlobalVariableText
 * directly. Tests click real child widgets found by object name, then compare the global, the
 * controls and the number of project-modified events. File choices and message boxes go through
 * the sandbox's chooser and messages objects, so replies are queued before a click and requests
 * are read after it. The last two tests cover the momentary evaluation of texts and the baking of
 * variable texts into plain ones as a single undo step.
 */
#include "ui/widgets/docks/VariableTextWidget.h"

#include "WidgetsTestSupport.h"
#include "core/LaserEventType.h"
#include "core/VariableTextSettings.h"
#include "project/Project.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoManager.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class VariableTextWidgetTest : public WidgetsSandbox
{
protected:
    // The settings are global and outlive a test, so they are saved here and replaced by defaults;
    // otherwise one test's range or file would leak into the next.
    void SetUp() override
    {
        WidgetsSandbox::SetUp();
        saved = GlobalVariableText;
        GlobalVariableText = VariableTextSettings();
    }
    void TearDown() override
    {
        // The global is put back before the base class takes its sandbox down.
        GlobalVariableText = saved;
        WidgetsSandbox::TearDown();
    }
    // ASSERT_TRUE cannot be used in a function that returns a value, so a missing child is
    // reported by name through EXPECT_TRUE and null is returned.
    template<class T> static T* Child(QWidget& dock, const char* name)
    {
        T* child = dock.findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(child) << name;
        return child;
    }
    // The QFile closes when it goes out of scope, so the bytes are on disk by the time the dock
    // opens the file.
    void WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Returns the number of project-modified events since the events were last cleared. Reading
    // resets: it delivers what is still posted, counts, then drops events of every type, so a
    // second call in a row gives 0.
    int Modified()
    {
        QCoreApplication::sendPostedEvents();
        const int count = window.events.count(int(LE_PROJECT_MODIFIED));
        window.events.clear();
        return count;
    }

    VariableTextSettings saved;
};

} // namespace

TEST_F(VariableTextWidgetTest, NextAndPreviousWrapAroundTheSequence)
{
    // Wrapping goes to the last value the steps reach, not to the end itself. From 0 to 10 by 3
    // the values are 0, 3, 6, 9, so going back from 0 gives 9. A current value off the sequence
    // works too: from 5 to 20 by 4, going back from 7 gives 3, which is below the start, so it
    // becomes 17.
    const struct
    {
        int start, end, step, from;
        const char* button;
        int expected;
    } rows[] = {
        { 1, 10, 3, 10, "pbNext", 1 },
        { 1, 10, 3, 1, "pbPrev", 10 },
        { 0, 10, 3, 9, "pbNext", 0 },
        { 0, 10, 3, 0, "pbPrev", 9 },
        { 5, 20, 4, 7, "pbPrev", 17 },
        { 1, 10, 3, 4, "pbNext", 7 },
        { 5, 20, 4, 13, "pbReset", 5 },
    };
    VariableTextWidget dock;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.button) + " from " + std::to_string(row.from));
        GlobalVariableText.start = row.start;
        GlobalVariableText.end = row.end;
        GlobalVariableText.increment = row.step;
        GlobalVariableText.current = row.from;
        // The settings were changed without the dock's knowledge, so it has to reload its controls
        // before the click.
        dock.refresh();
        // Besides checking the refresh, this call empties the event list, so the count after the
        // click covers the click alone.
        EXPECT_EQ(Modified(), 0) << "filling the controls marks nothing modified";
        Child<QPushButton>(dock, row.button)->click();
        EXPECT_EQ(GlobalVariableText.current, row.expected);
        EXPECT_EQ(Child<QSpinBox>(dock, "sbCurrent")->value(), row.expected);
        // The click also updates the current value's spin box; a count of exactly 1 shows that
        // this does not report a second change.
        EXPECT_EQ(Modified(), 1);
    }
}

TEST_F(VariableTextWidgetTest, EveryControlWritesStraightIntoTheSettings)
{
    VariableTextWidget dock;
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("Variable Text"));
    Child<QSpinBox>(dock, "sbStart")->setValue(3);
    Child<QSpinBox>(dock, "sbEnd")->setValue(30);
    Child<QSpinBox>(dock, "sbIncrement")->setValue(2);
    Child<QSpinBox>(dock, "sbCurrent")->setValue(7);
    // The box is set to the opposite of the present value because a check box emits no signal when
    // its state stays the same.
    Child<QCheckBox>(dock, "cbAutoAdvance")->setChecked(!GlobalVariableText.autoAdvance);
    EXPECT_EQ(GlobalVariableText.start, 3);
    EXPECT_EQ(GlobalVariableText.end, 30);
    EXPECT_EQ(GlobalVariableText.increment, 2);
    EXPECT_EQ(GlobalVariableText.current, 7);
    EXPECT_EQ(GlobalVariableText.autoAdvance, Child<QCheckBox>(dock, "cbAutoAdvance")->isChecked());
    // Five controls were changed, and each change is reported once.
    EXPECT_EQ(Modified(), 5);
    dock.resize(367, 200);
    dock.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dock));
    savePicture(&dock, "VariableTextWidget.png");
}

TEST_F(VariableTextWidgetTest, ChoosingACsvFileTakesItsRowsOrKeepsThePreviousFile)
{
    WriteFile("five.csv", "a,b\nc,d\ne,f\ng,h\ni,j\n");
    WriteFile("uneven.csv", "a,b\nc,d,e\n");
    VariableTextWidget dock;
    // A value beyond the new table's last row, to show that loading resets the current value as
    // well as the range.
    GlobalVariableText.current = 12;
    chooser.replies << QStringList { file("five.csv") };
    Child<QPushButton>(dock, "pbBrowse")->click();
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(chooser.requests.first().title, QStringLiteral("Open CSV file"));
    // A reference to the global, so the later checks through it see each change the dock makes.
    const VariableTextSettings& s = GlobalVariableText;
    // Rows are counted from 0, so five rows give the range 0 to 4 with a step of 1, starting at 0.
    EXPECT_EQ((QList<int> { s.current, s.start, s.end, s.increment }), (QList<int> { 0, 0, 4, 1 }));
    EXPECT_EQ(Child<QLabel>(dock, "lblFilename")->text(), QStringLiteral("five.csv"));
    EXPECT_EQ(Child<QSpinBox>(dock, "sbEnd")->value(), 4);
    EXPECT_EQ(prefs.LastCSVPath, dir.path());
    EXPECT_TRUE(messages.asked.isEmpty());

    // A file that fails keeps the table, the range, the label and the path.
    const struct
    {
        // The path uneven.csv exists but cannot be parsed, while missing.csv was never written, so
        // the two rows reach different messages.
        QString path;
        const char* title;
        const char* text;
    } failures[] = {
        { file("uneven.csv"), "Bad CSV formatting", "The CSV file had an error on line 2" },
        { file("missing.csv"), "CSV file not found", "The CSV file was not found, or could not be opened" },
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.title);
        // Messages accumulate, so the list is cleared for the size check below to count this
        // failure alone.
        messages.asked.clear();
        chooser.replies << QStringList { failure.path };
        Child<QPushButton>(dock, "pbBrowse")->click();
        ASSERT_EQ(messages.asked.size(), 1);
        EXPECT_EQ(messages.asked.first().title, QString::fromLatin1(failure.title));
        EXPECT_EQ(messages.asked.first().text, QString::fromLatin1(failure.text));
        EXPECT_EQ(s.fileName, file("five.csv")) << "the project keeps naming the table it holds";
        EXPECT_EQ(s.rows.size(), 5);
        EXPECT_EQ(s.end, 4);
        EXPECT_EQ(Child<QLabel>(dock, "lblFilename")->text(), QStringLiteral("five.csv"));
    }

    // Cancelling changes nothing; Clear unloads the file.
    Modified();
    // No reply is queued for the chooser this time, which stands for a cancelled dialog. The
    // Modified() call just before drops the events of the earlier loads.
    Child<QPushButton>(dock, "pbBrowse")->click();
    EXPECT_EQ(Modified(), 0);
    Child<QPushButton>(dock, "pbClear")->click();
    EXPECT_TRUE(s.fileName.isEmpty());
    EXPECT_TRUE(s.rows.isEmpty());
    EXPECT_TRUE(Child<QLabel>(dock, "lblFilename")->text().isEmpty());
    EXPECT_EQ(Modified(), 1);
}

TEST_F(VariableTextWidgetTest, HoldingTestShowsTheEvaluatedTextUntilReleased)
{
    VariableTextWidget dock;
    dock.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dock));
    QPushButton* test = Child<QPushButton>(dock, "pbTest");
    // The flag is global, so the test first makes sure it starts out false; otherwise the check
    // after the press would prove nothing.
    ASSERT_FALSE(EvaluateVariableText);
    // Press and release are sent separately because the flag has to be seen while the button is
    // still down.
    QTest::mousePress(test, Qt::LeftButton);
    EXPECT_TRUE(EvaluateVariableText);
    QTest::mouseRelease(test, Qt::LeftButton);
    EXPECT_FALSE(EvaluateVariableText);
    QCoreApplication::sendPostedEvents();
    // One redraw for the press and one for the release, so the view both shows the evaluated text
    // and returns to the code.
    EXPECT_EQ(window.events.count(int(LE_REDRAW)), 2);
}

TEST_F(VariableTextWidgetTest, BakeTurnsThePagesVariableTextsIntoPlainTextsShiftOnlyTheSelection)
{
    UndoManager history;
    UndoManager* savedHistory = theApp.undoManager;
    Project* savedProject = theApp.project;
    theApp.undoManager = &history;
    // The guard also runs when an assertion leaves the test early. It is declared after history,
    // so it clears the manager and puts the old pointers back while history still exists.
    const auto restore = qScopeGuard([&] {
        history.Clear();
        theApp.undoManager = savedHistory;
        theApp.project = savedProject;
    });
    // A value that appears in none of the codes below, so finding 41 in a text proves it was
    // evaluated.
    GlobalVariableText.current = 41;
    const auto serial = [](const char* code) {
        auto* t = new TextShape;
        t->Text = QString::fromLatin1(code);
        t->VariableType = 3; // serial number
        return t;
    };
    // A loose serial text, one inside a selected group, a selected plain
    // text and a path: only the variable ones are baked.
    Project project;
    theApp.project = &project;
    TextShape* loose = serial("ddd");
    TextShape* grouped = serial("dddd");
    auto* plain = new TextShape;
    plain->Text = QStringLiteral("fixed");
    plain->SetSelected(true);
    auto* group = new GroupShape;
    group->AddChild(grouped, false);
    // Only the group is selected, not the text in it, so baking has to look inside selected
    // groups.
    group->SetSelected(true);
    project.AddShape(loose, true);
    project.AddShape(group, true);
    project.AddShape(plain, true);
    project.AddShape(new PathShape, true);

    VariableTextWidget dock;
    Qt::KeyboardModifiers held = Qt::ShiftModifier;
    // Replaces the dock's keyboard query. The lambda captures held by reference, so assigning to
    // held changes what the next click sees without any real key press.
    dock.keyboardModifiers = [&held] { return held; };
    QPushButton* bake = Child<QPushButton>(dock, "pbBake");
    bake->click();
    EXPECT_EQ(history.UndoText(), QStringLiteral("Bake Variable Text"));
    EXPECT_EQ(grouped->VariableType, 0) << "inside the selected group";
    // Looks for the number anywhere in the text, which leaves the padding open.
    EXPECT_TRUE(grouped->Text.contains(QStringLiteral("41"))) << qPrintable(grouped->Text);
    EXPECT_EQ(loose->VariableType, 3) << "not selected";
    history.Undo();
    EXPECT_EQ(grouped->VariableType, 3);
    // Undo must bring back the code as well as the type, since baking overwrites the text.
    EXPECT_EQ(grouped->Text, QStringLiteral("dddd"));

    // Without Shift the whole page, as one step.
    held = Qt::NoModifier;
    bake->click();
    EXPECT_EQ(loose->VariableType, 0);
    EXPECT_EQ(grouped->VariableType, 0);
    EXPECT_EQ(plain->Text, QStringLiteral("fixed"));
    // A single undo restores both texts, and the history is empty afterwards, so the whole page
    // was baked as one step.
    history.Undo();
    EXPECT_EQ(loose->VariableType, 3);
    EXPECT_EQ(grouped->VariableType, 3);
    EXPECT_FALSE(history.CanUndo());

    // Shift with nothing selected, or a page without variable text: no step.
    group->SetSelected(false);
    plain->SetSelected(false);
    held = Qt::ShiftModifier;
    // The history was emptied by the undo above, so any step pushed here, even one without
    // changes, would make CanUndo true.
    bake->click();
    EXPECT_FALSE(history.CanUndo());
    // Both serial texts are turned into plain ones by hand, leaving the page with nothing to bake
    // even when the selection is ignored.
    loose->VariableType = 0;
    grouped->VariableType = 0;
    held = Qt::NoModifier;
    bake->click();
    EXPECT_FALSE(history.CanUndo());
}
