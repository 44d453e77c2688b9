#include "mainwindow/MainWindow.h"

#include "app/Core_Theme.h"
#include "app/widgets/LayerIcons.h"
#include "core/AppContext.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(MainWindowLayerIcons, TheWindowFillsThemFromTheThemesLayerColours)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    theApp.settingsDir = settings.path();
    RecordingMessageBoxResponder answers;
    SetMessageBoxResponder(&answers);
    Core_Theme theme;
    ASSERT_TRUE(theme.loadBuiltIn(true));
    Core_Theme* savedTheme = theApp.theme;
    theApp.theme = &theme;
    SetLayerIcons({});

    auto window = std::make_unique<MainWindow>();
    ASSERT_EQ(LayerIcons().size(), Core_Theme::LayerCount);
    for (int i : { 0, 12, 30 }) {
        SCOPED_TRACE(i);
        EXPECT_EQ(LayerIcon(i).pixmap(QSize(32, 32)).toImage().pixelColor(16, 16), theme.layerColor(i));
    }

    window.reset();
    SetLayerIcons({});
    theApp.theme = savedTheme;
    SetMessageBoxResponder(nullptr);
    theApp.settingsDir.clear();
}
