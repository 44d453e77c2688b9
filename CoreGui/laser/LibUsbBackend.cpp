/*
 * Forwards the backend interface to libusb-1.0, casting the opaque pointers back to the library's
 * types and passing its return codes through. Init comes before the other calls and Exit last,
 * after handles are closed and the device list is freed. The one piece of state is the current
 * device list, which owns the device pointers handed out.
 */
#include "CoreGui/laser/LibUsbBackend.h"

#include <libusb.h>

namespace {

class SystemBackend final : public LibUsbBackend
{
public:
    int Init() override { return libusb_init(nullptr); }
    void Exit() override { libusb_exit(nullptr); }
    int GetDeviceList(QList<void*>& devices) override
    {
        // Asking again frees the previous list, so device pointers from an earlier call must no
        // longer be used. On failure the caller's list is left unchanged.
        FreeDeviceList();
        const ssize_t count = libusb_get_device_list(nullptr, &list);
        if (count < 0) {
            list = nullptr;
            return int(count);
        }
        devices.clear();
        for (ssize_t i = 0; i < count; ++i)
            devices.append(list[i]);
        return int(count);
    }
    void FreeDeviceList() override
    {
        // The 1 also drops the list's reference to each device. A device opened before this stays
        // usable through its handle, which holds its own reference.
        if (list) libusb_free_device_list(list, 1);
        list = nullptr;
    }
    int GetDeviceDescriptor(void* device, quint16& vendor, quint16& product, quint8& serialIndex) override
    {
        libusb_device_descriptor d {};
        const int rc = libusb_get_device_descriptor(static_cast<libusb_device*>(device), &d);
        vendor = d.idVendor;
        product = d.idProduct;
        serialIndex = d.iSerialNumber;
        return rc;
    }
    int GetDeviceAddress(void* device) override
    {
        return libusb_get_device_address(static_cast<libusb_device*>(device));
    }
    int Open(void* device, void*& handle) override
    {
        libusb_device_handle* h = nullptr;
        const int rc = libusb_open(static_cast<libusb_device*>(device), &h);
        // Null when opening failed, since h is then never set.
        handle = h;
        return rc;
    }
    void Close(void* handle) override { libusb_close(static_cast<libusb_device_handle*>(handle)); }
    int GetStringDescriptorAscii(void* handle, quint8 index, QByteArray& out) override
    {
        unsigned char buf[256];
        const int rc = libusb_get_string_descriptor_ascii(
            static_cast<libusb_device_handle*>(handle), index, buf, sizeof buf);
        // The return value is the length, so exactly that many bytes are copied; an error gives an
        // empty array.
        out = rc > 0 ? QByteArray(reinterpret_cast<const char*>(buf), rc) : QByteArray();
        return rc;
    }
    int KernelDriverActive(void* handle, int interface) override
    {
        return libusb_kernel_driver_active(static_cast<libusb_device_handle*>(handle), interface);
    }
    int DetachKernelDriver(void* handle, int interface) override
    {
        return libusb_detach_kernel_driver(static_cast<libusb_device_handle*>(handle), interface);
    }
    int ClaimInterface(void* handle, int interface) override
    {
        return libusb_claim_interface(static_cast<libusb_device_handle*>(handle), interface);
    }
    int ReleaseInterface(void* handle, int interface) override
    {
        return libusb_release_interface(static_cast<libusb_device_handle*>(handle), interface);
    }
    int BulkTransfer(void* handle, quint8 endpoint, unsigned char* data, int length, int& transferred,
        unsigned int timeoutMs) override
    {
        // A timeout can come after part of the data has moved, so transferred matters even when
        // the code is an error.
        return libusb_bulk_transfer(
            static_cast<libusb_device_handle*>(handle), endpoint, data, length, &transferred, timeoutMs);
    }
    QString ErrorText(int code) override { return QString::fromUtf8(libusb_strerror(code)); }

private:
    libusb_device** list = nullptr;
};

} // namespace

LibUsbBackend& SystemLibUsb()
{
    static SystemBackend backend;
    return backend;
}
