#include "app/UiStyle.h"

#include "app/Core_Theme.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

namespace {

QString joinLines(std::initializer_list<const char*> lines)
{
    QStringList l;
    for (const char* s : lines)
        l.append(QString::fromUtf8(s));
    return l.join(QLatin1Char('\n'));
}

QString sized(const char* fragment, float size)
{
    return QString::fromLatin1(fragment).arg(QString::number(double(size), 'g', 6));
}

} // namespace

UiStyle::UiStyle() = default;

UiStyle& UiStyle::global()
{
    static UiStyle style;
    return style;
}

void UiStyle::setTheme(Core_Theme* theme)
{
    m_theme = theme;
    if (m_theme && m_theme->hash() != m_themeHash) rebuild();
}

QString UiStyle::styleSheet(const QString& name)
{
    if (!m_theme) return QString();
    if (m_resolved.isEmpty() || m_theme->hash() != m_themeHash) rebuild();
    return m_resolved.value(name);
}

void UiStyle::rebuild()
{
    if (!m_theme) return;
    if (m_raw.isEmpty()) defineStyleSheets();
    defineHeadingStyles();
    m_resolved.clear();
    for (auto it = m_raw.constBegin(); it != m_raw.constEnd(); ++it)
        m_resolved.insert(it.key(), resolveTokens(it.value()));
    m_themeHash = m_theme->hash();
}

void UiStyle::setBaseFontSize(float size)
{
    size = qMax(size, 6.0f);
    const bool changed = size != m_baseFontSize;
    m_baseFontSize = size;
    if (changed) rebuild();
}

QSize UiStyle::iconSizeForStep(int step, bool buttonSizes) const
{
    if (m_offsetIconMode) {
        const int side = qBound(-5, step, 5) + (buttonSizes ? 18 : 24);
        return { side, side };
    }
    static const int sides[2][7] = {
        { 12, 18, 24, 32, 40, 52, 64 }, // toolbars
        { 12, 14, 18, 24, 28, 32, 40 }, // panel buttons
    };
    const int side = sides[buttonSizes ? 1 : 0][qBound(0, step, 6)];
    return { side, side };
}

void UiStyle::setIconSizeStep(int step)
{
    m_iconSize = iconSizeForStep(step, false);
    m_smallIconSize = iconSizeForStep(step, true);
}

void UiStyle::defineStyleSheets()
{
    const std::pair<const char*, QString> sheets[] = {
        { "LabelError", "QLabel { color : $CriticalFill$; }" },
        { "LabelStatusNormal", "QLabel { color : $WindowText$; background-color : $Window$; }" },
        { "LabelStatusInfo", "QLabel { color : $InfoLine$; background-color : $InfoFill$; }" },
        { "LabelStatusSuccess", "QLabel { color : $SuccessLine$; background-color : $SuccessFill$; }" },
        { "LabelStatusWarning", "QLabel { color : $WarningLine$; background-color : $WarningFill$; }" },
        { "LabelStatusCritical", "QLabel { color : $CriticalLine$; background-color : $CriticalFill$; }" },
        { "LabelLegendText", "QLabel { color : $PreviewCut$; }" },
        { "LabelLegendMarker", "QLabel { border-style: solid; border-width: 2px; border-radius: 2px; }" },
        { "KeySeqEditActive",
            "QLineEdit { color: $SuccessLine$; background: $SuccessFill$; border-style: solid; "
            "border-color: $Mid$; border-width: 2px; padding: 1px; }" },
        { "KeySeqEditInactive",
            "QLineEdit { border-style: solid; border-color: $Mid$; border-width: 2px; padding: 1px; }" },
        { "LabelImgPresetMsgNormal", "QLabel {  color : $WindowText$; font-size: 12px; }" },
        { "LabelImgPresetMsgWarning", "QLabel {  color : $CriticalFill$; font-size: 12px; }" },
        { "LabelSettingsItemName", "QLabel { $H3$ }" },
        { "ToolButtonSettingsItemSelect",
            "QToolButton { $H5$ } QToolButton::checked {font-weight: bold; "
            "border-style: solid; border-width: 5px; border-color: $Highlight$; }" },
        { "LabelWizardMoveWarning", "QLabel { $H4$ }" },
        { "CheckBoxLargeVariant", "QCheckBox { $H4$ } QCheckBox::indicator { width: 64px; height: 64px; }" },
        { "LabelBold", "QLabel { $H5$ font-weight: bold;}" },
        { "LabelCaption", "QLabel { $Small$ }" },
        { "SettingLabelHeadMinor", "QLabel { $H4$ }" },
        { "SettingLabelHeadGroup", "QLabel { $H5$ font-weight: bold; }" },
        { "SettingGridColumnHead", "QLabel { $H5$ }" },
        { "SettingsGrpBox", "QGroupBox { $H5$ font-weight: bold; }" },
        { "Diagram",
            "QLabel { alignment: center; border-style: solid; border-color: $Midlight$; border-width: 2px; "
            "border-radius: 2px; }" },
        // A combo box given a transparent background is filled black, and a
        // disabled one greys its text: the tool library's view state shows
        // its kind and units as plain text on the window, like the fields.
        { "ToolLibPropertyDisabled",
            "* { background-color: #00000000; } QComboBox { background-color: $Window$; color: $WindowText$; "
            "border: none; padding-left: 2px; } QComboBox::drop-down { width: 0px; border: none; } "
            "QToolTip { color: $ToolTipText$; background: $ToolTipBase$; }" },
        { "LabelGCodeHighlighted", "QLabel { background-color: $GCodeSyntaxBackground$;}" },
        { "TextEditGCode",
            "QPlainTextEdit { $Code$ border-style: solid; border-color: $Mid$; border-width: 1px; "
            "border-radius: 3px;}" },
        { "LabelGCodeHighlightedExample",
            "<b>%1: </b><span style=\"$Code$ font-weight: normal;\">%2</span>" },
        { "ConsoleBackground", "QPlainTextEdit { background-color: $GCodeSyntaxBackground$; $Code$ }" },
        { "ConsoleTextPlain", "<span style=\"color:$GCodeSyntaxText$;\">%1</span>" },
        { "ConsoleTextError", "<span style=\"color:$GCodeSyntaxX$;\">%1</span>" },
        { "ConsoleTextOK", "<span style=\"color:$GCodeSyntaxY$;\">%1</span>" },
        { "ConsoleTextStatus", "<span style=\"color:$GCodeSyntaxComment$;\">%1</span>" },
        { "PanelLabelX", "QLabel { color : $GCodeSyntaxX$; $H4$ }" },
        { "PanelLabelY", "QLabel { color : $GCodeSyntaxY$; $H4$ }" },
        { "PanelLabelZ", "QLabel { color : $GCodeSyntaxZ$; $H4$ }" },
        { "EasyFloatWidgetMnuButton",
            "QPushButton::menu-indicator { width: 16px; height: 16px; subcontrol-position: center; }" },
        { "LabelLoading", "QLabel { color: $WorkspaceForeground$; $H3$ }" },
        { "ProgLoading", "QProgressBar { $H2$ height: 1.5em; }" },
        { "SizeWidgetTitleLabel", "QLabel { $H5$ font-weight: bold; }" },
        { "SizeWidgetAxisLabel", "QLabel { $Normal$ }" },
        { "SizeWidgetSpinBox", QString() },
        { "DepthMapPreviewBg",
            "QLabel { background: $Window$; border-radius: 4px; border: 1px solid $Shadow$; }" },
        { "3DViewportBorder",
            "QFrame { background: $Window$; border-radius: 4px; border: 1px solid $Shadow$; }" },
        { "DialogToolButton", "QToolButton { padding: 4px; }" },
        { "FontManagerCategory",
            joinLines(
                { "QListWidget { background: $Button$; border-right: 2px groove $Mid$; min-width: 150px; }",
                    " QListWidget::item { border-bottom: 2px groove $Mid$; padding: 10px; text-overflow: "
                    "ellipsis; overflow: hidden; }",
                    "QListWidget::item:selected { background: $Highlight$; color: $HighlightedText$; }" }) },
        { "FontManagerItem",
            joinLines({ "QListView { border: 1px solid $Mid$; border-left: 2px solid $Mid$; }",
                "QListView::item { border-bottom: 1px solid $Mid$; padding: 15px; min-height: 55px; }" }) },
        { "SizeWidgetToolButton",
            joinLines({ "QToolButton { padding: 4px; border-radius: 3px; border-top: 1px solid $Light$; "
                        "border-left: "
                        "1px solid $Light$; border-bottom: 1px solid $Mid$; border-right: 1px solid $Mid$; "
                        "background: $Button$; }",
                "QToolButton::focus { border: 1px outset $Highlight$; }",
                "QToolButton::hover { background: $Midlight$; }",
                "QToolButton::checked::!focus { border-radius: 3px; border-top: 1px solid $Shadow$; "
                "border-left: 1px solid $Shadow$; border-bottom: 1px solid $Light$; border-right: 1px solid "
                "$Light$; background: $Mid$; }",
                "QToolButton::checked::focus { border: 1px inset $Highlight$; }",
                "QToolButton::pressed { border-radius: 3px; border-top: 1px solid $Dark$; border-left: 1px "
                "solid $Dark$; border-bottom: 1px solid $Light$; border-right: 1px solid $Light$; "
                "background: $Mid$; }" }) },
        { "3DViewportMenu",
            joinLines({ "QMenu { margin: 4px 4px 4px 4px; }",
                "  QMenu::item {margin-left: 15px; padding: 8px 20px 4px 2px; }",
                " QMenu::item::selected { background: $Highlight$; color: $HighlightedText$; }" }) },
        { "3DViewportHelpOverlay",
            joinLines({ "QWidget { background-color: rgba(%1, %2, %3, %4); border: 1px solid $Dark$; "
                        "border-radius: 4px; }",
                " QLabel { background: transparent; border-style: none; $H5$ }" }) },
    };
    for (const auto& [name, sheet] : sheets)
        m_raw.insert(QString::fromLatin1(name), sheet);
}

QString UiStyle::fixedPitchFamily()
{
    const QString consolas = QStringLiteral("Consolas");
    if (QFontDatabase::families().contains(consolas)) {
        const QFont font = QFontDatabase::font(consolas, QStringLiteral("Regular"), 18);
        if (QFontInfo(font).family() == consolas) return consolas;
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

void UiStyle::defineHeadingStyles()
{
    m_fontSize = m_baseFontSize;
    const float s = m_fontSize;
    m_headings.clear();
    m_headings.insert(QStringLiteral("Normal"), QString());
    m_headings.insert(QStringLiteral("Title"), sized("font-size: %1px; font-weight: bold;", s * 2.5f));
    m_headings.insert(QStringLiteral("H1"), sized("font-size: %1px; font-weight: bold;", s * 2.0f));
    m_headings.insert(QStringLiteral("H2"), sized("font-size: %1px; font-weight: bold;", s * 1.75f));
    m_headings.insert(QStringLiteral("H3"), sized("font-size: %1px; font-weight: bold;", s * 1.5f));
    m_headings.insert(QStringLiteral("H4"), sized("font-size: %1px; font-weight: bold;", s * 1.2f));
    m_headings.insert(QStringLiteral("H5"), sized("font-size: %1px;", s * 1.1f));
    m_headings.insert(QStringLiteral("Small"), sized("font-size: %1px;", s * 0.85f));
    m_headings.insert(QStringLiteral("Code"),
        sized("font-size: %1px; font-family: %2; ", s).replace(QLatin1String("%2"), fixedPitchFamily()));
}

QString UiStyle::colorToCss(const QColor& c)
{
    return QStringLiteral("rgba( %1, %2, %3, %4 )").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString UiStyle::resolveTokens(const QString& text) const
{
    if (!m_theme) return QString();
    return replaceHeadingTokens(replacePaletteTokens(replaceWorkspaceTokens(text)));
}

QString UiStyle::replaceWorkspaceTokens(const QString& text) const
{
    if (!text.contains(QLatin1Char('$')) || !m_theme) return text;
    QString out = text;
    const QStringList& names = Core_Theme::colorRoleNames();
    for (int role = 0; role < ThemeColorRoleCount; ++role)
        out.replace(QLatin1Char('$') + names.at(role) + QLatin1Char('$'), colorToCss(m_theme->color(role)));
    return out;
}

QString UiStyle::replacePaletteTokens(const QString& text) const
{
    if (!text.contains(QLatin1Char('$')) || !m_theme) return text;
    QString out = text;
    const QStringList& names = Core_Theme::paletteRoleNames();
    for (int role = 0; role < Core_Theme::PaletteRoleCount; ++role)
        out.replace(QLatin1Char('$') + names.at(role) + QLatin1Char('$'),
            colorToCss(m_theme->paletteColor(QPalette::ColorRole(role), QPalette::Active)));
    return out;
}

QString UiStyle::replaceHeadingTokens(const QString& text) const
{
    if (!text.contains(QLatin1Char('$'))) return text;
    QString out = text;
    for (auto it = m_headings.constBegin(); it != m_headings.constEnd(); ++it)
        out.replace(
            QLatin1Char('$') + it.key() + QLatin1Char('$'), QLatin1Char(' ') + it.value() + QLatin1Char(' '));
    return out;
}
