/*
 * Drives the firmware message boxes and the target name question through the hooks that the
 * fixture installs. The boxes are non-modal, so a test clicks a button or sends a key and then
 * flushes the event queue before it checks the answer. The name question goes through a dialog
 * registered in the shared factory, whose modal run is replaced. Hooks and factory outlive a test,
 * so the fixture clears what was installed.
 */
#include "CoreGui/laser/widgets/FirmwareDialogs.h"

#include "CoreGui/laser/FirmwareDialogHooks.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The box deletes itself, so it is held by a pointer that turns null with it. An answer still at
// -100 means that the callback has not run.
struct Made
{
    QPointer<QMessageBox> box;
    int answer = -100;
};

Made Make(int mode)
{
    Made made;
    auto* answer = &made.answer;
    QObject* object = FirmwareDialogHooks::messageBoxMaker()(QStringLiteral("RepRap Firmware : Probe"),
        QStringLiteral("Touch the plate"), mode, [answer](int a) { *answer = a; });
    made.box = qobject_cast<QMessageBox*>(object);
    return made;
}

void Flush()
{
    QApplication::processEvents();
    // processEvents() leaves deferred deletions pending when no event loop is running, so they are
    // sent explicitly; otherwise a closed box would still exist when the test looks.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct FirmwareDialogs : ::testing::Test
{
    FirmwareDialogs() { UseFirmwareDialogs(nullptr); }
    ~FirmwareDialogs() override
    {
        // The accessors return references, so assigning null empties the stored functions and
        // later tests start without them.
        FirmwareDialogHooks::messageBoxMaker() = nullptr;
        FirmwareDialogHooks::nameAsker() = nullptr;
        DialogFactory::instance().remove(QLatin1String(DialogNames::TargetFilename));
    }
};

} // namespace

TEST_F(FirmwareDialogs, BoxesAreNonModalWithTheModesButtonsAndGoWhenClosed)
{
    struct Case
    {
        int mode;
        QMessageBox::StandardButtons buttons;
    } cases[] = {
        { 0, QMessageBox::Close },
        { 1, QMessageBox::Close },
        { 2, QMessageBox::Ok },
        { 3, QMessageBox::Ok | QMessageBox::Cancel },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Made made = Make(c.mode);
        ASSERT_FALSE(made.box.isNull());
        EXPECT_TRUE(made.box->isVisible());
        EXPECT_FALSE(made.box->isModal());
        EXPECT_EQ(made.box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(made.box->standardButtons(), c.buttons);
        EXPECT_EQ(made.box->windowTitle(), "RepRap Firmware : Probe");
        EXPECT_GE(made.box->layout()->minimumSize().width(), 600);
        // Modes 0 and 1 offer just Close and report ClosedOtherwise; modes 2 and 3 are answered
        // with Ok.
        made.box->button(c.mode >= 2 ? QMessageBox::Ok : QMessageBox::Close)->click();
        Flush();
        EXPECT_EQ(made.answer, c.mode >= 2 ? FirmwareDialogHooks::Ok : FirmwareDialogHooks::ClosedOtherwise);
        EXPECT_TRUE(made.box.isNull()) << "the box deletes itself";
    }
    EXPECT_EQ(FirmwareDialogHooks::messageBoxMaker()(QString(), QString(), 4, [](int) {}), nullptr);
}

TEST_F(FirmwareDialogs, EscapeOnAnOkCancelBoxIsCancel)
{
    Made made = Make(3);
    ASSERT_FALSE(made.box.isNull());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape triggers the box's escape button, which is Cancel here, so the answer is Cancel and
    // not ClosedOtherwise.
    QApplication::sendEvent(made.box, &escape);
    Flush();
    EXPECT_EQ(made.answer, FirmwareDialogHooks::Cancel);
}

TEST_F(FirmwareDialogs, TheTargetNameComesFromTheRegisteredDialog)
{
    struct Seen
    {
        QString title, label, proposed;
        int maximumLength = 0;
        bool checked = false, enabled = true;
    } seen;
    QString typed = QStringLiteral("plate-2");
    DialogFactory& dialogs = DialogFactory::instance();
    dialogs.addDialog<QString, QString, QString, int, bool, bool, QString*>(
        QLatin1String(DialogNames::TargetFilename),
        [&](QWidget* parent, QString title, QString label, QString proposed, int maximumLength, bool checked,
            bool enabled, QString* entered) {
            seen = { title, label, proposed, maximumLength, checked, enabled };
            auto* dialog = new QDialog(parent);
            // The name is written on acceptance alone; a rejected dialog leaves the caller's
            // string untouched.
            QObject::connect(dialog, &QDialog::accepted, dialog, [&typed, entered] { *entered = typed; });
            return dialog;
        });
    int minimumWidth = 0;
    int result = QDialog::Accepted;
    // The factory is shared, so its runner is kept and put back at the end.
    const auto keptRun = dialogs.runModal;
    dialogs.runModal = [&](QDialog& dialog) {
        minimumWidth = dialog.minimumWidth();
        // accept() emits accepted at once, so the typed name is stored before the result is
        // returned.
        if (result == QDialog::Accepted) dialog.accept();
        return result;
    };
    const FirmwareDialogHooks::NameAsker& ask = FirmwareDialogHooks::nameAsker();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask("Enter a name for the target file", "Filename: ", "job1", 32),
        std::optional<QByteArray>("plate-2"));
    EXPECT_EQ(seen.title, "Enter a name for the target file");
    EXPECT_EQ(seen.label, "Filename: ");
    EXPECT_EQ(seen.proposed, "job1");
    EXPECT_EQ(seen.maximumLength, 32);
    EXPECT_TRUE(seen.checked);
    EXPECT_FALSE(seen.enabled);
    EXPECT_GE(minimumWidth, 400);

    result = QDialog::Rejected;
    // A rejected dialog gives no value at all, which differs from an empty name.
    EXPECT_EQ(ask("t", "p", "job1", 32), std::nullopt);
    dialogs.runModal = keptRun;
}
