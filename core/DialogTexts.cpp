#include "core/DialogTexts.h"

#include <QCoreApplication>

QString TranslatableText::translated() const
{
    return QCoreApplication::translate(context, source, comment);
}

namespace {
const char* const wizard = "Model3DImportWizard";
const char* const widget = "Model3DImportWidget";
} // namespace

namespace Model3DImportTexts {
const TranslatableText EditModel { wizard, QT_TRANSLATE_NOOP("Model3DImportWizard", "Edit 3D Model"),
    nullptr };
const TranslatableText EditModel2 { wizard, QT_TRANSLATE_NOOP("Model3DImportWizard", "Edit 3D Model"),
    nullptr };
const TranslatableText DepthMapSettings { wizard,
    QT_TRANSLATE_NOOP("Model3DImportWizard", "Depth Map Settings"), nullptr };
const TranslatableText DepthMapSettings2 { wizard,
    QT_TRANSLATE_NOOP("Model3DImportWizard", "Depth Map Settings"), nullptr };
const TranslatableText InsertDepthMap { wizard, QT_TRANSLATE_NOOP("Model3DImportWizard", "Insert Depth Map"),
    nullptr };
const TranslatableText InsertModel { wizard, QT_TRANSLATE_NOOP("Model3DImportWizard", "Insert 3D Model"),
    nullptr };
const TranslatableText UpdateModel { wizard, QT_TRANSLATE_NOOP("Model3DImportWizard", "Update 3D Model"),
    nullptr };
const TranslatableText ImportModel { wizard, QT_TRANSLATE_NOOP("Model3DImportWizard", "Import 3D Model"),
    nullptr };
const TranslatableText CalculatingDepthMap { wizard,
    QT_TRANSLATE_NOOP("Model3DImportWizard", "Calculating depth map..."), nullptr };
const TranslatableText ImportingModel { wizard,
    QT_TRANSLATE_NOOP("Model3DImportWizard", "Importing 3D model..."), nullptr };
} // namespace Model3DImportTexts

namespace Model3DSizeWidget {
const QString EmptyTextA;
const QString EmptyTextB;
const QString ButtonStyle = QStringLiteral("QToolButton { padding: 4px; }");
const QString LabelStyle = QStringLiteral("QLabel { font-weight: bold; }");
const char* const UniformScaleIcon = ":/res/icons/padlock-4-128.png";
const char* const UniformScaleCheckedIcon = ":/res/icons/padlock-3-128.png";
const char* const ResetIcon = ":/res/icons/ccw-2-128.png";
const char* const PercentageIcon = ":/res/icons/icoScale_Perc_128.png";
const QString InchSuffix = QStringLiteral(" in");
const QString InchSuffix2 = QStringLiteral(" in");
const QString MillimetreSuffix = QStringLiteral(" mm");
const QString MillimetreSuffix2 = QStringLiteral(" mm");
const std::array<TranslatableText, 3> ToolTips { {
    { widget, QT_TRANSLATE_NOOP("Model3DImportWidget", "Uniform scale / size for all axes."), nullptr },
    { widget, QT_TRANSLATE_NOOP("Model3DImportWidget", "Reset scale / size to default."), nullptr },
    { widget, QT_TRANSLATE_NOOP("Model3DImportWidget", "Display model size as percentage."), nullptr },
} };
} // namespace Model3DSizeWidget

#define QM_SECTION(text, comment)                                                                            \
    {                                                                                                        \
        true, -1,                                                                                            \
        {                                                                                                    \
            widget, text, comment                                                                            \
        }                                                                                                    \
    }

const std::array<ViewMenuEntry, ViewMenuEntryCount> Model3DViewMenu { {
    QM_SECTION("Basic Views", "Section title for basic / simple 3D view orientations."),
    { false, 0, { widget, "Top View", "View 3D model from the top." } },
    { false, 1, { widget, "Bottom View", "View 3D model from the bottom." } },
    { false, 2, { widget, "Front View", "View 3D model from the front." } },
    { false, 3, { widget, "Back View", "View 3D model from the back." } },
    { false, 4, { widget, "Left View", "View 3D model from the left." } },
    { false, 5, { widget, "Right View", "View 3D model from the right." } },
    QM_SECTION("Angled Views", "Section title for 3D view orientations with combined angles."),
    { false, 6, { widget, "Top / Front View", "View 3D model top and front faces." } },
    { false, 7, { widget, "Top / Back View", "View 3D model top and back faces." } },
    { false, 8, { widget, "Top / Left View", "View 3D model top and left faces." } },
    { false, 9, { widget, "Top / Right View", "View 3D model top and right faces." } },
    { false, 10, { widget, "Bottom / Front View", "View 3D model bottom and front faces." } },
    { false, 11, { widget, "Bottom / Back View", "View 3D model bottom and back faces." } },
    { false, 12, { widget, "Bottom / Left View", "View 3D model bottom and left faces." } },
    { false, 13, { widget, "Bottom / Right View", "View 3D model bottom and right faces." } },
    { false, 14, { widget, "Front / Left View", "View 3D model front and left faces." } },
    { false, 15, { widget, "Front / Right View", "View 3D model front and right faces." } },
    { false, 16, { widget, "Back / Left View", "View 3D model back and left faces." } },
    { false, 17, { widget, "Back / Right View", "View 3D model back and right faces." } },
    QM_SECTION("Isometric Views", "Section title for isometric 3D views."),
    { false, 18, { widget, "Top / Front / Left", "View 3D model from a top, front and left angle." } },
    { false, 19, { widget, "Top / Front / Right", "View 3D model from a top, front and right angle." } },
    { false, 20, { widget, "Top / Back / Left", "View 3D model from a top, back and left angle." } },
    { false, 21, { widget, "Top / Back / Right", "View 3D model from a top, back and right angle." } },
    { false, 22, { widget, "Bottom / Front / Left", "View 3D model from a bottom, front and left angle." } },
    { false, 23,
        { widget, "Bottom / Front / Right", "View 3D model from a bottom, front and right angle." } },
    { false, 24, { widget, "Bottom / Back / Left", "View 3D model from a bottom, back and left angle." } },
    { false, 25, { widget, "Bottom / Back / Right", "View 3D model from a bottom, back and right angle." } },
} };

#undef QM_SECTION

const QString GerberJobExtension = QStringLiteral("gbrjob");
