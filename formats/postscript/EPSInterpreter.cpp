// The stack interpreter of EPSTranslator: token loop, name resolution in the
// dictionary stack, and the built-in operators.
#include "formats/postscript/EPSTranslator.h"

#include <QDebug>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

constexpr double DegToRad = 0.01745329238474369;
constexpr double RadToDeg = 57.295780181884766;
// Index of the system dictionary in the interpreter's store.
constexpr int SystemDictionary = 1;

enum class Op
{
    MoveTo,
    RMoveTo,
    LineTo,
    RLineTo,
    CurveTo,
    RCurveTo,
    // PDF's curves that repeat the current point or the end point as a
    // control point.
    CurveV,
    CurveY,
    Arc,
    ArcN,
    ClosePath,
    NewPath,
    Rect,
    Stroke,
    CloseStroke,
    Fill,
    Clip,
    RectFill,
    RectStroke,
    RectClip,
    RGB,
    CMYK,
    Gray,
    SetColour,
    GSave,
    GRestore,
    Translate,
    Scale,
    Rotate,
    CurrentPoint,
    PopOne,
    PopTwo,
    PopSix,
    Nothing,
    True,
    False,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    Not,
    And,
    Or,
    Xor,
    Dup,
    Exch,
    Copy,
    Roll,
    Index,
    Clear,
    Count,
    Mark,
    ClearToMark,
    CountToMark,
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    Neg,
    Abs,
    Sqrt,
    Ceiling,
    Floor,
    Round,
    Truncate,
    Sin,
    Cos,
    Atan,
    Pop,
    ShowPage,
    If,
    IfElse,
    Exec,
    Cvx,
    Cvlit,
    XCheck,
    Def,
    Store,
    Load,
    Where,
    Known,
    Get,
    Put,
    Dict,
    Begin,
    End,
    CurrentDict,
    UserDict,
    SystemDict,
    CountDictStack,
    DefineFont,
    LanguageLevel,
    Type,
    // Text: the operator and the number of operands it takes.
    Show1,
    Show2,
    Show3,
    Show4,
    Show6,
    ShowArray,
    EndText,
};

const QHash<QByteArray, Op>& Operators()
{
    static const QHash<QByteArray, Op> table {
        { "moveto", Op::MoveTo },
        { "m", Op::MoveTo },
        { "rmoveto", Op::RMoveTo },
        { "lineto", Op::LineTo },
        { "l", Op::LineTo },
        { "rlineto", Op::RLineTo },
        { "curveto", Op::CurveTo },
        { "c", Op::CurveTo },
        { "rcurveto", Op::RCurveTo },
        { "v", Op::CurveV },
        { "y", Op::CurveY },
        { "arc", Op::Arc },
        { "arcn", Op::ArcN },
        { "closepath", Op::ClosePath },
        { "h", Op::ClosePath },
        { "newpath", Op::NewPath },
        { "n", Op::NewPath },
        { "re", Op::Rect },
        { "stroke", Op::Stroke },
        { "S", Op::Stroke },
        { "s", Op::CloseStroke },
        { "fill", Op::Fill },
        { "f", Op::Fill },
        { "F", Op::Fill },
        { "eofill", Op::Fill },
        { "f*", Op::Fill },
        // Fill and stroke: one shape, as a fill.
        { "B", Op::Fill },
        { "B*", Op::Fill },
        { "b", Op::Fill },
        { "b*", Op::Fill },
        { "clip", Op::Clip },
        { "eoclip", Op::Clip },
        { "W", Op::Clip },
        { "W*", Op::Clip },
        { "rectfill", Op::RectFill },
        { "rectstroke", Op::RectStroke },
        { "rectclip", Op::RectClip },
        { "setrgbcolor", Op::RGB },
        { "rg", Op::RGB },
        { "RG", Op::RGB },
        { "setcmykcolor", Op::CMYK },
        { "k", Op::CMYK },
        { "K", Op::CMYK },
        { "setgray", Op::Gray },
        { "g", Op::Gray },
        { "G", Op::Gray },
        { "setcolor", Op::SetColour },
        { "sc", Op::SetColour },
        { "SC", Op::SetColour },
        { "scn", Op::SetColour },
        { "SCN", Op::SetColour },
        { "gsave", Op::GSave },
        { "q", Op::GSave },
        { "grestore", Op::GRestore },
        { "Q", Op::GRestore },
        { "translate", Op::Translate },
        { "scale", Op::Scale },
        { "rotate", Op::Rotate },
        { "currentpoint", Op::CurrentPoint },
        { "setlinewidth", Op::PopOne },
        { "w", Op::PopOne },
        { "setflat", Op::PopOne },
        { "i", Op::PopOne },
        { "setlinecap", Op::PopOne },
        { "J", Op::PopOne },
        { "setlinejoin", Op::PopOne },
        { "j", Op::PopOne },
        { "setmiterlimit", Op::PopOne },
        { "M", Op::PopOne },
        // A dash array and its offset.
        { "setdash", Op::PopTwo },
        { "d", Op::PopTwo },
        { "setcolorspace", Op::PopOne },
        // The rest of PDF's page operators: states, text positions and
        // marked content, which draw nothing here.
        { "ri", Op::PopOne },
        { "gs", Op::PopOne },
        { "cs", Op::PopOne },
        { "CS", Op::PopOne },
        { "sh", Op::PopOne },
        { "Do", Op::PopOne },
        { "Tc", Op::PopOne },
        { "Tw", Op::PopOne },
        { "Tz", Op::PopOne },
        { "TL", Op::PopOne },
        { "Ts", Op::PopOne },
        { "Tr", Op::PopOne },
        { "BMC", Op::PopOne },
        { "MP", Op::PopOne },
        { "Td", Op::PopTwo },
        { "TD", Op::PopTwo },
        { "Tf", Op::PopTwo },
        { "BDC", Op::PopTwo },
        { "DP", Op::PopTwo },
        { "d0", Op::PopTwo },
        { "Tm", Op::PopSix },
        { "d1", Op::PopSix },
        { "BT", Op::Nothing },
        { "ET", Op::EndText },
        { "T*", Op::Nothing },
        { "EMC", Op::Nothing },
        { "BX", Op::Nothing },
        { "EX", Op::Nothing },
        { "pop", Op::Pop },
        { "bind", Op::Nothing },
        { "readonly", Op::Nothing },
        { "executeonly", Op::Nothing },
        { "noaccess", Op::Nothing },
        { "showpage", Op::ShowPage },
        { "copypage", Op::Nothing },
        { "true", Op::True },
        { "false", Op::False },
        { "eq", Op::Eq },
        { "ne", Op::Ne },
        { "lt", Op::Lt },
        { "le", Op::Le },
        { "gt", Op::Gt },
        { "ge", Op::Ge },
        { "not", Op::Not },
        { "and", Op::And },
        { "or", Op::Or },
        { "xor", Op::Xor },
        { "dup", Op::Dup },
        { "exch", Op::Exch },
        { "copy", Op::Copy },
        { "roll", Op::Roll },
        { "index", Op::Index },
        { "clear", Op::Clear },
        { "count", Op::Count },
        { "mark", Op::Mark },
        { "cleartomark", Op::ClearToMark },
        { "counttomark", Op::CountToMark },
        { "add", Op::Add },
        { "sub", Op::Sub },
        { "mul", Op::Mul },
        { "div", Op::Div },
        { "mod", Op::Mod },
        { "neg", Op::Neg },
        { "abs", Op::Abs },
        { "sqrt", Op::Sqrt },
        { "ceiling", Op::Ceiling },
        { "floor", Op::Floor },
        { "round", Op::Round },
        { "truncate", Op::Truncate },
        { "sin", Op::Sin },
        { "cos", Op::Cos },
        { "atan", Op::Atan },
        { "if", Op::If },
        { "ifelse", Op::IfElse },
        { "exec", Op::Exec },
        { "cvx", Op::Cvx },
        { "cvlit", Op::Cvlit },
        { "xcheck", Op::XCheck },
        { "def", Op::Def },
        { "store", Op::Store },
        { "load", Op::Load },
        { "where", Op::Where },
        { "known", Op::Known },
        { "get", Op::Get },
        { "put", Op::Put },
        { "dict", Op::Dict },
        { "begin", Op::Begin },
        { "end", Op::End },
        { "currentdict", Op::CurrentDict },
        { "userdict", Op::UserDict },
        { "systemdict", Op::SystemDict },
        { "countdictstack", Op::CountDictStack },
        { "definefont", Op::DefineFont },
        { "languagelevel", Op::LanguageLevel },
        { "type", Op::Type },
        { "show", Op::Show1 },
        { "glyphshow", Op::Show1 },
        { "Tj", Op::Show1 },
        { "'", Op::Show1 },
        { "kshow", Op::Show2 },
        { "xshow", Op::Show2 },
        { "yshow", Op::Show2 },
        { "xyshow", Op::Show2 },
        { "cshow", Op::Show2 },
        { "charpath", Op::Show2 },
        { "ashow", Op::Show3 },
        { "\"", Op::Show3 },
        { "widthshow", Op::Show4 },
        { "awidthshow", Op::Show6 },
        { "TJ", Op::ShowArray },
    };
    return table;
}

int Channel(double v)
{
    return std::clamp(int(v * 255.0 + 0.5), 0, 255);
}

bool IsText(const PsOperand& o)
{
    return o.kind == PsOperand::Name || o.kind == PsOperand::String;
}

// PostScript's eq: numbers by value, names and strings by their text (a
// name equals the string of its text), dictionaries by identity.
bool Equal(const PsOperand& a, const PsOperand& b)
{
    if (IsText(a) && IsText(b)) return a.text == b.text;
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case PsOperand::Number:
    case PsOperand::Boolean:
        return a.number == b.number;
    case PsOperand::Dictionary:
        return a.dict == b.dict;
    case PsOperand::Array:
        return a.array == b.array;
    case PsOperand::File:
        return a.dict == b.dict;
    case PsOperand::Mark:
    case PsOperand::Null:
        return true;
    default:
        return a.text == b.text;
    }
}

// An integer for the bitwise operators; false for a fraction or a number
// too large.
bool AsInteger(double v, qint64& out)
{
    if (!(std::fabs(v) < 9.0e15) || v != std::trunc(v)) return false;
    out = qint64(v);
    return true;
}

} // namespace

bool EPSTranslator::IsBuiltIn(const QByteArray& name)
{
    return Operators().contains(name) || IsCompositeOperator(name) || IsFileOperator(name);
}

void EPSTranslator::NoteMissing(const QByteArray& name)
{
    // Data read as program text (an image's hexadecimal samples after the
    // operator that would have read them) names no operator.
    const bool hex = name.size() >= 8 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    // A name the program defined is its own procedure, one this interpreter
    // chose not to run (in a dictionary the program ended and began again
    // from a way of reading it does not follow), not an operator it lacks;
    // nor is a name as long as a string (one made of a string by cvn),
    // which would fill the warning.
    if (hex || name.size() >= LongText || missing.size() >= 256 || definedNames.contains(name)) return;
    // The name may point into the program's text: the set keeps a copy.
    missing.insert(QByteArray(name.constData(), name.size()));
}

bool EPSTranslator::PollProgress()
{
    // Asked by the work done, not by the tokens of the file: a loop at the
    // top level may run for as long as the limit lets it, and the user may
    // stop it meanwhile.
    nextProgress = work + ProgressInterval;
    const qint64 done = progressEnd > 0 ? progressPosition * 1000 / progressEnd : 0;
    if (ReportProgress(int32_t(done), 1000)) return true;
    cancelled = stopped = true;
    return false;
}

bool EPSTranslator::Spend(qint64 units)
{
    if (stopped) return false;
    work += units;
    // Work outside loops grows with the text that does it, however long the
    // file; only what it spends beyond WorkPerByte a byte, and the loops'
    // work, count against the fixed bound.
    if (loopDepth == 0) workOutsideLoops += units;
    const qint64 limit = WorkLimit();
    if (work > limit) {
        stopped = true;
        workLimitReached = true;
        workLimit = limit;
        qDebug() << "EPSTranslator: the program runs too long; stopped";
        return false;
    }
    return work < nextProgress || PollProgress();
}

qint64 EPSTranslator::MemoryHeld() const
{
    // The stacks and the stores of dictionaries and files are bounded on
    // their own and counted by their size; what their entries hold is
    // counted where it is made.
    return memoryHeld + qint64(operands.size()) * qint64(sizeof(PsOperand))
        + qint64(states.size()) * qint64(sizeof(PsGraphicsState))
        + qint64(dictionaries.size()) * qint64(sizeof(Dictionary))
        + qint64(files.size()) * qint64(sizeof(PsFile))
        + qint64(dictionaryStack.size()) * qint64(sizeof(int));
}

bool EPSTranslator::Afford(qint64 bytes)
{
    if (stopped) return false;
    const qint64 limit = MemoryLimit();
    qint64 held = MemoryHeld() + bytes;
    // Strings nothing holds any more still count until they are looked
    // for, which happens before the budget says no: at most once for every
    // sixteenth of the budget counted since, so that a program held near
    // its budget does not look through them at every step.
    if (held > limit && heldSinceCollect > limit / 16) {
        CollectStrings();
        if (stopped) return false;
        held = MemoryHeld() + bytes;
    }
    if (held > limit) {
        stopped = true;
        memoryLimitReached = true;
        memoryLimit = limit;
        qDebug() << "EPSTranslator: the program holds more memory than it may; stopped";
        return false;
    }
    heldSinceCollect += bytes;
    memoryPeak = std::max(memoryPeak, held);
    return true;
}

void EPSTranslator::Hold(const QByteArray& string)
{
    if (string.capacity() < LongText || !string.isDetached()) return;
    const qint64 bytes = string.capacity() + StringOverhead;
    memoryHeld += bytes;
    stringBytes += bytes;
    stringsHeld.emplace_back(string, bytes);
    if (stringsHeld.size() >= stringsCollectAt || stringBytes > stringsCollectBytes) CollectStrings();
}

void EPSTranslator::CollectStrings()
{
    // A string that only this list holds is one the program let go; the
    // walk is spent by its length.
    Spend(qint64(stringsHeld.size()) / 64);
    std::erase_if(stringsHeld, [this](const std::pair<QByteArray, qint64>& held) {
        if (!held.first.isDetached()) return false;
        memoryHeld -= held.second;
        stringBytes -= held.second;
        return true;
    });
    stringsCollectAt = std::max<size_t>(4096, 2 * stringsHeld.size());
    stringsCollectBytes = std::max(MinCollectBytes, 2 * stringBytes);
    heldSinceCollect = 0;
}

bool EPSTranslator::Insert(Dictionary& dictionary, const QByteArray& key, const PsOperand& value)
{
    // A dictionary a walk shares (forall's) is copied whole by its first
    // change. The table's first slots are made with its first entry, and
    // stay.
    const qint64 bytes = EntryBytes + (dictionary.capacity() == 0 ? DictionaryBytes : 0);
    if ((!dictionary.isEmpty() && !dictionary.isDetached() && !Spend(dictionary.size() / 8))
        || !Afford(bytes))
        return false;
    const qsizetype before = dictionary.size();
    dictionary.insert(key, value);
    if (dictionary.size() > before) memoryHeld += bytes;
    return true;
}

void EPSTranslator::ReachDepthLimit(int limit)
{
    if (stopped) return;
    // What the body would have left on the stack is not there: nothing
    // after it may run on what remains.
    stopped = true;
    depthLimitReached = limit;
    qDebug() << "EPSTranslator: procedures nest deeper than" << limit << "; stopped";
}

bool EPSTranslator::Push(double value)
{
    PsOperand o;
    o.number = value;
    return PushOperand(o);
}

bool EPSTranslator::PushBoolean(bool value)
{
    PsOperand o;
    o.kind = PsOperand::Boolean;
    o.number = value ? 1.0 : 0.0;
    return PushOperand(o);
}

bool EPSTranslator::PushOperand(const PsOperand& value)
{
    if (operands.size() >= MaxOperands) return false;
    operands.append(value);
    return true;
}

bool EPSTranslator::PopOperand(double& value)
{
    if (operands.isEmpty() || !operands.last().IsNumber()) return false;
    value = operands.takeLast().number;
    return true;
}

bool EPSTranslator::Numbers(qsizetype count) const
{
    if (operands.size() < count) return false;
    for (qsizetype i = operands.size() - count; i < operands.size(); ++i)
        if (!operands[i].IsNumber()) return false;
    return true;
}

bool EPSTranslator::IsKind(qsizetype fromTop, PsOperand::Kind kind) const
{
    return fromTop < operands.size() && operands[operands.size() - 1 - fromTop].kind == kind;
}

QList<double> EPSTranslator::Operands() const
{
    QList<double> numbers;
    for (const PsOperand& o : operands)
        if (o.kind == PsOperand::Number || o.kind == PsOperand::Boolean) numbers.append(o.number);
    return numbers;
}

void EPSTranslator::SpendLookup(qsizetype dictionariesSearched)
{
    // Prologs look names up in a few dictionaries; a program that begins
    // hundreds makes every name cost as many lookups.
    if (dictionariesSearched > FreeLookups) Spend(dictionariesSearched / FreeLookups);
}

int EPSTranslator::FindDictionary(const QByteArray& name)
{
    for (qsizetype i = dictionaryStack.size() - 1; i >= 0; --i) {
        // A long name (a string made a name) is hashed again in every
        // dictionary it is looked for in.
        if (!SpendBytes(name.size())) return -1;
        const int d = dictionaryStack[i];
        if (dictionaries[size_t(d)].contains(name)) {
            if (dictionaryStack.size() - i > FreeLookups) SpendLookup(dictionaryStack.size() - i);
            return d;
        }
    }
    if (dictionaryStack.size() > FreeLookups) SpendLookup(dictionaryStack.size());
    return -1;
}

const PsOperand* EPSTranslator::Lookup(const QByteArray& name)
{
    for (qsizetype i = dictionaryStack.size() - 1; i >= 0; --i) {
        if (!SpendBytes(name.size())) return nullptr;
        const Dictionary& dictionary = dictionaries[size_t(dictionaryStack[i])];
        auto found = dictionary.constFind(name);
        if (found != dictionary.constEnd()) {
            if (dictionaryStack.size() - i > FreeLookups) SpendLookup(dictionaryStack.size() - i);
            return &found.value();
        }
    }
    if (dictionaryStack.size() > FreeLookups) SpendLookup(dictionaryStack.size());
    return nullptr;
}

void EPSTranslator::Define(int dictionary, const QByteArray& name, PsOperand value)
{
    // The system dictionary holds the built-in operators only.
    if (dictionary < 0 || dictionary == SystemDictionary || !Spend(1) || !SpendBytes(name.size())) return;
    if (definedNames.size() < MaxDefinedNames) definedNames.insert(name);
    Insert(dictionaries[size_t(dictionary)], name, value);
}

bool EPSTranslator::IsPlain(const QByteArray& body)
{
    auto cached = plainBodies.constFind(body.constData());
    if (cached != plainBodies.constEnd() && cached->first.size() == body.size()) return cached->second;
    if (!Spend(body.size() / 16 + 1)) return false;
    const char* savedText = text;
    const qint64 savedPosition = position;
    const qint64 savedEnd = end;
    // Bodies nested in the body are scanned in turn, where they lie in it;
    // the walk of each, to find its end, is spent as it is made.
    QList<QByteArrayView> pending { QByteArrayView(body) };
    bool plain = true;
    QByteArray token;
    while (plain && !stopped && !pending.isEmpty()) {
        const QByteArrayView scanned = pending.takeLast();
        SetText(scanned.data(), scanned.size());
        for (int kind = NextToken(token); kind != EndToken && plain; kind = NextToken(token)) {
            if (kind == NameToken)
                plain = IsBuiltIn(token);
            else if (kind == ImmediateNameToken)
                plain = false;
            else if (kind == ProcedureToken)
                pending.append(QByteArrayView(token.constData(), token.size()));
        }
    }
    text = savedText;
    position = savedPosition;
    end = savedEnd;
    if (plainBodies.size() < 4096) plainBodies.insert(body.constData(), { body, plain });
    return plain;
}

void EPSTranslator::Retire(int dictionary)
{
    if (dictionary <= SystemDictionary) return;
    const Dictionary& d = dictionaries[size_t(dictionary)];
    if (!Spend(d.size())) return;
    for (auto it = d.constBegin(); it != d.constEnd(); ++it) {
        const PsOperand& value = it.value();
        if (value.kind == PsOperand::Operator
            || (value.kind == PsOperand::Procedure && IsPlain(value.text))) {
            if (!SpendBytes(it.key().size()) || !Insert(retired, it.key(), value)) return;
        }
    }
}

void EPSTranslator::ExecuteValue(const PsOperand& given, bool called)
{
    if (!given.IsExecutable()) {
        PushOperand(given);
        return;
    }
    switch (given.kind) {
    case PsOperand::Operator:
        ExecuteOperator(given.text);
        return;
    case PsOperand::Name:
    case PsOperand::Procedure:
    case PsOperand::String:
    case PsOperand::Array:
        break;
    case PsOperand::File:
        RunFile(given.dict);
        return;
    default:
        PushOperand(given);
        return;
    }
    if (stopped || pageEnded) return;
    // A name is no body of its own: what it finds is the call. It still
    // nests, as names defined as one another do.
    const bool name = given.kind == PsOperand::Name;
    const int depth = callDepth + (called && !name ? 1 : 0);
    if (depth > MaxProcedureDepth) {
        ReachDepthLimit(MaxProcedureDepth);
        return;
    }
    if (runDepth >= MaxNesting) {
        ReachDepthLimit(MaxNesting);
        return;
    }
    // The value may live in a dictionary the body changes, and a body may
    // be replaced while it runs: run a copy.
    const PsOperand value = given;
    ++runDepth;
    if (name)
        ExecuteName(value.text);
    else if (value.kind == PsOperand::Array)
        RunArray(value, depth);
    else
        RunProgram(value.text.constData(), value.text.size(), depth);
    --runDepth;
}

void EPSTranslator::RunArray(const PsOperand& array, int depth)
{
    const int savedCallDepth = callDepth;
    callDepth = depth;
    // Elements are run as a procedure's tokens are: names and operators
    // run, everything else is pushed, procedures and executable arrays
    // among them. They are read as they run, as PostScript reads them: a
    // body that changes the array runs on with what it put there. Each is
    // copied before it runs, which may change its place.
    const std::shared_ptr<std::vector<PsOperand>> elements = array.array;
    for (size_t i = 0; i < elements->size(); ++i) {
        if (pageEnded || exiting || !Spend(1)) break;
        const PsOperand e = (*elements)[i];
        if (e.IsExecutable()
            && (e.kind == PsOperand::Name || e.kind == PsOperand::Operator || e.kind == PsOperand::String))
            ExecuteValue(e, false);
        else
            PushOperand(e);
    }
    callDepth = savedCallDepth;
}

void EPSTranslator::ExecuteName(const QByteArray& name)
{
    if (const PsOperand* definition = Lookup(name)) {
        ExecuteValue(*definition, true);
        return;
    }
    // The tables of built-in operators hash the name in turn.
    if (!SpendBytes(name.size())) return;
    if (ExecuteOperator(name)) return;
    auto found = retired.constFind(name);
    if (found != retired.constEnd())
        ExecuteValue(found.value(), true);
    else if (!ExecuteInlineImageOperator(name))
        NoteMissing(name);
}

PsOperand EPSTranslator::TextOperand(int kind, const QByteArray& token)
{
    // Tokens point into the text they were read from: what is kept is
    // copied.
    PsOperand value;
    value.kind = kind == LiteralNameToken ? PsOperand::Name
        : kind == StringToken             ? PsOperand::String
        : kind == ProcedureToken          ? PsOperand::Procedure
                                          : PsOperand::Name;
    value.text = QByteArray(token.constData(), token.size());
    // Names and brackets run as names do.
    if (kind == NameToken || kind == ArrayOpenToken || kind == ArrayCloseToken || kind == DictOpenToken
        || kind == DictCloseToken)
        value.attribute = PsOperand::ExecutableAttribute;
    return value;
}

void EPSTranslator::RunProgram(const char* body, qint64 length, int depth)
{
    if (stopped || pageEnded) return;
    if (depth > MaxProcedureDepth) {
        ReachDepthLimit(MaxProcedureDepth);
        return;
    }
    // The program's own text: what it may spend grows with its length.
    const bool topLevel = runDepth == 0;
    if (topLevel) {
        programLength += length;
        progressPosition = 0;
        progressEnd = length;
        fileText = body;
        fileEnd = length;
        filePosition = 0;
    }
    const char* savedText = text;
    const qint64 savedPosition = position;
    const qint64 savedEnd = end;
    const int savedCallDepth = callDepth;
    text = body;
    position = 0;
    end = length;
    callDepth = depth;
    QByteArray token;
    while (position < end && !pageEnded && !exiting && Spend(1)) {
        // Procedures run within one token of the file's own text, which
        // measures the progress.
        if (topLevel) progressPosition = position;
        // A long token (a string, a procedure body, a comment before it)
        // is read byte by byte, again each time a procedure that holds it
        // runs; so is the white space or the comment before a body's end:
        // the token spends by them.
        const int kind = NextToken(token);
        if (kind == EndToken) break;
        PsOperand value;
        switch (kind) {
        case NumberToken:
            Push(NumberValue(token));
            break;
        case NameToken:
            if (topLevel) {
                // What the operator reads of the file (an image's data, the
                // lines a prolog reads itself) starts after the white-space
                // character that ends its name; the program goes on after
                // what it read.
                filePosition = PastDelimiter(position);
                const qint64 reading = filePosition;
                ExecuteName(token);
                if (filePosition != reading) position = std::max(position, filePosition);
            } else {
                ExecuteName(token);
            }
            break;
        case LiteralNameToken:
        case StringToken:
        case ProcedureToken:
            // The copy the operand keeps is counted against the budget.
            if (token.size() >= LongText && !Afford(token.size() + StringOverhead)) break;
            value = TextOperand(kind, token);
            Hold(value.text);
            PushOperand(value);
            break;
        case ImmediateNameToken:
            if (const PsOperand* definition = Lookup(token)) {
                PushOperand(*definition);
            } else if (IsBuiltIn(token)) {
                value.kind = PsOperand::Operator;
                value.text = QByteArray(token.constData(), token.size());
                PushOperand(value);
            }
            break;
        case DictOpenToken:
            value.kind = PsOperand::Mark;
            PushOperand(value);
            break;
        case DictCloseToken: {
            // The pairs above the mark make a dictionary; anything that is
            // no name followed by its value is dropped.
            const qsizetype mark = FindMark();
            if (mark < 0) {
                RaiseError(ProgramError::UnmatchedMark);
                break;
            }
            Dictionary made;
            const qint64 heldBefore = memoryHeld;
            for (qsizetype i = mark + 1; i + 1 < operands.size(); ++i) {
                if (!IsText(operands[i])) continue;
                if (!SpendBytes(operands[i].text.size()) || !Insert(made, operands[i].text, operands[i + 1]))
                    break;
                if (definedNames.size() < MaxDefinedNames) definedNames.insert(operands[i].text);
                ++i;
            }
            operands.resize(mark);
            if (qsizetype(dictionaries.size()) < MaxDictionaries) {
                dictionaries.push_back(std::move(made));
                value.kind = PsOperand::Dictionary;
                value.dict = int(dictionaries.size()) - 1;
                PushOperand(value);
            } else {
                // Past the bound of the store the entries go with it.
                memoryHeld = heldBefore;
            }
            break;
        }
        case ArrayOpenToken:
            value.kind = PsOperand::Mark;
            PushOperand(value);
            break;
        case ArrayCloseToken: {
            // The operands above the mark become the array's elements.
            const qsizetype mark = FindMark();
            if (mark < 0) {
                RaiseError(ProgramError::UnmatchedMark);
                break;
            }
            value = NewArray(operands.constData() + mark + 1, operands.size() - mark - 1);
            if (stopped) break;
            operands.resize(mark);
            PushOperand(value);
            break;
        }
        default:
            break;
        }
    }
    text = savedText;
    position = savedPosition;
    end = savedEnd;
    callDepth = savedCallDepth;
}

void EPSTranslator::SetColour(double r, double g, double b)
{
    colour = QColor(Channel(r), Channel(g), Channel(b), 255);
}

void EPSTranslator::EndPiece(qsizetype operandCount)
{
    // Text is not drawn; the import says how much of it was left out. The
    // shows of one run (a label set glyph by glyph) are one piece; painting,
    // a grestore or the end of a text object ends the run.
    if (!textRun) ++textPieces;
    textRun = true;
    operands.resize(operands.size() - std::min(operandCount, operands.size()));
}

qsizetype EPSTranslator::FindMark()
{
    qsizetype mark = operands.size() - 1;
    while (mark >= 0 && operands[mark].kind != PsOperand::Mark)
        --mark;
    // What was scanned is spent, found or not: a mark missing under a deep
    // stack costs the whole stack each time.
    if (!Spend(operands.size() - mark)) return -1;
    return mark;
}

void EPSTranslator::RaiseError(ProgramError error)
{
    if (stopped) return;
    stopped = true;
    if (stoppedDepth > 0) {
        errorRaised = true;
        return;
    }
    errorReached = error;
    qDebug() << "EPSTranslator:"
             << (error == ProgramError::UnmatchedMark ? "a \"]\" or \">>\" without its mark"
                                                      : "an image dictionary that leads back to itself")
             << "; stopped";
}

bool EPSTranslator::ExecuteOperator(const QByteArray& name)
{
    auto found = Operators().constFind(name);
    if (found == Operators().constEnd()) return ExecuteCompositeOperator(name);
    const qsizetype n = operands.size();
    // The i-th operand from the top (0 = the top).
    auto top = [this](qsizetype i) { return operands[operands.size() - 1 - i].number; };
    auto at = [this](qsizetype i) -> PsOperand& { return operands[operands.size() - 1 - i]; };
    auto drop = [this](qsizetype count) { operands.resize(operands.size() - count); };
    auto dictionaryOperand = [&](PsOperand::Kind kind, int index) {
        PsOperand o;
        o.kind = kind;
        o.dict = index;
        return o;
    };

    switch (found.value()) {
    case Op::MoveTo:
        if (!Numbers(2)) break;
        MoveTo(top(1), top(0));
        drop(2);
        break;
    case Op::RMoveTo: {
        // Relative moves and lines go the distance through the matrix of
        // now from the current point, wherever an earlier matrix put it.
        if (!Numbers(2)) break;
        const double dx = top(1), dy = top(0);
        drop(2);
        if (hasCurrentPoint) {
            const DPoint2 d = ctm.MapDistance(dx, dy);
            DeviceMoveTo(DPoint2(current.x + d.x, current.y + d.y));
        } else {
            MoveTo(dx, dy);
        }
        break;
    }
    case Op::LineTo:
        if (!Numbers(2)) break;
        LineTo(top(1), top(0));
        drop(2);
        break;
    case Op::RLineTo: {
        if (!Numbers(2)) break;
        const double dx = top(1), dy = top(0);
        drop(2);
        if (!hasCurrentPoint) break;
        const DPoint2 d = ctm.MapDistance(dx, dy);
        DeviceLineTo(DPoint2(current.x + d.x, current.y + d.y));
        break;
    }
    case Op::CurveTo:
        if (!Numbers(6)) break;
        CurveTo(top(5), top(4), top(3), top(2), top(1), top(0));
        drop(6);
        break;
    case Op::RCurveTo: {
        if (!Numbers(6)) break;
        double d[6];
        for (int i = 0; i < 6; ++i)
            d[i] = top(5 - i);
        drop(6);
        if (!hasCurrentPoint) break;
        DPoint2 p[3];
        for (int i = 0; i < 3; ++i) {
            const DPoint2 v = ctm.MapDistance(d[2 * i], d[2 * i + 1]);
            p[i] = DPoint2(current.x + v.x, current.y + v.y);
        }
        DeviceCurveTo(p[0], p[1], p[2]);
        break;
    }
    case Op::CurveV:
    case Op::CurveY: {
        if (!Numbers(4)) break;
        const double x1 = top(3), y1 = top(2), x2 = top(1), y2 = top(0);
        drop(4);
        if (found.value() == Op::CurveY) {
            CurveTo(x1, y1, x2, y2, x2, y2);
        } else if (hasCurrentPoint) {
            DeviceCurveTo(current, ctm.Map(x1, y1), ctm.Map(x2, y2));
        } else {
            CurveTo(0, 0, x1, y1, x2, y2);
        }
        break;
    }
    case Op::Arc:
    case Op::ArcN:
        if (!Numbers(5)) break;
        Arc(top(4), top(3), top(2), top(1), top(0), found.value() == Op::Arc);
        drop(5);
        break;
    case Op::ClosePath:
        ClosePath();
        break;
    case Op::NewPath:
    case Op::Clip:
        ClearPath();
        break;
    case Op::Rect:
    case Op::RectFill:
    case Op::RectStroke: {
        if (!Numbers(4)) break;
        const double x = top(3), y = top(2), w = top(1), h = top(0);
        drop(4);
        // PDF's re adds to the path; rectfill and rectstroke paint one of
        // their own.
        if (found.value() != Op::Rect) ClearPath();
        MoveTo(x, y);
        LineTo(x + w, y);
        LineTo(x + w, y + h);
        LineTo(x, y + h);
        ClosePath();
        if (found.value() != Op::Rect) PaintPath(found.value() == Op::RectFill);
        break;
    }
    case Op::Stroke:
        PaintPath(false);
        break;
    case Op::CloseStroke:
        ClosePath();
        PaintPath(false);
        break;
    case Op::Fill:
        PaintPath(true);
        break;
    case Op::RectClip:
        if (n >= 4) drop(4);
        break;
    case Op::RGB:
        if (!Numbers(3)) break;
        SetColour(top(2), top(1), top(0));
        drop(3);
        break;
    case Op::CMYK: {
        if (!Numbers(4)) break;
        const double c = top(3), m = top(2), y = top(1), k = top(0);
        drop(4);
        SetColour((1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k));
        break;
    }
    case Op::Gray:
        if (!Numbers(1)) break;
        SetColour(top(0), top(0), top(0));
        drop(1);
        break;
    case Op::SetColour: {
        // The colour space is not followed: the count of components tells
        // grey, RGB and CMYK apart. A pattern's name goes with them.
        if (n >= 1 && at(0).kind == PsOperand::Name) drop(1);
        qsizetype k = 0;
        while (k < 4 && k < operands.size() && at(k).IsNumber())
            ++k;
        if (k == 4) {
            const double c = top(3), m = top(2), y = top(1), b = top(0);
            SetColour((1 - c) * (1 - b), (1 - m) * (1 - b), (1 - y) * (1 - b));
        } else if (k == 3) {
            SetColour(top(2), top(1), top(0));
        } else if (k >= 1) {
            k = 1;
            SetColour(top(0), top(0), top(0));
        }
        drop(k);
        break;
    }
    case Op::GSave:
        if (states.size() < MaxOperands && Afford(sizeof(PsGraphicsState)))
            states.append(PsGraphicsState { colour, ctm, current, subPathStart, hasCurrentPoint, path });
        break;
    case Op::GRestore:
        textRun = false;
        if (states.isEmpty()) break;
        {
            PsGraphicsState s = states.takeLast();
            colour = s.colour;
            ctm = s.ctm;
            current = s.current;
            subPathStart = s.subPathStart;
            hasCurrentPoint = s.hasCurrentPoint;
            path = std::move(s.path);
        }
        break;
    case Op::Translate:
        if (!Numbers(2)) break;
        ctm = PsMatrix { 1, 0, 0, 1, top(1), top(0) }.Then(ctm);
        drop(2);
        break;
    case Op::Scale:
        if (!Numbers(2)) break;
        ctm = PsMatrix { top(1), 0, 0, top(0), 0, 0 }.Then(ctm);
        drop(2);
        break;
    case Op::Rotate: {
        if (!Numbers(1)) break;
        const double a = top(0) * DegToRad;
        drop(1);
        const double c = std::cos(a), s = std::sin(a);
        ctm = PsMatrix { c, s, -s, c, 0, 0 }.Then(ctm);
        break;
    }
    case Op::CurrentPoint: {
        // Given back through the matrix of now.
        DPoint2 c;
        if (!hasCurrentPoint || !ToUser(current, c)) c = DPoint2();
        Push(c.x);
        Push(c.y);
        break;
    }
    case Op::PopOne:
    case Op::Pop:
        if (n >= 1) drop(1);
        break;
    case Op::PopTwo:
        if (n >= 2) drop(2);
        break;
    case Op::PopSix:
        if (n >= 6) drop(6);
        break;
    case Op::Nothing:
        break;
    case Op::ShowPage:
        // The first page is the drawing; what follows belongs to later pages.
        pageEnded = true;
        break;
    case Op::True:
    case Op::False:
        PushBoolean(found.value() == Op::True);
        break;
    case Op::Eq:
    case Op::Ne: {
        // Names, strings and bodies compare by their bytes.
        if (n < 2 || !SpendBytes(std::min(at(1).text.size(), at(0).text.size()))) break;
        const bool equal = Equal(at(1), at(0));
        drop(2);
        PushBoolean(equal == (found.value() == Op::Eq));
        break;
    }
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge: {
        // Numbers, or strings by their bytes.
        if (n < 2) break;
        const PsOperand& a = at(1);
        const PsOperand& b = at(0);
        int order = 0;
        if (a.IsNumber() && b.IsNumber()) {
            if (std::isnan(a.number) || std::isnan(b.number)) break;
            order = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
        } else if (a.kind == PsOperand::String && b.kind == PsOperand::String) {
            if (!SpendBytes(std::min(a.text.size(), b.text.size()))) break;
            order = a.text.compare(b.text);
        } else {
            break;
        }
        bool result = false;
        switch (found.value()) {
        case Op::Lt:
            result = order < 0;
            break;
        case Op::Le:
            result = order <= 0;
            break;
        case Op::Gt:
            result = order > 0;
            break;
        default:
            result = order >= 0;
            break;
        }
        drop(2);
        PushBoolean(result);
        break;
    }
    case Op::Not: {
        if (n < 1) break;
        qint64 v = 0;
        if (at(0).kind == PsOperand::Boolean) {
            at(0).number = at(0).number != 0.0 ? 0.0 : 1.0;
        } else if (at(0).IsNumber() && AsInteger(at(0).number, v)) {
            at(0).number = double(~v);
        }
        break;
    }
    case Op::And:
    case Op::Or:
    case Op::Xor: {
        if (n < 2) break;
        const PsOperand& a = at(1);
        const PsOperand& b = at(0);
        const bool logical = a.kind == PsOperand::Boolean && b.kind == PsOperand::Boolean;
        qint64 x = 0, y = 0;
        if (!logical && !(a.IsNumber() && b.IsNumber() && AsInteger(a.number, x) && AsInteger(b.number, y)))
            break;
        if (logical) {
            x = a.number != 0.0;
            y = b.number != 0.0;
        }
        const qint64 r = found.value() == Op::And ? (x & y) : found.value() == Op::Or ? (x | y) : (x ^ y);
        drop(2);
        if (logical)
            PushBoolean(r != 0);
        else
            Push(double(r));
        break;
    }
    case Op::Dup:
        if (n < 1) break;
        PushOperand(operands.last());
        break;
    case Op::Exch:
        if (n < 2) break;
        std::swap(operands[n - 1], operands[n - 2]);
        break;
    case Op::Copy: {
        if (!Numbers(1)) break;
        const double count = top(0);
        drop(1);
        if (!(count >= 1.0) || count > double(operands.size())) break;
        const qsizetype k = qsizetype(count);
        if (operands.size() + k > MaxOperands || !Spend(k)) break;
        const qsizetype from = operands.size() - k;
        for (qsizetype i = 0; i < k; ++i) {
            const PsOperand copy = operands[from + i];
            operands.append(copy);
        }
        break;
    }
    case Op::Roll: {
        if (!Numbers(2)) break;
        const double count = top(1), shift = top(0);
        drop(2);
        if (!(count >= 1.0) || count > double(operands.size()) || !std::isfinite(shift)) break;
        const qsizetype k = qsizetype(count);
        if (!Spend(k)) break;
        // Positive shifts move elements towards the top.
        qsizetype j = qsizetype(std::fmod(std::trunc(shift), double(k)));
        if (j < 0) j += k;
        if (j == 0) break;
        auto first = operands.begin() + (operands.size() - k);
        std::rotate(first, first + (k - j), operands.end());
        break;
    }
    case Op::Index: {
        if (!Numbers(1)) break;
        const double index = top(0);
        drop(1);
        if (!(index >= 0.0) || index >= double(operands.size())) break;
        PushOperand(operands[operands.size() - 1 - qsizetype(index)]);
        break;
    }
    case Op::Clear:
        operands.clear();
        break;
    case Op::Count:
        Push(double(n));
        break;
    case Op::Mark:
        PushOperand(dictionaryOperand(PsOperand::Mark, -1));
        break;
    case Op::ClearToMark: {
        // Without a mark, nothing: the mark of a Type 1 font's
        // "cleartomark" is pushed by its encrypted part, which does not run
        // here.
        const qsizetype mark = FindMark();
        if (mark >= 0) operands.resize(mark);
        break;
    }
    case Op::CountToMark: {
        const qsizetype mark = FindMark();
        if (mark >= 0) Push(double(n - 1 - mark));
        break;
    }
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Mod:
    case Op::Atan: {
        if (!Numbers(2)) break;
        const double a = top(1), b = top(0);
        drop(2);
        double r = 0.0;
        switch (found.value()) {
        case Op::Add:
            r = a + b;
            break;
        case Op::Sub:
            r = a - b;
            break;
        case Op::Mul:
            r = a * b;
            break;
        case Op::Div:
            r = b == 0.0 ? 0.0 : a / b;
            break;
        case Op::Mod:
            r = b == 0.0 ? 0.0 : std::fmod(a, b);
            break;
        default:
            r = std::atan2(a, b) * RadToDeg;
            break;
        }
        Push(std::isfinite(r) ? r : 0.0);
        break;
    }
    case Op::Neg:
    case Op::Abs:
    case Op::Sqrt:
    case Op::Ceiling:
    case Op::Floor:
    case Op::Round:
    case Op::Truncate:
    case Op::Sin:
    case Op::Cos: {
        if (!Numbers(1)) break;
        const double a = top(0);
        drop(1);
        double r = 0.0;
        switch (found.value()) {
        case Op::Neg:
            r = -a;
            break;
        case Op::Abs:
            r = std::fabs(a);
            break;
        case Op::Sqrt:
            r = a < 0.0 ? 0.0 : std::sqrt(a);
            break;
        case Op::Ceiling:
            r = std::ceil(a);
            break;
        case Op::Floor:
            r = std::floor(a);
            break;
        case Op::Round:
            r = std::round(a);
            break;
        case Op::Truncate:
            r = std::trunc(a);
            break;
        case Op::Sin:
            r = std::sin(a * DegToRad);
            break;
        default:
            r = std::cos(a * DegToRad);
            break;
        }
        Push(r);
        break;
    }
    case Op::If:
    case Op::IfElse: {
        // A condition (a boolean, or a number: not 0 is true) and one or
        // two procedures.
        const qsizetype bodies = found.value() == Op::If ? 1 : 2;
        if (n < bodies + 1) break;
        bool procedures = true;
        for (qsizetype i = 0; i < bodies; ++i)
            procedures = procedures && at(i).IsProcedure();
        const PsOperand& condition = at(bodies);
        if (!procedures || (condition.kind != PsOperand::Boolean && !condition.IsNumber())) break;
        const bool yes = condition.number != 0.0;
        PsOperand chosen;
        if (bodies == 1) {
            if (yes) chosen = at(0);
        } else {
            chosen = yes ? at(1) : at(0);
        }
        drop(bodies + 1);
        if (chosen.IsProcedure()) ExecuteValue(chosen, false);
        break;
    }
    case Op::Exec: {
        // A literal operand goes back where it was.
        if (n < 1) break;
        const PsOperand value = at(0);
        drop(1);
        ExecuteValue(value, true);
        break;
    }
    case Op::Cvx:
    case Op::Cvlit:
        if (n < 1) break;
        at(0).attribute
            = found.value() == Op::Cvx ? PsOperand::ExecutableAttribute : PsOperand::LiteralAttribute;
        break;
    case Op::XCheck: {
        if (n < 1) break;
        const bool executable = at(0).IsExecutable();
        drop(1);
        PushBoolean(executable);
        break;
    }
    case Op::Def:
    case Op::Store: {
        if (n < 2 || !IsText(at(1))) break;
        const QByteArray key = at(1).text;
        const PsOperand value = at(0);
        drop(2);
        int target = dictionaryStack.last();
        if (found.value() == Op::Store) {
            const int holder = FindDictionary(key);
            if (holder >= 0) target = holder;
        }
        Define(target, key, value);
        break;
    }
    case Op::Load: {
        if (n < 1 || !IsText(at(0))) break;
        const QByteArray key = at(0).text;
        if (const PsOperand* definition = Lookup(key)) {
            const PsOperand value = *definition;
            drop(1);
            PushOperand(value);
        } else if (IsBuiltIn(key)) {
            at(0).kind = PsOperand::Operator;
            at(0).attribute = PsOperand::DefaultAttribute;
        }
        break;
    }
    case Op::Where: {
        if (n < 1 || !IsText(at(0))) break;
        const QByteArray key = at(0).text;
        drop(1);
        const int holder = FindDictionary(key);
        if (holder >= 0) {
            PushOperand(dictionaryOperand(PsOperand::Dictionary, holder));
            PushBoolean(true);
        } else if (IsBuiltIn(key)) {
            PushOperand(dictionaryOperand(PsOperand::Dictionary, SystemDictionary));
            PushBoolean(true);
        } else {
            PushBoolean(false);
        }
        break;
    }
    case Op::Known: {
        if (n < 2 || !IsKind(1, PsOperand::Dictionary) || !IsText(at(0)) || !SpendBytes(at(0).text.size()))
            break;
        const int d = at(1).dict;
        const QByteArray key = at(0).text;
        drop(2);
        PushBoolean(d == SystemDictionary ? IsBuiltIn(key) : dictionaries[size_t(d)].contains(key));
        break;
    }
    case Op::Get: {
        // Only dictionaries are read; anything else gives nothing.
        if (n < 2) break;
        PsOperand value;
        bool have = false;
        if (IsKind(1, PsOperand::Array) && at(0).IsNumber()) {
            const std::vector<PsOperand>& elements = *at(1).array;
            const double index = at(0).number;
            if (index >= 0 && index < double(elements.size())) {
                value = elements[size_t(index)];
                have = true;
            }
        } else if (IsKind(1, PsOperand::String)) {
            have = StringElement(value);
        } else if (IsKind(1, PsOperand::Dictionary) && IsText(at(0)) && SpendBytes(at(0).text.size())) {
            const int d = at(1).dict;
            const QByteArray& key = at(0).text;
            if (d == SystemDictionary) {
                if (IsBuiltIn(key)) {
                    value.kind = PsOperand::Operator;
                    value.text = key;
                    have = true;
                }
            } else {
                auto entry = dictionaries[size_t(d)].constFind(key);
                if (entry != dictionaries[size_t(d)].constEnd()) {
                    value = entry.value();
                    have = true;
                }
            }
        }
        drop(2);
        if (have) PushOperand(value);
        break;
    }
    case Op::Put: {
        if (n < 3) break;
        if (IsKind(2, PsOperand::Dictionary) && IsText(at(1))) {
            Define(at(2).dict, at(1).text, at(0));
        } else if (IsKind(2, PsOperand::Array) && at(1).IsNumber()) {
            std::vector<PsOperand>& elements = *at(2).array;
            const double index = at(1).number;
            if (index >= 0 && index < double(elements.size())) elements[size_t(index)] = at(0);
        }
        drop(3);
        break;
    }
    case Op::Dict:
        // The capacity is only a hint; dictionaries grow as PostScript
        // level 2 lets them.
        if (!Numbers(1) || qsizetype(dictionaries.size()) >= MaxDictionaries || !Spend(1)) break;
        drop(1);
        dictionaries.emplace_back();
        PushOperand(dictionaryOperand(PsOperand::Dictionary, int(dictionaries.size()) - 1));
        break;
    case Op::Begin:
        if (dictionaryStack.size() >= MaxDictionaryDepth) break;
        if (IsKind(0, PsOperand::Dictionary)) {
            dictionaryStack.append(operands.takeLast().dict);
        } else if (IsKind(0, PsOperand::Number)) {
            // A procedure's own dictionary: prologs put one in place of the
            // number its body begins with ({ 0 begin ... end } dup 0 4 dict
            // put), which a body kept as text does not take. The body that
            // runs gets one of its own, the same each time it runs: the
            // body is looked up where it lies, and kept, counted against
            // the memory budget, when its dictionary is made.
            operands.removeLast();
            if (!Spend(runDepth > 0 ? end / 8 : 0)) break;
            const QByteArray body
                = runDepth > 0 ? QByteArray::fromRawData(text, qsizetype(end)) : QByteArray();
            auto found = procedureDictionaries.constFind(body);
            if (found != procedureDictionaries.constEnd()) {
                dictionaryStack.append(found.value());
            } else if (qsizetype(dictionaries.size()) < MaxDictionaries
                && Afford(body.size() + StringOverhead + EntryBytes)) {
                memoryHeld += body.size() + StringOverhead + EntryBytes;
                dictionaries.emplace_back();
                dictionaryStack.append(int(dictionaries.size()) - 1);
                procedureDictionaries.insert(
                    QByteArray(body.constData(), body.size()), dictionaryStack.last());
            }
        } else if (qsizetype(dictionaries.size()) < MaxDictionaries) {
            // A dictionary this interpreter does not know (statusdict and
            // the like): an empty one keeps the matching end from removing
            // the file's own.
            dictionaries.emplace_back();
            dictionaryStack.append(int(dictionaries.size()) - 1);
        }
        break;
    case Op::End:
        if (dictionaryStack.size() > 1) Retire(dictionaryStack.takeLast());
        break;
    case Op::CurrentDict:
        PushOperand(dictionaryOperand(PsOperand::Dictionary, dictionaryStack.last()));
        break;
    case Op::UserDict:
        PushOperand(dictionaryOperand(PsOperand::Dictionary, 0));
        break;
    case Op::SystemDict:
        PushOperand(dictionaryOperand(PsOperand::Dictionary, SystemDictionary));
        break;
    case Op::CountDictStack:
        Push(double(dictionaryStack.size()));
        break;
    case Op::DefineFont:
        // The font is the dictionary itself; its key goes.
        if (n >= 2 && IsKind(0, PsOperand::Dictionary)) operands.removeAt(n - 2);
        break;
    case Op::LanguageLevel:
        Push(LanguageLevel);
        break;
    case Op::Type: {
        if (n < 1) break;
        const PsOperand& o = at(0);
        QByteArray type;
        qint64 integer = 0;
        switch (o.kind) {
        case PsOperand::Number:
            type = AsInteger(o.number, integer) && std::fabs(o.number) < 2147483648.0 ? "integertype"
                                                                                      : "realtype";
            break;
        case PsOperand::Boolean:
            type = "booleantype";
            break;
        case PsOperand::Dictionary:
            type = "dicttype";
            break;
        case PsOperand::Name:
            type = "nametype";
            break;
        case PsOperand::String:
            type = "stringtype";
            break;
        case PsOperand::Procedure:
            type = "arraytype";
            break;
        case PsOperand::Operator:
            type = "operatortype";
            break;
        case PsOperand::Mark:
            type = "marktype";
            break;
        case PsOperand::Array:
            type = "arraytype";
            break;
        case PsOperand::Null:
            type = "nulltype";
            break;
        case PsOperand::Save:
            type = "savetype";
            break;
        case PsOperand::File:
            type = FileType();
            break;
        }
        at(0) = PsOperand();
        at(0).kind = PsOperand::Name;
        at(0).text = type;
        break;
    }
    case Op::Show1:
        EndPiece(1);
        break;
    case Op::Show2:
        EndPiece(2);
        break;
    case Op::Show3:
        EndPiece(3);
        break;
    case Op::Show4:
        EndPiece(4);
        break;
    case Op::Show6:
        EndPiece(6);
        break;
    case Op::EndText:
        textRun = false;
        break;
    case Op::ShowArray: {
        if (n >= 1 && at(0).kind == PsOperand::Array) {
            EndPiece(1);
            break;
        }
        // An array's strings and adjustments left loose on the stack.
        qsizetype k = 0;
        while (k < n && (at(k).kind == PsOperand::String || at(k).IsNumber()))
            ++k;
        if (Spend(k)) EndPiece(k);
        break;
    }
    }
    return true;
}
