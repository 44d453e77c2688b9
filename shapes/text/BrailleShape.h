#pragma once

#include "core/Rect2.h"
#include "shapes/Shape.h"

#include <QString>

class PathShape;

// What the Braille dialog sets, all lengths in millimetres.
struct BrailleSettings
{
    QString text;
    QString table = QStringLiteral("en-ueb-g2.ctb");
    float dotDiameter = 1.5f;
    float dotPitch = 2.5f;
    float cellPitch = 6.1f;
    float linePitch = 10.0f;

    bool operator==(const BrailleSettings&) const = default;
};

// Text turned into the raised dots of Braille cells, for tactile signs: the
// text is translated with a liblouis table and every dot becomes a small
// closed circle of the generated outline. The translation is cached and
// redone only when the text or the table changed.
class BrailleShape : public Shape
{
public:
    BrailleShape() = default;
    ~BrailleShape() override;
    BrailleShape(const BrailleShape&) = delete;
    BrailleShape& operator=(const BrailleShape&) = delete;

    ShapeType GetType() const override { return ShapeType::Braille; }
    PathShape* GetPath() override;
    bool IsClosed() override { return true; }
    Shape* Clone(ShapeCopyCallback* callback) const override;
    void UpdateBounds(int flags) override;
    void AddJobBounds(const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput,
        bool includeInactive) override;
    void CollectSnapPoints(const Point2&, float, SnapList&, int) override { }
    bool CanHaveTabs() const override { return false; }
    bool HasClosedOutline() override { return false; }
    void NotifyDependents() override;

    // Called by the editor and the project reader after they change the text,
    // the table or a size: the outline is rebuilt on the next GetPath.
    void SettingsChanged();
    BrailleSettings GetSettings() const;
    // Copies every value and rebuilds the cells on the next GetPath.
    void ApplySettings(const BrailleSettings& settings);

    QString Text;
    // A file name inside the liblouis tables folder.
    QString Table = QStringLiteral("en-ueb-g2.ctb");
    float DotDiameter = 1.5f;
    float DotPitch = 2.5f;
    float CellPitch = 6.1f;
    float LinePitch = 10.0f;
    // The text and table of the last translation, and its cells (one
    // character per cell, lines separated by line feeds).
    QString TranslatedText;
    QString TranslatedTable;
    QString Cells;
    // The extent of the dots, full circles included, in local coordinates.
    Rect2 CellBounds {};
    PathShape* Generated = nullptr;

private:
    void BuildOutline();
};
