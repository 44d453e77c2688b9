#pragma once

#include <QString>

#include <array>

// A text shown translated: its translation context, source text and the
// disambiguation comment (null when there is none).
struct TranslatableText
{
    const char* context;
    const char* source;
    const char* comment;

    QString translated() const;
};

// Action, title and progress texts of the 3-D model import wizard.
namespace Model3DImportTexts {
extern const TranslatableText EditModel;
extern const TranslatableText EditModel2;
extern const TranslatableText DepthMapSettings;
extern const TranslatableText DepthMapSettings2;
extern const TranslatableText InsertDepthMap;
extern const TranslatableText InsertModel;
extern const TranslatableText UpdateModel;
extern const TranslatableText ImportModel;
extern const TranslatableText CalculatingDepthMap;
extern const TranslatableText ImportingModel;
} // namespace Model3DImportTexts

// The size widget of the 3-D model import.
namespace Model3DSizeWidget {
extern const QString EmptyTextA;
extern const QString EmptyTextB;
extern const QString ButtonStyle;
extern const QString LabelStyle;
constexpr int IconSize = 18;
extern const char* const UniformScaleIcon; // unchecked
extern const char* const UniformScaleCheckedIcon;
extern const char* const ResetIcon;
extern const char* const PercentageIcon;
extern const QString InchSuffix;
extern const QString InchSuffix2;
extern const QString MillimetreSuffix;
extern const QString MillimetreSuffix2;
extern const std::array<TranslatableText, 3> ToolTips; // uniform, reset, percentage
} // namespace Model3DSizeWidget

// The view menu of the 3-D model import page: section titles, and the actions
// that select entries 0 to 25 of the view orientations.
struct ViewMenuEntry
{
    bool section;
    int orientation; // -1 for a section
    TranslatableText text;
};
constexpr int ViewMenuEntryCount = 29;
extern const std::array<ViewMenuEntry, ViewMenuEntryCount> Model3DViewMenu;

// Extension of Gerber job files.
extern const QString GerberJobExtension;
