#include "ui/widgets/NumericEntryDialog.h"

#include "WidgetsTestSupport.h"
#include "ui_NumericEntryDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Answers the next modal dialog: OK with the text typed, or Cancel.
void AnswerNextDialog(bool accept, const QString& typed = QString())
{
    QTimer::singleShot(0, [accept, typed] {
        auto* dialog = qobject_cast<NumericEntryDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Enter page number"));
        EXPECT_EQ(dialog->ui->lblEntryLabel->text(), QStringLiteral("Page Number (1 to 3)"));
        EXPECT_EQ(dialog->ui->sbPageIndex->value(), 1);
        EXPECT_EQ(dialog->ui->sbPageIndex->maximum(), 3);
        savePicture(dialog, "NumericEntryDialog.png");
        if (!typed.isEmpty()) dialog->ui->sbPageIndex->lineEdit()->insert(typed);
        dialog->ui->buttonBox->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
}

} // namespace

TEST(NumericEntryDialog, FormAndChoice)
{
    NumericEntryDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dialog"));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_TRUE(dialog.ui->lblStatus->text().isEmpty());
    EXPECT_FALSE(dialog.isAccepted);
    EXPECT_EQ(dialog.value, 0);
    dialog.setRange(1, 5);
    dialog.setValue(4);
    dialog.ui->buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(dialog.isAccepted) << "a cancelled dialog keeps no value";
    EXPECT_EQ(dialog.value, 0);
    dialog.ui->buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(dialog.isAccepted);
    EXPECT_EQ(dialog.value, 4);
}

TEST(NumericEntryDialog, PagePrompt)
{
    struct Case
    {
        bool accept;
        QString typed;
        int page;
    };
    // The text is selected, so what is typed replaces the 1.
    const Case cases[] = { { true, QString(), 0 }, { true, QStringLiteral("3"), 2 }, { false, QString(), -1 } };
    for (const Case& c : cases) {
        AnswerNextDialog(c.accept, c.typed);
        EXPECT_EQ(AskPdfPage(nullptr, 3), c.page) << c.typed.toStdString();
    }
}
