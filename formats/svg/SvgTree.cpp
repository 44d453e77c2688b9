#include "formats/svg/SvgTree.h"

#include "formats/registry/ImportBudget.h"
#include "formats/registry/XmlReadingGauge.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// What a string of n characters holds on the heap: its header, its
// characters and terminator, rounded as the allocator rounds a block.
qint64 StringBytes(qsizetype n)
{
    if (n <= 0) return 0;
    const qint64 request = 16 + 2 * (qint64(n) + 1);
    return std::max<qint64>(32, (request + 8 + 15) & ~qint64(15));
}

// What growing a table took from the heap.
template<class T> qint64 Grown(const std::vector<T>& table, size_t before)
{
    return qint64(table.capacity() - before) * qint64(sizeof(T));
}

} // namespace

bool SvgNode::isElement() const
{
    return tree && tree->nodes[size_t(index)].kind == SvgTree::Element;
}

bool SvgNode::isText() const
{
    return tree && tree->nodes[size_t(index)].kind == SvgTree::Text;
}

bool SvgNode::isCDATASection() const
{
    return tree && tree->nodes[size_t(index)].kind == SvgTree::CData;
}

SvgNode SvgNode::parentNode() const
{
    return tree ? SvgNode(tree, tree->nodes[size_t(index)].parent) : SvgNode();
}

SvgNode SvgNode::firstChild() const
{
    return tree ? SvgNode(tree, tree->nodes[size_t(index)].firstChild) : SvgNode();
}

SvgNode SvgNode::nextSibling() const
{
    return tree ? SvgNode(tree, tree->nodes[size_t(index)].nextSibling) : SvgNode();
}

SvgElement SvgNode::toElement() const
{
    return isElement() ? SvgElement(tree, index) : SvgElement();
}

QString SvgNode::data() const
{
    if (!tree) return QString();
    const SvgTree::Node& node = tree->nodes[size_t(index)];
    return node.kind == SvgTree::Element ? QString() : tree->texts[node.name];
}

int SvgNode::lineNumber() const
{
    return tree ? tree->nodes[size_t(index)].line : -1;
}

QString SvgElement::attribute(QLatin1StringView name) const
{
    const SvgTree::Attribute* a = tree ? tree->Find(index, name) : nullptr;
    return a ? a->value : QString();
}

QString SvgElement::attribute(QStringView name) const
{
    const SvgTree::Attribute* a = tree ? tree->Find(index, name) : nullptr;
    return a ? a->value : QString();
}

bool SvgElement::hasAttribute(QLatin1StringView name) const
{
    return tree && tree->Find(index, name);
}

bool SvgElement::hasAttribute(QStringView name) const
{
    return tree && tree->Find(index, name);
}

const QString& SvgElement::tagName() const
{
    static const QString none;
    return tree ? tree->names[tree->nodes[size_t(index)].name] : none;
}

const QString& SvgElement::localName() const
{
    static const QString none;
    return tree ? tree->localNames[tree->nodes[size_t(index)].name] : none;
}

SvgElement SvgElement::firstChildElement() const
{
    for (SvgNode n = firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isElement()) return n.toElement();
    return SvgElement();
}

SvgElement SvgElement::nextSiblingElement() const
{
    for (SvgNode n = nextSibling(); !n.isNull(); n = n.nextSibling())
        if (n.isElement()) return n.toElement();
    return SvgElement();
}

QString SvgElement::text() const
{
    QString out;
    if (!tree) return out;
    // In document order without recursion, however deep the content nests.
    std::vector<qint32> pending;
    for (qint32 c = tree->nodes[size_t(index)].firstChild; c >= 0; c = tree->nodes[size_t(c)].nextSibling)
        pending.push_back(c);
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        const SvgTree::Node& node = tree->nodes[size_t(pending.back())];
        pending.pop_back();
        if (node.kind != SvgTree::Element) {
            out += tree->texts[node.name];
            continue;
        }
        const size_t mark = pending.size();
        for (qint32 c = node.firstChild; c >= 0; c = tree->nodes[size_t(c)].nextSibling)
            pending.push_back(c);
        std::reverse(pending.begin() + qsizetype(mark), pending.end());
    }
    return out;
}

SvgTree::~SvgTree()
{
    Clear();
}

void SvgTree::Clear()
{
    if (budget) budget->Release(bytes);
    bytes = 0;
    nodes = {};
    attributes = {};
    texts = {};
    nameIndex.clear();
    names.clear();
    localNames.clear();
    comments.clear();
    root = -1;
    leftOut = LeftOut();
}

bool SvgTree::Hold(qint64 more)
{
    bytes += more;
    return !budget || budget->Hold(more);
}

qint32 SvgTree::Intern(QStringView name)
{
    const auto found = nameIndex.constFind(name);
    if (found != nameIndex.constEnd()) return *found;
    const QString text = name.toString();
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    names.append(text);
    localNames.append(colon < 0 ? text : text.mid(colon + 1));
    const qint32 index = qint32(names.size() - 1);
    nameIndex.insert(QStringView(names.last()), index);
    // The name, its local part when it differs, and its entry in the index.
    Hold(StringBytes(text.size()) + (colon < 0 ? 0 : StringBytes(localNames.last().size()))
        + 2 * qint64(sizeof(QString)) + 48);
    return index;
}

qint32 SvgTree::Append(qint32 parent, qint32& lastChild, Node node)
{
    node.parent = parent;
    nodes.push_back(node);
    const qint32 index = qint32(nodes.size() - 1);
    if (lastChild >= 0)
        nodes[size_t(lastChild)].nextSibling = index;
    else if (parent >= 0)
        nodes[size_t(parent)].firstChild = index;
    lastChild = index;
    return index;
}

SvgTree::Result SvgTree::Read(const QByteArray& data, int maxDepth, ImportBudget* importBudget)
{
    Clear();
    budget = importBudget;
    // What the reader's own work on the document costs is spent before it
    // reads, and what would cost more than is left is not given to it.
    const XmlReadingGauge::Result gauged
        = XmlReadingGauge::Gauge(data, XmlReadingGauge::WorkLeft(budget, data.size()));
    if (budget && !budget->Spend(gauged.work)) return Result::Stopped;
    leftOut.references = gauged.references;
    leftOut.defaults = gauged.defaults;
    // The reader reads a device as the document parser does, so that its
    // text comes in the same pieces.
    QBuffer device;
    device.setData(gauged.changed ? gauged.bytes : data);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&device);
    reader.setNamespaceProcessing(false);

    // The open elements, each with its last child so far.
    struct Open
    {
        qint32 element;
        qint32 lastChild;
    };
    std::vector<Open> open;
    qint32 lastTopLevel = -1;
    bool sawDtd = false;
    // Inside an element the gauge marked: the elements open in it.
    qint64 skipping = 0;
    const auto fail = [&](const QString& message) {
        error = message;
        errorLine = int(reader.lineNumber());
        errorColumn = int(reader.columnNumber());
        return Result::Malformed;
    };
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (budget) {
            budget->SetPosition(reader.characterOffset(), 2 * qint64(data.size()));
            if (!budget->Spend(1)) return Result::Stopped;
        }
        switch (token) {
        case QXmlStreamReader::DTD:
            if (sawDtd)
                return fail(
                    QCoreApplication::translate("QDomParser", "Multiple DTD sections are not allowed"));
            sawDtd = true;
            break;
        case QXmlStreamReader::StartElement: {
            if (skipping > 0) {
                ++skipping;
                break;
            }
            if (gauged.changed) {
                const QXmlStreamAttributes marked = reader.attributes();
                if (marked.hasAttribute(gauged.marker)) {
                    // Left out with all it holds: without its attributes it
                    // would be drawn as what it is not.
                    ++leftOut.elements;
                    leftOut.mostAttributes
                        = std::max(leftOut.mostAttributes, marked.value(gauged.marker).toLongLong());
                    if (leftOut.firstLine == 0) leftOut.firstLine = int(reader.lineNumber());
                    skipping = 1;
                    break;
                }
            }
            if (int(open.size()) >= maxDepth) return Result::TooDeep;
            Node node;
            node.kind = Element;
            node.line = int(reader.lineNumber());
            node.name = Intern(reader.qualifiedName());
            node.firstAttribute = qint32(attributes.size());
            const size_t nodeCapacity = nodes.capacity();
            const size_t attributeCapacity = attributes.capacity();
            qint64 held = 0;
            bool hasId = false;
            // Read through a constant list: a loop over the reader's own
            // would copy it.
            const QXmlStreamAttributes list = reader.attributes();
            for (const QXmlStreamAttribute& a : list) {
                Attribute attribute;
                attribute.name = Intern(a.qualifiedName());
                if (!a.value().isNull()) attribute.value = a.value().toString();
                held += StringBytes(attribute.value.size());
                hasId = hasId || (a.qualifiedName() == QLatin1String("id") && !attribute.value.isEmpty());
                attributes.push_back(std::move(attribute));
                ++node.attributes;
            }
            const qint32 parent = open.empty() ? -1 : open.back().element;
            // The root's id is not one a reference finds.
            if (hasId && parent >= 0) node.flags |= UnderId;
            if (parent >= 0 && (nodes[size_t(parent)].flags & UnderId)) node.flags |= UnderId;
            const qint32 index = Append(parent, open.empty() ? lastTopLevel : open.back().lastChild, node);
            if (parent < 0) root = index;
            if (!Hold(held + Grown(attributes, attributeCapacity) + Grown(nodes, nodeCapacity)))
                return Result::Stopped;
            // Every element around one with an id holds it; once one is
            // marked, so are those around it.
            if (hasId && parent >= 0)
                for (auto o = open.rbegin(); o != open.rend() && !(nodes[size_t(o->element)].flags & HoldsId);
                     ++o)
                    nodes[size_t(o->element)].flags |= HoldsId;
            open.push_back({ index, -1 });
            break;
        }
        case QXmlStreamReader::EndElement:
            if (skipping > 0)
                --skipping;
            else if (!open.empty())
                open.pop_back();
            break;
        case QXmlStreamReader::Characters: {
            if (skipping > 0) break;
            // Blanks alone make no node, and nothing stands beside the root.
            if (open.empty() || reader.isWhitespace() || reader.text().trimmed().isEmpty()) break;
            Node node;
            node.kind = reader.isCDATA() ? CData : Text;
            node.line = int(reader.lineNumber());
            node.name = qint32(texts.size());
            const size_t nodeCapacity = nodes.capacity();
            const qsizetype textCapacity = texts.capacity();
            texts.append(reader.text().toString());
            Append(open.back().element, open.back().lastChild, node);
            if (!Hold(StringBytes(texts.last().size())
                    + (texts.capacity() - textCapacity) * qint64(sizeof(QString))
                    + Grown(nodes, nodeCapacity)))
                return Result::Stopped;
            break;
        }
        case QXmlStreamReader::Comment:
            if (!open.empty() || skipping > 0) break;
            comments.append(reader.text().toString());
            if (!Hold(StringBytes(comments.last().size()))) return Result::Stopped;
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) return fail(reader.errorString());
    return Result::Read;
}

SvgElement SvgTree::documentElement() const
{
    return SvgElement(this, root);
}

bool SvgTree::Disposable(const SvgElement& element) const
{
    return element.tree == this && !(nodes[size_t(element.index)].flags & (UnderId | HoldsId));
}

void SvgTree::ReleaseNode(Node& node)
{
    qint64 freed = 0;
    if (node.kind == Element) {
        for (qint32 i = node.firstAttribute, end = i + node.attributes; i < end; ++i) {
            QString& value = attributes[size_t(i)].value;
            freed += StringBytes(value.size());
            value = QString();
        }
    } else {
        QString& text = texts[node.name];
        freed += StringBytes(text.size());
        text = QString();
    }
    node.flags |= Released;
    bytes -= freed;
    if (budget) budget->Release(freed);
}

void SvgTree::Release(const SvgElement& element)
{
    if (element.tree != this) return;
    std::vector<qint32> pending { element.index };
    while (!pending.empty()) {
        Node& node = nodes[size_t(pending.back())];
        pending.pop_back();
        // What was let go before took what is inside it along.
        if (node.flags & Released) continue;
        ReleaseNode(node);
        for (qint32 c = node.firstChild; c >= 0; c = nodes[size_t(c)].nextSibling)
            pending.push_back(c);
    }
}
