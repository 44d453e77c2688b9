#include "formats/registry/XmlReadingGauge.h"

#include "formats/registry/ImportBudget.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QStringConverter>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Counts past this are all "too much"; sums and products stop there.
constexpr qint64 Saturated = qint64(1) << 60;
// Parameter entities referring on deeper than this cost "too much": the
// reader's own bound on what one reference expands to ends such a chain
// long before.
constexpr int MaxNesting = 64;

qint64 Sum(qint64 a, qint64 b)
{
    return std::min(Saturated, a + b);
}

qint64 Product(qint64 a, qint64 b)
{
    if (a <= 0 || b <= 0) return 0;
    if (a < (qint64(1) << 30) && b < (qint64(1) << 30)) return a * b;
    return a > Saturated / b ? Saturated : std::min(Saturated, a * b);
}

// The comparisons the reader makes for a start tag of n attributes: each
// with every one before it.
qint64 Pairs(qint64 n)
{
    return n < 2 ? 0 : Product(n, n - 1) / 2;
}

// What a piece of content makes the reader do: the start tags it reads,
// their attributes, and the comparisons between them.
struct Cost
{
    qint64 tags = 0;
    qint64 attributes = 0;
    qint64 pairs = 0;

    void Add(const Cost& other)
    {
        tags = Sum(tags, other.tags);
        attributes = Sum(attributes, other.attributes);
        pairs = Sum(pairs, other.pairs);
    }
    void AddTag(qint64 n)
    {
        tags = Sum(tags, 1);
        attributes = Sum(attributes, n);
        pairs = Sum(pairs, Pairs(n));
    }
};

// The reader's steps of making one attribute from a default, and of the
// tree keeping it: some 30 comparisons' time.
constexpr qint64 MadeAttributeSteps = 32;

// The attribute defaults the document type declares. Every start tag gives
// each definition a turn; one with a value for the tag's element then
// looks for its attribute among the tag's and, not finding it, is made an
// attribute of its own. Definitions that parameter entities declare, and
// every definition for a tag inside an entity, are counted as if they
// named the tag's element.
struct Defaults
{
    qint64 definitions = 0;
    // Definitions with a value: those of the subset itself by element, and
    // all those of parameter entities.
    QHash<QString, qint64> valuedFor;
    qint64 valuedAnywhere = 0;
    qint64 valued = 0;

    // The steps of a start tag of n attributes of the element name (asked
    // for only when the subset gives an element a default).
    template<class Name> qint64 Tag(qint64 n, const Name& name) const
    {
        if (definitions == 0) return 0;
        const qint64 valuedHere = Sum(valuedFor.isEmpty() ? 0 : valuedFor.value(name()), valuedAnywhere);
        return Sum(definitions, Product(valuedHere, Sum(n, MadeAttributeSteps)));
    }
    // The steps of what an entity holds.
    qint64 Content(const Cost& cost) const
    {
        if (definitions == 0) return 0;
        return Sum(Product(definitions, cost.tags),
            Product(valued, Sum(cost.attributes, Product(MadeAttributeSteps, cost.tags))));
    }
};

// What a parameter entity's text declares, the entities it refers to
// included.
struct DeclaredDefaults
{
    qint64 definitions = 0;
    qint64 valued = 0;
};

bool Blank(uint c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool LineEnd(uint c)
{
    return c == '\n' || c == '\r';
}

// What may stand in an entity's name as the gauge reads it: more than XML
// allows, so that no name the reader takes is missed.
bool NameUnit(uint c)
{
    return !(Blank(c) || c == ';' || c == '<' || c == '>' || c == '&' || c == '"' || c == '\'' || c == '%'
        || c == '=' || c == '/');
}

qsizetype Find(const uchar* s, qsizetype from, qsizetype n, uchar c)
{
    if (from >= n) return -1;
    const void* at = std::memchr(s + from, c, size_t(n - from));
    return at ? static_cast<const uchar*>(at) - s : -1;
}

qsizetype Find(const char16_t* s, qsizetype from, qsizetype n, char16_t c)
{
    if (from >= n) return -1;
    const qsizetype at = QStringView(s + from, n - from).indexOf(QChar(c));
    return at < 0 ? -1 : from + at;
}

template<class Unit> bool StartsWith(const Unit* s, qsizetype at, qsizetype n, const char* text)
{
    for (qsizetype k = 0; text[k]; ++k)
        if (at + k >= n || uint(s[at + k]) != uint(uchar(text[k]))) return false;
    return true;
}

template<class Unit> qsizetype FindText(const Unit* s, qsizetype from, qsizetype n, const char* text)
{
    for (qsizetype at = Find(s, from, n, Unit(text[0])); at >= 0; at = Find(s, at + 1, n, Unit(text[0])))
        if (StartsWith(s, at, n, text)) return at;
    return -1;
}

template<class Unit> QString Name(const Unit* s, qsizetype from, qsizetype to)
{
    QString name(to - from, Qt::Uninitialized);
    for (qsizetype i = from; i < to; ++i)
        name[i - from] = QChar(char16_t(s[i]));
    return name;
}

// The '>' that ends a declaration or tag begun before from, quoted text
// passed over; -1 when there is none.
template<class Unit> qsizetype DeclarationEnd(const Unit* s, qsizetype from, qsizetype n)
{
    for (qsizetype i = from; i < n; ++i) {
        const uint c = s[i];
        if (c == '"' || c == '\'') {
            i = Find(s, i + 1, n, s[i]);
            if (i < 0) return -1;
        } else if (c == '>') {
            return i;
        }
    }
    return -1;
}

// A literal's text as the declaration keeps it: character references
// become their characters (a "&#60;" there is markup once referred to);
// references to entities stay as they are, to be expanded where used.
template<class Unit> QString Literal(const Unit* s, qsizetype from, qsizetype to)
{
    QString out;
    out.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        if (s[i] == '&' && i + 1 < to && s[i + 1] == '#') {
            qsizetype j = i + 2;
            const bool hex = j < to && s[j] == 'x';
            if (hex) ++j;
            const qsizetype digits = j;
            char32_t value = 0;
            bool ok = true;
            for (; j < to && s[j] != ';' && ok; ++j) {
                const uint c = s[j];
                int digit = -1;
                if (c >= '0' && c <= '9')
                    digit = int(c - '0');
                else if (hex && c >= 'a' && c <= 'f')
                    digit = int(c - 'a' + 10);
                else if (hex && c >= 'A' && c <= 'F')
                    digit = int(c - 'A' + 10);
                ok = digit >= 0 && value <= 0x10FFFF;
                value = value * (hex ? 16 : 10) + char32_t(std::max(digit, 0));
            }
            if (ok && j < to && s[j] == ';' && j > digits && value > 0 && value <= 0x10FFFF) {
                const char32_t code[] = { value };
                out += QString::fromUcs4(code, 1);
                i = j;
                continue;
            }
        }
        out += QChar(char16_t(s[i]));
    }
    return out;
}

// The internal subset of a document type, or a parameter entity's text,
// walked for what the gauge counts: attribute-list declarations (with the
// number of attributes each defines: one default each, "#REQUIRED",
// "#IMPLIED" or a literal), entity declarations, and parameter-entity
// references. Returns where the subset's ']' stands (n at the end of the
// text), or -1 where the markup stops being readable.
template<class Unit, class Visit>
qsizetype WalkSubset(const Unit* s, qsizetype from, qsizetype n, Visit& visit)
{
    for (qsizetype i = from; i < n;) {
        const uint c = s[i];
        if (c == ']') return i;
        if (c == '%') {
            qsizetype j = i + 1;
            while (j < n && NameUnit(s[j]))
                ++j;
            if (j < n && s[j] == ';' && j > i + 1) {
                visit.ParameterReference(i, j + 1, Name(s, i + 1, j));
                i = j + 1;
            } else {
                ++i;
            }
            continue;
        }
        if (c != '<') {
            ++i;
            continue;
        }
        if (StartsWith(s, i, n, "<!--") || StartsWith(s, i, n, "<?")) {
            const bool comment = s[i + 1] == '!';
            const qsizetype end = FindText(s, i + 2, n, comment ? "-->" : "?>");
            if (end < 0) return -1;
            i = end + (comment ? 3 : 2);
            continue;
        }
        const qsizetype end = DeclarationEnd(s, i + 2, n);
        if (end < 0) return -1;
        if (StartsWith(s, i, n, "<!ATTLIST")) {
            qsizetype k = i + 9;
            while (k < end && Blank(s[k]))
                ++k;
            const qsizetype elementBegin = k;
            while (k < end && !Blank(s[k]))
                ++k;
            const QString element = Name(s, elementBegin, k);
            qint64 definitions = 0, valued = 0;
            for (; k < end; ++k) {
                if (s[k] == '"' || s[k] == '\'') {
                    k = Find(s, k + 1, end, s[k]);
                    ++definitions;
                    ++valued;
                    if (k < 0) break;
                } else if (s[k] == '#'
                    && (StartsWith(s, k, end, "#REQUIRED") || StartsWith(s, k, end, "#IMPLIED"))) {
                    ++definitions;
                }
            }
            visit.Attlist(i, end + 1, element, definitions, valued);
        } else if (StartsWith(s, i, n, "<!ENTITY")) {
            qsizetype k = i + 8;
            while (k < end && Blank(s[k]))
                ++k;
            bool parameter = false;
            if (k + 1 < end && s[k] == '%' && Blank(s[k + 1])) {
                parameter = true;
                ++k;
                while (k < end && Blank(s[k]))
                    ++k;
            }
            const qsizetype nameBegin = k;
            while (k < end && !Blank(s[k]) && s[k] != '"' && s[k] != '\'')
                ++k;
            const QString name = Name(s, nameBegin, k);
            while (k < end && Blank(s[k]))
                ++k;
            if (!name.isEmpty()) {
                if (k < end && (s[k] == '"' || s[k] == '\'')) {
                    const qsizetype close = Find(s, k + 1, end, s[k]);
                    if (close >= 0) visit.Entity(parameter, name, Literal(s, k + 1, close), false);
                } else {
                    visit.Entity(parameter, name, QString(), true);
                }
            }
        }
        i = end + 1;
    }
    return n;
}

// Content walked for what the reader is given to read: start tags with the
// number of their attributes (one '=' each outside quotes: never fewer than
// the reader finds), references to entities, and the document type, which
// the visitor walks. False where the markup stops being one the reader
// reads on (it ends with an error there).
template<class Unit, class Visit> bool WalkContent(const Unit* s, qsizetype n, Visit& visit)
{
    qsizetype pos = 0;
    qsizetype amp = -2;
    while (pos < n) {
        const qsizetype lt = Find(s, pos, n, Unit('<'));
        if (amp != -1 && amp < pos) amp = Find(s, pos, n, Unit('&'));
        if (amp >= 0 && (lt < 0 || amp < lt)) {
            qsizetype j = amp + 1;
            if (j < n && s[j] == '#') {
                pos = j + 1;
                continue;
            }
            while (j < n && NameUnit(s[j]))
                ++j;
            if (j < n && s[j] == ';' && j > amp + 1) {
                visit.Reference(amp, j + 1, Name(s, amp + 1, j));
                pos = j + 1;
            } else {
                pos = amp + 1;
            }
            continue;
        }
        if (lt < 0) return true;
        qsizetype next = -1;
        if (StartsWith(s, lt, n, "<?")) {
            next = FindText(s, lt + 2, n, "?>");
            if (next >= 0) next += 2;
        } else if (StartsWith(s, lt, n, "<!--")) {
            next = FindText(s, lt + 4, n, "-->");
            if (next >= 0) next += 3;
        } else if (StartsWith(s, lt, n, "<![CDATA[")) {
            next = FindText(s, lt + 9, n, "]]>");
            if (next >= 0) next += 3;
        } else if (StartsWith(s, lt, n, "<!DOCTYPE")) {
            next = visit.Doctype(lt);
        } else if (StartsWith(s, lt, n, "<!") || StartsWith(s, lt, n, "</")) {
            next = DeclarationEnd(s, lt + 2, n);
            if (next >= 0) ++next;
        } else {
            qsizetype i = lt + 1;
            while (i < n && !Blank(s[i]) && s[i] != '/' && s[i] != '>' && s[i] != '<')
                ++i;
            if (i == lt + 1) return false;
            const qsizetype nameEnd = i;
            qint64 attributes = 0;
            qsizetype last = -1;
            for (; i < n; ++i) {
                const uint c = s[i];
                if (c == '"' || c == '\'') {
                    i = Find(s, i + 1, n, s[i]);
                    if (i < 0) return false;
                    last = i;
                    continue;
                }
                if (c == '>') break;
                if (c == '<') return false;
                if (c == '=') ++attributes;
                if (!Blank(c)) last = i;
            }
            if (i >= n) return false;
            visit.Tag(lt + 1, nameEnd, last >= nameEnd && s[last] == '/' ? last : i, attributes);
            next = i + 1;
        }
        if (next < 0) return false;
        pos = next;
    }
    return true;
}

bool Predefined(const QString& name)
{
    return name == u"lt" || name == u"gt" || name == u"amp" || name == u"quot" || name == u"apos";
}

struct Entity
{
    QString text;
    bool external = false;
    // Walked for its own tags and references (general), or for the
    // defaults it declares (parameter).
    enum State : quint8
    {
        Unwalked,
        Walking,
        Done,
    } state = Unwalked;
    Cost own;
    QList<QString> references;
    Cost total;
    DeclaredDefaults defaults;
};

// The declarations found so far, the first of each name holding, as the
// reader holds them.
struct Declarations
{
    QHash<QString, Entity> general;
    QHash<QString, Entity> parameters;

    void Declare(bool parameter, const QString& name, const QString& text, bool external)
    {
        QHash<QString, Entity>& table = parameter ? parameters : general;
        if (table.contains(name)) return;
        Entity e;
        e.text = text;
        e.external = external;
        table.insert(name, e);
    }

    // The defaults a parameter entity declares where it is referred to,
    // with those of the ones it refers to; its declarations of entities
    // take effect at its first reference.
    DeclaredDefaults ParameterDefaults(const QString& name, int depth)
    {
        auto found = parameters.find(name);
        if (found == parameters.end() || found->external || found->state == Entity::Walking) return {};
        if (found->state == Entity::Done) return found->defaults;
        if (depth > MaxNesting) return { Saturated, Saturated };
        found->state = Entity::Walking;
        const QString text = found->text;
        struct Inner
        {
            Declarations& declarations;
            int depth;
            DeclaredDefaults defaults;
            void Attlist(qsizetype, qsizetype, const QString&, qint64 definitions, qint64 valued)
            {
                defaults.definitions = Sum(defaults.definitions, definitions);
                defaults.valued = Sum(defaults.valued, valued);
            }
            void ParameterReference(qsizetype, qsizetype, const QString& name)
            {
                const DeclaredDefaults inner = declarations.ParameterDefaults(name, depth + 1);
                defaults.definitions = Sum(defaults.definitions, inner.definitions);
                defaults.valued = Sum(defaults.valued, inner.valued);
            }
            void Entity(bool parameter, const QString& name, const QString& text, bool external)
            {
                declarations.Declare(parameter, name, text, external);
            }
        } inner { *this, depth, {} };
        WalkSubset(reinterpret_cast<const char16_t*>(text.constData()), 0, text.size(), inner);
        found = parameters.find(name);
        found->state = Entity::Done;
        found->defaults = inner.defaults;
        return inner.defaults;
    }

    // What one reference to a general entity makes the reader do, the
    // entities it refers to expanded in turn (walked with a stack of its
    // own: entities may refer on deeply). A reference back into an entity
    // being expanded costs nothing: the reader stops there.
    Cost GeneralCost(const QString& name)
    {
        auto found = general.find(name);
        if (found == general.end() || found->external) return Cost();
        if (found->state == Entity::Done) return found->total;
        struct Frame
        {
            Entity* entity;
            qsizetype next;
            Cost cost;
        };
        std::vector<Frame> stack;
        const auto enter = [&](Entity& e) {
            struct Own
            {
                Entity& e;
                qsizetype Doctype(qsizetype) { return -1; }
                void Tag(qsizetype, qsizetype, qsizetype, qint64 attributes) { e.own.AddTag(attributes); }
                void Reference(qsizetype, qsizetype, const QString& ref)
                {
                    if (!Predefined(ref)) e.references.append(ref);
                }
            } own { e };
            WalkContent(reinterpret_cast<const char16_t*>(e.text.constData()), e.text.size(), own);
            e.state = Entity::Walking;
            stack.push_back({ &e, 0, e.own });
        };
        enter(*found);
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next < top.entity->references.size()) {
                const QString& ref = top.entity->references[top.next++];
                const auto inner = general.find(ref);
                if (inner == general.end() || inner->external || inner->state == Entity::Walking) continue;
                if (inner->state == Entity::Done) {
                    top.cost.Add(inner->total);
                    continue;
                }
                enter(*inner);
                continue;
            }
            Entity* done = top.entity;
            const Cost cost = top.cost;
            stack.pop_back();
            done->total = cost;
            done->state = Entity::Done;
            if (!stack.empty()) stack.back().cost.Add(cost);
        }
        return general.find(name)->total;
    }
};

// A range of the document to take out, and what to put in its place.
struct Cut
{
    qsizetype begin;
    qsizetype end;
    // The attributes of a marked element; -1 for a range made blank.
    qint64 attributes;
};

template<class Unit> struct Gauged
{
    std::vector<Cut> cuts;
    qint64 references = 0;
    bool defaults = false;
    // The reader's steps, with what was taken out.
    qint64 steps = 0;
};

// The two walks of the content: the first counts what the whole document
// costs, the second, knowing whether the defaults stay, decides in
// document order what fits in the work left.
template<class Unit> Gauged<Unit> Decide(const Unit* s, qsizetype n, qint64 left, qsizetype markerSize)
{
    Declarations declarations;
    Defaults defaults;
    std::vector<std::pair<qsizetype, qsizetype>> subsetCuts;
    bool sawDoctype = false;

    struct Subset
    {
        Declarations& declarations;
        Defaults& defaults;
        std::vector<std::pair<qsizetype, qsizetype>>& cuts;
        void Attlist(
            qsizetype begin, qsizetype end, const QString& element, qint64 definitions, qint64 valued)
        {
            defaults.definitions = Sum(defaults.definitions, definitions);
            defaults.valued = Sum(defaults.valued, valued);
            if (valued > 0) defaults.valuedFor[element] = Sum(defaults.valuedFor.value(element), valued);
            cuts.emplace_back(begin, end);
        }
        void ParameterReference(qsizetype begin, qsizetype end, const QString& name)
        {
            const DeclaredDefaults declared = declarations.ParameterDefaults(name, 1);
            defaults.definitions = Sum(defaults.definitions, declared.definitions);
            defaults.valued = Sum(defaults.valued, declared.valued);
            defaults.valuedAnywhere = Sum(defaults.valuedAnywhere, declared.valued);
            cuts.emplace_back(begin, end);
        }
        void Entity(bool parameter, const QString& name, const QString& text, bool external)
        {
            declarations.Declare(parameter, name, text, external);
        }
    };
    struct Ignore
    {
        void Attlist(qsizetype, qsizetype, const QString&, qint64, qint64) { }
        void ParameterReference(qsizetype, qsizetype, const QString&) { }
        void Entity(bool, const QString&, const QString&, bool) { }
    };
    // The document type: its internal subset walked (the first only, as
    // the reader refuses a second), and where it ends.
    const auto doctype = [&](qsizetype at, bool declare) -> qsizetype {
        for (qsizetype i = at + 9; i < n; ++i) {
            const uint c = s[i];
            if (c == '"' || c == '\'') {
                i = Find(s, i + 1, n, s[i]);
                if (i < 0) return -1;
            } else if (c == '[') {
                Subset subset { declarations, defaults, subsetCuts };
                Ignore ignore;
                i = declare && !sawDoctype ? WalkSubset(s, i + 1, n, subset)
                                           : WalkSubset(s, i + 1, n, ignore);
                if (i < 0 || i >= n) return -1;
            } else if (c == '>') {
                if (declare) sawDoctype = true;
                return i + 1;
            }
        }
        return -1;
    };
    // A tag's element name, made only when asked for.
    const auto tagName = [s](qsizetype from, qsizetype to) { return [=] { return Name(s, from, to); }; };

    // The steps of the attribute pairs, and those of the defaults apart:
    // the document type declares the defaults before the content uses them.
    struct Count
    {
        Declarations& declarations;
        const Defaults& defaults;
        const decltype(tagName)& nameOf;
        qint64 pairs = 0;
        qint64 defaultSteps = 0;
        const std::function<qsizetype(qsizetype)> doctype;
        qsizetype Doctype(qsizetype at) { return doctype(at); }
        void Tag(qsizetype nameBegin, qsizetype nameEnd, qsizetype, qint64 attributes)
        {
            pairs = Sum(pairs, Pairs(attributes));
            defaultSteps = Sum(defaultSteps, defaults.Tag(attributes, nameOf(nameBegin, nameEnd)));
        }
        void Reference(qsizetype, qsizetype, const QString& name)
        {
            if (Predefined(name)) return;
            const Cost cost = declarations.GeneralCost(name);
            pairs = Sum(pairs, cost.pairs);
            defaultSteps = Sum(defaultSteps, defaults.Content(cost));
        }
    } count { declarations, defaults, tagName, 0, 0, [&](qsizetype at) { return doctype(at, true); } };
    WalkContent(s, n, count);

    Gauged<Unit> out;
    // What fits is read as it is.
    if (Sum(count.pairs, count.defaultSteps) <= left) {
        out.steps = Sum(count.pairs, count.defaultSteps);
        return out;
    }
    // Defaults that would take half of what is left go, and with them
    // every parameter-entity reference of the subset (which may declare
    // more of them).
    if (count.defaultSteps > left / 2) {
        out.defaults = true;
        defaults = Defaults();
        for (const auto& [begin, end] : subsetCuts)
            out.cuts.push_back({ begin, end, -1 });
    }

    struct Choose
    {
        Declarations& declarations;
        const Defaults& defaults;
        const decltype(tagName)& nameOf;
        Gauged<Unit>& out;
        const Unit* s;
        qint64 left;
        qsizetype markerSize;
        const std::function<qsizetype(qsizetype)> doctype;
        qsizetype Doctype(qsizetype at) { return doctype(at); }
        void Tag(qsizetype nameBegin, qsizetype begin, qsizetype end, qint64 attributes)
        {
            const auto name = nameOf(nameBegin, begin);
            const qint64 steps = Sum(Pairs(attributes), defaults.Tag(attributes, name));
            if (attributes < XmlReadingGauge::FewAttributes || Sum(out.steps, steps) <= left) {
                out.steps = Sum(out.steps, steps);
                return;
            }
            // The mark needs its room among the line ends kept in place.
            qsizetype lineEnds = 0;
            for (qsizetype i = begin; i < end; ++i)
                lineEnds += LineEnd(s[i]);
            if (end - begin < markerSize + lineEnds) {
                out.steps = Sum(out.steps, steps);
                return;
            }
            out.cuts.push_back({ begin, end, attributes });
            out.steps = Sum(out.steps, defaults.Tag(1, name));
        }
        void Reference(qsizetype begin, qsizetype end, const QString& name)
        {
            if (Predefined(name)) return;
            const Cost cost = declarations.GeneralCost(name);
            const qint64 steps = Sum(cost.pairs, defaults.Content(cost));
            if (Sum(out.steps, steps) <= left) {
                out.steps = Sum(out.steps, steps);
                return;
            }
            out.cuts.push_back({ begin, end, -1 });
            ++out.references;
        }
    } choose { declarations, defaults, tagName, out, s, left, markerSize,
        [&](qsizetype at) { return doctype(at, false); } };
    WalkContent(s, n, choose);
    std::sort(out.cuts.begin(), out.cuts.end(), [](const Cut& a, const Cut& b) { return a.begin < b.begin; });
    return out;
}

// Takes the cuts out of the document's units: a marked element keeps its
// name, the mark and the line ends of what it held (so that every line
// after it keeps its number); a blank range keeps its line ends only.
template<class Unit> void Apply(Unit* w, const std::vector<Cut>& cuts, const QString& marker)
{
    for (const Cut& cut : cuts) {
        qsizetype at = cut.begin;
        if (cut.attributes >= 0) {
            const QString mark = QLatin1Char(' ') + marker + QStringLiteral("=\"%1\"").arg(cut.attributes);
            QList<Unit> lineEnds;
            for (qsizetype i = cut.begin; i < cut.end; ++i)
                if (LineEnd(w[i])) lineEnds.append(w[i]);
            for (const QChar c : mark)
                w[at++] = Unit(c.unicode());
            for (const Unit c : lineEnds)
                w[at++] = c;
            for (; at < cut.end; ++at)
                w[at] = Unit(' ');
            continue;
        }
        for (; at < cut.end; ++at)
            if (!LineEnd(w[at])) w[at] = Unit(' ');
    }
}

// The encoding the declaration at the start names, lower case; empty
// without one.
QByteArray DeclaredEncoding(const QByteArray& document)
{
    const qsizetype start = document.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (document.mid(start, 5) != "<?xml") return QByteArray();
    const qsizetype end = document.indexOf("?>", start);
    if (end < 0) return QByteArray();
    const QByteArray declaration = document.mid(start, end - start);
    const qsizetype key = declaration.indexOf("encoding");
    if (key < 0) return QByteArray();
    qsizetype i = declaration.indexOf('=', key);
    if (i < 0) return QByteArray();
    ++i;
    while (i < declaration.size() && Blank(uchar(declaration[i])))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return QByteArray();
    const qsizetype close = declaration.indexOf(declaration[i], i + 1);
    if (close < 0) return QByteArray();
    return declaration.mid(i + 1, close - i - 1).toLower();
}

// Encodings whose bytes below 128 are the characters the markup is made
// of, wherever they stand: the gauge walks such a file's bytes as they are.
bool MarkupInBytes(const QByteArray& encoding)
{
    return encoding.isEmpty() || encoding == "utf-8" || encoding == "utf8" || encoding == "us-ascii"
        || encoding == "ascii" || encoding == "latin1" || encoding.startsWith("iso-8859-")
        || encoding.startsWith("windows-125") || encoding.startsWith("cp125");
}

// The room a mark takes at most: a space, the name, '="', the count and '"'.
constexpr qsizetype MarkRoom = 48;

// A name for the mark that no attribute of the document has: the first
// "qm-left-out-N" that does not stand in it (found in one pass, whatever
// the document holds).
template<class Unit> QString MarkerFor(const Unit* s, qsizetype n)
{
    const char* base = "qm-left-out";
    const qsizetype size = qsizetype(std::strlen(base));
    QSet<QString> taken;
    for (qsizetype at = FindText(s, 0, n, base); at >= 0; at = FindText(s, at + size, n, base)) {
        qsizetype end = at + size;
        while (end < n && NameUnit(s[end]))
            ++end;
        taken.insert(Name(s, at, end));
    }
    for (qsizetype k = 1;; ++k) {
        const QString marker = QStringLiteral("qm-left-out-%1").arg(k);
        if (!taken.contains(marker)) return marker;
    }
}

// What the cuts took out, for the user: the marked elements, the most
// attributes one had, and the line of the first (line ends as XML counts
// them: a line feed, a carriage return, or both together).
template<class Unit> void Tell(XmlReadingGauge::Result& result, const Unit* s, const Gauged<Unit>& gauged)
{
    result.steps = gauged.steps;
    result.work = (gauged.steps + XmlReadingGauge::StepsPerWork - 1) / XmlReadingGauge::StepsPerWork;
    result.references = gauged.references;
    result.defaults = gauged.defaults;
    for (const Cut& cut : gauged.cuts) {
        if (cut.attributes < 0) continue;
        if (result.elements == 0) {
            int line = 1;
            for (qsizetype i = 0; i < cut.begin; ++i)
                line += s[i] == '\n' || (s[i] == '\r' && (i + 1 >= cut.begin || s[i + 1] != '\n'));
            result.firstLine = line;
        }
        ++result.elements;
        result.mostAttributes = std::max(result.mostAttributes, cut.attributes);
    }
}

} // namespace

qint64 XmlReadingGauge::WorkLeft(const ImportBudget* budget, qint64 size)
{
    return budget ? budget->WorkLimit() - budget->Work()
                  : ImportBudget::BaseWork + ImportBudget::WorkPerByte * std::max<qint64>(size, 0);
}

QString XmlReadingGauge::Refusal(const QByteArray& document, ImportBudget* budget)
{
    const Result gauged = Gauge(document, WorkLeft(budget, document.size()));
    if (!gauged.changed) {
        if (budget) budget->Spend(gauged.work);
        return QString();
    }
    if (gauged.elements > 0)
        return QCoreApplication::translate("XmlReadingGauge",
            "Reading the file's markup would take more work than an import may spend: the start tag on "
            "line %1 holds %2 attributes.")
            .arg(gauged.firstLine)
            .arg(gauged.mostAttributes);
    return QCoreApplication::translate("XmlReadingGauge",
        "Reading the file's markup would take more work than an import may spend: the entities and "
        "attribute defaults its document type declares expand to more than that.");
}

XmlReadingGauge::Result XmlReadingGauge::Gauge(const QByteArray& document, qint64 workLeft)
{
    Result result;
    // The reader may take half of the work left; the rest is the drawing's.
    const qint64 left = Product(std::max<qint64>(workLeft, 0) / 2, StepsPerWork);
    const std::optional<QStringConverter::Encoding> detected
        = QStringConverter::encodingForData(document, char16_t('<'));
    const QByteArray declared = DeclaredEncoding(document);
    if ((!detected || *detected == QStringConverter::Utf8) && MarkupInBytes(declared)) {
        const auto* s = reinterpret_cast<const uchar*>(document.constData());
        const Gauged<uchar> gauged = Decide(s, document.size(), left, MarkRoom);
        Tell(result, s, gauged);
        if (gauged.cuts.empty()) return result;
        result.marker = MarkerFor(s, document.size());
        result.changed = true;
        result.bytes = QByteArray(document.constData(), document.size());
        Apply(reinterpret_cast<uchar*>(result.bytes.data()), gauged.cuts, result.marker);
        return result;
    }
    // Another encoding: the text decoded as the reader decodes it, walked,
    // and given back as UTF-8 without the declaration's encoding.
    QStringDecoder decoder = detected ? QStringDecoder(*detected) : QStringDecoder(declared.constData());
    // The reader says itself that it cannot read the file.
    if (!decoder.isValid()) return result;
    QString text = decoder.decode(document);
    const auto* s = reinterpret_cast<const char16_t*>(text.constData());
    const Gauged<char16_t> gauged = Decide(s, text.size(), left, MarkRoom);
    Tell(result, s, gauged);
    if (gauged.cuts.empty()) return result;
    result.marker = MarkerFor(s, text.size());
    Apply(reinterpret_cast<char16_t*>(text.data()), gauged.cuts, result.marker);
    if (text.startsWith(u"<?xml")) {
        const qsizetype end = text.indexOf(u"?>");
        const qsizetype key = end < 0 ? -1 : text.left(end).indexOf(u"encoding");
        if (key >= 0) {
            const qsizetype equals = text.indexOf(QLatin1Char('='), key);
            qsizetype open = equals + 1;
            while (open < end && Blank(text[open].unicode()))
                ++open;
            const qsizetype close = open < end ? text.indexOf(text[open], open + 1) : -1;
            if (equals > 0 && close > 0 && close < end)
                text.replace(key, close + 1 - key, QString(close + 1 - key, u' '));
        }
    }
    result.changed = true;
    result.bytes = text.toUtf8();
    return result;
}
