// The operators of EPSTranslator's interpreter that read files: the
// program's own text (currentfile), strings and the filters that decode
// them, and the image operators. Images draw nothing here, but their data
// lies in the program's text right after the operator that reads it, and
// is no program: it is read as PostScript reads it (a procedure that reads
// the text, a filter to its end of data, a count of bytes), so that the
// program goes on with the text after it.
#include "formats/postscript/EPSTranslator.h"

#include "formats/postscript/StreamDecoders.h"

#include <QByteArrayView>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// What reading spends: text (the program's own, a string's, what a filter
// gives) a step for TextBytesPerStep bytes, as a procedure's tokens spend,
// and the bytes a compressed stream passed over decodes to a step for so
// many more.
constexpr qint64 DataBytesPerStep = 64;

enum class FileOp
{
    CurrentFile,
    Read,
    ReadHexString,
    ReadString,
    ReadLine,
    Token,
    Filter,
    CloseFile,
    FlushFile,
    Status,
    EExec,
    Image,
    ImageMask,
    ColorImage,
    InlineImageBegin,
    InlineImageData,
    InlineImageEnd,
};

const QHash<QByteArray, FileOp>& FileOperators()
{
    static const QHash<QByteArray, FileOp> table {
        { "currentfile", FileOp::CurrentFile },
        { "read", FileOp::Read },
        { "readhexstring", FileOp::ReadHexString },
        { "readstring", FileOp::ReadString },
        { "readline", FileOp::ReadLine },
        { "token", FileOp::Token },
        { "filter", FileOp::Filter },
        { "closefile", FileOp::CloseFile },
        { "flushfile", FileOp::FlushFile },
        { "status", FileOp::Status },
        { "eexec", FileOp::EExec },
        { "image", FileOp::Image },
        { "imagemask", FileOp::ImageMask },
        { "colorimage", FileOp::ColorImage },
    };
    return table;
}

// PDF's inline image: BI, its entries, ID, the data, EI. These are no
// PostScript operators: they run only where the program left the names
// to a reader of its own that this interpreter does not follow.
const QHash<QByteArray, FileOp>& InlineImageOperators()
{
    static const QHash<QByteArray, FileOp> table {
        { "BI", FileOp::InlineImageBegin },
        { "ID", FileOp::InlineImageData },
        { "EI", FileOp::InlineImageEnd },
    };
    return table;
}

int HexDigit(int c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsText(const PsOperand& o)
{
    return o.kind == PsOperand::Name || o.kind == PsOperand::String;
}

bool IsWhite(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

// The file a filter's name makes; Inert for an encoder, whose data goes
// out and reads nothing.
PsFile::Kind FilterKind(const QByteArray& name)
{
    static const QHash<QByteArray, PsFile::Kind> kinds {
        { "ASCIIHexDecode", PsFile::AsciiHex },
        { "AHx", PsFile::AsciiHex },
        { "ASCII85Decode", PsFile::Ascii85 },
        { "A85", PsFile::Ascii85 },
        { "RunLengthDecode", PsFile::RunLength },
        { "RL", PsFile::RunLength },
        { "SubFileDecode", PsFile::SubFile },
        { "FlateDecode", PsFile::Flate },
        { "Fl", PsFile::Flate },
        { "DCTDecode", PsFile::Dct },
        { "DCT", PsFile::Dct },
    };
    const auto found = kinds.constFind(name);
    if (found != kinds.constEnd()) return found.value();
    return name.endsWith("Decode") || name == "LZW" || name == "CCF" ? PsFile::Opaque : PsFile::Inert;
}

// Finds a marker the program chose (SubFileDecode's end of data) in one
// pass over the text, as Knuth, Morris and Pratt do: the toolkit's search
// compares up to the marker's length at every byte for some markers (a
// long run of one byte after another), which took most of a minute over
// two megabytes. Both count the bytes they compare in steps, at most two
// for each byte of the marker and of the text, for the caller to spend. The
// text may come in pieces: the search goes on from where the last piece
// left it.
class MarkerSearch
{
public:
    MarkerSearch(const QByteArray& marker, qint64& steps)
        : marker(marker)
        , border(size_t(marker.size()), 0)
    {
        // border[i]: the longest proper prefix of marker[0..i] that also
        // ends it.
        qsizetype k = 0;
        for (qsizetype i = 1; i < marker.size(); ++i) {
            ++steps;
            while (k > 0 && marker[i] != marker[k]) {
                k = border[size_t(k - 1)];
                ++steps;
            }
            if (marker[i] == marker[k]) ++k;
            border[size_t(i)] = k;
        }
    }
    // Where the marker first ends in the text (the index after its last
    // byte), -1 when nowhere; matched is how much of it the text before
    // ended with (0 for a new search), and how much this text ends with.
    qsizetype In(QByteArrayView text, qint64& steps, qsizetype& matched) const
    {
        const qsizetype m = marker.size();
        if (m == 0) return 0;
        qsizetype k = matched;
        for (qsizetype i = 0; i < text.size(); ++i) {
            ++steps;
            while (k > 0 && text[i] != marker[k]) {
                k = border[size_t(k - 1)];
                ++steps;
            }
            if (text[i] == marker[k] && ++k == m) {
                matched = 0;
                return i + 1;
            }
        }
        matched = k;
        return -1;
    }

private:
    const QByteArray& marker;
    std::vector<qsizetype> border;
};

// Ceiling of the bytes an image's samples take: rows of whole bytes.
qint64 ImageBytes(double width, double height, double bits, double components)
{
    if (!(width >= 0 && height >= 0 && bits >= 0 && components >= 0)) return 0;
    const double bytes = std::ceil(width * bits * components / 8.0) * height;
    // More than any file holds: read as far as there is data.
    constexpr double Most = 4.0e18;
    return bytes < Most ? qint64(bytes) : qint64(Most);
}

} // namespace

bool EPSTranslator::StringElement(PsOperand& value) const
{
    // A byte of a string, as a number.
    const PsOperand& index = operands[operands.size() - 1];
    const QByteArray& bytes = operands[operands.size() - 2].text;
    if (!index.IsNumber() || !(index.number >= 0 && index.number < double(bytes.size()))) return false;
    value = PsOperand();
    value.number = static_cast<unsigned char>(bytes[qsizetype(index.number)]);
    return true;
}

QByteArray EPSTranslator::FileType()
{
    return QByteArrayLiteral("filetype");
}

bool EPSTranslator::IsFileOperator(const QByteArray& name)
{
    return FileOperators().contains(name);
}

PsOperand EPSTranslator::FileOperand(int index) const
{
    PsOperand o;
    o.kind = PsOperand::File;
    o.dict = index;
    return o;
}

int EPSTranslator::NewFile(PsFile::Kind kind, int source)
{
    // Past the bounds a filter reads nothing: a program that makes filters
    // without end, or chains them without end, gets the inert one.
    const int depth = source >= 0 ? files[size_t(source)].depth + 1 : 1;
    if (kind == PsFile::Inert || qsizetype(files.size()) >= MaxFiles || depth > MaxFilterDepth) return 1;
    PsFile file;
    file.kind = kind;
    file.source = source;
    file.depth = depth;
    files.push_back(std::move(file));
    return int(files.size()) - 1;
}

void EPSTranslator::SkipProgram(qint64 count)
{
    const qint64 passed = std::clamp<qint64>(count, 0, fileEnd - filePosition);
    filePosition += passed;
    SpendText(passed / TextBytesPerStep);
}

bool EPSTranslator::SpendText(qint64 units)
{
    // The program's own bytes are read once, whoever reads them: they
    // spend as the text of the program does, within what its length
    // allows, inside loops too.
    const int savedLoopDepth = loopDepth;
    loopDepth = 0;
    const bool going = Spend(units);
    loopDepth = savedLoopDepth;
    return going;
}

bool EPSTranslator::PassOver(PsFile::Kind kind, qint64 wanted)
{
    const char* at = fileText + filePosition;
    // Data in a binary section the comments announced ends with it at the
    // latest.
    const bool inSection = filePosition >= sectionStart && filePosition < SectionEnd();
    const qint64 left = (inSection ? sectionEnd : fileEnd) - filePosition;
    qint64 length = -1;
    switch (kind) {
    case PsFile::AsciiHex: {
        const qsizetype stop = QByteArrayView(at, left).indexOf('>');
        if (stop >= 0) length = stop + 1;
        break;
    }
    case PsFile::Ascii85: {
        const qsizetype stop = QByteArrayView(at, left).indexOf(QByteArrayView("~>"));
        if (stop >= 0) length = stop + 2;
        break;
    }
    case PsFile::RunLength:
        length = RunLengthLength(at, size_t(left), wanted);
        break;
    case PsFile::Flate: {
        // What it decodes to is spent, so that a small stream that decodes
        // to much stops at the work limit.
        const qint64 budget = std::max<qint64>(WorkLimit() - work, 0) * DataBytesPerStep + DataBytesPerStep;
        qint64 decoded = 0;
        length = ZlibStreamLength(at, size_t(left), std::min(budget, MaxDecodedSize), &decoded);
        if (!Spend(decoded / DataBytesPerStep)) return true;
        break;
    }
    case PsFile::Dct:
        length = JpegLength(at, size_t(left));
        break;
    default:
        // Data this interpreter cannot follow ends with the binary section
        // it lies in; outside one, where it ends is not known, and nothing
        // is passed.
        if (!inSection) return true;
        break;
    }
    if (length >= 0) {
        SkipProgram(length);
        return true;
    }
    // To the end of the section, or of the text: cut short when the section
    // claims more than the file holds.
    SkipProgram(left);
    return inSection && !sectionCutShort;
}

int EPSTranslator::FileByte(int index)
{
    PsFile& file = files[size_t(index)];
    // Every byte a file gives is spent as text, at every level of a chain
    // of filters: one that passes over many of its source's bytes for each
    // it gives (white space, what is no digit) spends by what it takes,
    // one that gives many for each it takes (a run) by what it gives. The
    // program's own bytes spend as its text does, inside loops too.
    if (file.kind == PsFile::Program) {
        if (filePosition >= fileEnd || (++programBytes % TextBytesPerStep == 0 && !SpendText(1))) return -1;
        return static_cast<unsigned char>(fileText[filePosition++]);
    }
    if (file.ended || (++filterBytes % TextBytesPerStep == 0 && !Spend(1))) return -1;
    // The source ran out before the data's end of data: the program's text
    // ended there, or a filter it read was cut short in turn. A source the
    // bounds of the import stopped ran out of nothing.
    auto sourceEnded = [this, index]() {
        PsFile& f = files[size_t(index)];
        f.ended = true;
        f.cutShort = !stopped && (f.source == 0 || (f.source > 0 && files[size_t(f.source)].cutShort));
    };
    switch (file.kind) {
    case PsFile::String:
        if (file.at < file.data.size()) return static_cast<unsigned char>(file.data[file.at++]);
        file.ended = true;
        return -1;
    case PsFile::AsciiHex: {
        int high = -1;
        for (;;) {
            const int c = FileByte(file.source);
            if (c < 0 || c == '>') {
                if (c < 0)
                    sourceEnded();
                else
                    files[size_t(index)].ended = true;
                // A digit left over counts as the high half of a byte.
                return high >= 0 ? high << 4 : -1;
            }
            const int digit = HexDigit(c);
            if (digit < 0) continue;
            if (high < 0)
                high = digit;
            else
                return high << 4 | digit;
        }
    }
    case PsFile::Ascii85: {
        if (file.at < file.data.size()) return static_cast<unsigned char>(file.data[file.at++]);
        QByteArray group;
        quint64 value = 0;
        int digits = 0;
        for (;;) {
            const int c = FileByte(files[size_t(index)].source);
            if (c < 0 || c == '~') {
                if (c < 0) {
                    sourceEnded();
                } else {
                    // The '>' of the end of data.
                    FileByte(files[size_t(index)].source);
                    files[size_t(index)].ended = true;
                }
                // A last group of n digits gives n - 1 bytes.
                if (digits > 1) {
                    for (int k = digits; k < 5; ++k)
                        value = value * 85 + 84;
                    for (int k = 0; k < digits - 1; ++k)
                        group.append(char(value >> (24 - 8 * k) & 0xFF));
                }
                break;
            }
            if (IsWhite(c)) continue;
            if (c == 'z' && digits == 0) {
                group = QByteArray(4, '\0');
                break;
            }
            if (c < '!' || c > 'u') {
                // Not ASCII85: the data ends, as it would with an error.
                files[size_t(index)].ended = true;
                break;
            }
            value = value * 85 + quint64(c - '!');
            if (++digits == 5) {
                for (int k = 0; k < 4; ++k)
                    group.append(char(value >> (24 - 8 * k) & 0xFF));
                break;
            }
        }
        PsFile& f = files[size_t(index)];
        f.data = group;
        f.at = 0;
        return f.at < f.data.size() ? static_cast<unsigned char>(f.data[f.at++]) : -1;
    }
    case PsFile::RunLength: {
        if (file.run > 0) {
            --file.run;
            if (file.repeat >= 0) return file.repeat;
            const int c = FileByte(file.source);
            if (c < 0) sourceEnded();
            return c;
        }
        const int length = FileByte(file.source);
        if (length < 0) {
            sourceEnded();
            return -1;
        }
        if (length == 128) {
            files[size_t(index)].ended = true;
            return -1;
        }
        int repeat = -1;
        if (length > 128) {
            repeat = FileByte(files[size_t(index)].source);
            if (repeat < 0) {
                sourceEnded();
                return -1;
            }
        }
        PsFile& f = files[size_t(index)];
        f.run = length < 128 ? length + 1 : 257 - length;
        f.repeat = repeat;
        return FileByte(index);
    }
    case PsFile::SubFile: {
        if (file.source != 0) {
            // Over a filter or a string: its bytes, the count of them when
            // there is no marker.
            if (file.marker.isEmpty() && file.count-- <= 0) {
                file.ended = true;
                return -1;
            }
            const int c = FileByte(file.source);
            if (c < 0) files[size_t(index)].ended = true;
            return c;
        }
        if (file.stop < 0) {
            if (file.marker.isEmpty()) {
                file.stop = std::min(fileEnd, filePosition + std::max<qint64>(file.count, 0));
            } else {
                // The data ends before the marker met count + 1 times. The
                // search is spent by what it compared, as text, a stretch of
                // the text at a time: a long search asks the progress
                // callback on the way and stops where it is told to.
                constexpr qint64 Stretch = 1 << 12;
                qint64 compared = 0;
                qint64 spent = 0;
                const MarkerSearch search(file.marker, compared);
                auto spend = [&] {
                    const qint64 units = compared / TextBytesPerStep - spent;
                    spent += units;
                    return SpendText(units);
                };
                bool going = spend();
                qint64 from = filePosition;
                qint64 found = -1;
                for (qint64 k = 0; going && k <= std::max<qint64>(file.count, 0); ++k) {
                    found = -1;
                    qsizetype matched = 0;
                    for (qint64 at = from; going && found < 0 && at < fileEnd; at += Stretch) {
                        const qsizetype after
                            = search.In(QByteArrayView(fileText + at, std::min(Stretch, fileEnd - at)),
                                compared, matched);
                        if (after >= 0) found = at + after - file.marker.size();
                        going = spend();
                    }
                    if (found < 0) break;
                    from = found + file.marker.size();
                }
                // A search the program's stop ended gives nothing more.
                file.stop = !going ? filePosition : found >= 0 ? found : fileEnd;
                if (going && found < 0) file.cutShort = true;
            }
        }
        if (filePosition < file.stop) return static_cast<unsigned char>(fileText[filePosition++]);
        file.ended = true;
        if (!file.cutShort && !file.marker.isEmpty())
            filePosition = std::min(fileEnd, std::max(filePosition, file.stop + file.marker.size()));
        return -1;
    }
    case PsFile::Flate:
    case PsFile::Dct:
    case PsFile::Opaque:
        // Not decoded: what it would give is passed over.
        FileToEnd(index);
        return -1;
    case PsFile::Program:
    case PsFile::Inert:
        break;
    }
    file.ended = true;
    return -1;
}

void EPSTranslator::FileToEnd(int index, qint64 wanted)
{
    PsFile& file = files[size_t(index)];
    if (file.kind == PsFile::Program) {
        SkipProgram(fileEnd - filePosition);
        return;
    }
    if (file.ended) return;
    const int source = file.source;
    const bool decodedHere
        = file.kind == PsFile::AsciiHex || file.kind == PsFile::Ascii85 || file.kind == PsFile::RunLength;
    const bool notDecoded
        = file.kind == PsFile::Flate || file.kind == PsFile::Dct || file.kind == PsFile::Opaque;
    if ((decodedHere || notDecoded) && source == 0) {
        // Straight from the program's text: the end of data is found
        // without decoding what comes before it.
        const bool ended = PassOver(file.kind, wanted);
        files[size_t(index)].ended = true;
        files[size_t(index)].cutShort = !ended;
        return;
    }
    if (notDecoded) {
        // Through another filter: that one is read to its end.
        if (source > 0) FileToEnd(source);
        files[size_t(index)].ended = true;
        files[size_t(index)].cutShort = source > 0 && files[size_t(source)].cutShort;
        return;
    }
    // Byte by byte, spent by what it reads.
    while (FileByte(index) >= 0) { }
}

bool EPSTranslator::ReadImageSources(const QList<PsOperand>& sources, qint64 perSource)
{
    // Procedures are called in turn, as PostScript calls them, until each
    // gave its share; an empty string, or anything but a string, ends the
    // data. Only the procedures are walked again for each round of calls.
    QList<qsizetype> procedures;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const PsOperand& source = sources[i];
        if (source.IsProcedure()) {
            procedures.append(i);
        } else if (source.kind == PsOperand::File) {
            if (files[size_t(source.dict)].kind == PsFile::Program) {
                if (fileEnd - filePosition < perSource) dataCutShort = true;
                SkipProgram(perSource);
            } else {
                FileToEnd(source.dict, perSource);
                if (files[size_t(source.dict)].cutShort) dataCutShort = true;
            }
        }
        if (stopped) return false;
    }
    QList<qint64> got(procedures.size(), 0);
    bool calling = !procedures.isEmpty();
    while (calling) {
        calling = false;
        for (qsizetype i = 0; i < procedures.size(); ++i) {
            if (got[i] >= perSource) continue;
            if (!RunLoopBody(sources[procedures[i]])) return !stopped;
            if (operands.isEmpty() || operands.last().kind != PsOperand::String) return true;
            const qint64 length = operands.last().text.size();
            operands.removeLast();
            if (length == 0) {
                if (filePosition >= fileEnd) dataCutShort = true;
                return true;
            }
            got[i] += length;
            calling = calling || got[i] < perSource;
        }
    }
    return !stopped;
}

void EPSTranslator::RunImage(
    const QList<PsOperand>& sources, double width, double height, double bits, int components)
{
    const qint64 perSource = ImageBytes(width, height, bits, components);
    const qint64 start = filePosition;
    if (!ReadImageSources(sources, perSource)) return;
    // Data that begins in a binary section the file's comments announced
    // ends with it: the count is the producer's own.
    if (filePosition > start && start >= sectionStart && start < SectionEnd() && filePosition < sectionEnd) {
        SkipProgram(sectionEnd - filePosition);
        if (sectionCutShort) dataCutShort = true;
    }
}

bool EPSTranslator::RunImageDictionary(int dictionary, bool mask, QList<int>& way)
{
    if (dictionary < 2 || size_t(dictionary) >= dictionaries.size()) return false;
    // A masked image's dictionaries are images of their own: one that leads
    // back to a dictionary on the way to it would be read without end, an
    // error of the program. A long chain of them nests as deep as bodies
    // may, and each one read is spent by the few entries it looks up: a
    // chain whose every dictionary names the next as both mask and data is
    // read twice as often at each level.
    if (way.contains(dictionary)) {
        RaiseError(ProgramError::ImageDictionaryLoop);
        return false;
    }
    if (runDepth >= MaxNesting) {
        ReachDepthLimit(MaxNesting);
        return false;
    }
    constexpr qint64 EntriesLookedUp = 4;
    if (!Spend(EntriesLookedUp)) return false;
    // The entries are read before anything runs: the data source may make
    // dictionaries, which moves the store, or change this one, which a
    // copy of it would make a copy of the whole.
    const Dictionary& entries = dictionaries[size_t(dictionary)];
    // The keys are literals, which allocate nothing: a chain of dictionaries
    // is read millions of times before the work limit ends it.
    auto number = [&entries](const QByteArray& key, double fallback) {
        const auto found = entries.constFind(key);
        return found != entries.constEnd() && found->IsNumber() ? found->number : fallback;
    };
    auto dictionaryOf = [&entries](const QByteArray& key) {
        const auto found = entries.constFind(key);
        return found != entries.constEnd() && found->kind == PsOperand::Dictionary ? found->dict : -1;
    };
    const int type = int(number(QByteArrayLiteral("ImageType"), 1));
    if (type == 3) {
        // A masked image: the mask's own data first when it has a source of
        // its own, then the image's, which may carry the mask's samples.
        const int data = dictionaryOf(QByteArrayLiteral("DataDict"));
        const int maskDictionary = dictionaryOf(QByteArrayLiteral("MaskDict"));
        const int interleave = int(number(QByteArrayLiteral("InterleaveType"), 1));
        way.append(dictionary);
        ++runDepth;
        const bool going = (interleave != 3 || RunImageDictionary(maskDictionary, true, way))
            && RunImageDictionary(data, false, way);
        --runDepth;
        way.removeLast();
        return going;
    }
    const auto decode = entries.constFind(QByteArrayLiteral("Decode"));
    int components = 1;
    if (!mask && decode != entries.constEnd() && decode->kind == PsOperand::Array
        && decode->array->size() >= 2)
        components = int(decode->array->size() / 2);
    const auto sourceEntry = entries.constFind(QByteArrayLiteral("DataSource"));
    if (sourceEntry == entries.constEnd()) return true;
    const double width = number(QByteArrayLiteral("Width"), 0);
    const double height = number(QByteArrayLiteral("Height"), 0);
    const double bits = number(QByteArrayLiteral("BitsPerComponent"), mask ? 1 : 8);
    QList<PsOperand> sources { sourceEntry.value() };
    const auto multiple = entries.constFind(QByteArrayLiteral("MultipleDataSources"));
    if (multiple != entries.constEnd() && multiple->kind == PsOperand::Boolean && multiple->number != 0.0
        && sourceEntry->kind == PsOperand::Array && !sourceEntry->IsExecutable()) {
        // One source a component, which an array of any length may claim:
        // the copy and the walks of it are spent by its length.
        const std::shared_ptr<std::vector<PsOperand>> array = sourceEntry->array;
        if (!Spend(qint64(array->size()) / 8)) return false;
        sources = QList<PsOperand>(array->begin(), array->end());
        components = 1;
    }
    RunImage(sources, width, height, bits, components);
    return !stopped;
}

void EPSTranslator::RunInlineImage()
{
    // The entries from BI's mark; the data follows ID and the white space
    // after it, and EI follows the data.
    const qsizetype mark = FindMark();
    if (stopped) return;
    Dictionary entries;
    if (mark >= 0) {
        for (qsizetype i = mark + 1; i + 1 < operands.size(); i += 2)
            if (operands[i].kind == PsOperand::Name) entries.insert(operands[i].text, operands[i + 1]);
        operands.resize(mark);
    }
    auto entry = [&entries](const char* shortKey, const char* key) -> PsOperand {
        auto found = entries.constFind(QByteArray(shortKey));
        if (found == entries.constEnd()) found = entries.constFind(QByteArray(key));
        PsOperand none;
        none.kind = PsOperand::Null;
        return found != entries.constEnd() ? found.value() : none;
    };
    auto number = [&](const char* shortKey, const char* key, double fallback) {
        const PsOperand o = entry(shortKey, key);
        return o.IsNumber() ? o.number : fallback;
    };
    const PsOperand filters = entry("F", "Filter");
    QByteArray first;
    if (filters.kind == PsOperand::Name)
        first = filters.text;
    else if (filters.kind == PsOperand::Array && !filters.array->empty()
        && filters.array->front().kind == PsOperand::Name)
        first = filters.array->front().text;
    const PsOperand maskFlag = entry("IM", "ImageMask");
    const bool mask = maskFlag.kind == PsOperand::Boolean && maskFlag.number != 0.0;
    int components = 1;
    PsOperand space = entry("CS", "ColorSpace");
    if (space.kind == PsOperand::Array && !space.array->empty()) space = space.array->front();
    if (!mask && space.kind == PsOperand::Name) {
        if (space.text == "RGB" || space.text == "DeviceRGB" || space.text == "CalRGB")
            components = 3;
        else if (space.text == "CMYK" || space.text == "DeviceCMYK")
            components = 4;
    }
    const qint64 bytes = ImageBytes(number("W", "Width", 0), number("H", "Height", 0),
        mask ? 1 : number("BPC", "BitsPerComponent", 8), components);
    const qint64 start = filePosition;
    bool ended = true;
    if (first.isEmpty()) {
        ended = fileEnd - filePosition >= bytes;
        SkipProgram(bytes);
    } else if (const PsFile::Kind kind = FilterKind(first); kind == PsFile::AsciiHex
               || kind == PsFile::Ascii85 || kind == PsFile::Flate || kind == PsFile::Dct
               || kind == PsFile::RunLength) {
        ended = PassOver(kind, bytes);
    } else {
        // Data no decoder here follows: it ends before EI on its own.
        QByteArrayView rest(fileText + filePosition, fileEnd - filePosition);
        qsizetype at = 0;
        for (;;) {
            at = rest.indexOf(QByteArrayView("EI"), at);
            if (at < 0) break;
            const bool before = at > 0 && IsWhite(rest[at - 1]);
            const bool after = at + 2 >= rest.size() || IsWhite(rest[at + 2]);
            if (before && after) break;
            at += 2;
        }
        ended = at >= 0;
        SkipProgram(ended ? at : rest.size());
    }
    if (!ended && filePosition > start) dataCutShort = true;
}

void EPSTranslator::RunFile(int index)
{
    // The program's own text runs on as it does. Another file is a part of
    // the program written through a filter (compressed, mostly), which is
    // not run here: its data goes, and the warning says what is missing.
    if (index == 0 || stopped) return;
    const qint64 before = filePosition;
    FileToEnd(index);
    if (files[size_t(index)].cutShort) dataCutShort = true;
    if (filePosition > before) programInFilter = true;
}

void EPSTranslator::SkipEncrypted()
{
    // The encrypted part of a Type 1 font ends with 512 zeros (lines of
    // 64) and the cleartomark that ends the font: the part goes, with the
    // zeros. Without the zeros the font runs on as text, as it always did.
    // The search goes to the end of the text when there are no zeros; what
    // it found holds for any later position before it, so that eexec run
    // again and again searches each part of the text once. A search in
    // vain is spent by what it walked; one that finds them, by the part it
    // passes over.
    static const QByteArray Zeros(64, '0');
    if (zerosSearchedFrom < 0 || filePosition < zerosSearchedFrom
        || (zerosFound >= 0 && zerosFound < filePosition)) {
        const QByteArrayView rest(fileText + filePosition, fileEnd - filePosition);
        const qsizetype zeros = rest.indexOf(QByteArrayView(Zeros));
        zerosSearchedFrom = filePosition;
        zerosFound = zeros < 0 ? -1 : filePosition + zeros;
        if (zeros < 0 && !Spend(rest.size() / TextBytesPerStep)) return;
    }
    if (zerosFound < 0) return;
    qint64 after = zerosFound;
    while (after < fileEnd && (fileText[after] == '0' || IsWhite(fileText[after])))
        ++after;
    SkipProgram(after - filePosition);
}

void EPSTranslator::NoteDataSection(qint64 from, qint64 to)
{
    // "%%BeginData: count [type [Bytes|Lines]]", binary by default, or
    // "%%BeginBinary: count": the data starts on the line after it.
    const QByteArray line(fileText + from, to - from);
    QList<QByteArray> fields;
    bool lines = false;
    if (line.startsWith("%%BeginData:")) {
        fields = line.mid(12).simplified().split(' ');
        if (fields.size() > 1 && fields[1].toLower() != "binary") return;
        lines = fields.size() > 2 && fields[2].toLower() == "lines";
    } else if (line.startsWith("%%BeginBinary:")) {
        fields = line.mid(14).simplified().split(' ');
    } else {
        return;
    }
    bool ok = false;
    const qint64 count = fields.value(0).toLongLong(&ok);
    if (!ok || count < 0) return;
    qint64 start = to;
    if (start < fileEnd && fileText[start] == '\r') ++start;
    if (start < fileEnd && fileText[start] == '\n') ++start;
    sectionStart = start;
    sectionEnd = start + std::min(count, fileEnd - start);
    sectionCutShort = count > fileEnd - start;
    sectionLines = lines ? count : -1;
}

qint64 EPSTranslator::SectionEnd()
{
    if (sectionLines < 0) return sectionEnd;
    // A line ends at CR, LF or both. The walk may take the rest of the
    // file, whose every line a comment may claim again: it is spent, a
    // stretch at a time, so that the progress callback is asked on the
    // way.
    constexpr qint64 Stretch = 1 << 16;
    const qint64 lines = sectionLines;
    sectionLines = -1;
    qint64 stop = sectionStart;
    qint64 counted = 0;
    qint64 spentTo = stop;
    while (counted < lines && stop < fileEnd) {
        const char c = fileText[stop++];
        if (c == '\r') {
            if (stop < fileEnd && fileText[stop] == '\n') ++stop;
            ++counted;
        } else if (c == '\n') {
            ++counted;
        }
        if (stop - spentTo >= Stretch) {
            if (!Spend((stop - spentTo) / TextBytesPerStep)) break;
            spentTo = stop;
        }
    }
    Spend((stop - spentTo) / TextBytesPerStep);
    sectionEnd = stop;
    sectionCutShort = stop >= fileEnd;
    return sectionEnd;
}

bool EPSTranslator::ExecuteInlineImageOperator(const QByteArray& name)
{
    const auto found = InlineImageOperators().constFind(name);
    if (found == InlineImageOperators().constEnd()) return false;
    switch (found.value()) {
    case FileOp::InlineImageBegin: {
        PsOperand mark;
        mark.kind = PsOperand::Mark;
        PushOperand(mark);
        break;
    }
    case FileOp::InlineImageData:
        RunInlineImage();
        break;
    default:
        break;
    }
    return true;
}

bool EPSTranslator::ExecuteFileOperator(const QByteArray& name)
{
    const auto found = FileOperators().constFind(name);
    if (found == FileOperators().constEnd()) return false;
    const qsizetype n = operands.size();
    auto at = [this](qsizetype i) -> PsOperand& { return operands[operands.size() - 1 - i]; };
    auto drop = [this](qsizetype count) { operands.resize(operands.size() - count); };
    auto isFile = [&](qsizetype i) { return i < operands.size() && at(i).kind == PsOperand::File; };
    auto pushString = [this](QByteArray text) {
        PsOperand o;
        o.kind = PsOperand::String;
        o.text = std::move(text);
        PushOperand(o);
    };

    switch (found.value()) {
    case FileOp::CurrentFile:
        PushOperand(FileOperand(0));
        break;
    case FileOp::Read: {
        if (!isFile(0)) break;
        const int file = at(0).dict;
        drop(1);
        const int c = FileByte(file);
        if (c >= 0) {
            PsOperand byte;
            byte.number = c;
            PushOperand(byte);
        }
        PushBoolean(c >= 0);
        break;
    }
    case FileOp::ReadHexString:
    case FileOp::ReadString:
    case FileOp::ReadLine: {
        if (n < 2 || !isFile(1) || at(0).kind != PsOperand::String) break;
        const int file = at(1).dict;
        const qsizetype size = at(0).text.size();
        // The string read into is a new one, its room taken at once.
        if (!Afford(size + StringOverhead)) break;
        drop(2);
        QByteArray read;
        read.reserve(size);
        bool full = false;
        if (found.value() == FileOp::ReadHexString) {
            int high = -1;
            while (read.size() < size) {
                const int c = FileByte(file);
                if (c < 0) break;
                const int digit = HexDigit(c);
                if (digit < 0) continue;
                if (high < 0) {
                    high = digit;
                } else {
                    read.append(char(high << 4 | digit));
                    high = -1;
                }
            }
            full = read.size() == size;
        } else if (found.value() == FileOp::ReadString) {
            while (read.size() < size) {
                const int c = FileByte(file);
                if (c < 0) break;
                read.append(char(c));
            }
            full = read.size() == size;
        } else {
            // A line ends at CR, LF or both, which go; a line longer than
            // the string gives what fits.
            bool any = false;
            while (read.size() < size) {
                const int c = FileByte(file);
                if (c < 0) break;
                any = true;
                if (c == '\n') {
                    full = true;
                    break;
                }
                if (c == '\r') {
                    full = true;
                    if (file == 0 && filePosition < fileEnd && fileText[filePosition] == '\n') ++filePosition;
                    break;
                }
                read.append(char(c));
            }
            full = full || (any && read.size() == size);
        }
        // A read short of the string (at the end of the data) keeps only
        // what it read.
        if (read.isEmpty())
            read = QByteArray();
        else if (read.size() < size)
            read.squeeze();
        Hold(read);
        pushString(std::move(read));
        PushBoolean(full);
        break;
    }
    case FileOp::Token: {
        if (n < 1) break;
        const bool fromFile = isFile(0) && files[size_t(at(0).dict)].kind == PsFile::Program;
        if (!fromFile && at(0).kind != PsOperand::String) break;
        // A string's text, or the program's from where its reads are.
        const QByteArray source = fromFile ? QByteArray() : at(0).text;
        const char* savedText = text;
        const qint64 savedPosition = position;
        const qint64 savedEnd = end;
        if (fromFile) {
            text = fileText;
            position = filePosition;
            end = fileEnd;
        } else {
            SetText(source.constData(), source.size());
        }
        // The token spends by the bytes it walked; what it keeps of them
        // is counted against the memory budget.
        QByteArray token;
        const int kind = NextToken(token);
        PsOperand value;
        if (kind == NumberToken)
            value.number = NumberValue(token);
        else if (token.size() < LongText || Afford(token.size() + StringOverhead))
            value = TextOperand(kind, token);
        Hold(value.text);
        const qint64 after = kind != EndToken ? PastDelimiter(position) : position;
        text = savedText;
        position = savedPosition;
        end = savedEnd;
        if (stopped) break;
        drop(1);
        if (kind == EndToken) {
            if (fromFile) filePosition = fileEnd;
            PushBoolean(false);
            break;
        }
        if (fromFile) {
            filePosition = after;
        } else {
            // What is left of the string is a copy.
            if (!SpendBytes(source.size() - after) || !Afford(source.size() - after + StringOverhead)) break;
            QByteArray rest = source.mid(after);
            Hold(rest);
            pushString(std::move(rest));
        }
        PushOperand(value);
        PushBoolean(true);
        break;
    }
    case FileOp::Filter: {
        if (n < 2 || !IsText(at(0)) || !SpendBytes(at(0).text.size())) break;
        const QByteArray filterName = at(0).text;
        const PsFile::Kind kind = FilterKind(filterName);
        // The operands under the name: a dictionary of parameters, or the
        // count and marker of SubFileDecode; then the source.
        qsizetype used = 1;
        QByteArray marker;
        qint64 count = 0;
        if (kind == PsFile::SubFile && n >= 3 && at(1).kind == PsOperand::String && at(2).IsNumber()) {
            marker = at(1).text;
            count = qint64(std::clamp(at(2).number, 0.0, 4.0e18));
            used = 3;
        } else if (at(1).kind == PsOperand::Dictionary) {
            if (kind == PsFile::SubFile && at(1).dict >= 2) {
                const Dictionary& parameters = dictionaries[size_t(at(1).dict)];
                const PsOperand eodCount = parameters.value("EODCount");
                if (eodCount.IsNumber()) count = qint64(std::clamp(eodCount.number, 0.0, 4.0e18));
                marker = parameters.value("EODString").text;
            }
            used = 2;
        }
        if (n <= used) break;
        const PsOperand source = at(used);
        int sourceFile = -1;
        if (source.kind == PsOperand::File) {
            sourceFile = source.dict;
        } else if (source.kind == PsOperand::String) {
            sourceFile = NewFile(PsFile::String, -1);
            if (sourceFile > 1) files[size_t(sourceFile)].data = source.text;
        } else if (!source.IsProcedure()) {
            break;
        }
        drop(used + 1);
        // A filter of a procedure's data reads nothing of the program.
        const int made = NewFile(
            sourceFile < 0 || files[size_t(sourceFile)].kind == PsFile::Inert ? PsFile::Inert : kind,
            sourceFile);
        if (made > 1) {
            files[size_t(made)].marker = marker;
            files[size_t(made)].count = count;
        }
        // This one reads all its source as it is made.
        if (filterName == "ReusableStreamDecode" && made > 1) FileToEnd(made);
        PushOperand(FileOperand(made));
        break;
    }
    case FileOp::CloseFile:
    case FileOp::FlushFile: {
        // The program's own text, closed or flushed, has nothing more to
        // run.
        if (!isFile(0)) break;
        const int file = at(0).dict;
        drop(1);
        // A decoder closed before its end of data reads on to it, so that
        // the text after the data is the program's again.
        if (file == 0)
            SkipProgram(fileEnd - filePosition);
        else
            FileToEnd(file);
        break;
    }
    case FileOp::Status: {
        if (isFile(0)) {
            const int file = at(0).dict;
            drop(1);
            PushBoolean(file == 0 ? filePosition < fileEnd : !files[size_t(file)].ended);
        } else if (n >= 1 && at(0).kind == PsOperand::String) {
            // No file of the name is there to ask about.
            drop(1);
            PushBoolean(false);
        }
        break;
    }
    case FileOp::EExec:
        // A font's encrypted part, which draws nothing here.
        if (!isFile(0) && !(n >= 1 && at(0).kind == PsOperand::String)) break;
        if (isFile(0) && files[size_t(at(0).dict)].kind == PsFile::Program) {
            drop(1);
            SkipEncrypted();
        } else {
            drop(1);
        }
        break;
    case FileOp::Image:
    case FileOp::ImageMask: {
        const bool mask = found.value() == FileOp::ImageMask;
        if (n >= 1 && at(0).kind == PsOperand::Dictionary) {
            const int dictionary = at(0).dict;
            drop(1);
            QList<int> way;
            RunImageDictionary(dictionary, mask, way);
            break;
        }
        // width height bits-or-polarity matrix source
        if (n < 5 || !at(4).IsNumber() || !at(3).IsNumber()) break;
        const double width = at(4).number, height = at(3).number;
        const double bits = mask ? 1.0 : at(2).IsNumber() ? at(2).number : 8.0;
        const QList<PsOperand> sources { at(0) };
        drop(5);
        RunImage(sources, width, height, bits, 1);
        break;
    }
    case FileOp::ColorImage: {
        // width height bits matrix source... multiple components
        if (n < 7 || !at(0).IsNumber() || at(1).kind != PsOperand::Boolean) break;
        const int components = int(at(0).number);
        const bool multiple = at(1).number != 0.0;
        if (components < 1 || components > 4) break;
        const qsizetype count = multiple ? components : 1;
        if (n < count + 6 || !at(count + 5).IsNumber() || !at(count + 4).IsNumber()) break;
        const double width = at(count + 5).number, height = at(count + 4).number;
        const double bits = at(count + 3).IsNumber() ? at(count + 3).number : 8.0;
        QList<PsOperand> sources;
        for (qsizetype i = count + 1; i >= 2; --i)
            sources.append(at(i));
        drop(count + 6);
        RunImage(sources, width, height, bits, multiple ? 1 : components);
        break;
    }
    case FileOp::InlineImageBegin:
    case FileOp::InlineImageData:
    case FileOp::InlineImageEnd:
        break;
    }
    return true;
}
