#pragma once

#include "core/Matrix2.h"
#include "formats/pdf/PdfInlineImage.h"
#include "formats/pdf/PdfStreams.h"
#include "formats/registry/ImportBudget.h"

#include <QByteArray>
#include <QColor>
#include <QCryptographicHash>
#include <QHash>
#include <QImage>

#include <qpdf/QPDFObjectHandle.hh>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class BitmapShape;
class GroupShape;
class ImportLayerMap;
class PathShape;
class PdfFont;
class Shape;

// One operand waiting for its operator.
struct PdfOperand
{
    enum Kind
    {
        Number,
        Name,
        String,
        Other,
    };
    Kind kind = Other;
    double number = 0.0;
    // A name keeps its slash, a string its parentheses.
    std::string text;
};

// Splits a line of content into tokens: whitespace separates, "/" starts a
// token, a parenthesised string and a "<<" .. ">>" run are one token each.
// At most the first most tokens.
std::vector<std::string> TokenizeContentLine(const QByteArray& line, size_t most = SIZE_MAX);

// Turns drawing operators into shapes: paths go onto the layer of their
// paint colour, form XObjects and Illustrator's u .. U become groups, images
// become bitmaps, text in embedded fonts becomes one path per glyph on the
// layer of the text's colour. PDF content comes parsed from a stream; Illustrator art
// comes a line at a time through ParsePathLine. Points map through the
// current matrix, then to millimetres: mirrored where the device mirrors,
// shifted by the page origin.
//
// Everything it does spends from the import's budget, wherever it runs: an
// operator by its operands, a glyph by its outline, a decoded stream by its
// bytes; every shape, point and picture it makes holds memory there until
// it goes. A form is parsed once, on its first use, and runs from its
// parsed operators whenever it is drawn again; its text, read once, raises
// the work bound like the page's, and its repetitions spend against the
// fixed part. A picture is decoded once and shared by every bitmap that
// draws it. Once the budget stops the import, nothing more is read and the
// shapes made so far are what Finish gives.
class PdfContentInterpreter
{
public:
    // Nested forms deeper than this are not drawn: the recursion of a form
    // that draws itself stays inside the stack (the budget bounds its work).
    static constexpr int MaxFormDepth = 16;
    // Operands waiting for one operator at most; more are dropped (no
    // operator reads more than an array of text adjustments holds).
    static constexpr size_t MaxOperands = size_t(1) << 16;
    // What the shapes it makes hold, as every reader counts them.
    static constexpr qint64 PathOverhead = ImportBudget::ShapeOverhead;
    static constexpr qint64 PointBytes = ImportBudget::PointBytes;
    static constexpr qint64 GroupOverhead = ImportBudget::GroupOverhead;
    static constexpr qint64 BitmapOverhead = ImportBudget::PictureOverhead;

    // decoder may be null: streams are then read without a limit and images
    // are left out.
    PdfContentInterpreter(ImportLayerMap& layerMap, PdfStreamDecoder* decoder = nullptr);
    ~PdfContentInterpreter();
    PdfContentInterpreter(const PdfContentInterpreter&) = delete;
    PdfContentInterpreter& operator=(const PdfContentInterpreter&) = delete;

    // Runs a content stream, or an array of them, with its resources.
    void Run(QPDFObjectHandle contents, QPDFObjectHandle resources);
    // One line of operands and operators. False for u and U without a group
    // to open or close.
    bool ParsePathLine(const QByteArray& line);
    // Moves what was painted into group; the number of shapes it got. Paths
    // never painted are dropped.
    size_t Finish(GroupShape* group);

    // The import's budget; null: no bound (and no progress).
    ImportBudget* budget = nullptr;
    // The share of the import's progress, in thousandths, that the page's
    // content takes.
    int progressFrom = 0;
    int progressSpan = 1000;
    // The budget stopped the import: nothing more is read.
    bool Stopped() const { return stopped; }
    // The progress callback stopped it.
    bool Cancelled() const;
    // Pictures left out because they would not fit in the budget.
    int ImagesTooLarge() const { return imagesTooLarge; }
    // Whether a picture whose decoding takes bytes at its peak fits in what
    // the import's pictures have left; one that does not is counted among
    // those left out.
    bool PictureFits(qint64 bytes);
    // A picture decoded holds what a bitmap keeps of it: its pixels among
    // the import's pictures, its headers in the budget; false, and the
    // import stopped, past the budget.
    bool HoldPicture(const QImage& stored);
    // Every bitmap placed holds its own share of the budget, whichever
    // picture it shows; false, and the import stopped, past it.
    bool HoldBitmap();
    // Strings shown in fonts whose glyphs could not be drawn (not embedded,
    // or a program that does not read): left out.
    int UnreadableTexts() const { return unreadableTexts; }

    // The page's millimetre origin and mirrored axes; canvasScale enlarges
    // paths (not images) of large Illustrator canvases.
    Point2 pageOrigin { 0.0f, 0.0f };
    bool mirrorX = false;
    bool mirrorY = false;
    float canvasScale = 1.0f;

    // Illustrator state: a text object (its lines are skipped), the layer
    // being read and whether its shapes are kept.
    bool inTextObject = false;
    bool inAiTextObject = false;
    bool inLayer = false;
    bool layerImported = false;
    bool importHiddenLayers = false;

    // Illustrator's raster operator (XI) with its operands, bottom first;
    // the reader that knows where the image data lies places it.
    std::function<void(const std::vector<PdfOperand>& operands)> rasterImage;

    // The current matrix (points, before the page's mapping).
    const Matrix2& Ctm() const { return state.ctm; }
    // The page's mapping of the current matrix for images (no canvas scale).
    Matrix2 ImageMatrix() const;
    // Adds a shape (a bitmap) where new shapes go.
    void AddShape(Shape* shape);

private:
    struct GraphicsState
    {
        Matrix2 ctm;
        QColor fill { Qt::black };
        QColor stroke { Qt::black };
        int fillComponents = 1;
        int strokeComponents = 1;
        // Text state; the font belongs to the font cache.
        PdfFont* font = nullptr;
        float fontSize = 0.0f;
        float charSpacing = 0.0f;
        float wordSpacing = 0.0f;
        float horizontalScale = 1.0f;
        float leading = 0.0f;
        float rise = 0.0f;
        int renderMode = 0;
    };
    struct Level
    {
        std::vector<Shape*> items;
        bool form = false;
    };
    // What every inline image of one dictionary shares, made for the first
    // of them: the dictionary with its keys and values written out in full,
    // what decoding one picture of it takes at most, how its samples are
    // stored, and, for samples stored as they are, the bytes of their rows
    // (0: not known), worked out for the resources of one generation.
    struct InlineDictionary
    {
        std::string text;
        QPDFObjectHandle dict;
        qint64 need = -1;
        bool filtered = false;
        // Its filters when they are undone without a stream.
        PdfDirectFilters direct = PdfDirectFilters::None;
        uint32_t id = 0;
        uint32_t generation = 0;
        size_t samples = 0;
    };
    // An inline image as a form's operators left it: its dictionary and its
    // data.
    struct InlineImageData
    {
        InlineDictionary* dictionary = nullptr;
        std::string data;
    };
    // What tells the page's inline images apart: their dictionary and
    // samples, or, for more samples than it holds, their digest.
    struct InlinePictureKey
    {
        uint32_t dictionary = 0;
        uint8_t size = 0;
        bool digest = false;
        std::array<char, 58> bytes {};
        bool operator==(const InlinePictureKey& other) const
        {
            return dictionary == other.dictionary && size == other.size && digest == other.digest
                && bytes == other.bytes;
        }
        friend size_t qHash(const InlinePictureKey& key, size_t seed)
        {
            return qHashMulti(seed, key.dictionary, key.digest, QByteArrayView(key.bytes.data(), key.size));
        }
    };
    // A form's content as parsed on its first use: each operator with the
    // run of operands before it.
    struct ParsedOperator
    {
        std::string name;
        uint32_t first = 0;
        uint32_t count = 0;
        std::shared_ptr<const InlineImageData> image;
    };
    // An XObject a name stands for, and what kind it is.
    struct XObject
    {
        enum Kind : uint8_t
        {
            None,
            Form,
            Image,
        };
        QPDFObjectHandle object;
        Kind kind = None;
    };
    struct ParsedContent
    {
        std::vector<PdfOperand> operands;
        std::vector<ParsedOperator> operators;
        // What it was counted for in the budget.
        qint64 bytes = 0;
        // The form's matrix and resources (null: the caller's serve it).
        Matrix2 matrix;
        bool hasMatrix = false;
        QPDFObjectHandle resources;
        // The XObjects its operators named, found in its own resources.
        std::map<std::string, XObject> xobjects;
    };

    float Arg(size_t i) const;
    float First(size_t i) const;
    bool Has(size_t count) const { return operands.size() >= count; }
    Point2 Pt(size_t i) const { return Point2(Arg(i + 1), Arg(i)); }
    Point2 Map(const Point2& p) const;

    // False for the group errors.
    bool Execute(std::string op, bool lineForm);
    void MoveTo(const Point2& p);
    PathShape* OpenPath();
    void LineTo(const Point2& p);
    // simplify: a curve inside the tolerance is dropped, one with its
    // controls on its chord becomes a line.
    void CurveTo(const Point2& c1, const Point2& c2, const Point2& end, bool simplify = false);
    void ClosePath();
    void Paint(const QColor& colour);
    void DropPath();
    void SetColour(bool fill, int components);
    void SetColour(bool fill, const QColor& colour);
    QColor Cmyk(size_t first) const;
    // A group opened (u, or a form) and closed; false, and nothing opened,
    // past the budget.
    bool OpenLevel(bool form);
    void CloseLevel();
    XObject LookUpXObject(const std::string& name);
    void DrawXObject(const std::string& name);
    void DrawForm(QPDFObjectHandle form);
    void DrawImage(QPDFObjectHandle stream, QPDFObjectHandle resources);
    // Whether the picture of an image's dictionary fits in what the
    // pictures have left (counted among those left out when not).
    bool DecodeFits(QPDFObjectHandle dict);
    // The picture of decoded samples placed where the matrix puts it;
    // cached: where it is kept for the bitmaps that draw it again; without
    // one, drawn: where the bitmap placed is told.
    void DrawPicture(QPDFObjectHandle dict, const PdfStreamBytes& bytes, QPDFObjectHandle resources,
        std::unique_ptr<BitmapShape>* cached, BitmapShape** drawn = nullptr);
    // A copy of the bitmap an image made first, where the matrix puts it.
    void PlaceImage(const BitmapShape& model);
    // The dictionary of inline images of the text (a dictionary's tokens
    // each followed by a blank), made for the first of them; null, and the
    // import stopped, past the budget.
    InlineDictionary* InlineImageDictionary(const std::string& text);
    // An inline image of the dictionary; formKey: the parsed inline image
    // of a form it came from, which keeps its picture like an image
    // object's; without one it is drawn once.
    void InlineImage(InlineDictionary& dictionary, std::string_view data, const void* formKey = nullptr);
    // The bytes of the rows of an image's samples stored as they are, with
    // the current resources; 0 when the dictionary does not tell.
    size_t StoredSamples(QPDFObjectHandle dict) const;
    // The decoded bytes of a content stream, or of an array of them, joined
    // between tokens; the text read raises the work bound.
    std::string ContentOf(QPDFObjectHandle contents);
    void RunStream(QPDFObjectHandle contents);
    // A form's parsed content, parsed now on its first use; null when it
    // has none.
    ParsedContent* FormContent(QPDFObjectHandle form);
    void RunParsed(const ParsedContent& content);
    // Reads a content stream: each operator runs with its operands as it
    // comes, or, with record, goes there with them.
    void ReadContent(std::string& data, ParsedContent* record);
    // One operator with the operands gathered for it; cost: what it spends
    // (a page's tokens spent as they were read, a parsed form's operator
    // spends for its operands too).
    void RunOperator(const std::string& op, qint64 cost);
    // Spending and holding; false (and the import stopped) past the budget.
    bool Spend(qint64 units);
    bool Hold(qint64 bytes);
    void Release(qint64 bytes);
    // Deletes a path that was never kept, giving back what it held.
    void DeletePath(PathShape* path);
    PathShape* NewPath(const Point2& first);
    void Stop();
    // Text.
    bool TextOperator(const std::string& op);
    void SelectFont(const std::string& name);
    void MoveTextLine(float tx, float ty);
    void ShowText(const std::string& bytes);
    // The page's mapping of user space to millimetres, after the matrix.
    Matrix2 PageMatrix() const;

    // What a saved state (q) and an open group hold of the budget.
    static constexpr qint64 SavedStateBytes = qint64(sizeof(GraphicsState)) + 16;
    static constexpr qint64 LevelBytes = qint64(sizeof(Level)) + 16;

    ImportLayerMap& layerMap;
    PdfStreamDecoder* decoder;
    QPDFObjectHandle resources;
    GraphicsState state;
    std::vector<GraphicsState> saved;
    std::vector<PdfOperand> operands;
    std::vector<PathShape*> pending;
    std::vector<Level> levels;
    Point2 current { 0.0f, 0.0f };
    Point2 start { 0.0f, 0.0f };
    bool closed = false;
    int formDepth = 0;
    // The inline image being read, kept from image to image.
    PdfInlineScan inlineScan;
    std::vector<PdfInlineEntry> inlineEntries;
    // Inline images' dictionaries, found by their text; the resources
    // their colour spaces are named in change with each generation (a form
    // with its own, and the content that drew it again).
    std::deque<InlineDictionary> inlineDictionaries;
    std::unordered_map<std::string_view, InlineDictionary*> inlineDictionaryIndex;
    uint32_t resourcesGeneration = 1;
    // What a dictionary holds beside its text, and for each of its keys
    // and values; what a picture's key holds in its table.
    static constexpr qint64 InlineDictionaryBytes = 512;
    static constexpr qint64 InlineEntryBytes = 144;
    static constexpr qint64 InlineKeyBytes = 128;
    // What the dictionaries and the pictures' keys hold, given back with
    // them.
    qint64 inlineHeld = 0;
    QCryptographicHash inlineDigest { QCryptographicHash::Sha256 };
    QPDF* owner = nullptr;
    // The one stream every inline image is decoded through.
    QPDFObjectHandle inlineStream;
    // Forms' content already parsed, and the first bitmap of each image
    // already decoded (null: it could not be).
    std::map<QPDFObjGen, std::unique_ptr<ParsedContent>> parsedForms;
    // The form whose operators run now; null for the page's.
    ParsedContent* running = nullptr;
    std::map<QPDFObjGen, std::unique_ptr<BitmapShape>> decodedImages;
    std::map<const void*, std::unique_ptr<BitmapShape>> inlineImages;
    // The page's inline images: the first bitmap each drew, which is the
    // design's (null: it drew none).
    QHash<InlinePictureKey, BitmapShape*> drawnInlineImages;
    // Fonts read once each: by object number, or, written into the
    // resources directly, by the dictionary object, which the entry keeps.
    struct DirectFont
    {
        QPDFObjectHandle dictionary;
        std::unique_ptr<PdfFont> font;
    };
    std::map<QPDFObjGen, std::unique_ptr<PdfFont>> fonts;
    std::map<const void*, DirectFont> directFonts;
    Matrix2 textMatrix;
    Matrix2 lineMatrix;
    int unreadableTexts = 0;
    int imagesTooLarge = 0;
    // Progress: the size of the page's content.
    size_t pageContentSize = 0;
    bool stopped = false;
};
