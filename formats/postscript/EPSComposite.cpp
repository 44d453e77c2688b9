// The operators of EPSTranslator's interpreter that work on composite
// objects or run procedures repeatedly: arrays, matrices and the coordinate
// transforms, save and restore, loops, and the font and conversion
// operators whose results prologs keep.
#include "formats/postscript/EPSTranslator.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

enum class Composite
{
    Array,
    AStore,
    ALoad,
    Length,
    GetInterval,
    PutInterval,
    Undef,
    Matrix,
    CurrentMatrix,
    DefaultMatrix,
    IdentMatrix,
    InitMatrix,
    SetMatrix,
    Concat,
    InvertMatrix,
    ConcatMatrix,
    Transform,
    ITransform,
    DTransform,
    IDTransform,
    Null,
    Save,
    Restore,
    Repeat,
    For,
    Loop,
    ForAll,
    Exit,
    Stopped,
    Quit,
    FindFont,
    NewFont,
    PopTopKeepFont,
    String,
    StringWidth,
    Cvi,
    Cvr,
    Cvn,
    MaxLength,
    PushFalse,
    PushOne,
    CurrentGray,
    CurrentRGB,
    InitGraphics,
    ClipPath,
    PathBBox,
};

const QHash<QByteArray, Composite>& Composites()
{
    static const QHash<QByteArray, Composite> table {
        { "array", Composite::Array },
        { "astore", Composite::AStore },
        { "aload", Composite::ALoad },
        { "length", Composite::Length },
        { "getinterval", Composite::GetInterval },
        { "putinterval", Composite::PutInterval },
        { "undef", Composite::Undef },
        { "matrix", Composite::Matrix },
        { "currentmatrix", Composite::CurrentMatrix },
        { "defaultmatrix", Composite::DefaultMatrix },
        { "identmatrix", Composite::IdentMatrix },
        { "initmatrix", Composite::InitMatrix },
        { "setmatrix", Composite::SetMatrix },
        { "concat", Composite::Concat },
        // PDF's concat, its six numbers loose on the stack.
        { "cm", Composite::Concat },
        { "invertmatrix", Composite::InvertMatrix },
        { "concatmatrix", Composite::ConcatMatrix },
        { "transform", Composite::Transform },
        { "itransform", Composite::ITransform },
        { "dtransform", Composite::DTransform },
        { "idtransform", Composite::IDTransform },
        { "null", Composite::Null },
        { "save", Composite::Save },
        { "restore", Composite::Restore },
        { "repeat", Composite::Repeat },
        { "for", Composite::For },
        { "loop", Composite::Loop },
        { "forall", Composite::ForAll },
        { "exit", Composite::Exit },
        { "stopped", Composite::Stopped },
        { "quit", Composite::Quit },
        // Text is not drawn, but prologs keep fonts under names and pass
        // them on: the operators leave what they would leave.
        { "findfont", Composite::FindFont },
        { "currentfont", Composite::NewFont },
        { "scalefont", Composite::PopTopKeepFont },
        { "makefont", Composite::PopTopKeepFont },
        { "string", Composite::String },
        { "stringwidth", Composite::StringWidth },
        { "cvi", Composite::Cvi },
        { "cvr", Composite::Cvr },
        { "cvn", Composite::Cvn },
        { "maxlength", Composite::MaxLength },
        { "currentpacking", Composite::PushFalse },
        { "currentlinewidth", Composite::PushOne },
        { "currentgray", Composite::CurrentGray },
        { "currentrgbcolor", Composite::CurrentRGB },
        { "initgraphics", Composite::InitGraphics },
        { "clippath", Composite::ClipPath },
        { "pathbbox", Composite::PathBBox },
    };
    return table;
}

// Operators of the output device and of fonts whose operands go and that
// draw nothing here. They are not found by "where" or "known": a prolog that
// asks for one does without it, as on a printer that lacks it.
const QHash<QByteArray, int>& SilentOperators()
{
    static const QHash<QByteArray, int> table {
        { "setpagedevice", 1 },
        { "setfont", 1 },
        { "selectfont", 2 },
        { "setpacking", 1 },
        { "setstrokeadjust", 1 },
        { "setoverprint", 1 },
        { "setsmoothness", 1 },
        { "settransfer", 1 },
        { "sethalftone", 1 },
        { "setscreen", 3 },
        { "setcolorrendering", 1 },
        { "setblackgeneration", 1 },
        { "setundercolorremoval", 1 },
        { "initclip", 0 },
        { "flattenpath", 0 },
    };
    return table;
}

using Affine = PsMatrix;

// A matrix operand: an array of six numbers.
bool ReadMatrix(const PsOperand& o, Affine& m)
{
    if (o.kind != PsOperand::Array || o.array->size() != 6) return false;
    double v[6];
    for (int i = 0; i < 6; ++i) {
        const PsOperand& e = (*o.array)[size_t(i)];
        if (!e.IsNumber()) return false;
        v[i] = e.number;
    }
    m = { v[0], v[1], v[2], v[3], v[4], v[5] };
    return true;
}

bool IsMatrix(const PsOperand& o)
{
    Affine unused;
    return ReadMatrix(o, unused);
}

// Fills an array of six elements with the matrix; false for anything else.
bool WriteMatrix(PsOperand& o, const Affine& m)
{
    if (o.kind != PsOperand::Array || o.array->size() != 6) return false;
    const double v[6] = { m.a, m.b, m.c, m.d, m.e, m.f };
    for (int i = 0; i < 6; ++i) {
        PsOperand& e = (*o.array)[size_t(i)];
        e = PsOperand();
        e.number = v[i];
    }
    return true;
}

// The system dictionary (index 1) stands for the built-in operators and
// holds no entries of its own.
bool HoldsEntries(int dictionary)
{
    return dictionary >= 0 && dictionary != 1;
}

double ParseNumber(const QByteArray& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

} // namespace

bool EPSTranslator::IsCompositeOperator(const QByteArray& name)
{
    return Composites().contains(name);
}

PsArrayElements::PsArrayElements(std::vector<PsOperand>&& elements, qint64* account, qint64 bytes)
    : std::vector<PsOperand>(std::move(elements))
    , held(account)
{
    held.Grow(bytes);
}

PsArrayElements::~PsArrayElements()
{
    // Freeing the elements frees the arrays they held last, which come
    // back here while the first are being freed: their elements wait in
    // the list and are freed by the outermost call, one array after the
    // other.
    if (empty()) return;
    thread_local std::vector<std::vector<PsOperand>> pending;
    thread_local bool freeing = false;
    pending.push_back(std::move(static_cast<std::vector<PsOperand>&>(*this)));
    if (freeing) return;
    freeing = true;
    while (!pending.empty()) {
        const std::vector<PsOperand> next = std::move(pending.back());
        pending.pop_back();
    }
    if (pending.capacity() > 1024) pending.shrink_to_fit();
    freeing = false;
}

PsOperand EPSTranslator::NewArray(qsizetype count)
{
    return NewArray(nullptr, count);
}

PsOperand EPSTranslator::NewArray(const PsOperand* first, qsizetype count)
{
    // Every array is made here: a copy is spent by the elements it copies
    // (an array of nulls, by the operator that asked for it), and each is
    // counted against the memory budget until it is freed.
    constexpr qint64 ElementsPerStep = 8;
    PsOperand o;
    o.kind = PsOperand::Null;
    const qint64 bytes = qint64(count) * qint64(sizeof(PsOperand)) + ArrayOverhead;
    if ((first && count >= ElementsPerStep && !Spend(count / ElementsPerStep)) || !Afford(bytes)) return o;
    if (arraysMade.size() >= arraysPruneAt) {
        std::erase_if(arraysMade, [](const std::weak_ptr<std::vector<PsOperand>>& a) { return a.expired(); });
        arraysPruneAt = std::max<size_t>(4096, 2 * arraysMade.size());
        Spend(qint64(arraysMade.size()) / 64);
    }
    std::vector<PsOperand> elements
        = first ? std::vector<PsOperand>(first, first + count) : std::vector<PsOperand>(size_t(count), o);
    o.kind = PsOperand::Array;
    o.array = std::make_shared<PsArrayElements>(std::move(elements), &memoryHeld, bytes);
    arraysMade.push_back(o.array);
    return o;
}

PsOperand EPSTranslator::NewMatrix(const Affine& m)
{
    PsOperand o = NewArray(6);
    WriteMatrix(o, m);
    return o;
}

void EPSTranslator::ReleaseObjects()
{
    operands.clear();
    states.clear();
    path.reset();
    dictionaries.assign(2, {});
    dictionaryStack = { 0 };
    retired.clear();
    procedureDictionaries.clear();
    plainBodies.clear();
    // What is left are arrays that hold one another, or themselves: their
    // elements go, and with them the last references to each.
    // One the caller still holds no longer counts in the account, which
    // goes with the interpreter.
    for (const std::weak_ptr<std::vector<PsOperand>>& made : arraysMade) {
        if (const std::shared_ptr<std::vector<PsOperand>> array = made.lock()) {
            std::vector<PsOperand> elements;
            elements.swap(*array);
            static_cast<PsArrayElements&>(*array).held.Release();
        }
    }
    arraysMade.clear();
    arraysMade.shrink_to_fit();
    arraysPruneAt = 4096;
    stringsHeld.clear();
    stringsHeld.shrink_to_fit();
    stringsCollectAt = 4096;
    stringBytes = 0;
    stringsCollectBytes = MinCollectBytes;
    memoryHeld = 0;
}

bool EPSTranslator::RunLoopBody(const PsOperand& body)
{
    // A loop's work, its rounds among it, counts against the fixed bound.
    ++loopDepth;
    if (!Spend(1)) {
        --loopDepth;
        return false;
    }
    ExecuteValue(body, false);
    --loopDepth;
    if (exiting) {
        exiting = false;
        return false;
    }
    return !stopped && !pageEnded;
}

bool EPSTranslator::ExecuteCompositeOperator(const QByteArray& name)
{
    const auto found = Composites().constFind(name);
    if (found == Composites().constEnd()) {
        if (ExecuteFileOperator(name)) return true;
        const auto silent = SilentOperators().constFind(name);
        if (silent == SilentOperators().constEnd()) return false;
        if (operands.size() >= silent.value()) operands.resize(operands.size() - silent.value());
        return true;
    }
    const qsizetype n = operands.size();
    auto at = [this](qsizetype i) -> PsOperand& { return operands[operands.size() - 1 - i]; };
    auto drop = [this](qsizetype count) { operands.resize(operands.size() - count); };
    auto pushNumber = [this](double v) {
        PsOperand o;
        o.number = v;
        PushOperand(o);
    };
    auto newDictionary = [this]() {
        PsOperand o;
        if (qsizetype(dictionaries.size()) >= MaxDictionaries) {
            o.kind = PsOperand::Null;
            return o;
        }
        dictionaries.emplace_back();
        o.kind = PsOperand::Dictionary;
        o.dict = int(dictionaries.size()) - 1;
        return o;
    };

    // A font holds the entries prologs read to place text (the descent
    // from its box through its matrix), so that what they compute from
    // them leaves the stack as they expect.
    auto newFont = [&]() {
        PsOperand font = newDictionary();
        if (font.kind != PsOperand::Dictionary) return font;
        PsOperand box = NewArray(4);
        if (box.kind != PsOperand::Array) return box;
        const double corners[4] = { 0, -200, 1000, 800 };
        for (int i = 0; i < 4; ++i) {
            (*box.array)[size_t(i)] = PsOperand();
            (*box.array)[size_t(i)].number = corners[i];
        }
        PsOperand type;
        type.number = 1;
        Dictionary& entries = dictionaries[size_t(font.dict)];
        Insert(entries, "FontMatrix", NewMatrix(Affine { 0.001, 0, 0, 0.001, 0, 0 }));
        Insert(entries, "FontBBox", box);
        Insert(entries, "FontType", type);
        return font;
    };

    switch (found.value()) {
    case Composite::Array: {
        if (!Numbers(1)) break;
        const double count = at(0).number;
        if (!(count >= 0) || count > 65536 || !Spend(qint64(count) + 1)) break;
        const PsOperand array = NewArray(qsizetype(count));
        if (stopped) break;
        drop(1);
        PushOperand(array);
        break;
    }
    case Composite::AStore: {
        if (n < 1 || at(0).kind != PsOperand::Array) break;
        const PsOperand array = at(0);
        const qsizetype k = qsizetype(array.array->size());
        if (n < k + 1 || !Spend(k)) break;
        for (qsizetype i = 0; i < k; ++i)
            (*array.array)[size_t(i)] = operands[n - 1 - k + i];
        drop(k + 1);
        PushOperand(array);
        break;
    }
    case Composite::ALoad: {
        if (n < 1 || at(0).kind != PsOperand::Array) break;
        const PsOperand array = at(0);
        if (operands.size() + qsizetype(array.array->size()) > MaxOperands
            || !Spend(qint64(array.array->size()) + 1))
            break;
        drop(1);
        for (const PsOperand& e : *array.array)
            PushOperand(e);
        PushOperand(array);
        break;
    }
    case Composite::Length: {
        if (n < 1) break;
        const PsOperand& o = at(0);
        double length = 0;
        if (o.kind == PsOperand::Array)
            length = double(o.array->size());
        else if (o.kind == PsOperand::String || o.kind == PsOperand::Name)
            length = double(o.text.size());
        else if (o.kind == PsOperand::Dictionary)
            length = double(HoldsEntries(o.dict) ? dictionaries[size_t(o.dict)].size() : 0);
        else
            break;
        drop(1);
        pushNumber(length);
        break;
    }
    case Composite::GetInterval: {
        // A copy of the part: strings and arrays made of it are not shared
        // with the whole here, which only what reads them back would see.
        if (n < 3 || !at(0).IsNumber() || !at(1).IsNumber()) break;
        const PsOperand& whole = at(2);
        const double index = at(1).number, count = at(0).number;
        const double size = whole.kind == PsOperand::String ? double(whole.text.size())
            : whole.kind == PsOperand::Array                ? double(whole.array->size())
                                                            : -1.0;
        if (!(index >= 0 && count >= 0 && index + count <= size)) break;
        PsOperand part;
        if (whole.kind == PsOperand::String) {
            if (!SpendBytes(qsizetype(count)) || !Afford(qint64(count) + StringOverhead)) break;
            part.kind = PsOperand::String;
            part.text = whole.text.mid(qsizetype(index), qsizetype(count));
            Hold(part.text);
        } else {
            part = NewArray(whole.array->data() + qsizetype(index), qsizetype(count));
            if (stopped) break;
        }
        part.attribute = whole.attribute;
        drop(3);
        PushOperand(part);
        break;
    }
    case Composite::PutInterval:
        if (n >= 3) drop(3);
        break;
    case Composite::Undef:
        if (n < 2 || at(1).kind != PsOperand::Dictionary || !HoldsEntries(at(1).dict)
            || !(at(0).kind == PsOperand::Name || at(0).kind == PsOperand::String)
            || !SpendBytes(at(0).text.size()))
            break;
        {
            // Copied whole when a walk shares it, as a change copies it.
            Dictionary& entries = dictionaries[size_t(at(1).dict)];
            if (!entries.isEmpty() && !entries.isDetached() && !Spend(entries.size() / 8)) break;
            if (entries.remove(at(0).text)) memoryHeld -= EntryBytes;
        }
        drop(2);
        break;
    case Composite::Matrix:
        PushOperand(NewMatrix(Affine()));
        break;
    case Composite::CurrentMatrix:
    case Composite::DefaultMatrix:
    case Composite::IdentMatrix: {
        // The device's default space is the one the import's output
        // transform starts from, in pixels finer than its points.
        const Affine m = found.value() == Composite::CurrentMatrix ? ctm
            : found.value() == Composite::DefaultMatrix            ? DefaultMatrix
                                                                   : Affine();
        if (n >= 1 && WriteMatrix(at(0), m)) break;
        PushOperand(NewMatrix(m));
        break;
    }
    case Composite::InitMatrix:
        ctm = DefaultMatrix;
        break;
    case Composite::SetMatrix:
    case Composite::Concat: {
        Affine m;
        if (n >= 1 && ReadMatrix(at(0), m)) {
            drop(1);
        } else if (Numbers(6)) {
            m = { at(5).number, at(4).number, at(3).number, at(2).number, at(1).number, at(0).number };
            drop(6);
        } else {
            break;
        }
        ctm = found.value() == Composite::Concat ? m.Then(ctm) : m;
        break;
    }
    case Composite::InvertMatrix: {
        Affine m, inverse;
        if (n < 2 || !ReadMatrix(at(1), m) || !IsMatrix(at(0)) || !m.Invert(inverse)) break;
        const PsOperand result = at(0);
        drop(2);
        PsOperand out = result;
        WriteMatrix(out, inverse);
        PushOperand(out);
        break;
    }
    case Composite::ConcatMatrix: {
        Affine p, q;
        if (n < 3 || !ReadMatrix(at(2), p) || !ReadMatrix(at(1), q) || !IsMatrix(at(0))) break;
        PsOperand out = at(0);
        drop(3);
        WriteMatrix(out, p.Then(q));
        PushOperand(out);
        break;
    }
    case Composite::Transform:
    case Composite::ITransform:
    case Composite::DTransform:
    case Composite::IDTransform: {
        // x y, or x y and a matrix to use instead of the CTM.
        Affine m = ctm;
        qsizetype used = 0;
        if (n >= 3 && ReadMatrix(at(0), m)) used = 1;
        if (n < used + 2 || !at(used).IsNumber() || !at(used + 1).IsNumber()) break;
        const Composite op = found.value();
        if (op == Composite::ITransform || op == Composite::IDTransform) {
            Affine inverse;
            if (!m.Invert(inverse)) break;
            m = inverse;
        }
        const bool distance = op == Composite::DTransform || op == Composite::IDTransform;
        const double x = at(used + 1).number, y = at(used).number;
        drop(used + 2);
        pushNumber(m.a * x + m.c * y + (distance ? 0.0 : m.e));
        pushNumber(m.b * x + m.d * y + (distance ? 0.0 : m.f));
        break;
    }
    case Composite::Null: {
        PsOperand o;
        o.kind = PsOperand::Null;
        PushOperand(o);
        break;
    }
    case Composite::Save: {
        // What restore needs here is the graphics state, the path among
        // it: the dictionaries are not rolled back.
        PsOperand o;
        o.kind = PsOperand::Save;
        o.number = double(states.size());
        ExecuteOperator(QByteArrayLiteral("gsave"));
        PushOperand(o);
        break;
    }
    case Composite::Restore: {
        if (n < 1 || at(0).kind != PsOperand::Save) break;
        const qsizetype level = qsizetype(at(0).number);
        drop(1);
        if (level < 0 || level >= states.size()) break;
        states.resize(level + 1);
        ExecuteOperator(QByteArrayLiteral("grestore"));
        break;
    }
    case Composite::Repeat: {
        if (n < 2 || !at(0).IsProcedure() || !at(1).IsNumber()) break;
        const PsOperand body = at(0);
        const double count = at(1).number;
        drop(2);
        for (double i = 0; i < count; ++i)
            if (!RunLoopBody(body)) break;
        break;
    }
    case Composite::For: {
        if (n < 4 || !at(0).IsProcedure() || !at(1).IsNumber() || !at(2).IsNumber() || !at(3).IsNumber())
            break;
        const PsOperand body = at(0);
        const double limit = at(1).number, step = at(2).number, first = at(3).number;
        drop(4);
        if (step == 0 || !std::isfinite(step)) break;
        for (double v = first; step > 0 ? v <= limit : v >= limit; v += step) {
            pushNumber(v);
            if (!RunLoopBody(body)) break;
        }
        break;
    }
    case Composite::Loop: {
        if (n < 1 || !at(0).IsProcedure()) break;
        const PsOperand body = at(0);
        drop(1);
        // Only exit, the work limit or the page's end stop it.
        while (RunLoopBody(body)) { }
        break;
    }
    case Composite::ForAll: {
        if (n < 2 || !at(0).IsProcedure()) break;
        const PsOperand body = at(0);
        const PsOperand over = at(1);
        if (over.kind == PsOperand::Array) {
            drop(2);
            // The elements are read as the walk reaches them, as PostScript
            // reads them: a body that changes the array sees the change.
            // The array is kept while it is walked.
            const std::shared_ptr<std::vector<PsOperand>> elements = over.array;
            for (size_t i = 0; i < elements->size(); ++i) {
                PushOperand((*elements)[i]);
                if (!RunLoopBody(body)) break;
            }
        } else if (over.kind == PsOperand::Dictionary && HoldsEntries(over.dict)) {
            // Shared until the body changes the dictionary, which copies
            // it: the walk is spent by its size, and counted against the
            // memory budget while it lasts, as that copy may be made.
            const qint64 copy = qint64(dictionaries[size_t(over.dict)].size()) * EntryBytes;
            if (!Spend(dictionaries[size_t(over.dict)].size()) || !Afford(copy)) break;
            drop(2);
            memoryHeld += copy;
            const Dictionary entries = dictionaries[size_t(over.dict)];
            for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
                PsOperand key;
                key.kind = PsOperand::Name;
                key.text = it.key();
                PushOperand(key);
                PushOperand(it.value());
                if (!RunLoopBody(body)) break;
            }
            memoryHeld -= copy;
        } else if (over.kind == PsOperand::String) {
            drop(2);
            for (const char c : over.text) {
                pushNumber(double(static_cast<unsigned char>(c)));
                if (!RunLoopBody(body)) break;
            }
        } else if (over.kind == PsOperand::Dictionary) {
            drop(2);
        }
        break;
    }
    case Composite::Exit:
        // Outside a loop there is nothing to leave.
        if (loopDepth > 0) exiting = true;
        break;
    case Composite::Stopped: {
        // The procedure runs; an error it raises (a mark missing) ends it
        // there and gives true, as in PostScript. The bounds of the import
        // are no errors of the program: they end it whole.
        if (n < 1 || !at(0).IsProcedure()) break;
        const PsOperand body = at(0);
        drop(1);
        ++stoppedDepth;
        ExecuteValue(body, false);
        --stoppedDepth;
        const bool caught = errorRaised;
        if (caught) errorRaised = stopped = false;
        PushBoolean(caught);
        break;
    }
    case Composite::Quit:
        pageEnded = true;
        break;
    case Composite::FindFont:
        if (n < 1 || !(at(0).kind == PsOperand::Name || at(0).kind == PsOperand::String)) break;
        at(0) = newFont();
        break;
    case Composite::NewFont:
        PushOperand(newFont());
        break;
    case Composite::PopTopKeepFont:
        if (n >= 2) drop(1);
        break;
    case Composite::String: {
        if (!Numbers(1)) break;
        const double size = at(0).number;
        if (!(size >= 0) || size > 65535 || !Spend(qint64(size) / 16 + 1)
            || !Afford(qint64(size) + StringOverhead))
            break;
        at(0) = PsOperand();
        at(0).kind = PsOperand::String;
        at(0).text = QByteArray(qsizetype(size), '\0');
        Hold(at(0).text);
        break;
    }
    case Composite::StringWidth:
        // Text is not set: it takes no room.
        if (n < 1 || at(0).kind != PsOperand::String) break;
        drop(1);
        pushNumber(0);
        pushNumber(0);
        break;
    case Composite::Cvi:
    case Composite::Cvr: {
        if (n < 1) break;
        PsOperand& o = at(0);
        double v = 0;
        if (o.IsNumber())
            v = o.number;
        else if (o.kind == PsOperand::String && SpendBytes(o.text.size()))
            v = ParseNumber(o.text);
        else
            break;
        o = PsOperand();
        o.number = found.value() == Composite::Cvi ? std::trunc(v) : v;
        break;
    }
    case Composite::Cvn:
        if (n >= 1 && at(0).kind == PsOperand::String) at(0).kind = PsOperand::Name;
        break;
    case Composite::MaxLength:
        if (n < 1 || at(0).kind != PsOperand::Dictionary) break;
        {
            const int d = at(0).dict;
            drop(1);
            pushNumber(double(HoldsEntries(d) ? dictionaries[size_t(d)].size() + 1 : 1));
        }
        break;
    case Composite::PushFalse: {
        PsOperand no;
        no.kind = PsOperand::Boolean;
        PushOperand(no);
        break;
    }
    case Composite::PushOne:
        pushNumber(1);
        break;
    case Composite::CurrentGray:
        pushNumber((0.3 * colour.redF() + 0.59 * colour.greenF() + 0.11 * colour.blueF()));
        break;
    case Composite::CurrentRGB:
        pushNumber(colour.redF());
        pushNumber(colour.greenF());
        pushNumber(colour.blueF());
        break;
    case Composite::InitGraphics:
        ctm = DefaultMatrix;
        colour = QColor(0, 0, 0, 255);
        ClearPath();
        break;
    case Composite::ClipPath:
        // The clip is the page, which this import does not have: the path
        // it would give is not drawn.
        ClearPath();
        break;
    case Composite::PathBBox: {
        // The box of the path in device space, given back through the
        // matrix of now: its corners' box when that matrix turns.
        double box[4] = { 0, 0, 0, 0 };
        bool any = false;
        if (!Spend(path ? path.constData()->points / 16 : 0)) break;
        for (const PsSubPath& sub : Path())
            for (const DPoint2& p : sub.points) {
                if (!any) {
                    box[0] = box[2] = p.x;
                    box[1] = box[3] = p.y;
                    any = true;
                }
                box[0] = std::min(box[0], p.x);
                box[1] = std::min(box[1], p.y);
                box[2] = std::max(box[2], p.x);
                box[3] = std::max(box[3], p.y);
            }
        Affine inverse;
        if (!any || !ctm.Invert(inverse)) break;
        double user[4] = { 0, 0, 0, 0 };
        for (int k = 0; k < 4; ++k) {
            const DPoint2 corner = inverse.Map(box[k & 1 ? 2 : 0], box[k & 2 ? 3 : 1]);
            if (k == 0 || corner.x < user[0]) user[0] = corner.x;
            if (k == 0 || corner.y < user[1]) user[1] = corner.y;
            if (k == 0 || corner.x > user[2]) user[2] = corner.x;
            if (k == 0 || corner.y > user[3]) user[3] = corner.y;
        }
        for (const double v : user)
            pushNumber(v);
        break;
    }
    }
    return true;
}
