/*
 * Finds a supported USB device, claims its interface 0 and moves bytes over two bulk endpoints.
 * All library calls go through a backend, which the first live instance initialises and the last
 * one shuts down. Connect walks the device list, picks a match by ids and port text, and leaves
 * the handle null on failure; sending and receiving then do nothing. An open handle therefore
 * always means a claimed interface once Connect has returned.
 */
#include "CoreGui/laser/Connection_LibUSB.h"

#include "CoreGui/laser/LibUsbBackend.h"

#include <QDebug>

#include <algorithm>

namespace {

// Touched only from the GUI thread, which creates and destroys transports.
int liveInstances = 0;
// Set by the first instance's Init and checked before the device list is asked for or the library
// is shut down.
bool libraryReady = false;
// Largest single bulk write: 10000 bytes go out as 4096, 4096 and 1808.
constexpr int ChunkSize = 4096;

} // namespace

int Connection_LibUSB::LiveInstances()
{
    return liveInstances;
}

bool Connection_LibUSB::LibraryInitialised()
{
    return libraryReady;
}

// A null backend selects the system one. The backend is kept by reference and must outlive the
// transport. After a failed Init, another attempt comes only once no instance is left.
Connection_LibUSB::Connection_LibUSB(LibUsbBackend* backend)
    : usb(backend ? *backend : SystemLibUsb())
{
    if (liveInstances == 0) {
        const int rc = usb.Init();
        if (rc < 0) qWarning() << "LibUSB_Init failed:" << rc << usb.ErrorText(rc);
        libraryReady = rc >= 0;
    }
    ++liveInstances;
}

Connection_LibUSB::~Connection_LibUSB()
{
    // The handle must be closed while the library is still up, so this comes before Exit.
    Close();
    if (--liveInstances == 0 && libraryReady) {
        usb.Exit();
        libraryReady = false;
    }
}

void Connection_LibUSB::LogError(const char* text, int code)
{
    qWarning() << text << code;
    qWarning().noquote() << "  " + usb.ErrorText(code);
}

// Does nothing without a handle, so it may be called repeatedly. The interface is released first
// because that needs the open handle.
void Connection_LibUSB::Close()
{
    if (!handle) return;
    usb.ReleaseInterface(handle, 0);
    usb.Close(handle);
    handle = nullptr;
    vendorId = productId = 0;
}

// The time-out is not used; an open link is kept as it is, whereas the other Connect closes and
// reopens it.
bool Connection_LibUSB::Connect(int)
{
    if (!IsConnected()) Connect();
    return IsConnected();
}

void Connection_LibUSB::Connect()
{
    Close();
    if (!libraryReady) return;
    QList<void*> devices;
    const int count = usb.GetDeviceList(devices);
    if (count < 0) {
        LogError("LibUSB get_device_list failed:", count);
        return;
    }
    // Stays -1 unless the port text has the bracketed form, and -1 makes the search compare serial
    // numbers.
    int wantedAddress = -1;
    if (portText.startsWith(QLatin1Char('<')) && portText.contains(QLatin1Char('|'))) {
        // "<2|7>" loses its brackets and splits into 2 and 7. Only the address 7 is used, not the
        // position.
        const QStringList parts = portText.mid(1, portText.size() - 2).split(QLatin1Char('|'));
        if (parts.size() >= 2) wantedAddress = parts[1].toInt();
    }
    void* chosen = nullptr;
    for (void* device : std::as_const(devices)) {
        quint16 vendor = 0, product = 0;
        quint8 serialIndex = 0;
        if (usb.GetDeviceDescriptor(device, vendor, product, serialIndex) != 0) continue;
        if (debugLogging) qDebug() << "Port:" << Qt::hex << vendor << product;
        for (quint32 id : std::as_const(supportedIds)) {
            if (quint16(id >> 16) != vendor || quint16(id & 0xffff) != product) continue;
            bool take = portText.isEmpty();
            if (!take && wantedAddress >= 0) {
                take = usb.GetDeviceAddress(device) == wantedAddress;
            } else if (!take) {
                // The serial number can be read only from an opened device, so each candidate is
                // opened briefly and closed again before the real open below.
                void* probe = nullptr;
                if (usb.Open(device, probe) == 0 && probe) {
                    QByteArray serial;
                    usb.GetStringDescriptorAscii(probe, serialIndex, serial);
                    usb.Close(probe);
                    take = QString::fromLatin1(serial) == portText;
                }
            }
            if (take) {
                chosen = device;
                vendorId = vendor;
                productId = product;
                if (debugLogging) qDebug() << "Found supported device";
                break;
            }
        }
        if (chosen) break;
    }
    if (!chosen) {
        vendorId = productId = 0;
        usb.FreeDeviceList();
        return;
    }
    if (debugLogging) qDebug() << "Attempting port open...";
    void* opened = nullptr;
    // The list is freed only after this, because the chosen device is an entry of it.
    const int rc = usb.Open(chosen, opened);
    if (rc != 0 || !opened) {
        handle = nullptr;
        if (debugLogging) LogError("Port open returned failure:", rc);
    } else {
        handle = opened;
        if (debugLogging) qDebug() << "Port open succeeded";
    }
    if (handle) {
        // Only 1 means that a kernel driver holds the interface; 0 and error codes go straight on.
        // A failed detach is just logged, since the claim below decides.
        if (usb.KernelDriverActive(handle, 0) == 1) {
            const int detach = usb.DetachKernelDriver(handle, 0);
            if (detach != 0) LogError("Kernel detach returned failure:", detach);
        }
        const int claim = usb.ClaimInterface(handle, 0);
        if (claim != 0) {
            LogError("Claim interface returned failure:", claim);
            // Closed directly instead of through Close, because there is no claimed interface to
            // release.
            usb.Close(handle);
            handle = nullptr;
        }
    }
    usb.FreeDeviceList();
}

// Returns the bytes of the chunks that went out whole. With 5000 bytes and a second transfer that
// stops short of its 904, the result is 4096. The time-out applies to each chunk, so a long send
// can block for several of them.
int Connection_LibUSB::SendWithTimeout(const char* data, int length, int timeoutMs)
{
    if (!handle) return 0;
    if (debugLogging) qDebug().noquote() << "O:" << QByteArray(data, length).toHex(' ');
    unsigned char buffer[ChunkSize];
    int sent = 0;
    while (sent < length) {
        const int chunk = std::min(length - sent, ChunkSize);
        std::copy(data + sent, data + sent + chunk, buffer);
        int transferred = 0;
        const int rc = usb.BulkTransfer(handle, outEndpoint, buffer, chunk, transferred, unsigned(timeoutMs));
        if (rc < 0 || transferred < chunk) {
            qWarning() << usb.ErrorText(rc);
            break;
        }
        sent += chunk;
    }
    return sent;
}

// Does one read of at most 1024 bytes and appends it to what the caller already has. A time-out or
// an empty transfer gives false and leaves the buffer alone.
bool Connection_LibUSB::Receive(QByteArray& into)
{
    if (!handle) return false;
    unsigned char buffer[1024];
    int transferred = 0;
    const int rc = usb.BulkTransfer(
        handle, inEndpoint, buffer, int(sizeof buffer), transferred, unsigned(readTimeoutMs));
    if (rc == 0 && transferred > 0) {
        into.append(reinterpret_cast<const char*>(buffer), transferred);
        if (debugLogging) qDebug().noquote() << "I:" << into.toHex(' ');
        return true;
    }
    qWarning() << usb.ErrorText(rc);
    return false;
}

bool Connection_LibUSB::ListPorts(QStringList& out)
{
    if (!libraryReady) return false;
    QList<void*> devices;
    const int count = usb.GetDeviceList(devices);
    if (count < 0) {
        LogError("LibUSB get_device_list failed:", count);
        return false;
    }
    // The index becomes the position in the port text: the second device at address 5 gives
    // "<1|5>", which Connect reads back as address 5.
    for (qsizetype i = 0; i < devices.size(); ++i) {
        quint16 vendor = 0, product = 0;
        quint8 serialIndex = 0;
        if (usb.GetDeviceDescriptor(devices[i], vendor, product, serialIndex) != 0) continue;
        qDebug().noquote() << QString::asprintf("Port: 0x%04x 0x%04x", vendor, product);
        for (quint32 id : std::as_const(supportedIds))
            if (quint16(id >> 16) == vendor && quint16(id & 0xffff) == product)
                out.append(QStringLiteral("<%1|%2>").arg(i).arg(usb.GetDeviceAddress(devices[i])));
    }
    usb.FreeDeviceList();
    return true;
}
