// The serial discovery wizard and the USB finder, on scripted scans and a
// made-up USB device tree.
#include "CoreGui/laser/ConnectionTypeInfo.h"
#include "ui/device/SerialPortScan.h"
#include "ui/device/widgets/DeviceDiscoveryWizard.h"
#include "ui/device/widgets/USBDeviceFinderWizard.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The controller name is "GRBL" whatever the display name says, and the DSP and galvo flags keep
// their defaults, so a test that needs them sets them afterwards.
DiscoveredDevice Record(
    const char* display, float w, float h, const char* port, int baud, bool supported = true)
{
    DiscoveredDevice d;
    d.controllerName = QStringLiteral("GRBL");
    d.displayName = QString::fromLatin1(display);
    d.workWidth = w;
    d.workHeight = h;
    d.portName = QString::fromLatin1(port);
    d.baudRate = baud;
    d.supported = supported;
    return d;
}

// Runs the wizard's scans on the given records instead of the serial ports.
class DiscoveryWizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterConnectionTypes();
        // Runs for each scan the wizard starts, which is why the counter sits here. The lambda
        // writes to this fixture, so the hook must be cleared before the fixture goes.
        DeviceDiscoveryWizard::configureScan = [this](SerialPortScan& scan) {
            ++scans;
            scan.listPorts = [] { return QList<SerialPortCandidate>(); };
            scan.excludedPorts = [] { return QStringList(); };
            // Waiting between probes is pointless without hardware and would only slow the tests
            // down.
            scan.sleep = [](int) {};
            scan.setRange = [this](int lo, int hi) { range = { lo, hi }; };
            auto setValue = scan.setValue;
            // The wizard's own function is kept and called after recording, so the wizard still
            // receives each progress value. Calling scan.setValue inside the lambda instead would
            // make it call itself without end.
            scan.setValue = [this, setValue](int v) {
                values.append(v);
                setValue(v);
            };
            // The records stand for what the probes of one scan append.
            scan.listPorts = [this] {
                // Makes one port per record, named after the record's index. The records are read
                // when the scan runs, so a test can change them between two scans.
                QList<SerialPortCandidate> ports;
                for (int i = 0; i < records.size(); ++i) {
                    SerialPortCandidate p;
                    p.name = QStringLiteral("ttyUSB%1").arg(i);
                    ports.append(p);
                }
                return ports;
            };
            scan.probe = [this](QList<DiscoveredDevice>& found, const QString& port, ProbeKind, int) {
                // Cuts the six letters of "ttyUSB" to get back the index: "ttyUSB1" gives 1 and so
                // records[1]. The record's own portName plays no part, so a record may claim
                // ttyACM0 and still be found. Probe kind and baud rate are ignored.
                found.append(records[port.mid(6).toInt()]);
                return true;
            };
        };
    }
    void TearDown() override { DeviceDiscoveryWizard::configureScan = nullptr; }

    QTreeWidget* Tree(DeviceDiscoveryWizard& w) { return w.findChild<QTreeWidget*>("tvDevices"); }
    QString Status(DeviceDiscoveryWizard& w) { return w.findChild<QLabel*>("lblStatus")->text(); }
    bool FinishEnabled(DeviceDiscoveryWizard& w) { return w.button(QWizard::FinishButton)->isEnabled(); }

    // The order matters: it sets the port names and the order of the rows in the wizard's tree.
    QList<DiscoveredDevice> records;
    int scans = 0;
    std::pair<int, int> range;
    QList<int> values;
};

} // namespace

TEST(DiscoveryRows, RowTextsOfARecord)
{
    RegisterConnectionTypes();
    struct Case
    {
        DiscoveredDevice device;
        QStringList texts;
    };
    // The width 299.9 is expected as 299mm, so sizes are cut and not rounded. A baud rate of 0
    // leaves out the baud part, and in the records below an empty port leaves out the "at" part.
    DiscoveredDevice smoothie = Record("Smoothieware", 299.9f, 200, "ttyACM0", 0);
    DiscoveredDevice dsp = Record("Ruida", 600, 400, "", 115200);
    dsp.isDsp = true;
    DiscoveredDevice galvo = Record("Galvo", 110, 110, "", 0);
    galvo.isGalvo = true;
    // A copy of the galvo record with only the support flag cleared: "(Not Supported)" must win
    // over "(Galvo)".
    DiscoveredDevice unsupported = galvo;
    unsupported.supported = false;
    const Case cases[] = {
        { Record("Ortur LM2", 400, 430, "ttyUSB0", 115200),
            { "Ortur LM2 (400mm x 430mm) at ttyUSB0 115200 baud", "(G-code)", "Serial/USB" } },
        { smoothie, { "Smoothieware (299mm x 200mm) at ttyACM0", "(G-code)", "Serial/USB" } },
        { dsp, { "Ruida (600mm x 400mm) 115200 baud", "(DSP)", "Serial/USB" } },
        { galvo, { "Galvo (110mm x 110mm)", "(Galvo)", "Serial/USB" } },
        { unsupported, { "Galvo (110mm x 110mm)", "(Not Supported)", "Serial/USB" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceDiscoveryWizard::RowTexts(c.device), c.texts);
}

TEST_F(DiscoveryWizardTest, ListsWhatTheScanFoundAndKeepsTheChoice)
{
    records = { Record("Ortur LM2", 400, 430, "ttyUSB0", 115200),
        Record("Smoothieware", 300, 200, "ttyACM0", 0) };
    DeviceDiscoveryWizard wizard;
    EXPECT_EQ(wizard.windowTitle(), QString("Device Discovery Wizard"));
    wizard.show();
    EXPECT_EQ(scans, 0) << "the first page does not scan";
    // The scan runs inside next(), so its results can be checked right away without waiting for
    // events.
    wizard.next();
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(range, std::make_pair(0, 8));
    // Two ports give a range of 0 to 8, while the recorded values stop at 3. Reaching the end of
    // the range is not part of what a scan promises.
    EXPECT_EQ(values, (QList<int> { 0, 0, 1, 2, 3 }));
    QTreeWidget* tree = Tree(wizard);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->headerItem()->text(0), QString("Device info"));
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QString("Ortur LM2 (400mm x 430mm) at ttyUSB0 115200 baud"));
    // The first row is selected without the user's help, so Finish is usable as soon as something
    // supported was found.
    EXPECT_TRUE(tree->topLevelItem(0)->isSelected());
    EXPECT_EQ(wizard.buttonText(QWizard::FinishButton), QString("Add Device"));
    EXPECT_TRUE(FinishEnabled(wizard));

    // Finish depends on the selection and not just on a filled list, so it goes off when no row is
    // chosen.
    tree->clearSelection();
    EXPECT_FALSE(FinishEnabled(wizard));
    tree->topLevelItem(1)->setSelected(true);
    // Takes over the row selected at this moment, here the second, and not the one selected at
    // first.
    wizard.accept();
    EXPECT_EQ(wizard.SelectedDevice().displayName, QString("Smoothieware"));
    EXPECT_EQ(wizard.SelectedDevice().portName, QString("ttyACM0"));
}

TEST_F(DiscoveryWizardTest, AnUnsupportedRowCannotBeAdded)
{
    // The unsupported record comes first on purpose: it is the row selected on arrival, so its
    // message and the disabled Finish button must appear without a click.
    records
        = { Record("Nano", 300, 200, "ttyUSB0", 115200, false), Record("GRBL", 300, 200, "ttyUSB1", 115200) };
    DeviceDiscoveryWizard wizard;
    wizard.show();
    wizard.next();
    EXPECT_EQ(Status(wizard), QString("The selected device is not currently supported by Quenmark."));
    EXPECT_FALSE(FinishEnabled(wizard));
    QTreeWidget* tree = Tree(wizard);
    // Clearing first makes sure that only the supported row is selected afterwards, whatever
    // selection mode the tree uses.
    tree->clearSelection();
    tree->topLevelItem(1)->setSelected(true);
    EXPECT_TRUE(Status(wizard).isEmpty());
    EXPECT_TRUE(FinishEnabled(wizard));
}

TEST_F(DiscoveryWizardTest, NothingFoundKeepsFinishOffAndBackAndNextScanAfresh)
{
    DeviceDiscoveryWizard wizard;
    wizard.show();
    wizard.next();
    EXPECT_EQ(Tree(wizard)->topLevelItemCount(), 0);
    EXPECT_FALSE(FinishEnabled(wizard));
    // Accepting with no row leaves the chosen record as it was.
    wizard.accept();
    EXPECT_TRUE(wizard.SelectedDevice().displayName.isEmpty());
    // 115200 is the baud rate of a record nobody filled in, so together with the empty name it
    // shows that accept() copied nothing.
    EXPECT_EQ(wizard.SelectedDevice().baudRate, 115200);

    DeviceDiscoveryWizard again;
    again.show();
    again.next();
    // Added after the second wizard's first scan came up empty. Only a new scan can find this
    // record, so one row after back() and next() proves that the page scans on each entry.
    records = { Record("GRBL", 300, 200, "ttyUSB0", 115200) };
    again.back();
    again.next();
    // One scan by the first wizard and two by this one.
    EXPECT_EQ(scans, 3);
    EXPECT_EQ(Tree(again)->topLevelItemCount(), 1);
    EXPECT_EQ(again.Devices().size(), 1);
    EXPECT_TRUE(FinishEnabled(again));
}

namespace {

// A made-up USB device tree in the kernel's form.
class UsbTree
{
public:
    // The root is static, so the tree must exist before a wizard looks for devices. Declaring it
    // before the wizard also means the wizard is destroyed before the root is put back.
    UsbTree() { USBDeviceFinderWizard::usbDeviceRoot = dir.path(); }
    ~UsbTree() { USBDeviceFinderWizard::usbDeviceRoot = QStringLiteral("/sys/bus/usb/devices"); }
    // Add("1-1", ..., "ttyUSB0") makes 1-1/idVendor, 1-1/idProduct and the directory
    // 1-1/1-1:1.0/ttyUSB0. Leaving out the port stands for a device that no serial driver has
    // claimed. The ids are hexadecimal text without a prefix.
    void Add(const QString& node, const char* vendor, const char* product, const char* port = nullptr)
    {
        Write(node + "/idVendor", vendor);
        Write(node + "/idProduct", product);
        if (port) QDir().mkpath(dir.path() + "/" + node + "/" + node + ":1.0/" + port);
    }
    void Remove(const QString& node) { QDir(dir.path() + "/" + node).removeRecursively(); }

private:
    void Write(const QString& path, const char* text)
    {
        QDir().mkpath(QFileInfo(dir.path() + "/" + path).path());
        QFile f(dir.path() + "/" + path);
        // A failed ASSERT leaves only this function, so the test is marked as failed but goes on
        // with an incomplete tree.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir dir;
};

UsbSerialPortInfo Usb(quint16 vendor, quint16 product, const char* path, const char* port = "")
{
    // The struct's order is port, path, product, vendor, while the arguments start with the
    // vendor. Both ids are quint16, so swapping them would compile without complaint.
    return { QByteArray(port), QByteArray(path), product, vendor };
}

QString Text(USBDeviceFinderWizard& w)
{
    return w.findChild<QTextEdit*>("teText")->toPlainText();
}

} // namespace

TEST(UsbFinder, APluggedInDeviceMovesOnByItself)
{
    UsbTree tree;
    // Plugged in before the wizard reaches its waiting page, so it belongs to the known devices
    // and must not be reported.
    tree.Add("usb1", "1d6b", "0002");
    USBDeviceFinderWizard wizard;
    wizard.show();
    wizard.next();
    ASSERT_EQ(wizard.currentId(), 1);
    // Checks that two polls of an unchanged tree move nothing on.
    QTest::qWait(2 * USBDeviceFinderWizard::PollMs);
    EXPECT_EQ(wizard.currentId(), 1) << "nothing new yet";
    tree.Add("1-1", "1a86", "7523", "ttyUSB0");
    // Keeps events running so that the wizard can poll, and returns as soon as page 2 is reached.
    // The ten seconds are only an upper limit for slow machines.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizard.currentId() == 2; }, 10000));
    // The ids are read as hexadecimal and shown as decimal: 1a86 is 6790 and 7523 is 29987.
    EXPECT_EQ(Text(wizard), QString("Vendor Id: 6790\nProduct Id: 29987\nSerial port: ttyUSB0\n"));
    // isVisibleTo() asks whether the button would show along with the wizard. With a serial port
    // present there is no driver to offer.
    EXPECT_FALSE(wizard.findChild<QPushButton*>("pbOpenDriver")->isVisibleTo(&wizard));
}

TEST(UsbFinder, NextBeforeAnyPollListsTheDevicesOnce)
{
    UsbTree tree;
    USBDeviceFinderWizard wizard;
    wizard.show();
    wizard.next();
    // No events run between this and the next() below, so no poll can have seen the device. The
    // wizard has to look for itself when the user moves on.
    tree.Add("1-2", "1a86", "5512");
    wizard.next();
    EXPECT_EQ(wizard.currentId(), 2);
    EXPECT_EQ(Text(wizard),
        QString("Vendor Id: 6790\nProduct Id: 21778\n"
                "The connected device is an M2 Nano controller, and is not supported by Quenmark."));
}

TEST(UsbFinder, WhichDeviceIsNew)
{
    const UsbSerialPortInfo a = Usb(0x1A86, 0x7523, "/d/1-1", "ttyUSB0");
    const UsbSerialPortInfo b = Usb(0x0403, 0x6001, "/d/1-2");
    const UsbSerialPortInfo c = Usb(0x2341, 0x0043, "/d/1-3", "ttyACM0");
    struct Case
    {
        const char* name;
        QList<UsbSerialPortInfo> before, after;
        // An index into "after", or -1 if nothing counts as new.
        int index;
    };
    // Swapping b for c gives -1 although c is new, because the number of devices did not grow.
    // From {a} to {b, a, c} both 0 and 2 are new and the last one wins. In the final row ids and
    // path match, but the different port makes it a new entry.
    const Case cases[] = {
        { "one plugged in", { a }, { a, b }, 1 },
        { "a swap with equal counts", { a, b }, { a, c }, -1 },
        { "several: the last", { a }, { b, a, c }, 2 },
        { "one unplugged", { a, b }, { a }, -1 },
        { "none left", { a }, {}, -1 },
        { "the same device on another port", { a }, { a, Usb(0x1A86, 0x7523, "/d/1-1", "ttyUSB1") }, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(USBDeviceFinderWizard::NewDeviceIndex(c.before, c.after), c.index) << c.name;
}

TEST(UsbFinder, Findings)
{
    struct Case
    {
        UsbSerialPortInfo device;
        QString text;
    };
    // Without a port the known serial chips get the hint about a missing driver; with one, the
    // same ids yield only the port line. The M2 Nano text does not depend on this and appears even
    // when a port exists.
    const Case cases[] = {
        { Usb(0x1D50, 0x6015, "/d"),
            "Vendor Id: 7504\nProduct Id: 24597\n"
            "The connected device uses Smoothieware firmware, but you appear to be missing a driver.\n"
            "The kernel module it needs is cdc_acm.\n" },
        { Usb(0x1A86, 0x7523, "/d"),
            "Vendor Id: 6790\nProduct Id: 29987\n"
            "The connected device uses a CH340 USB connection, but you appear to be missing a driver.\n"
            "The kernel module it needs is ch341.\n" },
        { Usb(0x0403, 0x6001, "/d"),
            "Vendor Id: 1027\nProduct Id: 24577\n"
            "The connected device uses an FTDI USB chip, but you appear to be missing a driver.\n"
            "The kernel module it needs is ftdi_sio.\n" },
        // With its port the chip has its driver.
        { Usb(0x1D50, 0x6015, "/d", "ttyACM0"),
            "Vendor Id: 7504\nProduct Id: 24597\nSerial port: ttyACM0\n" },
        { Usb(0x1A86, 0x5512, "/d", "ttyUSB0"),
            "Vendor Id: 6790\nProduct Id: 21778\nSerial port: ttyUSB0\n"
            "The connected device is an M2 Nano controller, and is not supported by Quenmark." },
        { Usb(0x9588, 0x9979, "/d"),
            "Vendor Id: 38280\nProduct Id: 39289\n"
            "The connected device is an EZCad3 BJJCZ controller" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(USBDeviceFinderWizard::Findings(&c.device), c.text);
    // Null stands for "no new device", the case a NewDeviceIndex of -1 describes.
    EXPECT_EQ(USBDeviceFinderWizard::Findings(nullptr),
        QString("No new devices were discovered.\nBe sure that the USB connection is secure and try again."));
}

TEST(UsbFinder, NoNewDeviceSaysSo)
{
    UsbTree tree;
    tree.Add("1-1", "1a86", "7523", "ttyUSB0");
    USBDeviceFinderWizard wizard;
    wizard.show();
    wizard.next();
    // The device was known when the waiting page opened and is gone before the user moves on. The
    // count falls from one to none, so the last page must report nothing new instead of the device
    // it saw earlier.
    tree.Remove("1-1");
    wizard.next();
    EXPECT_EQ(Text(wizard),
        QString("No new devices were discovered.\nBe sure that the USB connection is secure and try again."));
}
