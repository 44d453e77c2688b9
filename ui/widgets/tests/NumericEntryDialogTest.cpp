/*
 * Tests NumericEntryDialog on its own and through AskPdfPage, which runs it as a modal prompt.
 * That call does not return until the dialog closes, so the answer is queued on a timer first and
 * runs inside the dialog's own event loop. The user sees pages counted from 1, while the caller
 * gets them counted from 0.
 */
#include "ui/widgets/NumericEntryDialog.h"

#include "WidgetsTestSupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

template<class T> T* Child(QWidget* dialog, const char* name)
{
    T* child = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(child) << name;
    return child;
}

// Answers the next modal dialog: OK with the text typed, or Cancel.
void AnswerNextDialog(bool accept, const QString& typed = QString())
{
    // A zero timer fires once an event loop runs, which here is the modal dialog's. The values are
    // captured by copy because this function has returned by then.
    QTimer::singleShot(0, [accept, typed] {
        auto* dialog = qobject_cast<NumericEntryDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Enter page number"));
        EXPECT_EQ(Child<QLabel>(dialog, "lblEntryLabel")->text(), QStringLiteral("Page Number (1 to 3)"));
        EXPECT_EQ(Child<QSpinBox>(dialog, "sbPageIndex")->value(), 1);
        EXPECT_EQ(Child<QSpinBox>(dialog, "sbPageIndex")->maximum(), 3);
        savePicture(dialog, "NumericEntryDialog.png");
        // Empty text means the initial 1 is accepted as it stands.
        if (!typed.isEmpty()) QTest::keyClicks(Child<QSpinBox>(dialog, "sbPageIndex"), typed);
        Child<QDialogButtonBox>(dialog, "buttonBox")
            ->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
            ->click();
    });
}

} // namespace

TEST(NumericEntryDialog, FormAndChoice)
{
    NumericEntryDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dialog"));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_TRUE(Child<QLabel>(&dialog, "lblStatus")->text().isEmpty());
    EXPECT_FALSE(dialog.isAccepted);
    EXPECT_EQ(dialog.value, 0);
    dialog.setRange(1, 5);
    dialog.setValue(4);
    Child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(dialog.isAccepted) << "a cancelled dialog keeps no value";
    // The spin box holds 4 at this point, but value is filled only on OK and so is still 0.
    EXPECT_EQ(dialog.value, 0);
    // The cancelled dialog object is still alive with 4 in its spin box, so OK can now take that
    // number over.
    Child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(dialog.isAccepted);
    EXPECT_EQ(dialog.value, 4);
}

TEST(NumericEntryDialog, PagePrompt)
{
    struct Case
    {
        bool accept;
        QString typed;
        // Expected result, one less than the page shown: the untouched 1 gives 0 and a typed 3
        // gives 2. Cancel gives -1, which no page can have.
        int page;
    };
    // The text is selected, so what is typed replaces the 1.
    const Case cases[]
        = { { true, QString(), 0 }, { true, QStringLiteral("3"), 2 }, { false, QString(), -1 } };
    for (const Case& c : cases) {
        AnswerNextDialog(c.accept, c.typed);
        EXPECT_EQ(AskPdfPage(nullptr, 3), c.page) << c.typed.toStdString();
    }
}
