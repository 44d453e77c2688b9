#pragma once

#include "shapes/Shape.h"

#include <QByteArray>
#include <QMap>
#include <QString>

class PathShape;

// The symbology settings of a bar code, changed together by its editor.
struct BarCodeSettings
{
    int32_t barCodeType = 58; // "QR Code"
    int32_t option1 = -1;
    int32_t option2 = 0;
    int32_t option3 = 0;
    bool showText = true;
    bool processControlChars = false;
    int32_t inputMode = 0;

    bool operator==(const BarCodeSettings&) const = default;
};

// A machine-readable symbol placed like any other shape: a zint bar code or
// a fiducial marker. Only the content and the symbology settings are stored;
// the outline is generated from them, fitted to the width the user set, and
// the height follows the symbol's proportions. The local origin is the
// centre of the symbol.
class BarCodeShape : public Shape
{
public:
    enum VariableModes
    {
        FixedContent = 0,
        DateTime = 1,
        MergeFields = 2,
        SerialNumber = 3,
    };
    // zint's input mode for GS1 data, whose control-character names stay as typed.
    static constexpr int GS1InputMode = 2;

    BarCodeShape();
    ~BarCodeShape() override;
    BarCodeShape(const BarCodeShape&) = delete;
    BarCodeShape& operator=(const BarCodeShape&) = delete;

    ShapeType GetType() const override { return ShapeType::BarCode; }
    PathShape* GetPath() override;
    bool IsClosed() override { return true; }
    Shape* Clone(ShapeCopyCallback* callback) const override;
    void UpdateBounds(int flags) override;
    void AddJobBounds(const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput,
        bool includeInactive) override;
    void CollectSnapPoints(const Point2& p, float tolerance, SnapList& list, int modeBits) override;
    bool CanHaveTabs() const override { return false; }
    bool HasClosedOutline() override { return true; }
    void NotifyDependents() override;

    // Regenerates Outline from the content and settings.
    void BuildOutline();
    // The content with its variable-text codes expanded (what baking keeps).
    QByteArray EvaluateContent() const;
    // The bytes to encode: EvaluateContent, then control-character names
    // replaced when asked; UTF-8.
    QByteArray EvaluatedContent() const;
    BarCodeSettings GetSettings() const;
    // Stores the settings; the caller tells the shape they changed.
    void SetSettings(const BarCodeSettings& settings);
    // Called by the editor and the project reader after they change the
    // content or a setting: the outline is rebuilt on the next GetPath.
    void SettingsChanged();
    // Moves a serial or merge row on by n (copies made with an increment).
    void IncrementCounter(int n);
    void IncrementVariableText(int n) override { IncrementCounter(n); }

    float HalfWidth = 0.0f;
    float HalfHeight = 0.0f;
    QByteArray Content;
    int32_t VariableMode = FixedContent;
    int32_t VariableOffset = 0;
    int32_t BarCodeType = 58;
    int32_t Option1 = -1;
    int32_t Option2 = 0;
    int32_t Option3 = 0;
    bool ShowText = true;
    bool ProcessControlChars = false;
    int32_t InputMode = 0;
    QString LastError;
    PathShape* Outline = nullptr;
    // Loaded by the bar-code editor from an SVG file and stored with the
    // project; the outline does not use it.
    PathShape* Logo = nullptr;
    // "<NUL>" to "<US>": the 32 ASCII control characters by name.
    QMap<QString, uint16_t> ControlCharacterNames;
};
