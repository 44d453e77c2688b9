/*
 * Configures the file name dialog, edits its controls, presses the real buttons and reads back the
 * public results. The name comes back as text and as Latin-1 bytes, together with the overwrite
 * choice. The results hold the proposal from configure() on and change only with OK.
 */
#include "ui/widgets/GetTargetFilenameDialog.h"

#include "WidgetsTestSupport.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

template<class T> T* Child(QWidget* dialog, const char* name)
{
    T* child = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(child) << name;
    return child;
}

// Clicks the button itself, so the dialog's own accept or reject path runs.
void Press(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    Child<QDialogButtonBox>(dialog, "buttonBox")->button(which)->click();
}

} // namespace

TEST(GetTargetFilenameDialog, ShowsTheProposalAndReturnsTheTypedNameAsTextAndBytes)
{
    GetTargetFilenameDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dialog"));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    dialog.configure(
        QStringLiteral("Enter new name"), QStringLiteral("Name:"), QStringLiteral("plate"), 32, false, true);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Enter new name"));
    EXPECT_EQ(Child<QLabel>(&dialog, "lblLabel")->text(), QStringLiteral("Name:"));
    auto* edit = Child<QLineEdit>(&dialog, "leEdit");
    EXPECT_EQ(edit->text(), QStringLiteral("plate"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("plate")) << "typing replaces the proposal";
    auto* box = Child<QCheckBox>(&dialog, "defaultOverwrite");
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(box->toolTip().isEmpty());
    // Before OK the caller would read the proposal.
    EXPECT_EQ(dialog.fileName, QStringLiteral("plate"));
    EXPECT_EQ(dialog.fileNameLatin1, QByteArray("plate"));

    dialog.show();
    // The proposal is still selected, so the insertion replaces it and does not give
    // "plateBézier".
    edit->insert(QStringLiteral("B\u00e9zier")); // keyClicks knows only ASCII keys
    box->setChecked(true);
    savePicture(&dialog, "GetTargetFilenameDialog.png");
    Press(&dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.fileName, QStringLiteral("plate")) << "Cancel keeps the proposal";
    EXPECT_FALSE(dialog.overwrite);

    // Cancel has hidden the dialog, but its controls keep their state and a click from code still
    // works, so OK now takes over the edited name.
    Press(&dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(dialog.fileName, QStringLiteral("B\u00e9zier"));
    // In Latin-1 the accented letter is the single byte E9, so six characters give six bytes;
    // UTF-8 would need seven.
    EXPECT_EQ(dialog.fileNameLatin1, QByteArray("B\xe9zier"));
    EXPECT_TRUE(dialog.overwrite);

    // OK accepts an empty name, so a caller has to expect one.
    edit->clear();
    Press(&dialog, QDialogButtonBox::Ok);
    EXPECT_TRUE(dialog.fileName.isEmpty());
    EXPECT_TRUE(dialog.fileNameLatin1.isEmpty());
}

TEST(GetTargetFilenameDialog, ControllerUploadsBoundTheNameAndForceTheOverwriteBox)
{
    GetTargetFilenameDialog dialog;
    dialog.configure(
        QStringLiteral("Upload"), QStringLiteral("Filename: "), QStringLiteral("job.gc"), 8, true, false);
    auto* box = Child<QCheckBox>(&dialog, "defaultOverwrite");
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->toolTip(), QStringLiteral("Kestrix can't check existing files in your machine's memory."));
    auto* edit = Child<QLineEdit>(&dialog, "leEdit");
    dialog.show();
    // Moves the cursor to the end and drops the selection, so that typing appends to the proposal.
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("-second"));
    // "job.gc" takes 6 of the 8 characters, which leaves room for "-s" only.
    EXPECT_EQ(edit->text(), QStringLiteral("job.gc-s")) << "nothing past the maximum length can be typed";
    Press(&dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(dialog.fileNameLatin1, QByteArray("job.gc-s"));
    EXPECT_TRUE(dialog.overwrite) << "a disabled box returns the caller's state";

    // Configured anew, the box may be enabled again and loses the reason.
    dialog.configure(QStringLiteral("Upload"), QStringLiteral("Filename: "), QString(), 8, false, true);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(box->toolTip().isEmpty());
}
