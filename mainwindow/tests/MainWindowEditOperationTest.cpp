/*
 * Runs the main window's operation editor on a profile operation and checks what comes back for
 * cancel, accept and a null operation. The editor call blocks in its own event loop, so the helper
 * queues an answer beforehand that renames the operation and closes the dialog from inside that
 * loop.
 */
#include "mainwindow/MainWindow.h"

#include "cnc/CutSetting.h"
#include "core/AppContext.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/operations/CreateOperation.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Renames the operation in the editor that opens next, then accepts or cancels it.
void AnswerNextEditor(const QString& name, bool accept)
{
    // The lambda runs after this function has returned, once the dialog's event loop spins, so
    // name and accept are captured by value.
    QTimer::singleShot(0, [name, accept] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("leName"));
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        accept ? dialog->accept() : dialog->reject();
    });
}

} // namespace

// The operations library edits its entries through the main window's operation editor.
TEST(MainWindowEditOperation, OkStoresTheEditsAndCancelLeavesTheOperationAlone)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    theApp.settingsDir = settings.path();
    RecordingMessageBoxResponder answers;
    SetMessageBoxResponder(&answers);
    {
        // This scope destroys the window and the operation before the responder and the settings
        // path are withdrawn.
        MainWindow window;
        std::unique_ptr<CutSetting> operation(CreateOperation(OpType_Profile));
        ASSERT_NE(operation, nullptr);
        const QString original = operation->name;

        AnswerNextEditor(QStringLiteral("Outside cut"), false);
        EXPECT_FALSE(window.editOperation(operation.get(), &window));
        EXPECT_EQ(operation->name, original);

        AnswerNextEditor(QStringLiteral("Outside cut"), true);
        EXPECT_TRUE(window.editOperation(operation.get(), &window));
        EXPECT_EQ(operation->name, QStringLiteral("Outside cut"));

        EXPECT_FALSE(window.editOperation(nullptr, &window));
    }
    SetMessageBoxResponder(nullptr);
    theApp.settingsDir.clear();
}
