#include "mainwindow/ActionIcons.h"

#include "WindowFixture.h"

#include "app/Core_Theme.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QString Drawings = QStringLiteral(QM_WINDOW_ICON_DRAWINGS);

QString resourceOf(const QString& drawing)
{
    return drawing == QLatin1String("lensClean") ? QStringLiteral(":/res/rureredi/lensClean.png")
                                                 : QStringLiteral(":/res/icons/%1.png").arg(drawing);
}

// The pictures of the window's resources that are not this folder's drawings:
// the padlocks are drawn with the import windows' icons, the switch pictures
// belong to the style sheet's switches.
bool drawnElsewhere(const QString& name)
{
    return name.startsWith(QLatin1String("padlock-")) || name.startsWith(QLatin1String("switch-"));
}

bool hasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) return true;
    return false;
}

QByteArray pictureKey(const QIcon& icon)
{
    const QImage image
        = icon.pixmap(24, QIcon::Normal, QIcon::Off).toImage().convertToFormat(QImage::Format_ARGB32);
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
}

} // namespace

// Every picture the window's resources hold is one of our drawings, rendered as
// it is drawn now, in the reference colours the icon engine replaces.
TEST(WindowIconDrawings, EveryResourcePictureIsItsCurrentDrawingInReferenceColours)
{
    QFile qrc(QStringLiteral(QM_WINDOW_QRC));
    ASSERT_TRUE(qrc.open(QIODevice::ReadOnly));
    const QString listed = QString::fromUtf8(qrc.readAll());
    static const QRegularExpression picture(
        QStringLiteral("<file>res/(icons|rureredi)/([^<]+)\\.png</file>"));
    int pictures = 0;
    for (auto match = picture.globalMatch(listed); match.hasNext();) {
        const QString name = match.next().captured(2);
        if (drawnElsewhere(name)) continue;
        ++pictures;
        SCOPED_TRACE(name.toStdString());
        const QString drawing = Drawings + QLatin1Char('/') + name + QLatin1String(".svg");
        ASSERT_TRUE(QFile::exists(drawing)) << "a picture without a drawing";

        const QImage stored = QImage(resourceOf(name)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(stored.size(), QSize(96, 96));
        QImageReader reader(drawing);
        reader.setScaledSize(stored.size());
        const QImage drawn = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(drawn.isNull()) << reader.errorString().toStdString();

        long difference = 0;
        for (int y = 0; y < stored.height(); ++y) {
            for (int x = 0; x < stored.width(); ++x) {
                const QRgb a = stored.pixel(x, y);
                difference += std::abs(qAlpha(a) - qAlpha(drawn.pixel(x, y)));
                // Faint edge pixels lose their colour to rounding; the engine matches with a tolerance too.
                if (qAlpha(a) < 96) continue;
                // Black ink or the cyan of an "On" picture, nothing else.
                const bool black = qRed(a) < 8 && qGreen(a) < 8 && qBlue(a) < 8;
                const bool cyan = qRed(a) < 8 && std::abs(qGreen(a) - 225) < 8 && qBlue(a) > 247;
                ASSERT_TRUE(black || cyan) << "pixel " << x << "," << y << " is " << std::hex << a;
            }
        }
        // Renderers differ only in their anti-aliasing; a stale or foreign picture differs in shape.
        EXPECT_LT(difference / double(stored.width() * stored.height()), 6.0);
    }
    EXPECT_GT(pictures, 120);
}

TEST(WindowIconDrawings, OnPicturesAreTheirOffDrawingInTheHighlightColour)
{
    const QStringList drawings = QDir(Drawings).entryList(
        { QStringLiteral("*-C*.svg"), QStringLiteral("*Color.svg") }, QDir::Files | QDir::CaseSensitive);
    ASSERT_FALSE(drawings.isEmpty());
    for (const QString& file : drawings) {
        SCOPED_TRACE(file.toStdString());
        QString off = file;
        off.replace(
            QRegularExpression(QStringLiteral("(-C(-128)?|Color)\\.svg$")), QStringLiteral("\\2.svg"));
        if (off == QLatin1String("edit-128.svg"))
            continue; // the Off picture of the line tool lives with the shared widgets
        if (off == QLatin1String("eraser-128.svg")) off = QStringLiteral("eraser-2-128.svg");
        QFile onFile(Drawings + QLatin1Char('/') + file);
        QFile offFile(Drawings + QLatin1Char('/') + off);
        ASSERT_TRUE(onFile.open(QIODevice::ReadOnly));
        ASSERT_TRUE(offFile.open(QIODevice::ReadOnly)) << off.toStdString();
        EXPECT_EQ(onFile.readAll().replace("#00E1FF", "#000000"), offFile.readAll());
    }
}

class WindowIcons : public WindowFixture
{
protected:
    void SetUp() override
    {
        // The themes set this when they are applied; the window is built after.
        savedTheme = QIcon::themeName();
        Core_Theme::applyIconTheme(QPalette(Qt::white));
        ASSERT_EQ(QIcon::themeName(), QLatin1String("breeze"));
        WindowFixture::SetUp();
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        QIcon::setThemeName(savedTheme);
    }
    QString savedTheme;
};

TEST_F(WindowIcons, EveryTableEntryNamesAnActionAndAnIconThatExists)
{
    QHash<QString, QString> seen;
    for (const ActionIcons::Entry& entry : ActionIcons::table()) {
        const QString name = QLatin1String(entry.action);
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(seen.contains(name)) << "listed twice";
        seen.insert(name, QLatin1String(entry.icon));
        auto* action = window->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr);
        const QString icon = QLatin1String(entry.icon);
        if (icon.startsWith(QLatin1String(":/"))) {
            EXPECT_TRUE(QFile::exists(icon));
        } else {
            EXPECT_TRUE(QIcon::hasThemeIcon(icon)) << icon.toStdString();
            EXPECT_EQ(action->icon().name(), icon);
        }
        EXPECT_TRUE(hasInk(action->icon().pixmap(24).toImage()));
    }
}

TEST_F(WindowIcons, ThemeNameTheThemeLacksKeepsTheFormsPicture)
{
    const QIcon own(QStringLiteral(":/res/icons/weld-128.png"));
    const QIcon kept = ActionIcons::iconFor("no-such-freedesktop-name", own);
    EXPECT_EQ(kept.cacheKey(), own.cacheKey());
    EXPECT_TRUE(ActionIcons::iconFor("document-save", own).name() == QLatin1String("document-save"));
}

// What a newcomer reads the tool bars by: every command there shows a picture,
// and no two different commands show the same one.
TEST_F(WindowIcons, EveryToolBarCommandAndToolButtonShowsAPictureOfItsOwn)
{
    QHash<QByteArray, QString> owners;
    int commands = 0;
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            if (action->isSeparator() || qobject_cast<QWidgetAction*>(action)) continue;
            SCOPED_TRACE((bar->objectName() + QLatin1Char('/') + action->objectName()).toStdString());
            ++commands;
            ASSERT_FALSE(action->icon().isNull());
            const QImage picture = action->icon().pixmap(24).toImage();
            EXPECT_TRUE(hasInk(picture));
            const QByteArray key = pictureKey(action->icon());
            const QString owner = owners.value(key);
            EXPECT_TRUE(owner.isEmpty() || owner == action->objectName())
                << "same picture as " << owner.toStdString();
            owners.insert(key, action->objectName());
        }
    }
    EXPECT_GT(commands, 60);

    for (QToolButton* button : window->findChildren<QToolButton*>()) {
        // Qt's own buttons (tool-bar extension, tab scrolling) draw the style's arrows.
        if (button->objectName().startsWith(QLatin1String("qt_")) || button->arrowType() != Qt::NoArrow
            || qobject_cast<QTabBar*>(button->parentWidget()))
            continue;
        if (button->toolButtonStyle() == Qt::ToolButtonTextOnly) continue;
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(button->icon().isNull());
    }
}

// Every command of the window shows a picture, the menus' and the context
// menu's (whose commands are the window's actions, gathered only when it
// opens) as well as the tool bars', and no two different commands show the
// same one. Entries that only open a submenu or name a panel to show or hide
// carry no command of their own.
TEST_F(WindowIcons, EveryActionOfTheWindowShowsAPictureOfItsOwn)
{
    QSet<QAction*> panelToggles;
    for (QDockWidget* dock : window->findChildren<QDockWidget*>())
        panelToggles.insert(dock->toggleViewAction());
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        panelToggles.insert(bar->toggleViewAction());

    // One command reached from two places: the Tools menu's entry and the
    // operations list's own both run the inlay assistant.
    const auto sameCommand = [](const QString& a, const QString& b) {
        static const QSet<QString> InlayAssistant = { QStringLiteral("actionVCarve_Inlay_Assistant"),
            QStringLiteral("actionVCarveInlay_Assistant") };
        return InlayAssistant.contains(a) && InlayAssistant.contains(b);
    };
    QHash<QByteArray, QString> owners;
    QStringList missing;
    int commands = 0;
    // The window's own actions; the panels' lists and menus are their own.
    QList<QAction*> actions = window->findChildren<QAction*>(Qt::FindDirectChildrenOnly);
    for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
        actions += menu->actions();
    QSet<QAction*> walked;
    for (QAction* action : actions) {
        if (walked.contains(action) || action->isSeparator() || action->menu()
            || qobject_cast<QWidgetAction*>(action) || panelToggles.contains(action)
            || (action->objectName().isEmpty() && action->text().isEmpty()))
            continue;
        walked.insert(action);
        SCOPED_TRACE((action->objectName() + QLatin1Char(' ') + action->text()).toStdString());
        ++commands;
        if (action->icon().isNull() || !hasInk(action->icon().pixmap(24).toImage())) {
            missing << (action->objectName().isEmpty() ? action->text() : action->objectName());
            continue;
        }
        const QByteArray key = pictureKey(action->icon());
        const QString owner = owners.value(key);
        if (!owner.isEmpty() && owner != action->objectName() && !sameCommand(owner, action->objectName()))
            ADD_FAILURE() << "same picture as " << owner.toStdString();
        owners.insert(key, action->objectName());
    }
    missing.removeDuplicates();
    EXPECT_TRUE(missing.isEmpty()) << "no picture: " << missing.join(QLatin1Char(' ')).toStdString();
    EXPECT_GT(commands, 200);
}

// The panels' own commands (operations library, layer visibility, the G-code
// list's find) show pictures too, none of them another's.
TEST_F(WindowIcons, PanelCommandsShowPicturesOfTheirOwn)
{
    static const char* const Panels[] = {
        "actionRemoveLibrary",
        "actionDeleteOperation",
        "actionApplyOperation",
        "actionNewFolder",
        "actionRenameFolder",
        "actionUpdateOperation",
        "actionShow_all_layers",
        "actionHide_all_layers",
        "actionInvert_visible_layers",
        "findAction",
        "findNextAction",
        "findPreviousAction",
    };
    QHash<QByteArray, QString> owners;
    for (const char* name : Panels) {
        SCOPED_TRACE(name);
        auto* action = window->findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(hasInk(action->icon().pixmap(24).toImage()));
        const QByteArray key = pictureKey(action->icon());
        EXPECT_FALSE(owners.contains(key)) << "same picture as " << owners.value(key).toStdString();
        owners.insert(key, QLatin1String(name));
    }
}
