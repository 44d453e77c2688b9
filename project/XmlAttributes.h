#pragma once

#include "project/XmlView.h"

#include <QVarLengthArray>

struct XmlAttribute
{
    XmlView name;
    XmlView value;
};

// The attributes of one start tag; a copy keeps views into the reader's
// document, so it may outlive the tag while the reader lives. Shapes carry
// a handful: they stay out of the heap.
class XmlAttributes
{
public:
    XmlView value(QLatin1StringView name) const
    {
        const XmlAttribute* a = find(name);
        return a ? a->value : XmlView();
    }
    bool hasAttribute(QLatin1StringView name) const { return find(name) != nullptr; }
    bool isEmpty() const { return list.isEmpty(); }
    qsizetype size() const { return list.size(); }
    const XmlAttribute& at(qsizetype i) const { return list.at(i); }
    const XmlAttribute& first() const { return list.first(); }
    const XmlAttribute* begin() const { return list.cbegin(); }
    const XmlAttribute* end() const { return list.cend(); }

    void clear() { list.clear(); }
    void append(XmlView name, XmlView value) { list.append(XmlAttribute { name, value }); }

private:
    const XmlAttribute* find(QLatin1StringView name) const
    {
        for (const XmlAttribute& a : list)
            if (a.name == name) return &a;
        return nullptr;
    }

    QVarLengthArray<XmlAttribute, 12> list;
};
