/*
 * Asks questions through the installed callback and answers them from a timer, since the box
 * blocks the test in its own event loop until a button is clicked.
 */
#include "CoreGui/laser/widgets/ProtocolMessageBoxes.h"

#include "CoreGui/laser/Protocol_GCode_Custom.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Answers the next message box with the given button and records its default.
void AnswerNextBox(
    QMessageBox::StandardButton answer, QMessageBox::StandardButton* shownDefault, QString* title)
{
    auto* timer = new QTimer;
    // The pointers are captured by value because this function has returned by the time the timer
    // fires. Until a modal box is up, each tick does nothing and the next one tries again.
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        timer->stop();
        timer->deleteLater();
        *shownDefault = box->standardButton(box->defaultButton());
        *title = box->windowTitle();
        box->button(answer)->click();
    });
    timer->start(5);
}

} // namespace

TEST(ProtocolMessageBoxes, QuestionsGoToAMessageBoxWithNoAsDefault)
{
    Protocol_GCode_Custom protocol(1);
    UseMessageBoxes(protocol, nullptr);
    ASSERT_TRUE(protocol.askYesNo);
    for (QMessageBox::StandardButton answer : { QMessageBox::Yes, QMessageBox::No }) {
        QMessageBox::StandardButton shownDefault = QMessageBox::NoButton;
        QString title;
        // Has to be armed before the question, which does not return until the box closes.
        AnswerNextBox(answer, &shownDefault, &title);
        EXPECT_EQ(protocol.askYesNo("Coordinate out of bounds", "Sure?"), answer == QMessageBox::Yes);
        EXPECT_EQ(shownDefault, QMessageBox::No);
        EXPECT_EQ(title, "Coordinate out of bounds");
    }
}
