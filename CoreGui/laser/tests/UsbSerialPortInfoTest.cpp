#include "CoreGui/laser/UsbSerialPortInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
void WriteFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}
} // namespace

TEST(UsbSerialPorts, DevicesWithIdsAndTheirPorts)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString r = tmp.path();
    // A CH340 converter, an ACM board, a hub without a port and an interface folder.
    WriteFile(r + "/1-1/idVendor", "1a86\n");
    WriteFile(r + "/1-1/idProduct", "7523\n");
    QDir().mkpath(r + "/1-1/1-1:1.0/ttyUSB0");
    WriteFile(r + "/1-2/idVendor", "2341\n");
    WriteFile(r + "/1-2/idProduct", "0043\n");
    QDir().mkpath(r + "/1-2/1-2:1.0/tty/ttyACM0");
    WriteFile(r + "/usb1/idVendor", "1d6b\n");
    WriteFile(r + "/usb1/idProduct", "0002\n");
    QDir().mkpath(r + "/1-1:1.0");
    // In the kernel's tree a hub's folder holds the folders of its devices.
    WriteFile(r + "/usb1/1-9/idVendor", "0403\n");
    QDir().mkpath(r + "/usb1/1-9/1-9:1.0/ttyUSB7");
    QList<UsbSerialPortInfo> list;
    ASSERT_TRUE(FindUsbSerialPorts(list, r));
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].vendorId, 0x1A86);
    EXPECT_EQ(list[0].productId, 0x7523);
    EXPECT_EQ(list[0].portName, "ttyUSB0");
    EXPECT_EQ(list[1].portName, "ttyACM0");
    EXPECT_EQ(list[2].vendorId, 0x1D6B);
    EXPECT_TRUE(list[2].portName.isEmpty()); // not the port of the device before it
    QList<UsbSerialPortInfo> again;
    ASSERT_TRUE(FindUsbSerialPorts(again, r));
    EXPECT_EQ(again, list);
    EXPECT_FALSE(FindUsbSerialPorts(again, r + "/missing"));
    EXPECT_TRUE(again.isEmpty());
}
