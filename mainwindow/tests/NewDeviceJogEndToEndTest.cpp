// A device made by hand in the device list (Create Manually: Custom G-code,
// serial, GRBL), connected through a typed port to the test controller on
// a pseudo-terminal, jogs at once by the steps its Move panel shows.
#include "mainwindow/tests/ControllerWindowFixture.h"

#include "CoreGui/laser/ConnectionTypeInfo.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "controls/EasyDistanceWidget.h"
#include "core/AppContext.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCControlWidget.h"
#include "machine/widgets/CNCJogWidget.h"
#include "machine/widgets/JobControlWidget.h"
#include "mainwindow/machine/JobControlLink.h"
#include "ui/device/widgets/DevicesDialog.h"
#include "ui/device/widgets/NewDeviceWizard.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

class NewDeviceJogEndToEnd : public ControllerWindowFixture
{
protected:
    // The base class is constructed before the member answers, so its constructor may keep a
    // reference to it but must not use the object yet.
    NewDeviceJogEndToEnd()
        : ControllerWindowFixture(answers)
    {
    }
    void SetUp() override
    {
        ControllerWindowFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked before going on.
        if (HasFatalFailure()) return;
        // Starting from an empty list makes the wizard's device the only one, which the size
        // checks and first() in the test rely on.
        theApp.preferences->DeviceList.clear();
        theApp.preferences->DefaultDevice = 0;
    }
    // Devices > Create Manually, walked as a user does: the custom device,
    // a serial link, a work area, the flavour as offered (GRBL), Finish.
    static int WalkWizard(NewDeviceWizard& wizard)
    {
        wizard.show();
        wizard.next();
        auto* links = wizard.findChild<QListWidget*>(QStringLiteral("lw_Comms"));
        // ASSERT macros need a function returning void, so this one pairs EXPECT with an early
        // return of Rejected.
        EXPECT_NE(links, nullptr);
        if (!links) return QDialog::Rejected;
        // The label is looked up by type instead of being spelled out here, and the exact match
        // has to find one entry only.
        const QList<QListWidgetItem*> serial
            = links->findItems(FindConnectionType(ConnectionType_Serial)->label, Qt::MatchExactly);
        EXPECT_EQ(serial.size(), 1);
        if (serial.size() != 1) return QDialog::Rejected;
        links->setCurrentItem(serial.first());
        wizard.next();
        // The test controller's travel ($130, $131): no size question follows.
        wizard.findChild<QDoubleSpinBox*>(QStringLiteral("sbSizeX"))->setValue(200);
        wizard.findChild<QDoubleSpinBox*>(QStringLiteral("sbSizeY"))->setValue(200);
        wizard.next();
        auto* flavor = wizard.findChild<QComboBox*>(QStringLiteral("cmbFlavor"));
        // The flavour is only checked, not chosen; -1 makes the check fail when the combo box is
        // missing.
        EXPECT_EQ(flavor ? flavor->currentData().toInt() : -1, int(Flavor_Grbl));
        wizard.next();
        // Called directly in place of a click on Finish; result() below then holds the outcome.
        wizard.accept();
        return wizard.result();
    }
    // The line of the jog written since the given count of lines.
    QByteArray JogSince(int before) const
    {
        // Lines before the given count are skipped: with before at 12 the search begins at the
        // thirteenth line. An empty result means no jog has arrived yet, which is what the caller
        // polls on.
        const QList<QByteArray> lines = fake.Lines();
        for (qsizetype i = before; i < lines.size(); ++i)
            if (lines[i].startsWith("$J=")) return lines[i];
        return QByteArray();
    }

    DefaultAnswers answers;
};

// The word of an axis in a jog line, as a number.
double Word(const QByteArray& line, char axis)
{
    // For 'X' the pattern becomes X(-?[0-9.]+), so a line such as "$J=G91X-10F800" gives -10 for X
    // and 800 for F. A missing word gives NaN, which fails every EXPECT_NEAR.
    const QRegularExpression word(QStringLiteral("%1(-?[0-9.]+)").arg(QLatin1Char(axis)));
    const QRegularExpressionMatch m = word.match(QString::fromLatin1(line));
    return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
}

TEST_F(NewDeviceJogEndToEnd, ANewDeviceJogsAtOnceByTheStepsItsFieldsShow)
{
    const QString pty = fake.OpenPty();
    ASSERT_FALSE(pty.isEmpty());
    window->resize(1400, 860);
    window->show();
    // The wait for port->isVisible() further down can only succeed in a window that is shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    {
        DevicesDialog devices(window.get());
        // The click on the add button runs WalkWizard in place of a person at the wizard, and the
        // new device is in the working list when it returns.
        devices.runWizard = &WalkWizard;
        devices.findChild<QPushButton*>(QStringLiteral("pbAddNew"))->click();
        ASSERT_EQ(devices.WorkingList().size(), 1);
        EXPECT_FALSE(devices.WorkingList().first()->Settings.contains(QStringLiteral("MoveJogDistance")))
            << "a new device has saved no jog values";
        // Accepting carries the working list into the preferences. The device pointer is therefore
        // taken from there afterwards, as it is compared with currentDevice.
        devices.accept();
    }
    ASSERT_EQ(theApp.preferences->DeviceList.size(), 1);
    UserDeviceDef* device = theApp.preferences->DeviceList.first();

    // The port typed into the job panel's port list.
    window->Machine().JobControl().SelectStartupDevice();
    auto* port = window->jobControlDock()->findChild<QComboBox*>(QStringLiteral("cbSerialPort"));
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(WaitFor([&] { return theApp.currentDevice == device && port->isVisible(); }, 5000));
    port->lineEdit()->setText(pty);
    // Return commits the typed path, as a user would; setting the text is not enough to stand for
    // that.
    QTest::keyClick(port->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor(
        [&] {
            // The protocol is read afresh on each poll, as it can still be null. Waiting for the
            // answer, the "$I" query and the Idle state lets the start-up exchange finish before
            // the first jog.
            Protocol* p = theApp.protocol;
            return p && p->IsConnected() && p->ControllerAnswered() && !p->IsBusy()
                && fake.CountLines("$I") > 0 && fake.State() == "Idle";
        },
        10000))
        << fake.Lines().join(" | ").toStdString();

    // The Move tab, opened.
    CNCControlDock* move = window->findChild<CNCControlDock*>();
    ASSERT_NE(move, nullptr);
    move->show();
    move->raise();
    CNCJogWidget* jog = move->controlWidget()->jogWidget();
    // Read from the fields once, so the jogs are compared with what the panel shows and not with a
    // constant.
    const double xyShown = jog->xyDistance()->spinBox()->value();
    const double zShown = jog->zDistance()->spinBox()->value();
    EXPECT_DOUBLE_EQ(xyShown, 10.0) << "the device's own step";
    EXPECT_DOUBLE_EQ(zShown, 10.0);

    const struct
    {
        // One negative and one positive button, so a lost sign shows: X has to be -10 and Z 10.
        const char* button;
        char axis;
        double word;
    } cases[] = {
        { "pbJogXNeg", 'X', -xyShown },
        { "pbJogZPos", 'Z', zShown },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto* button = jog->findChild<QPushButton*>(QLatin1String(c.button));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(WaitFor([&] { return button->isEnabled() && !theApp.protocol->IsBusy(); }, 3000));
        // Taken before the click, or the Z pass would find the jog line of the X pass.
        const int before = fake.LineCount();
        button->click();
        ASSERT_TRUE(WaitFor([&] { return !JogSince(before).isEmpty(); }, 3000))
            << fake.Lines().join(" | ").toStdString();
        const QByteArray line = JogSince(before);
        // The distance has to match closely, the feed only to 0.5, because 13.333 * 60 is 799.98
        // and 4.1666 * 60 is 249.996.
        EXPECT_NEAR(Word(line, c.axis), c.word, 1e-6) << line.constData();
        // The device's own jog speed, 13.333 and 4.1666 mm/s, in mm/min.
        EXPECT_NEAR(Word(line, 'F'), c.axis == 'Z' ? 250.0 : 800.0, 0.5) << line.constData();
        // The next jog starts only after this move has ended.
        ASSERT_TRUE(WaitFor([&] { return fake.State() == "Idle"; }, 3000));
    }
    // The controller's reports bring the moves to the read-outs.
    EXPECT_TRUE(WaitFor(
        [] {
            // Both differences near zero mean that X stands at -10 and Z at 10, each moved by its
            // own jog alone.
            const AxisPosition at = theApp.toolModel.state().GetPosition(OT_MACHINE);
            return std::abs(at.x.value + 10.0f) < 0.01f && std::abs(at.z.value - 10.0f) < 0.01f;
        },
        3000))
        << fake.Lines().join(" | ").toStdString();
    // A message box on the way would have left its title here, even though it was answered
    // automatically.
    EXPECT_TRUE(answers.titles.isEmpty()) << answers.titles.join(" | ").toStdString();

    // The picture is saved only when the variable names a folder; otherwise the test ends without
    // the extra wait.
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QTest::qWait(300);
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("new-device-jog-window.png"))));
    }
}

} // namespace
