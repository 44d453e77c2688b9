/*
 * Checks that a ReadoutSlot takes over a label's place in a layout and keeps text changes of equal
 * size away from the rest of the window. The fixture builds a window with the slot in place, lets
 * the layout come to rest and then counts the layout requests that reach the window. The tests
 * change or hide the label, or delete the slot, and compare geometry, visibility and that count.
 */
#include "controls/ReadoutSlot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace {

// Counts the layout requests a window gets: each one lays it all out again.
class LayoutRequests : public QObject
{
public:
    int count = 0;

protected:
    // Passes the event on after counting; returning true would keep it from the window and stop
    // the layout.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest) ++count;
        return QObject::eventFilter(watched, event);
    }
};

// A window with a read-out between two other labels, as the panels have.
class ReadoutInWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Position"), &window));
        readout = new QLabel(QStringLiteral("X: 10.00"), &window);
        readout->setObjectName(QStringLiteral("readout"));
        readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(readout);
        layout->addWidget(new QLabel(QStringLiteral("mm"), &window));
        slot = new ReadoutSlot(readout, &window);
        window.show();
        settle();
        // Installed after settle(), so requests from building and showing the window are not
        // counted.
        window.installEventFilter(&requests);
    }

    // Layout requests are posted events, and handling one may post another, so a single pass might
    // stop short of the final geometry.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    QWidget window;
    QLabel* readout = nullptr;
    ReadoutSlot* slot = nullptr;
    // Declared after window and so destroyed first; Qt then drops the event filter by itself.
    LayoutRequests requests;
};

TEST_F(ReadoutInWindow, TakesTheLabelsPlace)
{
    EXPECT_EQ(readout->parentWidget(), slot);
    // Index 1 is the label's old place between "Position" and "mm"; -1 below means the layout no
    // longer holds the label itself.
    EXPECT_EQ(window.layout()->indexOf(slot), 1);
    EXPECT_EQ(window.layout()->indexOf(readout), -1);
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("readout")), readout);
    EXPECT_EQ(readout->geometry(), slot->rect());
    EXPECT_GE(slot->width(), readout->sizeHint().width());
    EXPECT_EQ(slot->sizePolicy(), readout->sizePolicy());
}

TEST_F(ReadoutInWindow, ANewTextOfTheSameSizeLaysOutNothingElse)
{
    const QRect before = slot->geometry();
    readout->setText(QStringLiteral("X: 10.01"));
    settle();
    EXPECT_EQ(readout->text(), QStringLiteral("X: 10.01"));
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(slot->geometry(), before);
}

TEST_F(ReadoutInWindow, ALongerTextGetsTheRoomItNeeds)
{
    readout->setText(QStringLiteral("X: -12345.67 (out of range)"));
    settle();
    EXPECT_GE(requests.count, 1);
    EXPECT_GE(slot->width(), readout->sizeHint().width());
    EXPECT_EQ(readout->geometry(), slot->rect());
}

TEST_F(ReadoutInWindow, AHiddenLabelShownAgainIsUpToDate)
{
    readout->hide();
    settle();
    EXPECT_TRUE(slot->isHidden());
    readout->setText(QStringLiteral("X: -12345.67 (out of range)"));
    readout->show();
    settle();
    EXPECT_TRUE(slot->isVisible());
    EXPECT_TRUE(readout->isVisible());
    EXPECT_EQ(readout->text(), QStringLiteral("X: -12345.67 (out of range)"));
    EXPECT_GE(slot->width(), readout->sizeHint().width());
}

TEST(ReadoutSlot, AnExplicitlyHiddenLabelKeepsItsPlaceHidden)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("1:00"), &window);
    layout->addWidget(label);
    // Hidden before the slot exists, so the slot has to take this state from the label when it is
    // made.
    label->hide();
    auto* slot = new ReadoutSlot(label, &window);
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(slot->isHidden());
    label->show();
    // No events are processed after label->show(), so the slot must follow within that call.
    EXPECT_TRUE(slot->isVisible());
    EXPECT_TRUE(label->isVisible());
}

TEST(ReadoutSlot, GoesWithTheLabel)
{
    QWidget window;
    auto* label = new QLabel(QStringLiteral("0:00"), &window);
    QPointer<ReadoutSlot> slot = new ReadoutSlot(label, &window);
    EXPECT_EQ(slot->label(), label);
    delete slot.data();
    EXPECT_TRUE(slot.isNull());
    // findChildren() searches all levels, so an empty result means the label was deleted with the
    // slot and not handed back to the window.
    EXPECT_TRUE(window.findChildren<QLabel*>().isEmpty());
}

} // namespace
