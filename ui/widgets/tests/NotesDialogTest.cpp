/*
 * Checks that NotesDialog fills itself from theApp.project and writes the notes and the
 * show-on-load flag back on OK but not on Cancel. The fixture puts its own Project behind
 * theApp.project before a dialog is built, so the tests set values there and read the outcome from
 * the same object. The sandbox's window.events shows which notifications were sent.
 */
#include "WidgetsTestSupport.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "core/LaserEventType.h"
#include "project/Project.h"
#include "ui/widgets/fonts/FontDialogs.h"
#include "ui/widgets/fonts/NotesDialog.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <memory>

namespace {

// A control of a form by its object name.
template<class T> T* child(const QObject* parent, const char* name)
{
    // EXPECT is used because gtest's ASSERT macros return void and cannot stand in a function with
    // a result. A name that is not found is logged and null is returned.
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
}
template<class T, class W> T* child(const std::unique_ptr<W>& parent, const char* name)
{
    return child<T>(parent.get(), name);
}

class Notes : public WidgetsSandbox
{
protected:
    void SetUp() override
    {
        WidgetsSandbox::SetUp();
        savedProject = theApp.project;
        theApp.project = &project;
        project.SetNotes(QStringLiteral("Use the 6 mm bit.\nClamp at the corners."));
        project.SetShowNotesOnLoad(1);
    }
    // theApp must stop pointing at project before the fixture, which owns it, is destroyed.
    void TearDown() override
    {
        theApp.project = savedProject;
        WidgetsSandbox::TearDown();
    }
    void press(NotesDialog& dialog, QDialogButtonBox::StandardButton button)
    {
        child<QDialogButtonBox>(&dialog, "buttonBox")->button(button)->click();
    }
    Project project;
    Project* savedProject = nullptr;
};

TEST_F(Notes, OkWritesBothValuesAndMarksTheProjectModified)
{
    RegisterFontDialogs();
    std::unique_ptr<QDialog> made
        = DialogFactory::instance().make(QLatin1String(DialogNames::ProjectNotes), nullptr);
    auto* dialog = qobject_cast<NotesDialog*>(made.get());
    ASSERT_TRUE(dialog);
    UnregisterFontDialogs();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Project Notes"));
    EXPECT_TRUE(child<QCheckBox>(dialog, "checkBox")->isChecked());
    EXPECT_EQ(child<QTextEdit>(dialog, "textEdit")->toPlainText(), project.notes);
    savePicture(dialog, "NotesDialog.png");
    press(*dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Nothing was edited before OK, yet one modified event is expected; comparing the whole list
    // also rules out a second one.
    EXPECT_EQ(window.events, QList<int> { int(LE_PROJECT_MODIFIED) });
    EXPECT_EQ(project.showNotesOnLoad, 1);

    // Only 1 counts as set. A stored 2, for example, loads as unchecked, and OK then writes 0 over
    // it.
    for (int stored : { 0, 2, -1 }) {
        project.SetShowNotesOnLoad(stored);
        NotesDialog other;
        EXPECT_FALSE(child<QCheckBox>(&other, "checkBox")->isChecked()) << stored;
        // The editor accepts rich text but the project keeps plain text, so the bold markup is
        // gone from the stored notes.
        child<QTextEdit>(&other, "textEdit")->setHtml(QStringLiteral("<b>Pasted</b> notes"));
        press(other, QDialogButtonBox::Ok);
        EXPECT_EQ(project.showNotesOnLoad, 0);
        EXPECT_EQ(project.notes, QStringLiteral("Pasted notes"));
    }
}

TEST_F(Notes, CancelAfterEditingChangesNothing)
{
    const QString before = project.notes;
    NotesDialog dialog;
    child<QTextEdit>(&dialog, "textEdit")->setPlainText(QStringLiteral("changed"));
    child<QCheckBox>(&dialog, "checkBox")->setChecked(false);
    press(dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(project.notes, before);
    EXPECT_EQ(project.showNotesOnLoad, 1);
    EXPECT_TRUE(window.events.isEmpty());
}

} // namespace
