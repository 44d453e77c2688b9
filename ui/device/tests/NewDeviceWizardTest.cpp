// The new-device wizard: its page order, the vendor list, and a custom device
// built page by page (name, units, connection, flavour, summary).
#include "ui/device/widgets/NewDeviceWizard.h"
#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/ConnectionTypeInfo.h"
#include "CoreGui/laser/CustomGCodeDefinition.h"
#include "CoreGui/laser/DeviceProfileBinding.h"
#include "CoreGui/laser/DeviceProtocol.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/GCodeTemplateEngine.h"
#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "controls/KXLineEdit.h"
#include "controls/StatusWidget.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "net/bundles/BundleImport.h"
#include "net/bundles/ZipAction.h"
#include "net/bundles/ZipActionModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

template<typename T> T* Child(const QWidget& parent, const char* name)
{
    T* widget = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

bool NextEnabled(const QWizard& wizard)
{
    return wizard.button(QWizard::NextButton)->isEnabled();
}

// Selects the row with the text in a list of the wizard.
void Pick(QWizard& wizard, const char* list, const QString& text)
{
    auto* view = Child<QListWidget>(wizard, list);
    const QList<QListWidgetItem*> found = view->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    view->setCurrentItem(found.first());
}

QString Label(int connectionType)
{
    const ConnectionTypeInfo* info = FindConnectionType(connectionType);
    return info ? info->label : QString();
}

UserDeviceDef CustomDevice(int connectionType)
{
    UserDeviceDef device;
    device.Name = QStringLiteral("Custom GCode");
    device.DisplayName = QStringLiteral("Shop Router");
    device.ConnectionType = connectionType;
    device.GUID = QStringLiteral("abcdefghij");
    device.Width = 600.0f;
    device.Height = 400.0f;
    return device;
}

FlavorProfileSettings FlavorDefaults(int flavorId)
{
    GCodeTemplateEngine engine;
    const CustomGCodeDefinition definition(&engine);
    return definition.GetProfileSettings(flavorId);
}

class NewDeviceWizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = theApp.preferences;
        theApp.preferences = &prefs;
        savedUnits = theApp.designUnits.type;
        theApp.designUnits.SetType(1);
    }
    void TearDown() override
    {
        theApp.preferences = saved;
        theApp.designUnits.SetType(savedUnits);
    }

    // A preset wizard shown on page 1, walked on to the page.
    std::unique_ptr<NewDeviceWizard> PresetAt(const UserDeviceDef& device, int page)
    {
        auto wizard = std::make_unique<NewDeviceWizard>();
        wizard->SetDevice(device);
        wizard->show();
        while (wizard->currentId() != page && wizard->currentId() != -1) {
            const int before = wizard->currentId();
            wizard->next();
            if (wizard->currentId() == before) break;
        }
        EXPECT_EQ(wizard->currentId(), page);
        return wizard;
    }

    Preferences prefs;
    Preferences* saved = nullptr;
    int savedUnits = 0;
};

} // namespace

TEST(NewDeviceWizardPages, OrderFollowsTheConnection)
{
    const struct
    {
        int page;
        int connection;
        int next;
    } rows[] = {
        { 0, ConnectionType_TCP, 1 },
        { 1, ConnectionType_None, 3 },
        { 1, ConnectionType_Serial, 3 },
        { 1, ConnectionType_TCP, 2 },
        { 1, ConnectionType_UDP, 2 },
        { 1, 99, 2 }, // unregistered: asks for an address
        { 2, ConnectionType_Serial, 3 },
        { 3, ConnectionType_TCP, 5 },
        { 5, ConnectionType_None, 6 },
        { 6, ConnectionType_None, -1 },
    };
    for (const auto& row : rows)
        EXPECT_EQ(NewDeviceWizard::PageAfter(row.page, row.connection), row.next)
            << "page " << row.page << " connection " << row.connection;
}

TEST_F(NewDeviceWizardTest, DeviceListOffersCustomFirstThenTheVendorsByName)
{
    NewDeviceWizard wizard;
    wizard.show();
    ASSERT_EQ(wizard.currentId(), 0);
    auto* list = Child<QListWidget>(wizard, "lwDevices");
    ASSERT_EQ(list->count(), 12);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Custom GCode"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("AvidCNC"));
    EXPECT_EQ(list->item(11)->text(), QStringLiteral("Vevor"));
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toString(), QStringLiteral("AvidCNC.qnzip"));
    EXPECT_TRUE(list->item(0)->isSelected());
    EXPECT_TRUE(NextEnabled(wizard));
    EXPECT_EQ(Child<QLabel>(wizard, "lblTip")->text(), QStringLiteral("Create a custom device from scratch"));
    for (int row = 1; row < list->count(); ++row)
        EXPECT_FALSE(list->item(row)->icon().isNull()) << row;

    list->clearSelection();
    EXPECT_FALSE(NextEnabled(wizard));
}

// Each maker's bundle opens with its device offered for import: a new
// device, checked, never an error.
TEST_F(NewDeviceWizardTest, EveryVendorBundleOffersItsDeviceCheckedForImport)
{
    InstallDeviceProfileServices();
    NewDeviceWizard wizard; // makes the bundles' resources available
    const QDir folder(NewDeviceWizard::VendorFolder());
    const QStringList files = folder.entryList({ QStringLiteral("*.qnzip") }, QDir::Files);
    ASSERT_EQ(files.size(), 11);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        BundleImport import(folder.filePath(file), true, false, nullptr);
        ASSERT_TRUE(import.ParseBundleManifest());
        int devices = 0;
        import.Model().Root().Visit([&](ZipAction* item) {
            if (item->value(QStringLiteral("action")).toString() != QLatin1String("import-device")) return;
        ++devices;
        EXPECT_EQ(item->value(QStringLiteral("status")).toString(), QStringLiteral("merge"));
        EXPECT_TRUE(item->isTrue(QStringLiteral("checked")));
        EXPECT_TRUE(import.Model().IndexOf(item, 3).data().toString().isEmpty());
    });
    EXPECT_EQ(devices, 1);
}
}

TEST_F(NewDeviceWizardTest, PickingABundleClosesAcceptedWithItsFileName)
{
    NewDeviceWizard wizard;
    wizard.show();
    Pick(wizard, "lwDevices", QStringLiteral("V1 Engineering"));
    wizard.next();
    EXPECT_EQ(wizard.currentId(), 0) << "no further page is shown";
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizard.result() == QDialog::Accepted; }, 10000));
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.VendorProfile(), QStringLiteral("V1 Engineering.qnzip"));
    EXPECT_TRUE(wizard.GetDevice().GUID.isEmpty());
}

TEST_F(NewDeviceWizardTest, CustomDeviceKeepsItsLengthsInMillimetres)
{
    NewDeviceWizard wizard;
    wizard.show();
    wizard.next();
    ASSERT_EQ(wizard.currentId(), 1);
    EXPECT_TRUE(wizard.button(QWizard::BackButton)->isEnabled());
    Pick(wizard, "lw_Comms", Label(ConnectionType_Serial));
    wizard.next();
    ASSERT_EQ(wizard.currentId(), 3);

    auto* name = Child<QLineEdit>(wizard, "leDevName");
    auto* x = Child<QDoubleSpinBox>(wizard, "sbSizeX");
    auto* y = Child<QDoubleSpinBox>(wizard, "sbSizeY");
    EXPECT_EQ(name->text(), QStringLiteral("Custom GCode"));
    EXPECT_FALSE(NextEnabled(wizard)) << "a new device has no work area yet";
    x->setValue(600);
    y->setValue(400);
    EXPECT_TRUE(NextEnabled(wizard));
    name->clear();
    EXPECT_FALSE(NextEnabled(wizard));
    QTest::keyClicks(name, "Garage");
    EXPECT_TRUE(NextEnabled(wizard));

    ASSERT_TRUE(Child<QRadioButton>(wizard, "rbMetric")->isChecked());
    Child<QRadioButton>(wizard, "rbImperial")->click();
    EXPECT_DOUBLE_EQ(x->value(), 23.62);
    EXPECT_EQ(x->decimals(), 2);
    UnitInfo inches;
    inches.SetType(3);
    EXPECT_EQ(Child<QLabel>(wizard, "lblXUnit")->text(), inches.abbreviation);
    Child<QRadioButton>(wizard, "rbMetric")->click();
    EXPECT_DOUBLE_EQ(x->value(), 600.0);
    EXPECT_EQ(x->decimals(), 0);
    Child<QRadioButton>(wizard, "rbImperial")->click();

    wizard.next();
    ASSERT_EQ(wizard.currentId(), 5);
    wizard.next();
    ASSERT_EQ(wizard.currentId(), 6);
    EXPECT_EQ(Child<QLabel>(wizard, "lblSummaryHeader")->text(),
        QStringLiteral("That's it - you're done.  Here's a summary:"));
    EXPECT_EQ(Child<QLabel>(wizard, "lblSummary")->text(),
        QStringLiteral("24%1 x 16%1, origin at rear right").arg(inches.abbreviation));
    EXPECT_EQ(wizard.buttonText(QWizard::FinishButton), QStringLiteral("Finish"));
    wizard.accept();

    const UserDeviceDef device = wizard.GetDevice();
    EXPECT_EQ(device.DisplayName, QStringLiteral("Garage"));
    EXPECT_FLOAT_EQ(device.Width, 600.0f);
    EXPECT_FLOAT_EQ(device.Height, 400.0f);
    EXPECT_EQ(device.ConnectionType, int(ConnectionType_Serial));
    int units = 0;
    EXPECT_TRUE(ReadJsonInt(device.Settings, QLatin1StringView("Units"), units));
    EXPECT_EQ(units, 3);
    EXPECT_EQ(device.GUID.size(), 10) << "a device built here gets its own identifier";
    EXPECT_FALSE(wizard.NeedsAdditionalSetup());
    EXPECT_TRUE(wizard.VendorProfile().isEmpty());
}

TEST_F(NewDeviceWizardTest, TheDefaultNameStaysUnlessTyped)
{
    NewDeviceWizard wizard;
    wizard.show();
    wizard.next();
    wizard.next();
    ASSERT_EQ(wizard.currentId(), 3);
    Child<QDoubleSpinBox>(wizard, "sbSizeX")->setValue(300);
    Child<QDoubleSpinBox>(wizard, "sbSizeY")->setValue(300);
    wizard.next();
    wizard.next();
    wizard.accept();
    EXPECT_EQ(wizard.GetDevice().DisplayName, QStringLiteral("Custom GCode"));
    EXPECT_EQ(wizard.GetDevice().ConnectionType, int(ConnectionType_None)) << "None is offered first";
}

TEST_F(NewDeviceWizardTest, EnteringTheDeviceListAgainStartsAFreshDevice)
{
    NewDeviceWizard wizard;
    wizard.show();
    wizard.next();
    Pick(wizard, "lw_Comms", Label(ConnectionType_TCP));
    wizard.next();
    ASSERT_EQ(wizard.currentId(), 2);
    wizard.back();
    wizard.back();
    ASSERT_EQ(wizard.currentId(), 0);
    EXPECT_EQ(wizard.GetDevice().ConnectionType, int(ConnectionType_None));
    wizard.next();
    const QList<QListWidgetItem*> selected = Child<QListWidget>(wizard, "lw_Comms")->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first()->text(), Label(ConnectionType_None));
}

TEST_F(NewDeviceWizardTest, PresetDeviceStartsOnTheConnectionPageWithoutBack)
{
    auto wizard = PresetAt(CustomDevice(ConnectionType_Serial), 1);
    EXPECT_FALSE(wizard->button(QWizard::BackButton)->isEnabled());
    const QList<QListWidgetItem*> selected = Child<QListWidget>(*wizard, "lw_Comms")->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first()->text(), Label(ConnectionType_Serial));
    wizard->next();
    EXPECT_EQ(Child<QLineEdit>(*wizard, "leDevName")->text(), QStringLiteral("Shop Router"));
    EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>(*wizard, "sbSizeX")->value(), 600.0);
    wizard->next();
    wizard->next();
    wizard->accept();
    EXPECT_EQ(wizard->GetDevice().GUID, QStringLiteral("abcdefghij"))
        << "an edited device keeps its identifier";
}

TEST_F(NewDeviceWizardTest, AddressIsStoredWhenConfirmedAndRefusedWhenInvalid)
{
    auto wizard = PresetAt(CustomDevice(ConnectionType_TCP), 2);
    auto* address = Child<KXLineEdit>(*wizard, "tbAddress");
    auto* status = Child<StatusWidget>(*wizard, "addressStatWidget");
    EXPECT_TRUE(address->text().isEmpty());
    EXPECT_FALSE(NextEnabled(*wizard));
    EXPECT_FALSE(status->isVisible());

    QTest::keyClicks(address, "router..local");
    EXPECT_FALSE(NextEnabled(*wizard));
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->textLabel()->text(), QStringLiteral("Invalid IP Address/Hostname"));
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_TRUE(wizard->GetDevice().Info.isEmpty()) << "a refused address is not stored";
    EXPECT_EQ(wizard->currentId(), 2);
    wizard->button(QWizard::NextButton)->click();
    EXPECT_EQ(wizard->currentId(), 2);

    address->clear();
    QTest::keyClicks(address, "192.168.1.20");
    EXPECT_TRUE(NextEnabled(*wizard));
    EXPECT_FALSE(status->isVisible());
    EXPECT_TRUE(wizard->GetDevice().Info.isEmpty()) << "typing alone stores nothing";
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_EQ(wizard->GetDevice().Info, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(wizard->currentId(), 3) << "Enter also goes on";
}

TEST_F(NewDeviceWizardTest, NetworkConnectionsUseThePortAndNotTheSerialSettings)
{
    const struct
    {
        const char* name;
        int connection;
        int storedPort; // 0: none stored
        bool network;
        int shownPort;
    } rows[] = {
        { "TCP", ConnectionType_TCP, 0, true, 23 },
        { "TCP with a port", ConnectionType_TCP, 8080, true, 8080 },
        { "serial", ConnectionType_Serial, 0, false, 23 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        UserDeviceDef device = CustomDevice(row.connection);
        device.Info = QStringLiteral("10.0.0.5");
        if (row.storedPort) WriteJsonInt(device.Settings, QLatin1StringView("NetworkPort"), row.storedPort);
        auto wizard = PresetAt(device, 5);
        EXPECT_EQ(Child<QCheckBox>(*wizard, "cbEnableDTR")->isEnabled(), !row.network);
        EXPECT_EQ(Child<QComboBox>(*wizard, "cbBaudRate")->isEnabled(), !row.network);
        EXPECT_EQ(Child<QSpinBox>(*wizard, "sbNetworkPort")->isEnabled(), row.network);
        EXPECT_EQ(Child<QSpinBox>(*wizard, "sbNetworkPort")->value(), row.shownPort);
        EXPECT_TRUE(Child<QWidget>(*wizard, "tabFlavorBasic")->isEnabled());
    }
}

TEST_F(NewDeviceWizardTest, NoConnectionMeansNoCommunication)
{
    UserDeviceDef device = CustomDevice(ConnectionType_None);
    WriteJsonBool(device.Settings, QLatin1StringView("AllowComms"), true);
    auto wizard = PresetAt(device, 5);
    auto* tabs = Child<QTabWidget>(*wizard, "tabFlavorSettings");
    EXPECT_FALSE(Child<QWidget>(*wizard, "tabFlavorBasic")->isEnabled());
    EXPECT_EQ(tabs->currentWidget(), Child<QWidget>(*wizard, "tabFlavorAdv"));
    EXPECT_FALSE(Child<QGroupBox>(*wizard, "grpComms")->isChecked());
    EXPECT_GT(Child<QWidget>(*wizard, "scrlAdvOptionsContainer")->findChildren<QWidget*>().size(), 0)
        << "the advanced options are built";
    wizard->next();
    bool allow = true;
    EXPECT_TRUE(ReadJsonBool(wizard->GetDevice().Settings, QLatin1StringView("AllowComms"), allow));
    EXPECT_FALSE(allow);
}

TEST_F(NewDeviceWizardTest, FlavourPageStoresAndResetsTheCommunicationValues)
{
    UserDeviceDef device = CustomDevice(ConnectionType_Serial);
    WriteJsonInt(device.Settings, QLatin1StringView("BaudRate"), 9600);
    auto wizard = PresetAt(device, 5);
    auto* baud = Child<QComboBox>(*wizard, "cbBaudRate");
    auto* flavor = Child<QComboBox>(*wizard, "cmbFlavor");
    auto* buffer = Child<QSpinBox>(*wizard, "sbTargetBuffer");
    EXPECT_EQ(baud->currentText(), QStringLiteral("9,600"));
    ASSERT_GT(flavor->count(), 1);
    EXPECT_EQ(flavor->currentData().toInt(), int(Flavor_Grbl));

    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QApplication::processEvents();
        EXPECT_TRUE(wizard->grab().save(QDir(folder).filePath("NewDeviceWizardFlavor.png")));
    }

    // Another flavour keeps the stored baud rate and shows its own defaults
    // for the rest.
    const int other = flavor->findData(int(Flavor_Smoothie));
    ASSERT_GE(other, 0);
    flavor->setCurrentIndex(other);
    EXPECT_EQ(baud->currentText(), QStringLiteral("9,600"));
    EXPECT_EQ(buffer->value(), std::max(64, FlavorDefaults(Flavor_Smoothie).TargetBufferSize));

    // Reset shows the selected flavour's defaults.
    baud->setCurrentIndex(baud->findText(QStringLiteral("2,000,000")));
    Child<QPushButton>(*wizard, "pbResetFlavorValues")->click();
    EXPECT_EQ(flavor->currentData().toInt(), int(Flavor_Smoothie));
    const FlavorProfileSettings defaults = FlavorDefaults(Flavor_Smoothie);
    const int defaultBaud = baud->findText(QLocale(QLocale::English).toString(defaults.BaudRate));
    if (defaultBaud >= 0) {
        EXPECT_EQ(baud->currentIndex(), defaultBaud);
    }
    EXPECT_EQ(Child<QCheckBox>(*wizard, "cbHardwareFlow")->isChecked(), defaults.UseHardwareFlow);
    EXPECT_FALSE(wizard->GetDevice().Settings.contains(QStringLiteral("BaudRate")));

    baud->setCurrentIndex(baud->findText(QStringLiteral("2,000,000")));
    wizard->next();
    const QJsonObject stored = wizard->GetDevice().Settings;
    int rate = 0;
    EXPECT_TRUE(ReadJsonInt(stored, QLatin1StringView("BaudRate"), rate));
    EXPECT_EQ(rate, 2000000);
    QString key;
    EXPECT_TRUE(ReadJsonString(stored, QLatin1StringView("GCodeFlavor"), key));
    EXPECT_EQ(key, GCodeFlavorKey(Flavor_Smoothie));
}

TEST_F(NewDeviceWizardTest, VacuumWithoutBlocksAsksForMoreSetup)
{
    UserDeviceDef device = CustomDevice(ConnectionType_Serial);
    WriteJsonBool(device.Settings, QLatin1StringView("HasVacuum"), true);
    auto wizard = PresetAt(device, 6);
    EXPECT_EQ(Child<QLabel>(*wizard, "lblSummaryHeader")->text(),
        QStringLiteral("Additional feature setup required:"));
    EXPECT_EQ(wizard->buttonText(QWizard::FinishButton), QStringLiteral("Continue"));
    auto* warnings = Child<QListWidget>(*wizard, "lwWarnings");
    ASSERT_EQ(warnings->count(), 1);

    UserDeviceDef probe = device;
    std::unique_ptr<Protocol> protocol(CreateProtocol(&probe));
    ASSERT_NE(protocol, nullptr);
    QString label;
    for (const ProtocolOption& option : protocol->GetOptionTable())
        if (option.Name == QLatin1String("HasVacuum")) label = option.Label;
    ASSERT_FALSE(label.isEmpty());
    EXPECT_TRUE(warnings->item(0)->text().endsWith(label)) << warnings->item(0)->text().toStdString();
    EXPECT_TRUE(warnings->item(0)->toolTip().startsWith("The following G-code blocks invalid or empty: "));
    wizard->accept();
    EXPECT_TRUE(wizard->NeedsAdditionalSetup());
}

namespace {

// A wizard whose contents ask for less width than the floor and more height.
class TallWizard : public NewDeviceWizard
{
public:
    QSize hint { 500, 700 };
    QSize sizeHint() const override { return hint; }
};

} // namespace

TEST_F(NewDeviceWizardTest, OpensAtLeast640By480)
{
    const struct
    {
        QSize hint, opened;
    } cases[] = {
        { { 500, 700 }, { 640, 700 } },
        { { 800, 300 }, { 800, 480 } },
        { { 700, 520 }, { 700, 520 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hint.width() << " x " << c.hint.height());
        TallWizard wizard;
        wizard.hint = c.hint;
        wizard.show();
        EXPECT_EQ(wizard.size(), c.opened);
    }
}

// Refreshing the name and size page sets the unit buttons to the device's own
// units; a unit slot reached while that happens must not store the half-drawn
// page (the lengths would be read back in the wrong scale).
TEST_F(NewDeviceWizardTest, UnitSlotWaitsWhileThePageRefreshes)
{
    UserDeviceDef device = CustomDevice(ConnectionType_Serial);
    WriteJsonInt(device.Settings, QLatin1StringView("Units"), 3);
    NewDeviceWizard wizard;
    wizard.SetDevice(device);
    int slotCalls = 0;
    QObject::connect(Child<QRadioButton>(wizard, "rbImperial"), &QRadioButton::toggled, &wizard, [&](bool) {
        ++slotCalls;
        QMetaObject::invokeMethod(&wizard, "UpdateUnits", Q_ARG(int, 0));
    });
    wizard.show();
    while (wizard.currentId() != 3 && wizard.currentId() != -1) {
        const int before = wizard.currentId();
        wizard.next();
        if (wizard.currentId() == before) break;
    }
    ASSERT_EQ(wizard.currentId(), 3);
    ASSERT_GE(slotCalls, 1) << "the refresh switched the unit buttons";

    EXPECT_TRUE(Child<QRadioButton>(wizard, "rbImperial")->isChecked());
    EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>(wizard, "sbSizeX")->value(), 23.62);
    EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>(wizard, "sbSizeY")->value(), 15.75);
    wizard.next();
    wizard.next();
    ASSERT_EQ(wizard.currentId(), 6);
    wizard.accept();
    EXPECT_FLOAT_EQ(wizard.GetDevice().Width, 600.0f);
    EXPECT_FLOAT_EQ(wizard.GetDevice().Height, 400.0f);
}

// The zero-point widget of the settings page writes its ignore box into the
// device being built, so the choice reaches the finished profile.
TEST_F(NewDeviceWizardTest, IgnoringTheZeroPointDetectionReachesTheDevice)
{
    UserDeviceDef device = CustomDevice(ConnectionType_Serial);
    device.Settings.insert(QStringLiteral("DeviceOriginDetected"), true);
    auto wizard = PresetAt(device, 3);
    Child<QCheckBox>(*wizard, "cbIgnoreAutodetect")->click();
    wizard->next();
    wizard->next();
    ASSERT_EQ(wizard->currentId(), 6);
    wizard->accept();
    bool disabled = false;
    bool detected = true;
    EXPECT_TRUE(
        ReadJsonBool(wizard->GetDevice().Settings, QLatin1StringView("DisableOriginDetection"), disabled));
    EXPECT_TRUE(
        ReadJsonBool(wizard->GetDevice().Settings, QLatin1StringView("DeviceOriginDetected"), detected));
    EXPECT_TRUE(disabled);
    EXPECT_FALSE(detected);
}
