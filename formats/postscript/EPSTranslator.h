#pragma once

#include "core/DPoint2.h"
#include "core/Point2.h"
#include "formats/registry/Translator.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSharedData>
#include <QSharedDataPointer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

class GroupShape;

// An affine map in PostScript's order [a b c d e f]: x' = a x + c y + e,
// y' = b x + d y + f.
struct PsMatrix
{
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    DPoint2 Map(double x, double y) const { return { a * x + c * y + e, b * x + d * y + f }; }
    DPoint2 MapDistance(double x, double y) const { return { a * x + c * y, b * x + d * y }; }
    // This map, then next.
    PsMatrix Then(const PsMatrix& next) const;
    // False, leaving out alone, when the map has no inverse.
    bool Invert(PsMatrix& out) const;
    bool operator==(const PsMatrix&) const = default;
};

// One sub-path of the interpreter's path: points in device space, placed by
// the matrix in force when they were added, as PostScript places them, and
// one kind per segment: 0 move (one point), 1 line (one point), 2 curve
// (three points).
struct PsSubPath
{
    std::vector<DPoint2> points;
    std::vector<int> kinds;
    bool closed = false;
    // Painted since it last changed. A path that grestore brings back is
    // the one painted inside gsave and grestore: filled there and stroked
    // after, it comes in once. Shared by every graphics state that keeps
    // the path, which is why painting may set it on a path it only reads.
    mutable bool painted = false;
    // What it came in as: closed (filled, or stroked round) or open.
    mutable bool paintedClosed = false;
};

// The share of the interpreter's memory account that one object of the
// program holds, given back when the object goes.
class PsHeld
{
public:
    PsHeld() = default;
    explicit PsHeld(qint64* account)
        : account(account)
    {
    }
    PsHeld(const PsHeld&) = delete;
    PsHeld& operator=(const PsHeld&) = delete;
    ~PsHeld() { Release(); }
    qint64* Account() const { return account; }
    qint64 Bytes() const { return bytes; }
    void Grow(qint64 more)
    {
        if (!account) return;
        bytes += more;
        *account += more;
    }
    // Gives the share back at once, for an object that may outlive the
    // interpreter.
    void Release()
    {
        if (account) *account -= bytes;
        account = nullptr;
        bytes = 0;
    }

private:
    qint64* account = nullptr;
    qint64 bytes = 0;
};

// The sub-paths of a path. The current path shares them with the graphics
// states that gsave kept until one of them changes (copy on write), so
// that saving a path of any length costs one reference.
struct PsPath : QSharedData
{
    std::vector<PsSubPath> subPaths;
    // The points of all sub-paths, which is what a copy costs.
    qint64 points = 0;
    // What its vectors hold, in the interpreter's account: a copy holds as
    // much of its own.
    PsHeld held;
    explicit PsPath(qint64* account);
    PsPath(const PsPath& other);
    PsPath& operator=(const PsPath&) = delete;
    qint64 Bytes() const;
};

struct PsOperand;

// The elements of an array. An array may hold arrays a million deep (a list
// a loop links): freeing one frees the arrays its elements held in turn, one
// after the other, where a chain of destructors would run past the end of
// the thread's stack.
struct PsArrayElements : std::vector<PsOperand>
{
    using std::vector<PsOperand>::vector;
    // Counted for bytes in the account until it is freed.
    PsArrayElements(std::vector<PsOperand>&& elements, qint64* account, qint64 bytes);
    PsArrayElements(const PsArrayElements&) = delete;
    PsArrayElements& operator=(const PsArrayElements&) = delete;
    ~PsArrayElements();
    PsHeld held;
};

// One operand. Numbers and booleans keep their value in number (booleans
// 1 or 0), a dictionary or a file its index in the interpreter's store,
// names, strings and procedure bodies their text; an operator is a built-in
// operator taken as a value (by load, or by a name written with "//"), its
// text the operator's name. A mark is what "[" and "<<" leave. An array
// holds its elements; copies of it share them, as PostScript's composite
// objects do, so that a matrix kept under a name and filled by currentmatrix
// is the one setmatrix reads. Arrays are made by the interpreter, which
// frees what they hold when its program ends, arrays that hold themselves
// among them. A save keeps in number the depth of the graphics-state stack
// that restore goes back to.
//
// Every operand is executable or literal, as in PostScript: procedures and
// operators are executable and everything else literal until cvx or cvlit
// says otherwise. Running an executable array runs its elements in turn;
// running an executable name looks it up and runs what it finds; a literal
// operand is pushed.
struct PsOperand
{
    enum Kind : quint8
    {
        Number,
        Boolean,
        Dictionary,
        Name,
        String,
        Procedure,
        Operator,
        Mark,
        Array,
        Null,
        Save,
        File,
    };
    Kind kind = Number;
    double number = 0.0;
    int dict = -1;
    QByteArray text;
    std::shared_ptr<std::vector<PsOperand>> array;
    // The attribute cvx or cvlit gave; Default is the kind's own.
    enum Attribute : quint8
    {
        DefaultAttribute,
        ExecutableAttribute,
        LiteralAttribute,
    };
    Attribute attribute = DefaultAttribute;

    bool IsNumber() const { return kind == Number; }
    bool IsExecutable() const
    {
        return attribute == DefaultAttribute ? kind == Procedure || kind == Operator
                                             : attribute == ExecutableAttribute;
    }
    // What if, ifelse and the loops run: an executable procedure or array.
    bool IsProcedure() const { return (kind == Procedure || kind == Array) && IsExecutable(); }
};

// A file the program reads: its own text (currentfile), a string, or a
// filter that decodes what another of them gives. Only the decoders whose
// data is text (hexadecimal, ASCII85) and the run lengths are decoded;
// the data of the others (Flate, DCT, LZW and the rest) is only passed
// over, to where it ends.
struct PsFile
{
    enum Kind : quint8
    {
        // The program's own text.
        Program,
        // A string's bytes (data, from at).
        String,
        AsciiHex,
        Ascii85,
        RunLength,
        // The source up to an end marker (passed count times first), or
        // count bytes when there is no marker.
        SubFile,
        Flate,
        Dct,
        // A decoder whose data is passed over to the end of its source, or
        // in the program's text to the end of the binary section it lies in.
        Opaque,
        // What gives nothing: a filter of a procedure's data, an encoder,
        // a filter past the bounds.
        Inert,
    };
    Kind kind = Inert;
    // The file a filter reads; -1 for none.
    int source = -1;
    // Filters between this one and the program's text, this one among them.
    int depth = 1;
    // Read to its end of data, or closed.
    bool ended = false;
    // The program's text ended before the end of data was found.
    bool cutShort = false;
    // A string's bytes, or decoded bytes not yet read (ASCII85 decodes four
    // at a time), read from at.
    QByteArray data;
    qint64 at = 0;
    QByteArray marker;
    qint64 count = 0;
    // SubFile over the program's text: where its data ends in the text
    // (-1 until it is looked for).
    qint64 stop = -1;
    // RunLength: bytes left of the run being read; repeat is the byte a
    // repeated run gives, -1 for a literal run.
    int run = 0;
    int repeat = -1;
};

// What gsave keeps and grestore gives back: the colour, the matrix, and
// the path with its current point, as PostScript keeps them.
struct PsGraphicsState
{
    QColor colour;
    PsMatrix ctm;
    DPoint2 current;
    DPoint2 subPathStart;
    bool hasCurrentPoint = false;
    QSharedDataPointer<PsPath> path;
};

// Imports Encapsulated PostScript, and the first page of other PostScript
// files (".ps"), which run the same way. The header gives the bounding box
// and tells Illustrator files, which go to the Illustrator reader, from
// plain EPS, whose body runs through a small stack interpreter: path, painting,
// colour, graphics-state, transformation and matrix, stack, arithmetic,
// comparison, array and dictionary operators, the conditionals and loops,
// and the one- and two-letter names of the PDF and Illustrator operator
// sets. Every painted path becomes a path
// shape on the layer of its colour. Names are defined in PostScript's
// dictionary stack (begin, end, currentdict, dictionaries made by dict, font
// dictionaries among them) and resolve in the innermost dictionary that
// holds them, so a font's glyph procedure of the name of a prolog operator
// stays in its font. A prolog may keep its operators in a dictionary it
// ends, to begin it again from a procedure that reads the page from the
// file itself, which this interpreter does not follow: a name found nowhere
// else runs the procedure such a dictionary gave it, when that procedure is
// made only of operators the interpreter knows. Images draw nothing, but
// read their data from the program's own text as PostScript reads it
// (currentfile, the reading operators and the filters), so that the
// program goes on after it; text is skipped (counted, for the warning),
// clipping paths discarded: drawing programs' prologs define their
// operators as procedures of these, which is all the interpreter needs. A
// name the program runs that is none of these and that it never defined is
// an operator the interpreter lacks: the import names it in a warning, since
// what it would have drawn or placed may be missing. It never runs anything
// from outside the file.
class EPSTranslator : public Translator
{
public:
    // Token kinds of NextToken.
    enum TokenKind
    {
        NumberToken = 0,
        NameToken = 1,
        LiteralNameToken = 2,
        ProcedureToken = 3,
        ArrayOpenToken = 4,
        ArrayCloseToken = 5,
        EndToken = 6,
        // The text of a string, its escapes or hexadecimal digits decoded.
        StringToken = 7,
        // A name written with "//": its value, looked up as it is read.
        ImmediateNameToken = 8,
        // "<<" and ">>", which make a dictionary of the pairs between them.
        DictOpenToken = 9,
        DictCloseToken = 10,
    };

    // Procedures run by their names (or by exec) call one another at most
    // this deep below the top level; the bodies of conditionals and loops
    // are no calls. A program that would go deeper (a recursion without
    // end, mostly) stops there, with what it drew so far.
    static constexpr int MaxProcedureDepth = 16;
    // Bodies of any kind, calls, conditionals and loops, run inside one
    // another at most this deep, which bounds how much of the machine's
    // stack a program may take.
    static constexpr int MaxNesting = 256;
    // Tokens, path points and painted shapes of one import together, beyond
    // what the program's own text spends when each of its tokens runs once;
    // a program that would run longer (a loop without end, procedures
    // calling themselves many times over) stops there, with what it drew
    // so far. Whatever walks a structure spends by what it walks, in the
    // few places every operator goes through: the operands scanned for a
    // mark or copied, the elements of an array made, the entries of a
    // dictionary walked or copied, the points of a path, the bytes of a
    // token (a body's among them, wherever it is scanned), the
    // dictionaries a name is looked up in, the bytes of a string compared,
    // converted, copied or hashed as a key, and every byte a file gives at
    // every level of a chain of filters.
    static constexpr qint64 MaxWork = 8'000'000;
    // The memory the program's objects may hold together: its strings,
    // arrays, dictionaries' entries, paths, saved graphics states and
    // stacks, and the reserve of a string being read. A program that would
    // hold more (a loop that keeps what it makes) stops there, with what it
    // drew so far, as PostScript's VMerror stops it. The drawings of real
    // files hold under 2 MB; a long file may hold MemoryPerByte more for
    // each of its bytes, as its path grows with it (a line's point, from
    // some ten bytes of text, holds 20 to 40).
    static constexpr qint64 MaxMemory = qint64(256) << 20;
    static constexpr qint64 MemoryPerByte = 8;
    // What a string and an array hold beyond their bytes and elements
    // (the toolkit's header, the allocator's own), what a dictionary's
    // entry holds in its hash table, and the slots the table makes with
    // its first entry.
    static constexpr qint64 StringOverhead = 32;
    static constexpr qint64 ArrayOverhead = 96;
    static constexpr qint64 EntryBytes = 144;
    static constexpr qint64 DictionaryBytes = 4864;
    // The work between two calls of the progress callback, which may stop
    // the import: inside a loop as well as between the tokens of the file.
    static constexpr qint64 ProgressInterval = 1 << 15;
    // What the text of a program may spend per byte outside loops, on top
    // of MaxWork: more than any drawing operator spends on the bytes that
    // run it (a move on its own, painted as a shape of its own, spends about
    // 11 on its six bytes), so that a long file of literal drawing is
    // always read to its end however long it is.
    static constexpr qint64 WorkPerByte = 16;
    // Text (a token, a string, a name, the program's own) is walked a step
    // for so many bytes; shorter than LongText it costs nothing beyond the
    // operator that walks it, which keeps the names and strings of real
    // programs free.
    static constexpr qint64 TextBytesPerStep = 8;
    static constexpr qint64 LongText = 64;
    // Operands on the stack at most; operators that would push more do
    // nothing.
    static constexpr qsizetype MaxOperands = 1 << 20;
    // Dictionaries one program may make, and how deep it may begin them.
    static constexpr qsizetype MaxDictionaries = 1 << 16;
    static constexpr qsizetype MaxDictionaryDepth = 1 << 10;
    // The language level the interpreter answers: prologs test it to pick
    // their level-2 and level-3 code.
    static constexpr int LanguageLevel = 3;
    // Device pixels per point of the default user space. Prologs round
    // coordinates to device pixels (transform, round, itransform) to draw
    // crisp lines on printers; with pixels this fine the rounding moves
    // nothing by more than a hundredth of a point.
    static constexpr double DeviceResolution = 100.0;
    // The device's default matrix: the default user space of points.
    static constexpr PsMatrix DefaultMatrix { DeviceResolution, 0, 0, DeviceResolution, 0, 0 };

    EPSTranslator();
    ~EPSTranslator() override;

    QString GetDescription() const override { return QStringLiteral("EPS"); }
    Shape* Import(const char* data, size_t size) override;

    // Header check and header comments from the read position; true when
    // the file may be imported. The position is left where the body starts.
    bool ScanHeader();

    // Interpreter. Reset empties every stack, the path and the dictionaries.
    void Reset();
    void RunProgram(const char* text, qint64 length, int depth);
    // A built-in operator; false when the name is none.
    bool ExecuteOperator(const QByteArray& name);
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void ClosePath();
    void Arc(double x, double y, double r, double angle1, double angle2, bool counterClockwise);
    void PaintPath(bool fill);
    bool PopOperand(double& value);

    // Scanner over the text RunProgram set (or SetText, for a caller that
    // only scans). Tokens point into that text and last as long as it does,
    // except strings, whose decoded text is a copy.
    void SetText(const char* text, qint64 length);
    // The next token, spent by the bytes it walked (a long string, a body,
    // the comments before it); EndToken once the program has stopped.
    int NextToken(QByteArray& text)
    {
        const qint64 from = position;
        const int kind = ScanToken(text);
        return SpendBytes(position - from) ? kind : int(EndToken);
    }
    bool ReadNumberToken(char first, QByteArray& text);
    // The value of a radix number (base#digits, base 2 to 36, the digits
    // making at most 32 bits); false when the token is none.
    static bool RadixNumber(const QByteArray& token, double& value);
    // The value of a number token, 0 for one that does not convert. Inline:
    // the program's every number goes through it.
    static double NumberValue(const QByteArray& token)
    {
        bool ok = false;
        double v = token.toDouble(&ok);
        if (!ok) ok = RadixNumber(token, v);
        return ok && std::isfinite(v) ? v : 0.0;
    }
    // The operand of any other token: a literal name, a string, a
    // procedure, or an executable name (a name, a bracket).
    static PsOperand TextOperand(int kind, const QByteArray& token);
    // Past the white-space character that ends a token at at in the text
    // being read, CR LF as one. Inline: the program's every name at the
    // top level goes through it.
    qint64 PastDelimiter(qint64 at) const
    {
        if (at >= end) return at;
        const char c = text[at];
        if (c == '\r') return at + 1 < end && text[at + 1] == '\n' ? at + 2 : at + 1;
        return c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\0' ? at + 1 : at;
    }
    // Past the string that starts after its "(" at from; its text, the
    // escapes decoded, goes to decoded when given.
    qint64 SkipString(qint64 from, QByteArray* decoded) const;

    // Where painted shapes go: a group the caller owns while the program
    // runs.
    void SetTarget(GroupShape* group) { result = group; }

    // The numbers and booleans on the operand stack, bottom first; other
    // operands are left out.
    QList<double> Operands() const;
    const QList<PsOperand>& OperandStack() const { return operands; }
    qsizetype DictionaryStackDepth() const { return dictionaryStack.size(); }
    // The current matrix, from user space to device space.
    const PsMatrix& Ctm() const { return ctm; }
    const QColor& Colour() const { return colour; }
    bool HasCurrentPoint() const { return hasCurrentPoint; }
    // The current point in the user space of now, as currentpoint gives it.
    Point2 CurrentPoint() const;
    const std::vector<PsSubPath>& Path() const;
    bool HasBoundingBox() const { return hasBoundingBox; }
    bool IsAIFormat() const { return aiFormat; }
    // The steps the program spent: what the work limit bounds.
    qint64 Work() const { return work; }
    // What the program's objects hold in memory now, in bytes, the most
    // they held at once, and what they may hold: what the memory budget
    // bounds.
    qint64 MemoryHeld() const;
    qint64 MemoryPeak() const { return memoryPeak; }
    qint64 MemoryLimit() const { return MaxMemory + MemoryPerByte * programLength; }
    // llx, lly, urx, ury in points as the header gives them.
    const float* BoundingBox() const { return box; }
    // The pieces of text the program showed, none of which is drawn.
    int TextPieces() const { return textPieces; }
    // The names the program ran that the interpreter does not know, sorted.
    QList<QByteArray> MissingOperators() const;
    // The warning of what the run left out, empty when nothing was.
    QString LeftOutText() const;

    // Output transform: a point of the default user space (a device point
    // divided by DeviceResolution) maps to millimetres as (x * sx + tx,
    // y * sy + ty).
    float sx = 1.0f;
    float sy = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    // Set when the Illustrator reader handed the file here: it is not handed
    // back, whatever its header says.
    bool fromIllustrator = false;

private:
    using Dictionary = QHash<QByteArray, PsOperand>;

    // Whether the program's objects may hold so many bytes more; false,
    // the program stopped, once that would pass the memory budget. The
    // strings nothing holds any more give their memory back first.
    bool Afford(qint64 bytes);
    // Counts a string the program just made against the budget, until
    // nothing else holds it. Strings shorter than LongText take no more
    // room than the operand that holds them, and one that shares its bytes
    // with another made none: neither is counted.
    void Hold(const QByteArray& string);
    void CollectStrings();
    // Inserts an entry, counted against the budget when it is new; false
    // once the program has stopped.
    bool Insert(Dictionary& dictionary, const QByteArray& key, const PsOperand& value);

    bool ReadLine(QByteArray& line);
    int ScanToken(QByteArray& text);
    // A device point in millimetres.
    Point2 Map(const DPoint2& p) const;
    // Path construction from device points.
    void DeviceMoveTo(const DPoint2& p);
    void DeviceLineTo(const DPoint2& p);
    void DeviceCurveTo(const DPoint2& p1, const DPoint2& p2, const DPoint2& p3);
    // A user point of now from a device point; false when the matrix has
    // no inverse.
    bool ToUser(const DPoint2& device, DPoint2& user) const;
    void SetColour(double r, double g, double b);
    bool Spend(qint64 units);
    // Spends for a walk of so many bytes of text; false once the program
    // has stopped. Inline: every name a program looks up goes through it.
    bool SpendBytes(qsizetype bytes) { return bytes < LongText || Spend(bytes / TextBytesPerStep); }
    // Where Spend stops the program now: the fixed bound, and what the text
    // outside loops spent within what its length allows.
    qint64 WorkLimit() const { return MaxWork + std::min(workOutsideLoops, WorkPerByte * programLength); }
    // Asks the progress callback; false when it says stop.
    bool PollProgress();
    bool Push(double value);
    bool PushBoolean(bool value);
    bool PushOperand(const PsOperand& value);
    // Whether the top count operands are all numbers.
    bool Numbers(qsizetype count) const;
    // Whether the operand count places below the top is of the kind.
    bool IsKind(qsizetype fromTop, PsOperand::Kind kind) const;
    // Runs a name as the program wrote it: its definition, else the
    // built-in operator, else a procedure of an ended dictionary.
    void ExecuteName(const QByteArray& name);
    // Runs a value as PostScript runs an object: an executable procedure,
    // array or string as a body (a call when called is set: by its name or
    // by exec), an executable operator or name for what it stands for;
    // pushes anything else.
    void ExecuteValue(const PsOperand& value, bool called);
    // The elements of an executable array, at the call depth given.
    void RunArray(const PsOperand& array, int depth);
    // Ends the program at a bound of nesting: the limit it reached.
    void ReachDepthLimit(int limit);
    // Both spend by the dictionaries they look in.
    const PsOperand* Lookup(const QByteArray& name);
    // The dictionary that holds the name, innermost first; -1 when none.
    int FindDictionary(const QByteArray& name);
    void SpendLookup(qsizetype dictionariesSearched);
    // Dictionaries a lookup may search for nothing.
    static constexpr qsizetype FreeLookups = 8;
    void Define(int dictionary, const QByteArray& name, PsOperand value);
    // Whether a procedure body names only built-in operators.
    bool IsPlain(const QByteArray& body);
    // Keeps the plain procedures of a dictionary that end took off the
    // dictionary stack.
    void Retire(int dictionary);
    void EndPiece(qsizetype operandCount);
    // The index of the topmost mark on the operand stack, -1 when there is
    // none (or when the scan, which spends what it scans, ends the program).
    qsizetype FindMark();
    // The errors of a program that end it, as PostScript's errors do,
    // unless stopped catches them.
    enum class ProgramError : quint8
    {
        None,
        // A "]" or ">>" found no mark.
        UnmatchedMark,
        // An image dictionary leads back to itself.
        ImageDictionaryLoop,
    };
    void RaiseError(ProgramError error);
    // An array of count nulls, or a copy of count elements from first,
    // which the interpreter frees at its end: the copy is spent by its
    // elements, and both are counted against the memory budget. A null
    // once the program has stopped.
    PsOperand NewArray(qsizetype count);
    PsOperand NewArray(const PsOperand* first, qsizetype count);
    PsOperand NewMatrix(const PsMatrix& m);
    // Frees everything the program made: stacks, dictionaries, the path,
    // and the elements of every array still held, which breaks the cycles
    // of arrays that hold one another.
    void ReleaseObjects();
    // The current path to change: a copy when a graphics state still
    // shares it, the copy spent by its size; null when the program has
    // stopped (at the memory budget, among others).
    PsPath* EditPath();
    // The last sub-path, changed by as many points as it is about to get
    // (one made from the current point when there is none); null when the
    // program has stopped.
    PsSubPath* ExtendSubPath(int points);
    void ClearPath();
    // The operators that read files, the program's own text among them,
    // and the image operators, which read their data from one; false when
    // the name is none of them.
    bool ExecuteFileOperator(const QByteArray& name);
    static bool IsFileOperator(const QByteArray& name);
    // PDF's inline-image operators, for names the program left undefined.
    bool ExecuteInlineImageOperator(const QByteArray& name);
    // get of a string's byte, the string and the index the top two
    // operands; false when the index is none of the string's. Out of the
    // way of the operators every program runs, as is the name of a file's
    // type.
    bool StringElement(PsOperand& value) const;
    static QByteArray FileType();
    // A file operand of the store's entry, a new one for kind (the inert
    // file past the bounds of the store or of a chain of filters).
    PsOperand FileOperand(int index) const;
    int NewFile(PsFile::Kind kind, int source);
    // The next byte a file gives, -1 at its end.
    int FileByte(int file);
    // Reads the file to its end of data: what image and flushfile leave of
    // a filter. Run lengths straight from the program's text end once
    // wanted bytes (when not negative) are decoded, should no end of data
    // follow.
    void FileToEnd(int file, qint64 wanted = -1);
    // Moves the program's read position past count bytes of its text, at
    // most to its end, spending by what was passed.
    void SkipProgram(qint64 count);
    // Spends as the program's own text spends, inside loops too.
    bool SpendText(qint64 units);
    // Passes over data of a decoder's kind in the program's text, to its end
    // of data; false when the text ends first.
    bool PassOver(PsFile::Kind kind, qint64 wanted);
    // Reads what an image's data source gives: count bytes, or the whole of
    // a filter; false once the program has stopped.
    bool ReadImageData(const PsOperand& source, qint64 count);
    bool ReadImageSources(const QList<PsOperand>& sources, qint64 perSource);
    // The image operators of each form, after their operands were taken.
    void RunImage(const QList<PsOperand>& sources, double width, double height, double bits, int components);
    // An image dictionary's data, way the type 3 dictionaries it was reached
    // through; false once the program has stopped.
    bool RunImageDictionary(int dictionary, bool mask, QList<int>& way);
    // PDF's inline image, whose data follows ID up to EI.
    void RunInlineImage();
    // Runs a file as a program: only the program's own text runs.
    void RunFile(int file);
    // Passes over an encrypted part (of a Type 1 font) to its end.
    void SkipEncrypted();
    // Notes a binary section of the program's text a comment announces.
    void NoteDataSection(qint64 commentStart, qint64 commentEnd);
    // Where that section ends, counted now for one of lines.
    qint64 SectionEnd();
    // The operators of arrays, matrices and loops; false when the name is
    // none of them.
    bool ExecuteCompositeOperator(const QByteArray& name);
    static bool IsCompositeOperator(const QByteArray& name);
    // Whether the name is a built-in operator of either kind.
    static bool IsBuiltIn(const QByteArray& name);
    // Runs the procedure once as a loop body; false once the loop is to end
    // (exit, the work limit, the page's end).
    bool RunLoopBody(const PsOperand& body);
    void NoteMissing(const QByteArray& name);
    void ReadBox(const QByteArray& text);

    // Source: the text being read and its read and end positions.
    const char* text = nullptr;
    qint64 position = 0;
    qint64 end = 0;
    // How many bodies run inside one another at the moment (0 at the top
    // level), and how many of them are calls.
    int runDepth = 0;
    int callDepth = 0;

    QList<PsOperand> operands;
    QColor colour { 0, 0, 0, 255 };
    // In device space, as the path's points.
    DPoint2 current;
    bool hasCurrentPoint = false;
    DPoint2 subPathStart;
    PsMatrix ctm = DefaultMatrix;
    QList<PsGraphicsState> states;
    // Null for the empty path.
    QSharedDataPointer<PsPath> path;
    // Every array the program made, so that its end can free the ones that
    // hold one another; the freed ones are dropped as the list grows.
    std::vector<std::weak_ptr<std::vector<PsOperand>>> arraysMade;
    size_t arraysPruneAt = 4096;
    // Every dictionary the program made, by index; entry 0 is the user
    // dictionary at the bottom of the dictionary stack, which end never
    // removes, entry 1 the system dictionary, which stands for the built-in
    // operators and holds nothing.
    std::vector<Dictionary> dictionaries = std::vector<Dictionary>(2);
    QList<int> dictionaryStack { 0 };
    // The dictionaries of procedures that begin their own, by body.
    QHash<QByteArray, int> procedureDictionaries;
    // The plain procedures of ended dictionaries, the latest ended winning.
    Dictionary retired;
    // Procedure bodies found plain or not, by where their bytes lie, with
    // the body itself, which keeps the bytes from being given to another:
    // a dictionary of long procedures ended again and again finds them
    // without hashing their text each time.
    QHash<const char*, std::pair<QByteArray, bool>> plainBodies;
    GroupShape* result = nullptr;
    qint64 work = 0;
    // What the program's objects hold, the account every PsHeld share
    // counts in; the most they held, and the budget when it stopped them.
    qint64 memoryHeld = 0;
    qint64 memoryPeak = 0;
    bool memoryLimitReached = false;
    qint64 memoryLimit = MaxMemory;
    // The part of it spent outside loops, and the length of the program's
    // own text, which together give what the program may spend beyond
    // MaxWork.
    qint64 workOutsideLoops = 0;
    qint64 programLength = 0;
    bool stopped = false;
    // The program raised an error (a mark missing) that the innermost
    // stopped catches; none did when it ends the program, with errorReached.
    bool errorRaised = false;
    int stoppedDepth = 0;
    ProgramError errorReached = ProgramError::None;
    // The work limit stopped the program before its end, at this many
    // steps.
    bool workLimitReached = false;
    qint64 workLimit = MaxWork;
    // A bound of nesting stopped it: MaxProcedureDepth or MaxNesting; 0 when
    // none did.
    int depthLimitReached = 0;
    // When the progress callback is asked next, and where the top level of
    // the program has got to.
    qint64 nextProgress = ProgressInterval;
    qint64 progressPosition = 0;
    qint64 progressEnd = 0;
    // The program called showpage: the first page is complete.
    bool pageEnded = false;
    // The progress callback said stop.
    bool cancelled = false;
    int textPieces = 0;
    // The last text shown belongs to the piece being counted.
    bool textRun = false;
    // Names run that the interpreter lacks (at most a few hundred kept), and
    // the names the program defined in any dictionary.
    QSet<QByteArray> missing;
    QSet<QByteArray> definedNames;
    static constexpr qsizetype MaxDefinedNames = 1 << 16;
    // How many loops run inside one another, and whether exit ends the
    // innermost one.
    int loopDepth = 0;
    bool exiting = false;

    float box[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    bool hasBoundingBox = false;
    bool aiFormat = false;

    // Kept after the state every token touches, which stays together.
    // The program's own text, the file currentfile reads, and the position
    // its reads have reached: after the token that runs, and past what the
    // token's operators read. The top level goes on from there.
    const char* fileText = nullptr;
    qint64 fileEnd = 0;
    qint64 filePosition = 0;
    // The binary data section a comment last announced (%%BeginData,
    // %%BeginBinary), in the program's text; empty when none did.
    qint64 sectionStart = 0;
    qint64 sectionEnd = 0;
    // It claims more than the file holds.
    bool sectionCutShort = false;
    // A section of lines is counted when data is first read in it, which
    // most never are: the lines it claims until then, -1 after.
    qint64 sectionLines = -1;
    // Where the 64 zeros that end an encrypted part were last looked for
    // from, and where they were found (-1 for nowhere), so that eexec run
    // again and again (in a loop) does not search the rest of the text
    // each time.
    qint64 zerosSearchedFrom = -1;
    qint64 zerosFound = -1;
    // The strings counted against the memory budget, each with what it
    // was counted for. They are looked through for those that nothing
    // else holds once their number or their bytes doubled since the last
    // look, so that the dead ones keep little memory from the allocator;
    // what was counted since that look, of any kind.
    std::vector<std::pair<QByteArray, qint64>> stringsHeld;
    size_t stringsCollectAt = 4096;
    qint64 stringBytes = 0;
    qint64 stringsCollectBytes = MinCollectBytes;
    qint64 heldSinceCollect = 0;
    static constexpr qint64 MinCollectBytes = qint64(16) << 20;
    // The bytes files gave at every level of their chains of filters, and
    // the bytes of the program's own text they took: both spent as text.
    qint64 filterBytes = 0;
    qint64 programBytes = 0;
    // Every file the program made, by index; entry 0 is the program's own
    // text, entry 1 the inert file.
    std::vector<PsFile> files;
    static constexpr qsizetype MaxFiles = 1 << 16;
    static constexpr int MaxFilterDepth = 32;
    // Data the program reads (an image's, a stream's) ran into the end of
    // its text.
    bool dataCutShort = false;
    // Part of the program came through a filter, and was not run.
    bool programInFilter = false;
};
