/*
 * Walks, searches and frees a tree of property maps. Find, FindAll and Visit recurse through the
 * child lists in the same pre-order, while Row looks upward through the parent pointer, so parent
 * and children must always agree.
 */
#include "net/bundles/ZipAction.h"

#include <utility>

ZipAction::ZipAction(const QVariantMap& properties)
    : properties(properties)
{
}

ZipAction::~ZipAction()
{
    ClearChildren();
}

bool ZipAction::isTrue(const QString& key) const
{
    return properties.value(key) == QVariant(true);
}

ZipAction* ZipAction::Find(const QString& key, const QVariant& value) const
{
    for (ZipAction* child : children) {
        const auto it = child->properties.constFind(key);
        // Looking up the iterator keeps a missing key apart from a stored invalid value, which
        // value() would return alike.
        if (it != child->properties.cend() && *it == value) return child;
        if (ZipAction* found = child->Find(key, value)) return found;
    }
    return nullptr;
}

void ZipAction::FindAll(const QString& key, const QVariant& value, QList<ZipAction*>& found) const
{
    for (ZipAction* child : children) {
        const auto it = child->properties.constFind(key);
        if (it != child->properties.cend() && *it == value) found.append(child);
        child->FindAll(key, value, found);
    }
}

void ZipAction::Visit(const std::function<void(ZipAction*)>& visitor) const
{
    // Indexed: a visitor may append to the tree it walks.
    for (qsizetype i = 0; i < children.size(); ++i) {
        ZipAction* child = children.at(i);
        visitor(child);
        child->Visit(visitor);
    }
}

int ZipAction::Row() const
{
    return parent ? int(parent->children.indexOf(const_cast<ZipAction*>(this))) : 0;
}

void ZipAction::ClearChildren()
{
    // The list is emptied before the nodes are deleted, so children never holds dangling pointers
    // while destructors run.
    const QList<ZipAction*> old = std::exchange(children, {});
    qDeleteAll(old);
}
