#include "DesignCommandsFixture.h"

#include "cnc/CutSetting.h"
#include "core/AppContext.h"
#include "ui/operations/CreateOperation.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Renames the operation in the editor that opens next, then accepts or cancels it.
void AnswerNextEditor(const QString& name, bool accept)
{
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

// The operations library edits its entries through the design commands' operation editor.
class EditOperation : public DesignCommandsFixture
{
};

TEST_F(EditOperation, OkStoresTheEditsAndCancelLeavesTheOperationAlone)
{
    OperationsLibraryHost& library = *commands;
    std::unique_ptr<CutSetting> operation(CreateOperation(OpType_Profile));
    ASSERT_NE(operation, nullptr);
    const QString original = operation->name;

    AnswerNextEditor(QStringLiteral("Outside cut"), false);
    EXPECT_FALSE(library.editOperation(operation.get(), &host.parent));
    EXPECT_EQ(operation->name, original);

    AnswerNextEditor(QStringLiteral("Outside cut"), true);
    EXPECT_TRUE(library.editOperation(operation.get(), nullptr));
    EXPECT_EQ(operation->name, QStringLiteral("Outside cut"));

    EXPECT_FALSE(library.editOperation(nullptr, &host.parent));
}
