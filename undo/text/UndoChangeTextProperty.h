#pragma once

#include "shapes/text/KXFont.h"
#include "undo/UndoNode.h"

#include <QList>

#include <functional>

class TextShape;

// One setting of several texts changed at once, each text's own old value
// kept. The steps of one drag of a font, height or spacing field merge.
class UndoChangeTextProperty : public UndoNode
{
public:
    enum Kind : qint32
    {
        Font = 0,
        Height = 1,
        LetterSpacing = 2,
        LineSpacing = 3,
        AlignH = 4,
        AlignV = 5,
        Bold = 6,
        Italic = 7,
        Weld = 8,
        BendDistort = 9,
        ForceCase = 10,
        EvaluationType = 11,
        VariableOffset = 12,
        RightToLeft = 13,
    };

    UndoChangeTextProperty(const QList<TextShape*>& shapes, const KXFont& font);
    // Height, letter spacing and line spacing.
    UndoChangeTextProperty(const QList<TextShape*>& shapes, float value, int kind);
    // Alignments, evaluation type and variable offset.
    UndoChangeTextProperty(const QList<TextShape*>& shapes, int value, int kind);
    // The switches.
    UndoChangeTextProperty(const QList<TextShape*>& shapes, bool value, int kind);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;
    qint32 TypeId() const override;
    bool AbsorbPrevious(UndoNode* previous) override;

    // Told the font of the changed texts at every change; the main window
    // keeps the last one as the recently used font.
    static std::function<void(const KXFont& font)> recordRecentFont;

    static bool IsFloatKind(int kind) { return kind >= Height && kind <= LineSpacing; }
    static bool IsIntKind(int kind)
    {
        return kind == AlignH || kind == AlignV || kind == EvaluationType || kind == VariableOffset;
    }
    static bool IsFlagKind(int kind) { return (kind >= Bold && kind <= ForceCase) || kind == RightToLeft; }

    qint32 kind = -1;
    QList<TextShape*> shapes;
    QList<KXFont> oldFonts;
    QList<qint32> oldInts;
    QList<float> oldFloats;
    KXFont newFont;
    float newFloat = 0.0f;
    qint32 newInt = 0;

private:
    void Record(const QList<TextShape*>& given);
    void ReportFont() const;
    void ApplyNew();
    void ApplyOld();
    static void Refresh(TextShape* text);
};
