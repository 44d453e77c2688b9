#include "ui/device/widgets/USBDeviceFinderWizard.h"

#include "ui_USBDeviceFinderWizard.h"

#include "ui/device/widgets/WizardPictures.h"

#include <QTimerEvent>

QString USBDeviceFinderWizard::usbDeviceRoot = QStringLiteral("/sys/bus/usb/devices");

namespace {

// Serial chips whose port only appears once the kernel has their driver.
struct DriverRow
{
    quint16 vendor;
    quint16 product;
    const char* message;
    const char* module;
};
const DriverRow DriverRows[] = {
    { 0x1D50, 0x6015,
        QT_TRANSLATE_NOOP("USBDeviceFinderWizard",
            "The connected device uses Smoothieware firmware, but you appear to be missing a driver.\n"),
        "cdc_acm" },
    { 0x1A86, 0x7523,
        QT_TRANSLATE_NOOP("USBDeviceFinderWizard",
            "The connected device uses a CH340 USB connection, but you appear to be missing a driver.\n"),
        "ch341" },
    { 0x0483, 0x5740,
        QT_TRANSLATE_NOOP("USBDeviceFinderWizard",
            "The connected device uses an STM32 chip, but you appear to be missing a driver.\n"),
        "cdc_acm" },
    { 0x0403, 0x6001,
        QT_TRANSLATE_NOOP("USBDeviceFinderWizard",
            "The connected device uses an FTDI USB chip, but you appear to be missing a driver.\n"),
        "ftdi_sio" },
};

struct ControllerRow
{
    quint16 vendor;
    quint16 product;
    const char* message;
};
const ControllerRow ControllerRows[] = {
    { 0x1A86, 0x5512,
        QT_TRANSLATE_NOOP("USBDeviceFinderWizard",
            "The connected device is an M2 Nano controller, and is not supported by Quenmark.") },
    { 0x1FC9, 0x0083,
        QT_TRANSLATE_NOOP("USBDeviceFinderWizard", "The connected device is a Trocen controller") },
    { 0x1FC9, 0x0085,
        QT_TRANSLATE_NOOP("USBDeviceFinderWizard", "The connected device is a Trocen controller") },
    { 0x1FC9, 0x201E,
        QT_TRANSLATE_NOOP("USBDeviceFinderWizard", "The connected device is a TopWisdom controller") },
    { 0x9588, 0x9899,
        QT_TRANSLATE_NOOP("USBDeviceFinderWizard", "The connected device is an EZCad2 BJJCZ controller") },
    { 0x9588, 0x9990,
        QT_TRANSLATE_NOOP("USBDeviceFinderWizard", "The connected device is an EZCad2 BJJCZ controller") },
    { 0x9588, 0x9979,
        QT_TRANSLATE_NOOP("USBDeviceFinderWizard", "The connected device is an EZCad3 BJJCZ controller") },
};

} // namespace

USBDeviceFinderWizard::USBDeviceFinderWizard(QWidget* parent)
    : QWizard(parent)
    , ui(std::make_unique<Ui::USBDeviceFinderWizard>())
{
    ui->setupUi(this);
    setPixmap(QWizard::BackgroundPixmap, WizardPictures::Backdrop());
    setButtonText(QWizard::NextButton, tr("Next", "go to the next page"));
    // On this system a missing driver is a kernel module, not a download.
    ui->pbOpenDriver->hide();
}

USBDeviceFinderWizard::~USBDeviceFinderWizard()
{
    StopPolling();
}

QList<UsbSerialPortInfo> USBDeviceFinderWizard::Present()
{
    QList<UsbSerialPortInfo> list;
    FindUsbSerialPorts(list, usbDeviceRoot);
    return list;
}

void USBDeviceFinderWizard::StopPolling()
{
    if (timerId != 0) killTimer(timerId);
    timerId = 0;
}

void USBDeviceFinderWizard::on_USBDeviceFinderWizard_currentIdChanged(int id)
{
    switch (id) {
    case 0:
        StopPolling();
        break;
    case 1:
        devicesBefore = Present();
        StopPolling();
        timerId = startTimer(PollMs, Qt::CoarseTimer);
        break;
    case 2:
        if (devicesAfter.isEmpty()) devicesAfter = Present();
        StopPolling();
        ShowFindings();
        break;
    default:
        break;
    }
}

void USBDeviceFinderWizard::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timerId || timerId == 0 || currentId() != 1) {
        QWizard::timerEvent(event);
        return;
    }
    devicesAfter = Present();
    if (NewDeviceIndex(devicesBefore, devicesAfter) != -1) next();
}

int USBDeviceFinderWizard::NewDeviceIndex(
    const QList<UsbSerialPortInfo>& before, const QList<UsbSerialPortInfo>& after)
{
    if (after.size() == before.size() || after.isEmpty()) return -1;
    int index = -1;
    for (qsizetype i = 0; i < after.size(); ++i) {
        if (!before.contains(after[i])) index = int(i);
    }
    return index;
}

QString USBDeviceFinderWizard::Findings(const UsbSerialPortInfo* device)
{
    if (!device)
        return tr("No new devices were discovered.") + QLatin1Char('\n')
            + QStringLiteral("Be sure that the USB connection is secure and try again.");
    QString text
        = tr("Vendor Id:") + QLatin1Char(' ') + QString::number(device->vendorId) + QLatin1Char('\n');
    text += tr("Product Id:") + QLatin1Char(' ') + QString::number(device->productId) + QLatin1Char('\n');
    if (!device->portName.isEmpty()) {
        text += tr("Serial port:") + QLatin1Char(' ') + QString::fromLatin1(device->portName)
            + QLatin1Char('\n');
    } else {
        for (const DriverRow& row : DriverRows) {
            if (row.vendor == device->vendorId && row.product == device->productId) {
                text += tr(row.message);
                text += tr("The kernel module it needs is %1.").arg(QString::fromLatin1(row.module))
                    + QLatin1Char('\n');
                break;
            }
        }
    }
    for (const ControllerRow& row : ControllerRows) {
        if (row.vendor == device->vendorId && row.product == device->productId) {
            text += tr(row.message);
            break;
        }
    }
    return text;
}

void USBDeviceFinderWizard::ShowFindings()
{
    const int index = NewDeviceIndex(devicesBefore, devicesAfter);
    ui->teText->setPlainText(Findings(index < 0 ? nullptr : &devicesAfter[index]));
}
