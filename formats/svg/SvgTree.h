#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

class ImportBudget;
class SvgElement;
class SvgTree;

// A node of an SvgTree: an element, or the text or CDATA section inside one.
// A light handle (the tree and an index) that stays valid as long as its
// tree; the null node stands for what has no node (the parent of the root,
// the child after the last).
class SvgNode
{
public:
    SvgNode() = default;

    bool isNull() const { return !tree; }
    bool isElement() const;
    bool isText() const;
    bool isCDATASection() const;
    SvgNode parentNode() const;
    SvgNode firstChild() const;
    SvgNode nextSibling() const;
    SvgElement toElement() const;
    // The characters of a text or CDATA node.
    QString data() const;
    // The line the element's start tag ends on, or the text's last line.
    int lineNumber() const;
    bool operator==(const SvgNode& other) const { return tree == other.tree && index == other.index; }
    bool operator!=(const SvgNode& other) const { return !(*this == other); }

protected:
    friend class SvgTree;
    SvgNode(const SvgTree* tree, qint32 index)
        : tree(index < 0 ? nullptr : tree)
        , index(index)
    {
    }

    const SvgTree* tree = nullptr;
    qint32 index = -1;
};

class SvgElement : public SvgNode
{
public:
    SvgElement() = default;

    // The value, or a null string when the element has no such attribute.
    QString attribute(QLatin1StringView name) const;
    QString attribute(QStringView name) const;
    bool hasAttribute(QLatin1StringView name) const;
    bool hasAttribute(QStringView name) const;
    // The name as written ("svg:path"), and after its last ":" ("path").
    const QString& tagName() const;
    const QString& nodeName() const { return tagName(); }
    const QString& localName() const;
    SvgElement firstChildElement() const;
    SvgElement nextSiblingElement() const;
    // The text and CDATA of every node inside, in document order.
    QString text() const;

private:
    friend class SvgNode;
    friend class SvgTree;
    SvgElement(const SvgTree* tree, qint32 index)
        : SvgNode(tree, index)
    {
    }
};

// An SVG document as the import reads it: its elements with their names,
// attributes and lines, the text inside them, and the comments outside the
// root. Only what the import reads is kept (no processing instructions,
// entity references, comments inside the root, or text of blanks alone),
// in one table of nodes and one of attributes, so that the tree holds little
// more than the file's text; what it holds is counted in the import's
// budget as it is read, and given back as the walk lets parts of it go.
//
// The reading is the one the document parser of QtXml makes with namespace
// processing off (names are qualified names, "xlink:href"): the same stream
// reader, its messages, lines and columns, and the same nodes; but what the
// reader's own work would take past the import's budget is not given to it
// (XmlReadingGauge), and an element so left out is left out with all it
// holds, the lines after it where they were.
class SvgTree
{
public:
    SvgTree() = default;
    ~SvgTree();
    SvgTree(const SvgTree&) = delete;
    SvgTree& operator=(const SvgTree&) = delete;

    enum class Result
    {
        Read,
        // Not well-formed: Error(), ErrorLine() and ErrorColumn() say where.
        Malformed,
        // Elements nest deeper than the depth given.
        TooDeep,
        // The budget stopped the reading.
        Stopped,
    };

    // Reads the document; elements deeper than maxDepth end the reading.
    // The budget, when given, holds what the tree holds and hears the
    // reading's progress.
    Result Read(const QByteArray& bytes, int maxDepth, ImportBudget* budget = nullptr);

    QString Error() const { return error; }
    int ErrorLine() const { return errorLine; }
    int ErrorColumn() const { return errorColumn; }

    SvgElement documentElement() const;
    // The comments before and after the root element, in document order.
    const QStringList& Comments() const { return comments; }
    // Nodes, for the walk's progress.
    qint32 NodeCount() const { return qint32(nodes.size()); }
    qint32 IndexOf(const SvgNode& node) const { return node.index; }

    // Whether nothing can refer to the element or to anything inside it:
    // neither it, nor an element around it or inside it, has an id.
    bool Disposable(const SvgElement& element) const;
    // Lets go of the attributes and text of the element and of everything
    // inside it (the nodes stay, without them); the budget gets the bytes
    // back. Only for an element that is disposable and walked for good.
    void Release(const SvgElement& element);
    // The bytes the tree holds now.
    qint64 Bytes() const { return bytes; }

    // What the reading left out, as reading it would have taken more work
    // than the import may spend (XmlReadingGauge): elements whose start
    // tags hold too many attributes, with what they hold, entity
    // references, and the attribute defaults the document type declares.
    struct LeftOut
    {
        qint64 elements = 0;
        qint64 mostAttributes = 0;
        // The line of the first element left out.
        int firstLine = 0;
        qint64 references = 0;
        bool defaults = false;
    };
    const LeftOut& ReadingLeftOut() const { return leftOut; }

private:
    friend class SvgNode;
    friend class SvgElement;

    enum Kind : quint8
    {
        Element,
        Text,
        CData,
    };
    enum Flags : quint8
    {
        // The element or one around it has an id.
        UnderId = 1,
        // An element inside has an id.
        HoldsId = 2,
        Released = 4,
    };
    struct Node
    {
        qint32 parent = -1;
        qint32 firstChild = -1;
        qint32 nextSibling = -1;
        qint32 line = 0;
        // An element's name; a text's place in the texts.
        qint32 name = -1;
        qint32 firstAttribute = 0;
        qint32 attributes = 0;
        Kind kind = Element;
        quint8 flags = 0;
    };
    struct Attribute
    {
        QString value;
        qint32 name = -1;
    };

    qint32 Intern(QStringView name);
    // The element's attribute of the name; null when it has none.
    template<class Name> const Attribute* Find(qint32 element, Name name) const
    {
        const Node& node = nodes[size_t(element)];
        if (node.kind != Element) return nullptr;
        for (qint32 i = node.firstAttribute, end = i + node.attributes; i < end; ++i)
            if (names[attributes[size_t(i)].name] == name) return &attributes[size_t(i)];
        return nullptr;
    }
    qint32 Append(qint32 parent, qint32& lastChild, Node node);
    // Counts bytes held from now on; false once the budget says stop.
    bool Hold(qint64 more);
    void ReleaseNode(Node& node);
    void Clear();

    std::vector<Node> nodes;
    std::vector<Attribute> attributes;
    QList<QString> texts;
    // Element and attribute names as written, and after their last ":".
    QList<QString> names;
    QList<QString> localNames;
    // Each name's place in names, found by hash however many distinct names
    // a document has; the keys are views of the names' own text.
    QHash<QStringView, qint32> nameIndex;
    QStringList comments;
    qint32 root = -1;
    QString error;
    int errorLine = 0;
    int errorColumn = 0;
    ImportBudget* budget = nullptr;
    qint64 bytes = 0;
    LeftOut leftOut;
};
