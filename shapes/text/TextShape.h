#pragma once

#include "core/WorkArea.h"
#include "shapes/Shape.h"
#include "shapes/SharedPathTable.h"
#include "shapes/parametric/ParametricShape.h"
#include "shapes/text/KXFont.h"

#include <QList>
#include <QPair>
#include <QPointF>

#include <memory>

class PathShape;
class QPainterPath;
class TextMeasureF;

// Show evaluated variable text instead of the stored text (set by the
// variable-text panel, job generation and export).
extern bool EvaluateVariableText;
// A text is being typed or edited live: layout skips welding.
extern bool TextEditInProgress;

// A shape whose outline is generated from a string, a font and layout
// settings: straight lines, bent onto an arc, or set along another shape.
// The outline is built at pixel size 4096 and scaled by height / 4096; it is
// rebuilt lazily by GetPath when OutlineDirty is set.
class TextShape : public Shape, public ParametricShape
{
public:
    TextShape() = default;
    ~TextShape() override;
    TextShape(const TextShape&) = delete;
    TextShape& operator=(const TextShape& o);

    ShapeType GetType() const override { return ShapeType::Text; }
    PathShape* GetPath() override;
    bool IsClosed() override { return true; }
    Shape* Clone(ShapeCopyCallback* callback) const override;
    void UpdateBounds(int flags) override;
    void AddJobBounds(const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput,
        bool includeInactive) override;
    void CollectSnapPoints(const Point2& p, float tolerance, SnapList& list, int modeBits) override;
    int GetPropertyCount() const override { return 5; }
    bool GetPropertyInfo(int id, PropertyInfo& out) const override;
    bool GetFloatProperty(int id, float& value) const override;
    bool GetIntProperty(int id, int& value) const override;
    bool SetFloatProperty(int id, float value) override;
    bool SetIntProperty(int id, int value) override;
    void SetTransform(const Matrix2& m) override;
    void Translate(const Point2& d) override;
    bool HasClosedOutline() override { return !font.isShx(); }
    // Single-stroke fonts give open strokes that do not weld.
    bool CanWeld() override { return !font.isShx(); }
    void NotifyDependents() override;
    Shape* LinkedShape() const override { return PathLink; }
    // The path a text is set along is what its outline follows.
    void SetLinkedShape(Shape* shape) override
    {
        PathLink = shape;
        Flags |= OutlineDirty;
    }
    // The offset only moves the shown number; the outline follows when shown.
    // Counters wrap: a file may hold any offset.
    void IncrementVariableText(int n) override { VariableOffset = int32_t(int64_t(VariableOffset) + n); }

    Point2 GetSize() const override { return Point2(0.0f, Height); }
    void SetSize(const Point2& half) override;
    bool CanScaleFreely() const override { return false; }
    QList<float> GetParameters() const override { return { Height, BendChord, BendSagitta }; }
    void SetParameters(const QList<float>& values) override;
    bool CanAbsorbScale() const override { return !FontMissing; }

    // Stores the text with tabs as blanks and counts its lines.
    void SetText(const QString& text);
    // What the outline shows: the evaluated text, in capitals when forced.
    QString DisplayText() const;
    // The text with its variable codes expanded while EvaluateVariableText
    // is on, else the stored text.
    QString EvaluateText() const;
    // Uniform scale that keeps the widest line within MaxWidth (squeeze off).
    float MaxWidthScale();
    // Whether this text, still to be laid out, would make the outline that
    // laidOut holds: the same displayed text, font and settings, straight
    // (not along a path). Its placement may differ.
    bool LaysOutAs(const TextShape& laidOut);
    // Takes the outline of such a text instead of drawing its glyphs again:
    // the copies of a block or the uses of one text share one layout (and,
    // until one of them changes, its points).
    void ShareLayout(const TextShape& laidOut);
    // Origin of line i (length characters, -1 the whole line) and its
    // horizontal squeeze.
    Point2 LineOrigin(const QString& line, int i, int length, float& squeeze);

    // Caret geometry of in-place editing. An index counts the characters of
    // Text, line feeds included; the caret stands before the character at
    // its index. Points are local millimetres unless world is asked for.
    // The advance of the character at index of string, letter spacing
    // included; 0 beyond the end.
    float CharAdvance(const QString& string, int index);
    // CharAdvance of every character of string, measured once.
    QList<float> CharAdvances(const QString& string);
    // Along a path: the caret segment (base, top) of the index-th placed
    // glyph, the index clamped; zeros without glyphs.
    QPair<Point2, Point2> GlyphQuad(int index) const;
    // The caret point at index, half a line below its line's top.
    Point2 CaretPosition(int index, bool world);
    // The index under the point lineDelta lines below (negative: above) the
    // caret at index; index itself when no line lies there.
    int CaretIndexLinesAway(int index, int lineDelta);
    // The caret index nearest to a scene point: along a path by the nearest
    // glyph, otherwise by the line whose band holds the point (0 when none)
    // and the nearest place between its characters.
    int CharIndexAt(const Point2& scenePoint);
    // The caret as drawn, in world coordinates: on the baseline and one font
    // height above it.
    void CaretLine(int index, Point2& base, Point2& top);

    // The longest text, in characters, wherever it comes from (a reader, a
    // project, a paste): past it a text is left out or refused, with a
    // word. Labels and notes are a few hundred characters; laid out, this
    // many hold some 2 million outline points.
    static constexpr qsizetype MaxLength = 100'000;
    // The characters of a text as it shows them, as MaxLength counts them:
    // a character with its marks, a pair of surrogates, a sequence joined
    // into one sign, once each; line breaks not at all.
    static qsizetype ShownLength(const QString& text);

    // The tallest text: the longest side of any work area. A taller text
    // fits no machine, and the cost of its outline grows with its size.
    static constexpr float MaxHeight = WorkArea::MaxSide;
    // The height brought within MaxHeight either way; not a number gives 0.
    static float BoundedHeight(float height);

    KXFont font;
    // The em of a system font, the cap height of an SHX font (mm); kept
    // within MaxHeight by whatever sets it from outside input.
    float Height = 0.0f;
    // Percent of the pixel size after every character.
    float LetterSpacing = 0.0f;
    float LineSpacing = 0.0f;
    int32_t AlignH = 0;
    int32_t AlignV = 0;
    int32_t VariableType = 0;
    bool Italic = false;
    bool Bold = false;
    bool Weld = true;
    bool BendDistort = false;
    bool RightToLeft = false;
    bool OldWidth = false;
    bool OldCentering = false;
    bool ForceCase = false;
    float MaxWidth = 0.0f;
    bool Squeeze = true;
    bool IgnoreEmptyVars = false;
    bool BendAvailable = false;
    bool BendSet = false;
    bool ArcActive = false;
    // Half chord and signed height of the bend arc, local millimetres.
    float BendChord = 100.0f;
    float BendSagitta = 0.0f;
    int32_t VariableOffset = 0;
    float PixelSize = 4096.0f;
    float CachedMaxWidthScale = 1.0f;
    bool MaxWidthScaleDirty = true;
    // The shape along whose outline the text is set; not owned.
    Shape* PathLink = nullptr;
    bool FontMissing = false;
    // The outline stored in the project file, shown while the font is missing.
    PathShape* BackupPath = nullptr;
    QString MissingFontName;
    int32_t MissingFontFlags = 0;
    QString Text;
    int32_t LineCount = 0;
    // Along a path: one segment per placed glyph, base to top.
    QList<QPair<Point2, Point2>> CaretSegments;
    PathShape* Generated = nullptr;

private:
    // The outline's bounds as the text last took them, and the transform
    // they were taken under: an outline that neither changed nor moved is
    // not measured again.
    struct OutlineBounds
    {
        Matrix2 at;
        Rect2 bounds;
        Rect2 hull;
        bool known = false;
    };
    OutlineBounds outlineBounds;

    struct LayoutInputs;
    // What the outline was made from (null: not known, made again).
    std::shared_ptr<const LayoutInputs> laidOutFrom;
    std::shared_ptr<const LayoutInputs> InputsNow();

    void ApplyFontSettings();
    void Regenerate(const TextShape* like = nullptr);
    // The settings of a straight layout, before its lines are drawn; the
    // centre of the bend arc when it is active.
    Point2 BeginStraight();
    void LayOutStraight();
    void LayOutAlongPath();
    void PlaceLineOnArc(const QString& line, const Point2& origin, const Point2& centre, float q);
    void WeldOutline();
    void SettingChanged();
    // A character as shown: the code units of the text from start on that
    // are drawn and placed as one (a character with its marks, a pair of
    // surrogates). An SHX font draws each code unit.
    struct ShownCharacter
    {
        int start = 0;
        int length = 1;
    };
    static QList<ShownCharacter> ShownCharacters(const QString& text, bool codeUnits);
    // Appends the outline of the character c of text, drawn once for its
    // font and shared, scaled by (sx, sy) and placed.
    void AppendGlyph(
        const QString& text, const ShownCharacter& c, const Matrix2& placement, float sx, float sy, bool shx);
};

// Shares the stored outline of a text whose font is missing with the
// project's tables, as RegisterSharedPathData does for paths.
void RegisterTextBackupPathData(TextShape* text, SharedPrimTable* prims, SharedVertTable* verts);

// Converts a painter path into path primitives, (X, Y) mapped to
// m(X * sx, Y * sy). Contours whose last point returns to their first are
// closed on it; with strokes a closing line is dropped.
// offset is added to the painter path's points first, as addText adds a
// glyph's position to its outline; elements, when not -1, takes only the
// first so many of the path's elements.
void AppendPainterPath(PathShape& out, const QPainterPath& path, float sx, float sy, const Matrix2& m,
    bool strokes, const QPointF& offset = QPointF(), int elements = -1);

// Maps a laid-out line onto the arc about centre: x becomes the angle along
// the line's baseline radius, y the distance from the centre. Lines become
// cubic segments.
void DistortOntoArc(PathShape& path, float baselineY, const Point2& centre);

// A point of straight text on the bend circle about centre: x runs along
// the circle of the given radius, y keeps its distance from the centre.
Point2 BendPoint(const Point2& point, const Point2& centre, float radius);
