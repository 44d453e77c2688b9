// The interface language (window/InterfaceLanguage.h), the interface font
// size and the icon sizes, and the layer palette's icons drawn at the current
// icon size.

#include "mainwindow/MainWindow.h"
#include "ui_MainWindow.h"

#include "app/Core_Theme.h"
#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/UiStyle.h"
#include "app/widgets/LayerIcons.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/SharedConstants.h"
#include "editor/UITool.h"
#include "editor/widgets/EditWindow.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCControlWidget.h"
#include "shapes/LayerPalette.h"
#include "ui/widgets/MultiActionButton.h"

#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QtDebug>

namespace {

QString FontSizeText(float size)
{
    return QString::number(size, 'g', QLocale::FloatingPointShortest);
}

} // namespace

void MainWindow::BuildLanguageMenu()
{
    interfaceLanguage.BuildMenu(*ui->menuLanguage, interfaceLanguage.SystemLanguageCode(),
        [this](QAction* action) { slotLanguageChanged(action); });
}

void MainWindow::slotLanguageChanged(QAction* action)
{
    if (!action) return;
    LoadLanguage(action->data().toString());
    // Sent after the new language has been loaded, so receivers that rebuild their texts already
    // find it in place.
    sendLaserEvent(LE_UNITS_CHANGED);
}

void MainWindow::ApplyFontScale(float value)
{
    const Preferences& prefs = *m_preferences;
    // A child that keeps the application's font, measured once.
    const float baseFontPixelSize = interfaceLanguage.MeasureBaseFont(*ui->statusBar);
    const float lower = float(prefs.DisplayFontOffsetHDPIMin);
    const float upper = float(prefs.DisplayFontOffsetHDPIMax);
    float size;
    // With high-DPI scaling the value is an offset kept within the two limits: with a base of 12
    // and limits of -4 and 6, a value of 3 gives 15 and a value of 10 gives 18. Without scaling, a
    // value above 7 is the pixel size itself, so 9 gives 9. A value of 7 or less means no chosen
    // size and gives the base font, moved only if the limits exclude zero.
    if (prefs.envHighDpiScaling)
        size = baseFontPixelSize + qMin(upper, qMax(lower, value));
    else if (value > 7)
        size = value;
    else
        size = baseFontPixelSize + qMin(upper, qMax(lower, 0.0f));

    // The font rules follow the base sheet because, between equally specific rules, the later one
    // wins. Menus get one pixel more than the rest: a size of 13 gives 13px for widgets and 14px
    // for menus.
    setStyleSheet(interfaceLanguage.BaseStyleSheet(SwitchStyleSheet)
        + QStringLiteral("QWidget { font-size: %1px; }\nQStatusBar { font-size: %1px; }\nQMenu { "
                         "font-size: %2px; }\nQToolTip { font-size: %1px; }")
              .arg(FontSizeText(size), FontSizeText(size + 1)));
    UiStyle::global().setBaseFontSize(size);

    // Icons that follow the text height.
    const int listHeight = ui->listOperations->fontMetrics().height();
    // The text height is measured after the style sheet is set; measured earlier, it would still
    // be that of the old font.
    ui->listOperations->setIconSize(QSize(listHeight, listHeight));
    const int tabHeight = ui->tbPages->fontMetrics().height();
    ui->tbPages->setIconSize(QSize(tabHeight, tabHeight));
}

void MainWindow::ApplyToolButtonSize(int size)
{
    ApplyToolButtonSize(size, false);
}

void MainWindow::ApplyToolButtonSize(int step, bool skipMain)
{
    UiStyle& style = UiStyle::global();
    // The step is stored first because both sizes below are read back from the style.
    style.setIconSizeStep(step);
    const QSize toolbar = style.toolbarIconSize();
    const QSize button = style.buttonIconSize();
    // skipMain leaves out the main toolbars, the multi-action buttons, the corner button and the
    // operations list. The docks and the current tool's own toolbar are resized in either case.
    if (!skipMain) {
        for (QToolBar* bar : { ui->tbArrangement, ui->tbMain, ui->tbNumericEdits, ui->tbText, ui->tbTools,
                 ui->tbBoolTools, ui->tbArrangeLong, ui->tbCutPalette, ui->tbDocking }) {
            bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            bar->setIconSize(toolbar);
            bar->repaint();
        }
        for (MultiActionButton* multi :
            { toolButtons.ShapeButton(), toolButtons.DrawButton(), toolButtons.BooleanButton() }) {
            const int before = multi->iconSize().width();
            multi->setIconSize(toolbar);
            // Only a real change of width sets a new minimum, and it is taken from the size hint
            // that belongs to the new icon size. At a pixel ratio of 1.5 a hint of 100 gives 100 -
            // 48 = 52.
            if (multi->iconSize().width() != before)
                multi->setMinimumWidth(multi->minimumSizeHint().width() - int(32 * devicePixelRatioF()));
        }
        toolButtons.CornerButton()->setIconSize(toolbar);
        // ApplyFontScale sets this list's icon size too, from the text height, so whichever of the
        // two runs last decides it.
        ui->listOperations->setIconSize(button);
    }
    ui->dwTop->SetButtonIconSize(button);
    ui->dwBottom->SetButtonIconSize(button);
    if (m_controlDock) m_controlDock->controlWidget()->SetIconSizes(toolbar, button);
    if (UITool* tool = ui->ewEdit->Tool())
        if (QToolBar* own = tool->GetToolBar()) own->setIconSize(toolbar);
}

void MainWindow::RefreshCutPaletteIcons()
{
    int count = 0;
    // Separators carry no layer and are not counted.
    for (const QAction* action : ui->tbCutPalette->actions())
        if (!action->isSeparator()) ++count;
    // Without palette entries the layer lists still need every layer.
    if (count == 0) count = Core_Theme::LayerCount;

    const QSize large = UiStyle::global().iconSizeForStep(100, false);
    // The icons are drawn at least 128 pixels wide: a width of 100 becomes 128, while 200 stays
    // 200.
    const int edge = large.width() < 129 ? 128 : large.width();
    // The fallback is a local of the whole method, so the reference to it stays valid through the
    // colour loop when no theme is loaded.
    const Core_Theme fallback;
    const Core_Theme& theme = theApp.theme ? *theApp.theme : fallback;
    QList<QColor> colours;
    // The palette may have more entries than the theme has layer colours; the index stops at the
    // last colour, which the extra entries then share.
    for (int i = 0; i < count; ++i)
        colours.append(theme.layerColor(qMin(i, Core_Theme::LayerCount - 1)));
    const QList<PaletteIcon> icons = MakePaletteIcons(
        colours, FirstToolLayer, m_preferences->ShowPaletteLabels, edge, devicePixelRatioF());

    // Both lists get the same length before they are filled, so a layer number is a valid index in
    // both or in neither.
    theApp.layerIconsA.resize(count);
    theApp.layerIconsB.resize(count);
    for (int i = 0; i < count; ++i) {
        theApp.layerIconsA[i] = icons.at(i).normal;
        theApp.layerIconsB[i] = icons.at(i).wide;
    }
    // The palette's own entries show the layers' palette colours.
    design->Palette().UpdateIcons(m_preferences->ShowPaletteLabels, edge, devicePixelRatioF());
    // Entries whose widget is not a tool button are passed over, since the cast then gives null.
    for (QAction* action : ui->tbCutPalette->actions()) {
        if (action->isSeparator()) continue;
        // Shown as text while the entry had no picture.
        if (auto* button = qobject_cast<QToolButton*>(ui->tbCutPalette->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
}
