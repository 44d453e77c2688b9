#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

// One row of a bundle's item tree: a property map and the rows under it.
// Every behaviour of a row follows from its properties ("name", "size",
// "checked", "checkable", "status", "path", "filename", "action", "class",
// "link-path", "link-name", "link-filename", "link-checked", ...), which the
// export, the import and the manifest share. A node owns its children.
class ZipAction
{
public:
    ZipAction() = default;
    explicit ZipAction(const QVariantMap& properties);
    virtual ~ZipAction();
    ZipAction(const ZipAction&) = delete;
    ZipAction& operator=(const ZipAction&) = delete;

    QVariant value(const QString& key) const { return properties.value(key); }
    bool has(const QString& key) const { return properties.contains(key); }
    // Whether the property compares equal to a boolean true.
    bool isTrue(const QString& key) const;
    void set(const QString& key, const QVariant& value) { properties.insert(key, value); }

    // Descendants in pre-order (a node before its children); the node itself
    // is never tested or visited.
    ZipAction* Find(const QString& key, const QVariant& value) const;
    void FindAll(const QString& key, const QVariant& value, QList<ZipAction*>& found) const;
    void Visit(const std::function<void(ZipAction*)>& visitor) const;
    // The position among the parent's children; 0 without a parent.
    int Row() const;
    void ClearChildren();

    QVariantMap properties;
    ZipAction* parent = nullptr;
    QList<ZipAction*> children;
};
