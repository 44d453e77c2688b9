#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The few libusb-1.0 calls the USB bulk transport makes, behind an interface
// so that the transport can be driven without a device attached. Devices and
// handles are opaque pointers owned by the backend.
class LibUsbBackend
{
public:
    virtual ~LibUsbBackend() = default;

    virtual int Init() = 0;
    virtual void Exit() = 0;
    // The attached devices, valid until FreeDeviceList; negative on failure.
    virtual int GetDeviceList(QList<void*>& devices) = 0;
    virtual void FreeDeviceList() = 0;
    // 0 on success.
    virtual int GetDeviceDescriptor(void* device, quint16& vendor, quint16& product, quint8& serialIndex) = 0;
    virtual int GetDeviceAddress(void* device) = 0;
    virtual int Open(void* device, void*& handle) = 0;
    virtual void Close(void* handle) = 0;
    // The string's length, or a negative error.
    virtual int GetStringDescriptorAscii(void* handle, quint8 index, QByteArray& out) = 0;
    virtual int KernelDriverActive(void* handle, int interface) = 0;
    virtual int DetachKernelDriver(void* handle, int interface) = 0;
    virtual int ClaimInterface(void* handle, int interface) = 0;
    virtual int ReleaseInterface(void* handle, int interface) = 0;
    virtual int BulkTransfer(void* handle, quint8 endpoint, unsigned char* data, int length, int& transferred,
        unsigned int timeoutMs)
        = 0;
    virtual QString ErrorText(int code) = 0;
};

// The process's libusb-1.0 with the default context.
LibUsbBackend& SystemLibUsb();
