#pragma once

#include "core/Matrix2.h"

#include <QByteArray>
#include <QColor>
#include <QImage>

#include <qpdf/QPDFObjectHandle.hh>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class GroupShape;
class ImportLayerMap;
class PathShape;
class PdfFont;
class PdfStreamDecoder;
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
std::vector<std::string> TokenizeContentLine(const QByteArray& line);

// Turns drawing operators into shapes: paths go onto the layer of their
// paint colour, form XObjects and Illustrator's u .. U become groups, images
// become bitmaps, text in embedded fonts becomes one path per glyph on the
// layer of the text's colour. PDF content comes parsed from a stream; Illustrator art
// comes a line at a time through ParsePathLine. Points map through the
// current matrix, then to millimetres: mirrored where the device mirrors,
// shifted by the page origin.
class PdfContentInterpreter : public QPDFObjectHandle::ParserCallbacks
{
public:
    // Nested forms deeper than this are not drawn: a form that draws itself
    // must stop.
    static constexpr int MaxFormDepth = 16;

    // decoder may be null: streams are then read without a limit and images
    // are left out.
    PdfContentInterpreter(ImportLayerMap& layerMap, PdfStreamDecoder* decoder = nullptr);
    ~PdfContentInterpreter() override;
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

    // How far the page's content has been read, from 0 to 1; a false answer
    // stops reading (Cancelled then says so).
    std::function<bool(double done)> progress;
    bool Cancelled() const { return cancelled; }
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

    void handleObject(QPDFObjectHandle object) override;
    void handleObject(QPDFObjectHandle object, size_t offset, size_t length) override;
    void handleEOF() override { }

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
    void CloseLevel();
    void DrawXObject(const std::string& name);
    void DrawForm(QPDFObjectHandle form);
    void DrawImage(QPDFObjectHandle stream, QPDFObjectHandle resources);
    void InlineImage();
    void RunStream(QPDFObjectHandle contents);
    // Text.
    bool TextOperator(const std::string& op);
    void SelectFont(const std::string& name);
    void MoveTextLine(float tx, float ty);
    void ShowText(const std::string& bytes);
    // The page's mapping of user space to millimetres, after the matrix.
    Matrix2 PageMatrix() const;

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
    // An inline image being read: its dictionary's entries, then its data.
    bool inInlineImage = false;
    std::vector<QPDFObjectHandle> inlineEntries;
    std::string inlineData;
    QPDF* owner = nullptr;
    // Forms' content and images already decoded (a null image could not be).
    std::map<QPDFObjGen, QPDFObjectHandle> decodedForms;
    std::map<QPDFObjGen, QImage> decodedImages;
    // Fonts read once each, by object; fonts written into the resources
    // directly are read again for each use.
    std::map<QPDFObjGen, std::unique_ptr<PdfFont>> fonts;
    std::vector<std::unique_ptr<PdfFont>> directFonts;
    Matrix2 textMatrix;
    Matrix2 lineMatrix;
    int unreadableTexts = 0;
    // Progress: the size of the page's content and how often it was asked.
    size_t pageContentSize = 0;
    size_t objectsSinceProgress = 0;
    bool cancelled = false;
};
