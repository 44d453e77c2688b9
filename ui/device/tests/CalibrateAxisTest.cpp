// The axis calibration: its arithmetic, and the dialog over a protocol that
// supplies an axis map and records what is written.

#include "ui/device/widgets/CalibrateAxis.h"
#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "ui/device/AxisCalibration.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class AxisProtocol : public Protocol_Dummy
{
public:
    bool CalibrationIsDistancePerStep() override { return perStep; }
    bool WriteFirmwareSettings(const FirmwareSettingValues& in) override
    {
        writes.append(in);
        return true;
    }
    bool perStep = false;
    QList<FirmwareSettingValues> writes;
};

TEST(AxisCalibration, StepValuesAndStartingDistances)
{
    EXPECT_NEAR(CalibratedStepValue(80, 200, 190, false), 84.2105263, 1e-6);
    EXPECT_NEAR(CalibratedStepValue(0.0125, 200, 190, true), 0.011875, 1e-9);
    EXPECT_EQ(CalibratedStepValue(80, 100, 100, false), 80);
    EXPECT_EQ(FormatStepValue(84.2105263), "84.2105");
    const struct
    {
        const char* axis;
        int units;
        double distance;
    } cases[] = { { "Z", 0, 25 }, { "Z", 1, 25 }, { "X", 0, 200 }, { "A", 1, 200 }, { "z", 0, 200 },
        { "Z", 2, 1 }, { "Y", 2, 8 }, { "Z", 3, 1 } };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultCalibrationDistance(c.axis, c.units), c.distance) << c.axis << " units " << c.units;
}

class CalibrateAxisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theApp.preferences = &prefs;
        prefs.SetDefaultUnits(0);
        CalibrateAxis::lastAxis = QStringLiteral("X");
        CalibrateAxis::requestedDistances.clear();
    }
    void TearDown() override
    {
        dialog.reset();
        theApp.preferences = nullptr;
        CalibrateAxis::lastAxis = QStringLiteral("X");
        CalibrateAxis::requestedDistances.clear();
    }
    void Open(Protocol* with) { dialog = std::make_unique<CalibrateAxis>(values, axes, labels, with); }
    void Open() { Open(&protocol); }
    template<class T> T* Child(const char* name) const { return dialog->findChild<T*>(name); }
    void Measure(double requested, double actual)
    {
        Child<QDoubleSpinBox>("dsReqDist")->setValue(requested);
        Child<QDoubleSpinBox>("dsActDist")->setValue(actual);
    }
    void Choose(const char* axis)
    {
        auto* box = Child<QComboBox>("cbAxis");
        box->setCurrentIndex(box->findText(axis));
    }
    QStringList Queue() const
    {
        QStringList out;
        auto* list = Child<QListWidget>("listChanges");
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    Preferences prefs;
    AxisProtocol protocol;
    QMap<int, QVariant> values { { 100, 80.0 }, { 101, 80.0 }, { 102, 400.0 } };
    QMap<QString, quint16> axes { { "X", 100 }, { "Y", 101 }, { "Z", 102 } };
    QMap<QString, QString> labels { { "X", "X steps/mm" }, { "Y", "Y steps/mm" } };
    std::unique_ptr<CalibrateAxis> dialog;
};

TEST_F(CalibrateAxisTest, AMeasuredMoveQueuesTheCorrectedValue)
{
    Open();
    EXPECT_EQ(Child<QComboBox>("cbAxis")->count(), 3);
    EXPECT_EQ(Child<QLabel>("lblCurStepsHeader")->text(), "Current X steps/mm");
    EXPECT_EQ(Child<QLabel>("lblNewStepsHeader")->text(), "New X steps/mm");
    Measure(200, 190);
    EXPECT_EQ(Child<QLabel>("lblCurSteps")->text(), "80");
    EXPECT_EQ(Child<QLabel>("lblNewSteps")->text(), "84.2105");
    EXPECT_EQ(Queue(), QStringList { "X: 80 -> 84.2105" });
    EXPECT_TRUE(Child<QPushButton>("pbWrite")->isEnabled());

    Measure(150, 150);
    EXPECT_EQ(Queue(), QStringList { "No Current Calibration Changes" });
    EXPECT_FALSE(Child<QPushButton>("pbWrite")->isEnabled());
}

TEST_F(CalibrateAxisTest, DistancesPerStepShrinkWhenTheAxisFellShort)
{
    protocol.perStep = true;
    values[100] = 0.0125;
    Open();
    Measure(200, 190);
    EXPECT_EQ(Child<QLabel>("lblNewSteps")->text(), "0.011875");
}

TEST_F(CalibrateAxisTest, StartingDistancesFollowTheUnitsAndTheRememberedOnes)
{
    const struct
    {
        int units;
        const char* axis;
        double requested;
    } cases[] = { { 0, "X", 200 }, { 0, "Z", 25 }, { 1, "Y", 200 }, { 2, "X", 8 }, { 2, "Z", 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.axis) + " units " + std::to_string(c.units));
        prefs.SetDefaultUnits(c.units);
        CalibrateAxis::requestedDistances.clear();
        CalibrateAxis::lastAxis = c.axis;
        Open();
        EXPECT_EQ(Child<QComboBox>("cbAxis")->currentText(), c.axis);
        EXPECT_EQ(Child<QDoubleSpinBox>("dsReqDist")->value(), c.requested);
        EXPECT_EQ(Child<QDoubleSpinBox>("dsActDist")->value(), c.requested) << "nothing measured yet";
        EXPECT_EQ(Queue(), QStringList { "No Current Calibration Changes" });
    }
}

TEST_F(CalibrateAxisTest, SwitchingAxesKeepsEachAxisQueueAndWriteHandsOverOneMap)
{
    Open();
    Measure(200, 190);
    Choose("Y");
    EXPECT_EQ(Child<QDoubleSpinBox>("dsActDist")->value(), 200) << "Y starts afresh";
    EXPECT_EQ(Child<QLabel>("lblCurStepsHeader")->text(), "Current Y steps/mm");
    Choose("Z");
    EXPECT_EQ(Child<QLabel>("lblCurStepsHeader")->text(), "Current") << "no label: the bare word";
    Measure(25, 24);
    Choose("X");
    EXPECT_EQ(Child<QDoubleSpinBox>("dsReqDist")->value(), 200);
    EXPECT_EQ(Child<QDoubleSpinBox>("dsActDist")->value(), 190);
    EXPECT_EQ(Queue(), (QStringList { "X: 80 -> 84.2105", "Z: 400 -> 416.667" }));

    Child<QPushButton>("pbWrite")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(protocol.writes.size(), 1);
    const FirmwareSettingValues& written = protocol.writes[0];
    EXPECT_EQ(written.keys(), (QList<int> { 100, 102 })) << "Y did not change";
    EXPECT_NEAR(written.value(100).toDouble(), 84.2105263, 1e-6);
    EXPECT_NEAR(written.value(102).toDouble(), 416.6666667, 1e-6);
    EXPECT_EQ(written.value(100).typeId(), QMetaType::Double);
    EXPECT_EQ(CalibrateAxis::lastAxis, "X");
}

TEST_F(CalibrateAxisTest, CancelWritesNothingButTheRunRemembersTheAxisAndDistances)
{
    Open();
    Choose("Y");
    Measure(120, 118);
    Child<QPushButton>("pbCancel")->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(protocol.writes.isEmpty());

    Open();
    EXPECT_EQ(Child<QComboBox>("cbAxis")->currentText(), "Y");
    EXPECT_EQ(Child<QDoubleSpinBox>("dsReqDist")->value(), 120);
    EXPECT_EQ(Child<QDoubleSpinBox>("dsActDist")->value(), 120) << "the measurement is not remembered";
}

TEST_F(CalibrateAxisTest, AMissingSettingNeverShowsAsChangedAndNoProtocolRejects)
{
    values.remove(101);
    Open();
    Choose("Y");
    Measure(200, 100);
    EXPECT_EQ(Child<QLabel>("lblCurSteps")->text(), "0");
    EXPECT_EQ(Queue(), QStringList { "No Current Calibration Changes" });

    Open(nullptr);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(Child<QComboBox>("cbAxis")->count(), 0) << "nothing loaded";
    EXPECT_EQ(dialog->exec(), QDialog::Rejected) << "a modal run ends at once";
}

} // namespace

namespace {

// A look at the form under a real display: QM_SCREENSHOT_DIR names the folder.
TEST_F(CalibrateAxisTest, Screenshot)
{
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    Open();
    Measure(200, 190);
    Choose("Z");
    Measure(25, 24.5);
    dialog->show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog->grab().save(folder + "/calibrate-axis.png"));
}

} // namespace
