/*
 * Reads Illustrator data from a memory buffer, line by line, through a shared read position.
 * ImportPostScript resets the state and checks the signature, ReadHeader works out version and
 * placement, and ImportBody feeds the art lines to a PdfContentInterpreter while it handles
 * sections, rasters and compressed data itself. Compressed bodies and the private data of a PDF
 * are unpacked and given to a fresh nested reader, with a guard on the depth. Methods that consume
 * embedded data move the same position, so they must leave it behind that data even when the
 * picture is refused. The budget is shared with nested readers and can stop the reading.
 */
#include "formats/postscript/AITranslator.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "formats/pdf/PdfContentInterpreter.h"
#include "formats/pdf/PdfImages.h"
#include "formats/postscript/EPSTranslator.h"
#include "formats/postscript/ImportNesting.h"
#include "formats/postscript/StreamDecoders.h"
#include "formats/registry/ImportBudget.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/bitmap/PictureBudget.h"

#include <QCoreApplication>
#include <QDebug>
#include <QImage>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace {

// One point is 1/72 inch, so 25.4 / 72 millimetres.
constexpr float MmPerPoint = 0.35277778f;

QString Tr(const char* text)
{
    return QCoreApplication::translate("File_Import", text);
}

// The integer after key in text: the run of digits and blanks that follows.
int NumberAfter(const QByteArray& text, const char* key)
{
    const qsizetype at = text.indexOf(key);
    if (at < 0) return 0;
    qsizetype i = at + qsizetype(qstrlen(key));
    const qsizetype from = i;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == ' '))
        ++i;
    bool ok = false;
    // Blanks inside the run make the conversion fail: "640 " gives 640, but "12 34" gives 0, the
    // same as a missing key.
    const int v = text.mid(from, i - from).trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Collects a stream's decoded bytes, refusing more than the limit.
class CappedBuffer : public Pipeline
{
public:
    CappedBuffer(QByteArray& out, qint64 limit)
        : Pipeline("capped buffer", nullptr)
        , out(out)
        , limit(limit)
    {
    }
    void write(unsigned char const* bytes, size_t length) override
    {
        // Checked before appending, so the buffer never grows past the limit. The exception is
        // what breaks off the decoding in qpdf; ImportPrivateData catches it and sets tooLarge.
        if (qint64(out.size()) + qint64(length) > limit) throw std::length_error("decoded data too large");
        out.append(reinterpret_cast<const char*>(bytes), qsizetype(length));
    }
    // There is no next pipeline to pass the end of data to.
    void finish() override { }

private:
    // The caller's array, which has to outlive the sink.
    QByteArray& out;
    qint64 limit;
};

// The PDF reader's PostScript and Illustrator data go to an Illustrator
// reader: the translator itself when it is one (a nested or EPS-started
// import keeps its state), else a fresh one with its path, reporter,
// progress and budget.
template<class Read> Shape* WithReader(PDFTranslator& translator, Read read)
{
    if (auto* illustrator = dynamic_cast<AITranslator*>(&translator)) return read(*illustrator);
    AITranslator reader;
    // The fresh reader lives just for this call, so the callback has to finish its import before
    // it returns.
    reader.filePath = translator.filePath;
    reader.setReporter(translator.Reporter());
    reader.setProgressCallback(translator.progressCallback);
    reader.setBudget(translator.Budget());
    return read(reader);
}

Shape* ReadPostScript(PDFTranslator& translator, const char* data, size_t size, size_t start)
{
    return WithReader(
        translator, [&](AITranslator& reader) { return reader.ImportPostScript(data, size, start); });
}

Shape* ReadIllustratorData(PDFTranslator& translator, QPDFObjectHandle privateData, const PdfPagePlacement&)
{
    // The data is a whole Illustrator body whose header places its art.
    return WithReader(
        translator, [&](AITranslator& reader) { return reader.ImportPrivateData(privateData); });
}

// Every program that can make an Illustrator reader has the PDF reader
// hand its PostScript and Illustrator data here.
[[maybe_unused]] const bool readersInstalled = [] {
    // The initialiser runs for its side effect, before main or when the library is loaded; the
    // constant itself carries no information.
    SetPdfPostScriptReader(ReadPostScript);
    SetPdfIllustratorDataReader(ReadIllustratorData);
    return true;
}();

} // namespace

AITranslator::AITranslator()
    : PDFTranslator(QStringLiteral("Illustrator"))
{
}

bool AITranslator::ReadLine(QByteArray& line)
{
    // Every line read, in every section, spends by its length: once the
    // budget stops the import, nothing more is read.
    ImportBudget* const budget = Budget();
    if (position >= end || (budget && budget->Stopped())) {
        line.clear();
        return false;
    }
    qint64 stop = position;
    while (stop < end && data[stop] != '\r' && data[stop] != '\n')
        ++stop;
    // The charge is one step plus one for each LineBytesPerStep bytes, so empty lines cost
    // something too.
    if (budget && !budget->Spend(1 + (stop - position) / LineBytesPerStep)) {
        line.clear();
        // Going to the end lets callers that loop on the position alone come to a stop.
        position = end;
        return false;
    }
    line = QByteArray(data + position, stop - position);
    position = stop;
    // A CR LF pair counts as one line end, and a lone CR or LF as one too.
    if (position < end && data[position] == '\r') ++position;
    if (position < end && data[position] == '\n') ++position;
    return true;
}

Shape* AITranslator::ImportPostScript(const char* bytes, size_t size, size_t start)
{
    // The bytes are borrowed, not copied, and have to stay valid until the import returns.
    data = bytes;
    // A start beyond the data is held at its end, which then fails the signature test below with
    // an empty line.
    position = qint64(std::min(start, size));
    end = qint64(size);
    version = 0.0f;
    isEpsCandidate = rasterFlag = errorFlag = tooLarge = false;
    boundingBox = Rect2();
    pageOffset = Point2(0.0f, 0.0f);
    canvasScale = 1.0f;
    // The remembered marker positions belong to one buffer and would be wrong for the next.
    rasterEnds.clear();

    QByteArray first;
    ReadLine(first);
    if (!first.startsWith("%!PS-Adobe-")) {
        qDebug() << "Illustrator: not a PostScript file";
        return nullptr;
    }
    // A first line such as "%!PS-Adobe-3.0 EPSF-3.0" makes the file a candidate; ImportBody
    // decides once the header has shown whether Illustrator marks are present.
    isEpsCandidate = first.contains(" EPSF");
    return ImportBody();
}

// Reads comment lines up to %%EndComments or the first line that is no comment, and collects
// version, canvas scale and box. If both box comments occur, the later one counts. Without a
// usable box the page offset is zero, or the work area's extent on a mirrored axis.
bool AITranslator::ReadHeader()
{
    const Preferences* prefs = theApp.preferences;
    mirrorX = prefs && prefs->mirrorX ? -1.0f : 1.0f;
    mirrorY = prefs && prefs->mirrorY ? -1.0f : 1.0f;
    const float ox = mirrorX < 0 ? theApp.workArea.viewSize.width : 0.0f;
    const float oy = mirrorY < 0 ? theApp.workArea.viewSize.height : 0.0f;
    pageOffset = Point2(ox, oy);
    bool hasBox = false;
    float corners[4] = {};
    QByteArray line;
    while (position < end) {
        const qint64 lineStart = position;
        ReadLine(line);
        line = line.trimmed();
        if (line == "%%EndComments") break;
        if (!line.startsWith('%')) {
            // The line belongs to the body, so it is put back for ImportBody to read.
            position = lineStart;
            break;
        }
        if (line.startsWith("%AI5_FileFormat ")) {
            bool ok = false;
            const float v = line.mid(16).trimmed().toFloat(&ok);
            version = ok && std::isfinite(v) ? v : 0.0f;
        } else if (line.startsWith("%AI5_ArtSize:") || line.contains("%AI8_CreatorVersion")
            || line.startsWith("%AI3_")) {
            // A small non-zero value records that Illustrator marks were found without a version
            // number, which is enough to keep the file from the EPS reader. A version already read
            // stays.
            if (version == 0.0f) version = 0.01f;
        } else if (line.startsWith("%AI24_LargeCanvasScale:")) {
            bool ok = false;
            const float v = line.mid(23).trimmed().toFloat(&ok);
            if (ok && std::isfinite(v) && v > 0.0f) canvasScale = v;
        }
        const bool box = line.startsWith("%%BoundingBox:");
        const bool hiRes = !box && line.startsWith("%%HiResBoundingBox:");
        if (box || hiRes) {
            const QList<QByteArray> fields = line.mid(box ? 14 : 19).trimmed().split(' ');
            // A box given as "(atend)" has too few fields and leaves the corners as they are.
            if (fields.size() >= 4) {
                for (int i = 0; i < 4; ++i) {
                    bool ok = false;
                    const float v = fields[i].toFloat(&ok);
                    corners[i] = ok && std::isfinite(v) ? v : 0.0f;
                }
                hasBox = true;
            }
        } else if (line.startsWith("%AI3_BeginPattern")) {
            // The pattern's own lines need not start with a percent sign, and one of them would
            // otherwise end the header too early.
            SkipUntil("%AI3_EndPattern");
        }
    }
    if (hasBox) {
        const float k = MmPerPoint;
        boundingBox = Rect2::FromCoords(corners[0] * mirrorX * k + ox, corners[1] * mirrorY * k + oy,
            corners[2] * mirrorX * k + ox, corners[3] * mirrorY * k + oy);
        // The box's lower corner goes to 0 on every axis; a mirrored axis
        // puts the box's far edge there.
        pageOffset = Point2(-std::min(mirrorX * corners[0], mirrorX * corners[2]) * k,
            -std::min(mirrorY * corners[1], mirrorY * corners[3]) * k);
    }
    return true;
}

// The line with the prefix is consumed as well. If it does not occur, the reading runs on to the
// end of the data.
void AITranslator::SkipUntil(const char* prefix)
{
    QByteArray line;
    while (ReadLine(line))
        if (line.trimmed().startsWith(prefix)) return;
}

qint64 AITranslator::TextLimit() const
{
    // A result below MaxDecodedSize can only come from the budget. The callers rely on this to
    // tell which bound was hit, and to use the budget without a null test.
    const ImportBudget* budget = Budget();
    return budget ? std::min(MaxDecodedSize, budget->Left()) : MaxDecodedSize;
}

// Reads unpacked data with a separate translator, so this one's buffer, position and header values
// stay intact. Path, reporter, progress and budget are passed on, and fromEps too, so that the
// nested reader does not turn to the EPS reader again.
Shape* AITranslator::ImportNested(const QByteArray& bytes)
{
    ImportNestingGuard guard;
    if (!guard.Allowed()) {
        qDebug() << "Illustrator: compressed data nested too deep";
        ReportCritical(Tr("Unsupported file type"),
            Tr("This file nests its data more than %1 levels deep").arg(ImportNestingGuard::MaxDepth));
        return nullptr;
    }
    AITranslator nested;
    nested.filePath = filePath;
    nested.setReporter(Reporter());
    nested.setProgressCallback(progressCallback);
    nested.setBudget(Budget());
    nested.fromEps = fromEps;
    // The unpacked text is held while its art is read.
    ImportBudget* const budget = Budget();
    // The hold and the release below have to match in size; the release also happens when the
    // import returns nothing.
    if (budget && !budget->Hold(bytes.size())) return nullptr;
    Shape* shape = nested.Import(bytes.constData(), size_t(bytes.size()));
    if (budget) budget->Release(bytes.size());
    // On failure the nested version is kept for the message in ImportPrivateData.
    version = shape ? version : nested.version;
    return shape;
}

Shape* AITranslator::ImportBody()
{
    ReadHeader();
    // An EPS file without Illustrator marks goes to the EPS reader, which gets the data from its
    // first byte. The fromEps test here and the fromIllustrator flag set below keep the two
    // readers from handing the file back and forth.
    if (isEpsCandidate && version == 0.0f && !fromEps) {
        ImportNestingGuard guard;
        if (!guard.Allowed()) return nullptr;
        EPSTranslator eps;
        eps.filePath = filePath;
        eps.setReporter(Reporter());
        eps.setProgressCallback(progressCallback);
        eps.fromIllustrator = true;
        return eps.Import(data, size_t(end));
    }

    const Preferences* prefs = theApp.preferences;
    ImportBudget* const budget = Budget();
    // The body is text read once, which the work bound grows by.
    if (budget) budget->AddText(end - position);
    PdfContentInterpreter art(layerMap);
    art.budget = budget;
    art.pageOrigin = pageOffset;
    art.mirrorX = mirrorX < 0.0f;
    art.mirrorY = mirrorY < 0.0f;
    art.canvasScale = canvasScale;
    art.importHiddenLayers = prefs && prefs->ImportHiddenAILayers;
    // The raster operator calls back while its line is being run. The callback reads the data that
    // follows through this translator's position, so the main loop goes on behind the picture.
    art.rasterImage
        = [this, &art](const std::vector<PdfOperand>& operands) { ReadRasterImage(operands, art); };
    bool prologSkipped = false;
    bool setupSkipped = false;
    QByteArray line;
    qint64 lines = 0;
    auto cancelled = [&] {
        if (!budget || budget->Reason() != ImportBudget::Stop::Cancelled) return false;
        qDebug() << "Illustrator: import cancelled";
        // A cancelled import leaves no colours behind from the part already read.
        layerMap = ImportLayerMap();
        return true;
    };
    while (position < end && !art.Stopped() && !(budget && budget->Stopped())) {
        if (budget) {
            budget->SetPosition(position, end);
            if (++lines % 1024 == 0 && !budget->Ask()) break;
        }
        const qint64 lineStart = position;
        ReadLine(line);
        line = line.trimmed();
        // Lines inside a raster section are written behind "%_". Taking it off turns them into
        // ordinary operators, and it must happen before the comment test below, which would
        // swallow them.
        if (rasterFlag && line.startsWith("%_")) line.remove(0, 2);
        if (art.inAiTextObject) {
            // The text object's lines up to the one that ends it.
            while (!line.endsWith("TO") && ReadLine(line))
                line = line.trimmed();
            art.inAiTextObject = false;
            continue;
        }
        if (!prologSkipped && line == "%%BeginProlog") {
            prologSkipped = true;
            // The prolog holds procedure definitions, not art. It is skipped once; if its end line
            // is missing, the rest of the data is consumed.
            while (ReadLine(line))
                if (line.trimmed() == "%%EndProlog") break;
            continue;
        }
        if (!setupSkipped && line == "%%BeginSetup") {
            setupSkipped = true;
            while (ReadLine(line))
                if (line.trimmed() == "%%EndSetup") break;
            continue;
        }
        if (line.startsWith('%')) {
            if (line == "%%EOF") {
                position = end;
            } else if (line.startsWith("%_%AI5_BeginRaster") || line.startsWith("%AI5_BeginRaster")) {
                QByteArray marker = line;
                marker.replace("Begin", "End");
                // The flag is set only if the matching end marker is still ahead. Otherwise a lone
                // begin would have the "%_" taken off the lines after it.
                if (RasterEndFollows(marker)) rasterFlag = true;
            } else if (line.startsWith("%AI5_BeginPlace")) {
                SkipUntil("%AI5_EndPlace");
            } else if (line.startsWith("%AI3_BeginPattern")) {
                SkipUntil("%AI3_EndPattern");
            } else if (line.startsWith("%AI12_CompressedData") || line.startsWith("%AI24_ZStandard_Data")) {
                const bool zstd = line.startsWith("%AI24");
                // Both keywords are 20 characters long and the packed bytes follow directly. The
                // offset is counted from the line's start because ReadLine has already run into
                // the binary data up to some chance line-end byte.
                const qint64 from = std::min(lineStart + 20, end);
                QByteArray unpacked;
                bool ok;
                const qint64 limit = TextLimit();
                if (zstd) {
                    quint64 unpackedSize = 0;
                    ok = DecompressZstd(
                        QByteArray::fromRawData(data + from, end - from), unpacked, unpackedSize, limit);
                    tooLarge = unpackedSize > quint64(limit);
                } else {
                    ok = InflateZlib(data + from, size_t(end - from), unpacked, limit, &tooLarge, budget);
                }
                if (cancelled()) return nullptr;
                // The unpacked text is the whole drawing, so its result stands for this body too
                // and the remaining lines are not read. Data that fails to unpack for a reason
                // other than size is passed over.
                if (ok) return ImportNested(unpacked);
                if (tooLarge && limit < MaxDecodedSize) {
                    // The text alone would hold more than the budget has left.
                    budget->Hold(limit + 1);
                    return nullptr;
                }
                if (tooLarge) {
                    ReportCritical(Tr("Unsupported file type"),
                        Tr("The compressed data of this file unpacks to more than %1 MiB")
                            .arg(MaxDecodedSize / (1024 * 1024)));
                    return nullptr;
                }
            } else if (line.startsWith("%AI14_BeginSymbol")) {
                ReadLine(line);
                SkipUntil("%AI14_EndSymbol");
            } else if (line.startsWith("%%BeginBinary")) {
                // The start of the line is passed because the picture's dictionary stands before
                // it, in text already read.
                ReadAgmImage(lineStart, art);
            }
            // The hexadecimal raster reader puts this line back so that the section ends here.
            if (line.startsWith("%%EndData")) rasterFlag = false;
            continue;
        }
        if (!art.ParsePathLine(line)) {
            // The reading stops, but the art gathered so far is still finished and returned below.
            errorFlag = true;
            qDebug() << "ParsePathLine failed on:" << line.left(80);
            break;
        }
    }
    if (cancelled()) return nullptr;
    if (const int left = art.ImagesTooLarge(); left > 0 && budget)
        ReportWarning(Tr("Illustrator Import"), budget->PicturesLeftOut(left));
    auto root = std::make_unique<GroupShape>();
    if (art.Finish(root.get()) == 0) {
        qDebug() << "Illustrator: nothing to import";
        return nullptr;
    }
    // Done after Finish, when the shapes are in the group and their colours are known.
    layerMap.AssignLayers();
    root->InvalidateAll();
    return root.release();
}

bool AITranslator::RasterEndFollows(const QByteArray& marker)
{
    // Where each end marker last occurs in the file is found once: a file
    // that begins rasters again and again without ending them is not
    // searched again to its end for each. The search spends by what it
    // passed, as reading it would.
    auto found = rasterEnds.constFind(marker);
    if (found == rasterEnds.constEnd()) {
        const qint64 at = QByteArrayView(data, end).lastIndexOf(marker);
        if (ImportBudget* budget = Budget())
            budget->Spend((end - std::max<qint64>(at, 0)) / LineBytesPerStep);
        found = rasterEnds.insert(marker, at);
    }
    // The last occurrence at or behind the position proves that an end marker is still to come. A
    // marker that does not occur is stored as -1 and fails for each position.
    return *found >= position;
}

// Reads a picture written as ASCII85 over run-length data, with its size taken from the dictionary
// before it. The binary section is consumed first and judged afterwards, so a refused picture
// leaves the position behind its data.
void AITranslator::ReadAgmImage(qint64 lineStart, PdfContentInterpreter& art)
{
    int width = 0, height = 0, channels = 3;
    // The dictionary is looked for in at most 2000 bytes before the line, and the last "<<" in
    // them is the nearest.
    const qint64 from = std::max<qint64>(0, lineStart - 2000);
    const QByteArray window(data + from, lineStart - from);
    const qsizetype open = window.lastIndexOf("<<");
    if (open >= 0) {
        const QByteArray dict = window.mid(open);
        width = NumberAfter(dict, "/W ");
        height = NumberAfter(dict, "/H ");
        const qsizetype ds = dict.indexOf("/DS ");
        if (ds >= 0) {
            // The channels are counted by how often the filter name appears from /DS onwards; with
            // none found, three are assumed.
            const qsizetype c = dict.mid(ds).count("AGMIMG_fl");
            channels = c > 0 ? int(c) : 3;
        }
    }
    QByteArray line;
    ReadLine(line);
    QByteArray buffer;
    while (ReadLine(line)) {
        const QByteArray t = line.trimmed();
        if (t.startsWith("%%EndBinary")) break;
        buffer += t;
    }
    if (width <= 0 || height <= 0 || buffer.isEmpty()) return;
    // The sizes come from the file's text: refuse what the data cannot hold
    // before allocating anything for it (run-length data grows at most 64
    // times, ASCII85 shrinks).
    const qint64 pixels = qint64(width) * qint64(height);
    if (pixels > MaxPicturePixels) {
        art.PictureFits(std::numeric_limits<qint64>::max());
        return;
    }
    const qint64 needed = pixels * channels;
    // A 100 by 50 picture with three channels needs 15000 bytes, so at least 233 bytes of text
    // must be there: 233 * 64 + 128 = 15040.
    if (needed > qint64(buffer.size()) * 64 + 128) {
        qDebug() << "AGM image larger than its data:" << width << "x" << height << "x" << channels;
        return;
    }
    // The decoded data (no more than the picture reads), the picture and its
    // turned copy, or the picture shown, asked of the pictures' bound before
    // any of them is made.
    const qint64 peak = std::max(qint64(buffer.size()) + needed + 2 * pixels,
        ImageLoadNeeds(QSize(width, height), QImage::Format_Grayscale8).peak);
    if (!art.PictureFits(peak)) return;
    // ASCII85 is the outer coding and has to come off first. The run-length step is given the
    // needed size as its limit.
    DecodeAscii85(buffer);
    DecodeRunLength(buffer, needed);
    if (buffer.size() < needed) {
        qDebug() << "AGM image decode size mismatch: got" << buffer.size() << "expected" << needed << "for"
                 << width << "x" << height << "x" << channels;
        return;
    }
    QImage image(width, height, QImage::Format_Grayscale8);
    if (image.isNull()) return;
    image.setDotsPerMeterX(1000);
    image.setDotsPerMeterY(1000);
    const auto* bytes = reinterpret_cast<const uchar*>(buffer.constData());
    for (int r = 0; r < height; ++r) {
        uchar* row = image.scanLine(r);
        if (channels < 3) {
            std::copy_n(bytes + qint64(width) * r, width, row);
        } else {
            // Each row stores its channels one after the other, not pixel by pixel. With width 4
            // and three channels, row 1 starts at byte 12, its second plane at 16 and its third at
            // 20.
            const uchar* planes = bytes + qint64(channels) * width * r;
            for (int x = 0; x < width; ++x) {
                // The weights add up to 1: planes of 200, 100 and 50 give 60 + 59 + 5.5 = 124.5,
                // cut to 124. A fourth channel is not used.
                const double grey = 0.3 * planes[x] + 0.59 * planes[width + x] + 0.11 * planes[2 * width + x];
                row[x] = uchar(std::clamp(int(grey), 0, 255));
            }
        }
    }
    image = image.mirrored(false, true);
    // Freed before the bitmap is made, because the peak asked for above counts the decoding and
    // the loading as separate phases and takes the larger.
    buffer = QByteArray();
    if (!art.HoldPicture(image) || !art.HoldBitmap()) return;
    auto bitmap = std::make_unique<BitmapShape>();
    bitmap->SetLayer(theApp.GetCutSetting(0));
    if (!bitmap->SetImage(image, false, true)) return;
    const float w = bitmap->WidthMm, h = bitmap->HeightMm;
    // Written as a negated test so that NaN is refused as well; both values are divisors below.
    if (!(w > 0.0f) || !(h > 0.0f)) return;
    // The centred bitmap onto the unit square, then where the art puts it;
    // the bitmap's own placement in the middle of the work area is not
    // part of it.
    Matrix2 place(1.0f, 0.0f, 0.0f, 1.0f, w * 0.5f, h * 0.5f);
    // The shift takes the centred bitmap's corner (-w/2, -h/2) to (0, 0), and the scale takes the
    // opposite corner from (w, h) to (1, 1). The art's matrix then acts on the unit square.
    place = place * Matrix2(1.0f / w, 0.0f, 0.0f, 1.0f / h, 0.0f, 0.0f) * art.ImageMatrix();
    bitmap->SetTransform(place);
    art.AddShape(bitmap.release());
}

void AITranslator::ReadRasterImage(const std::vector<PdfOperand>& operands, PdfContentInterpreter& art)
{
    // Operands from the bottom: the image matrix, the bounds, width,
    // height, bits per component, image type, alpha channels, a reserved
    // value and the data encoding.
    if (operands.size() < 17) return;
    auto value = [&](size_t i) { return operands[i].number; };
    const double w = value(10), h = value(11);
    const int bits = int(value(12)), type = int(value(13)), alphas = int(value(14)),
              encoding = int(value(16));

    QByteArray bytes;
    if (encoding == 0) {
        // Hexadecimal lines, each behind a comment sign.
        QByteArray line;
        while (position < end) {
            const qint64 lineStart = position;
            ReadLine(line);
            if (line.startsWith("%%EndData")) {
                // Put back for ImportBody, which clears rasterFlag when it meets this line.
                position = lineStart;
                break;
            }
            QByteArray digits;
            // Starts at 1 to leave out the comment sign, so "%00FF" yields the two bytes 00 and
            // FF.
            for (qsizetype i = 1; i < line.size(); ++i)
                if (std::isxdigit(static_cast<unsigned char>(line[i]))) digits.append(line[i]);
            bytes += QByteArray::fromHex(digits);
        }
    } else if (encoding == 1) {
        const QByteArray rest = QByteArray::fromRawData(data + position, end - position);
        // Raw bytes may contain line-end values, so the end is found by searching for the marker
        // instead of reading lines.
        const qsizetype stop = rest.indexOf("%%EndData");
        const qsizetype length = stop < 0 ? rest.size() : stop;
        bytes = QByteArray(data + position, length);
        // The nine characters of "%%EndData" are consumed here. ImportBody will not see that line,
        // which is why rasterFlag is cleared at once.
        position += stop < 0 ? length : length + 9;
        rasterFlag = false;
    } else {
        qDebug() << "Illustrator raster: unknown data encoding" << encoding;
        return;
    }

    const bool alpha = (type == 3 || type == 4) && alphas == 1;
    const int colours = type == 3 ? 3 : type == 4 ? 4 : 1;
    // The negated comparisons refuse NaN along with sizes below 1. One bit per component is
    // accepted for type 1 alone.
    if (!(w >= 1.0) || !(h >= 1.0) || (type != 1 && type != 3 && type != 4) || alphas < 0 || alphas > 1
        || (bits != 8 && !(bits == 1 && type == 1))) {
        qDebug() << "Illustrator raster: not read: type" << type << "bits" << bits << "alpha" << alphas;
        return;
    }
    // Compared as double, before the sizes are narrowed to int.
    if (w * h > double(MaxPicturePixels)) {
        art.PictureFits(std::numeric_limits<qint64>::max());
        return;
    }
    const int width = int(w), height = int(h);
    // One-bit rows are padded to whole bytes, so a width of 10 takes 2. An alpha plane follows all
    // the colour rows: 10 by 4 pixels of type 3 take 120 bytes plus 40 for alpha.
    const qint64 rowBytes = bits == 1 ? (qint64(width) + 7) / 8 : qint64(width) * colours;
    const qint64 needed = rowBytes * height + (alpha ? qint64(width) * height : 0);
    if (qint64(bytes.size()) < needed) {
        qDebug() << "Illustrator raster: data short of" << needed << "bytes:" << bytes.size();
        return;
    }
    qDebug() << "valid format: ct" << type << "w" << width << "h" << height << "ch"
             << colours + (alpha ? 1 : 0) << "bpp" << bits * (colours + (alpha ? 1 : 0)) << "al" << alphas;
    // Pictures of layers that are not imported are dropped before they count against the picture
    // bound, but after their data has been read past.
    if (art.inLayer && !art.layerImported) return;
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_Grayscale8;
    if (!art.PictureFits(ImageLoadNeeds(QSize(width, height), format).peak)) return;
    QImage image(width, height, format);
    if (image.isNull()) return;
    if (!art.HoldPicture(image) || !art.HoldBitmap()) return;
    image.setDotsPerMeterX(1000);
    image.setDotsPerMeterY(1000);
    const auto* u = reinterpret_cast<const uchar*>(bytes.constData());
    // Without alpha this points behind the picture's data and is not read.
    const uchar* alphaPlane = u + rowBytes * height;
    for (int r = 0; r < height; ++r) {
        const uchar* row = u + rowBytes * r;
        for (int x = 0; x < width; ++x) {
            int grey = 0;
            // The leftmost pixel is the highest bit, and a set bit is white. Pixel 9 is found in
            // byte 1 after a shift by 6.
            if (bits == 1)
                grey = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
            else if (type == 1)
                grey = row[x];
            else if (type == 3)
                grey = PdfRgbToGray(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
            else
                grey = PdfCmykToGray(row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]);
            if (alpha) {
                const int opacity = alphaPlane[qint64(r) * width + x];
                reinterpret_cast<QRgb*>(image.scanLine(r))[x] = qRgba(grey, grey, grey, opacity);
            } else {
                image.scanLine(r)[x] = uchar(grey);
            }
        }
    }
    auto bitmap = std::make_unique<BitmapShape>();
    bitmap->SetLayer(theApp.GetCutSetting(0));
    if (!bitmap->SetImage(image, false, true)) return;
    const float bw = bitmap->WidthMm, bh = bitmap->HeightMm;
    if (!(bw > 0.0f) || !(bh > 0.0f)) return;
    // The centred bitmap, one point per pixel, its rows running down from the
    // image matrix's origin.
    const Matrix2 matrix(
        float(value(0)), float(value(1)), float(value(2)), float(value(3)), float(value(4)), float(value(5)));
    // The first two matrices turn the bitmap's millimetre size into width by height units,
    // whatever resolution it was given. The negative height scale makes it extend downwards from
    // the origin.
    const Matrix2 place = Matrix2(1.0f, 0.0f, 0.0f, 1.0f, bw * 0.5f, bh * 0.5f)
        * Matrix2(float(width) / bw, 0.0f, 0.0f, -float(height) / bh, 0.0f, 0.0f) * matrix
        * art.ImageMatrix();
    bitmap->SetTransform(place);
    art.AddShape(bitmap.release());
}

// Joins the private data streams of a PDF into one body and reads that as a nested import. The
// limit covers the sum of the streams, so each one may use just what the earlier ones left.
Shape* AITranslator::ImportPrivateData(QPDFObjectHandle privateDict)
{
    if (!privateDict.isDictionary()) return nullptr;
    QByteArray buffer;
    const qint64 limit = TextLimit();
    auto append = [&](QPDFObjectHandle object) {
        if (!object.isStream()) return false;
        QByteArray bytes;
        CappedBuffer sink(bytes, limit - buffer.size());
        try {
            // Generalized decoding undoes the general-purpose stream filters; a stream that cannot
            // be piped counts as failed.
            if (!object.pipeStreamData(&sink, nullptr, 0, qpdf_dl_generalized, true)) return false;
        } catch (const std::length_error&) {
            tooLarge = true;
            return false;
        } catch (const std::exception& e) {
            qDebug() << "Illustrator: private data not readable:" << e.what();
            return false;
        }
        if (bytes.startsWith("AI12_CompressedData")) {
            qDebug() << "AI12_CompressedData found";
            return false;
        }
        buffer += bytes;
        return true;
    };
    // A missing metadata stream is accepted, but one that is there and cannot be read ends the
    // import.
    if (privateDict.hasKey("/AIMetaData") && !append(privateDict.getKey("/AIMetaData"))) return nullptr;
    for (int n = 1; n < 1'000'000; ++n) {
        const std::string key = "/AIPrivateData" + std::to_string(n);
        // The streams are numbered from 1 without gaps. The first missing or unreadable one ends
        // the collection, and what came before it is still used unless the size limit was hit.
        if (!privateDict.hasKey(key) || !append(privateDict.getKey(key))) break;
    }
    if (tooLarge && limit < MaxDecodedSize) {
        // As in ImportBody, the budget records the refusal itself when it was the tighter bound.
        Budget()->Hold(limit + 1);
        return nullptr;
    }
    if (tooLarge) {
        ReportCritical(Tr("Unsupported file type"),
            Tr("The compressed data of this file unpacks to more than %1 MiB")
                .arg(MaxDecodedSize / (1024 * 1024)));
        return nullptr;
    }
    if (buffer.isEmpty()) return nullptr;
    Shape* shape = ImportNested(buffer);
    if (!shape) qDebug() << "Embedded AI version:" << version;
    return shape;
}
