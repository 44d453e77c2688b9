#pragma once

#include "shapes/text/KXFont.h"

#include <QFrame>
#include <QList>

#include <memory>

namespace Ui {
class QTextOptions;
}
class QNumEntry;
class Shape;
class TextShape;

// The text controls of the Text toolbar and the edit-text dialog. The panel
// keeps its own settings, which every new text starts from, and applies each
// edit to the texts bound to it: as an undo step, or written straight into
// them when undo steps are off. While the font list is open it previews the
// highlighted font on the bound texts and puts their fonts back afterwards.
class QTextOptions : public QFrame
{
    Q_OBJECT

public:
    explicit QTextOptions(QWidget* parent = nullptr);
    ~QTextOptions() override;

    // A null shape, a non-text or one whose font is missing binds nothing
    // and disables the panel.
    void setTextShape(TextShape* shape, bool undoable);
    // The texts of a selection, with undo steps; other shapes are left out.
    void setTextShapes(const QList<::Shape*>& given);
    // A new text of the panel's settings, owned by the caller.
    TextShape* createTextShape();
    void updateFromShapes();
    void updateUnits();
    void setFontFamily(const QString& family);
    void setVariableTextControlsHidden(bool hidden);
    void readControls();
    void retranslate();

    const QList<TextShape*>& boundShapes() const { return shapes; }
    KXFont currentFont() const { return font; }

    std::unique_ptr<Ui::QTextOptions> ui;

public slots:
    void on_sbHeight_editingFinished();
    void on_sbLetterSpacing_editingFinished();
    void on_sbLineSpacing_editingFinished();
    void on_cbHAlign_currentIndexChanged(int index);
    void on_cbVAlign_currentIndexChanged(int index);
    void on_fcFont_highlighted(int index);
    void on_cbBold_clicked(bool checked);
    void on_cbItalic_clicked(bool checked);
    void on_cbWeld_clicked(bool checked);
    void on_cbDistort_clicked(bool checked);
    void on_cbRTL_clicked(bool checked);
    void on_cbForceUpperCase_clicked(bool checked);
    void on_cbEvalType_currentIndexChanged(int index);
    void on_sbVariableOffset_valueChanged(int value);
    void on_fcFont_popupStateChanged(bool shown);
    void onCurrentFontChanged(const KXFont& announced);

protected:
    void changeEvent(QEvent* event) override;

private:
    void copyFrom(const TextShape& shape);
    void applySpin(QNumEntry* field, float& stored, float value, int kind);
    void applyInt(int& stored, int value, int kind);
    void applyFlag(bool& stored, bool value, int kind);
    void applyFont(const KXFont& newFont, bool withUndo);
    // Without undo steps: the new layout shown and the change reported.
    void refreshShapes();

    bool updating = false;
    QList<TextShape*> shapes;
    bool undoable = false;
    KXFont font;
    QList<KXFont> savedFonts;
    float height = 25.0f;
    float letterSpacing = 0.0f;
    float lineSpacing = 0.0f;
    int hAlign = 1;
    int vAlign = 1;
    int evalType = 0;
    bool bold = false;
    bool italic = false;
    bool weld = true;
    bool distort = false;
    bool rightToLeft = false;
    bool upperCase = false;
    int variableOffset = 0;
    bool popupOpen = false;
};
