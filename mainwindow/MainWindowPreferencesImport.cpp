// The two-way link between the preferences record and the window's widgets,
// and the SHX fonts of the preferences' folder.

#include "mainwindow/MainWindow.h"
#include "ui_MainWindow.h"

#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/UiStyle.h"
#include "core/AppContext.h"
#include "editor/widgets/EditWindow.h"
#include "mainwindow/window/WindowShell.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/ShxFontLibrary.h"
#include "ui/widgets/OriginWidget.h"
#include "ui/widgets/docks/ArtBrowser.h"
#include "ui/widgets/fonts/QTextOptions.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QtDebug>

bool MainWindow::ApplyPreferences(bool skipLoad)
{
    if (!skipLoad && !LoadPreferencesOrBackup()) {
        prefsWereMissing = true;
        return false;
    }
    const Preferences& prefs = *m_preferences;
    ui->ewEdit->SetShowMachinePosition(prefs.ShowLaserPosition);
    // The job panel's button, once the panel is there.
    if (auto* button = findChild<QAbstractButton*>(QStringLiteral("pbShowLaserPos")))
        button->setChecked(prefs.ShowLaserPosition);

    ui->actionLock_Aspect->setChecked(prefs.LockAspect);
    numericBar.Origin()->setAlignment(ALIGN_H(prefs.AnchorH), ALIGN_V(prefs.AnchorV));

    // Under high DPI the icon step is an offset around the scaled default.
    UiStyle::global().setOffsetIconMode(prefs.envHighDpiScaling);
    if (prefs.envHighDpiScaling) {
        ApplyToolButtonSize(prefs.ToolButtonSizeHDPI, false);
        ApplyFontScale(prefs.DisplayFontOffsetHDPI);
    } else {
        ApplyToolButtonSize(prefs.ToolButtonSize, false);
        ApplyFontScale(prefs.DisplayFontHeight);
    }

    const QString language
        = prefs.Language.isEmpty() ? interfaceLanguage.SystemLanguageCode() : prefs.Language;
    LoadLanguage(language);
    interfaceLanguage.CheckAction(language);

    if (prefs.SaveDragHandleStates) {
        statusWidgets.ShowMoveBox()->setChecked(prefs.ShowMoveHandles);
        statusWidgets.ShowRotateBox()->setChecked(prefs.ShowRotateHandles);
        statusWidgets.ShowSizeBox()->setChecked(prefs.ShowScaleHandles);
        statusWidgets.ShowShearBox()->setChecked(prefs.ShowShearHandles);
    }
    // A settings change in the window leaves the open libraries alone.
    if (!skipLoad && m_artBrowser) m_artBrowser->ReloadLibraries();
    qDebug() << "Preferences loaded";
    return true;
}

void MainWindow::RefreshAfterPreferences()
{
    LoadShxFonts();
    qDebug() << "SHX fonts loaded";
    // The panel was made before the fonts were known: the preferred font now.
    if (textOptions) textOptions->setFontFamily(m_preferences->DefaultFontName);
    UpdateWindowTitle();
    SyncToolbarOptions();
    SyncUnitControls();
    UpdateRecentMenus();
    RefreshCutPaletteIcons();
    ApplySimpleMode(m_preferences->SimpleMode);
    if (auto* start = findChild<QWidget*>(QStringLiteral("pbStart")))
        start->setFocusPolicy(m_preferences->NoStartKeyboardFocus ? Qt::NoFocus : Qt::StrongFocus);
}

void MainWindow::StorePreferences()
{
    ALIGN_H h;
    ALIGN_V v;
    numericBar.Origin()->alignment(h, v);
    m_preferences->AnchorH = h;
    m_preferences->AnchorV = v;
    m_preferences->LockAspect = ui->actionLock_Aspect->isChecked();
    if (m_artBrowser) m_artBrowser->StoreLibraryList();
    SavePreferences();
}

void MainWindow::LoadShxFonts()
{
    ShxFontLibrary& library = TheShxFontLibrary ? *TheShxFontLibrary : ShxFontLibrary::Instance();
    FontRegistry& registry = TheFontRegistry ? *TheFontRegistry : FontRegistry::Instance();
    const QString folder = m_preferences->SHXPath;
    if (!RefreshShxFonts(library, registry, folder)) shell->firstShow.NoteShxFolderMissing();
    emit qApp->fontDatabaseChanged();
}
