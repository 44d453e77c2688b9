#include "CoreGui/laser/Connection_LibUSB.h"
#include "CoreGui/laser/LibUsbBackend.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Attached devices and the calls made on them.
class FakeUsb : public LibUsbBackend
{
public:
    struct Device
    {
        quint16 vendor, product;
        int address;
        QByteArray serial;
        int handle = 0; // stand-in storage the handle points at
    };

    int Init() override
    {
        ++inits;
        return initResult;
    }
    void Exit() override { ++exits; }
    int GetDeviceList(QList<void*>& out) override
    {
        out.clear();
        // The list and the handles point into the vector itself, so devices must not be resized or
        // reassigned while a transport holds either.
        for (Device& d : devices)
            out.append(&d);
        ++listsOpen;
        return int(devices.size());
    }
    void FreeDeviceList() override { --listsOpen; }
    int GetDeviceDescriptor(void* device, quint16& vendor, quint16& product, quint8& serialIndex) override
    {
        const Device* d = static_cast<Device*>(device);
        vendor = d->vendor;
        product = d->product;
        serialIndex = 3;
        return 0;
    }
    int GetDeviceAddress(void* device) override { return static_cast<Device*>(device)->address; }
    int Open(void* device, void*& handle) override
    {
        ++opens;
        handle = &static_cast<Device*>(device)->handle;
        ++openHandles;
        return 0;
    }
    void Close(void*) override { --openHandles; }
    int GetStringDescriptorAscii(void* handle, quint8, QByteArray& out) override
    {
        out = DeviceOf(handle)->serial;
        return int(out.size());
    }
    // Reporting an active driver makes the transport go through the detach step, which the tests
    // count.
    int KernelDriverActive(void*, int) override { return 1; }
    int DetachKernelDriver(void*, int) override
    {
        ++detaches;
        return 0;
    }
    int ClaimInterface(void* handle, int) override
    {
        // Recorded before the result is returned, so a refused claim sets it too.
        claimed = DeviceOf(handle);
        return claimResult;
    }
    int ReleaseInterface(void*, int) override
    {
        ++releases;
        return 0;
    }
    int BulkTransfer(
        void*, quint8 endpoint, unsigned char* data, int length, int& transferred, unsigned int) override
    {
        // The top bit of a USB endpoint address gives the direction: set means device to host.
        if (endpoint & 0x80) {
            if (incoming.isEmpty()) {
                transferred = 0;
                return -7; // time-out
            }
            // Hands over at most length bytes and keeps the rest for the next read.
            transferred = std::min(length, int(incoming.size()));
            std::copy(incoming.begin(), incoming.begin() + transferred, data);
            incoming.remove(0, transferred);
            return 0;
        }
        writes.push_back(length);
        // The second write since the list was last cleared falls one byte short while still
        // returning 0, so only the transferred count reveals it.
        transferred = shortWrite && writes.size() == 2 ? length - 1 : length;
        return 0;
    }
    QString ErrorText(int code) override
    {
        return code == -7 ? QStringLiteral("Operation timed out") : QString();
    }

    // Finds the owner by comparing addresses of the handle members; null if the handle belongs to
    // no listed device.
    Device* DeviceOf(void* handle)
    {
        for (Device& d : devices)
            if (&d.handle == handle) return &d;
        return nullptr;
    }

    std::vector<Device> devices;
    int initResult = 0, claimResult = 0;
    // listsOpen and openHandles are balances that must return to zero; the others only count up.
    int inits = 0, exits = 0, listsOpen = 0, opens = 0, openHandles = 0, detaches = 0, releases = 0;
    Device* claimed = nullptr;
    std::vector<int> writes;
    bool shortWrite = false;
    QByteArray incoming;
};

// Vendor id in the upper 16 bits, product id in the lower: 0x1a867523.
constexpr quint32 Supported = 0x1a86u << 16 | 0x7523u;

} // namespace

TEST(UsbTransport, LibraryIsInitialisedOnceAndExitedWithTheLastTransport)
{
    FakeUsb usb;
    {
        Connection_LibUSB a(&usb);
        EXPECT_EQ(a.GetType(), ConnectionType_LibUSB);
        {
            Connection_LibUSB b(&usb);
            EXPECT_EQ(usb.inits, 1);
            EXPECT_EQ(Connection_LibUSB::LiveInstances(), 2);
        }
        EXPECT_EQ(usb.exits, 0);
    }
    EXPECT_EQ(usb.exits, 1);
    EXPECT_FALSE(Connection_LibUSB::LibraryInitialised());

    // Set before construction, since the library is initialised when the first live transport is
    // created.
    usb.initResult = -99;
    Connection_LibUSB failed(&usb);
    failed.supportedIds = { Supported };
    usb.devices = { { 0x1a86, 0x7523, 1, "A" } };
    failed.Connect();
    EXPECT_FALSE(failed.IsConnected());
    QStringList ports;
    EXPECT_FALSE(failed.ListPorts(ports));
}

TEST(UsbTransport, PortTextSelectsTheDevice)
{
    struct Case
    {
        const char* port;
        int claimedAddress; // -1: none
    } cases[] = {
        { "", 4 },
        { "<3|7>", 7 },
        { "<0|9>", -1 },
        { "SN-B", 7 },
        { "sn-b", -1 },
    };
    for (const Case& c : cases) {
        FakeUsb usb;
        usb.devices
            = { { 0x0403, 0x6001, 2, "SN-X" }, { 0x1a86, 0x7523, 4, "SN-A" }, { 0x1a86, 0x7523, 7, "SN-B" } };
        Connection_LibUSB link(&usb);
        link.supportedIds = { Supported };
        link.portText = QString::fromLatin1(c.port);
        EXPECT_EQ(link.Connect(100), c.claimedAddress >= 0) << c.port;
        EXPECT_EQ(usb.listsOpen, 0);
        if (c.claimedAddress >= 0) {
            ASSERT_NE(usb.claimed, nullptr);
            EXPECT_EQ(usb.claimed->address, c.claimedAddress) << c.port;
            EXPECT_EQ(link.vendorId, 0x1a86);
            EXPECT_EQ(usb.detaches, 1);
        }
        link.Close();
        EXPECT_FALSE(link.IsConnected());
        EXPECT_EQ(link.vendorId, 0);
        // Holds for the unmatched cases too: a handle opened during the search must be closed
        // again.
        EXPECT_EQ(usb.openHandles, 0) << c.port;
    }
}

TEST(UsbTransport, FailedClaimLeavesItUnconnected)
{
    FakeUsb usb;
    usb.devices = { { 0x1a86, 0x7523, 4, "A" } };
    usb.claimResult = -3;
    Connection_LibUSB link(&usb);
    link.supportedIds = { Supported };
    link.Connect();
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(usb.openHandles, 0);
}

TEST(UsbTransport, SendsInChunksAndStopsAtAShortWrite)
{
    FakeUsb usb;
    usb.devices = { { 0x1a86, 0x7523, 4, "A" } };
    Connection_LibUSB link(&usb);
    link.supportedIds = { Supported };
    EXPECT_EQ(link.Send("x", 1), 0); // not connected
    link.Connect();
    ASSERT_TRUE(link.IsConnected());
    const QByteArray data(10000, 'G');
    EXPECT_EQ(link.Send(data.constData(), int(data.size())), 10000);
    // 10000 bytes split as 4096 + 4096 + 1808.
    EXPECT_EQ(usb.writes, (std::vector<int> { 4096, 4096, 1808 }));

    usb.writes.clear();
    usb.shortWrite = true;
    // The second chunk moves 4095 of 4096 bytes, so sending stops before a third, and the result
    // counts just the first, complete chunk.
    EXPECT_EQ(link.Send(data.constData(), int(data.size())), 4096);
    EXPECT_EQ(usb.writes.size(), 2u);
}

TEST(UsbTransport, ReceiveAppendsOrReportsTimeOut)
{
    FakeUsb usb;
    usb.devices = { { 0x1a86, 0x7523, 4, "A" } };
    Connection_LibUSB link(&usb);
    link.supportedIds = { Supported };
    link.Connect();
    // Starts non-empty to show that received bytes are appended, not substituted.
    QByteArray into("<");
    EXPECT_FALSE(link.Receive(into));
    usb.incoming = "ok\r\n";
    EXPECT_TRUE(link.Receive(into));
    EXPECT_EQ(into, "<ok\r\n");
    QByteArray line;
    EXPECT_FALSE(link.ReadLine(line));
}

TEST(UsbTransport, ListsEveryMatchingEntry)
{
    FakeUsb usb;
    usb.devices = { { 0x0403, 0x6001, 2, "X" }, { 0x1a86, 0x7523, 9, "A" } };
    Connection_LibUSB link(&usb);
    // The repeated id is deliberate: entries follow device order, with one entry per matching id,
    // so the device at address 9 is listed twice.
    link.supportedIds = { Supported, 0x0403u << 16 | 0x6001u, Supported };
    QStringList ports;
    ASSERT_TRUE(link.ListPorts(ports));
    EXPECT_EQ(ports, (QStringList { "<0|2>", "<1|9>", "<1|9>" }));
    EXPECT_EQ(usb.listsOpen, 0);
}
