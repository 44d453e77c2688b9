#pragma once

#include "net/bundles/ZipAction.h"

#include <QByteArray>
#include <QJsonObject>

#include <functional>

class ZipWriter;

// An item of an export: a node that writes its own archive entry. The write
// reads "filename" (and "json") when it runs, so renames and edits made after
// the item was created take effect. It answers whether the entry was added.
class ZipWriterAction : public ZipAction
{
public:
    using Write = std::function<bool(ZipWriter& writer, const QVariantMap& properties)>;

    explicit ZipWriterAction(Write write)
        : write(std::move(write))
    {
    }

    bool WriteEntry(ZipWriter& writer) const { return write && write(writer, properties); }

private:
    Write write;
};

// The item makers: "class" "writer", checkable and checked, with "id",
// "name", "source", "filename", "size" and "desc".
// A file on disk: also "path" and "modified"; named after the file.
ZipWriterAction* ZipWriterFileAction(const QString& path, const QString& description);
ZipWriterAction* ZipWriterDataAction(const QString& id, const QString& name, const QString& fileName,
    const QString& description, const QByteArray& bytes);
// A device profile ("json"), written as a device profile file of one device.
// Its "size" is that of the bare profile.
ZipWriterAction* ZipWriterDeviceAction(const QString& id, const QString& name, const QString& fileName,
    const QString& description, const QJsonObject& profile);

// The device profile file form of one profile: {"DeviceList": [profile]}.
QJsonObject WrapDeviceList(const QJsonObject& profile);
