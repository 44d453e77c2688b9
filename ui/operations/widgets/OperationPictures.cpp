/*
 * Finds and loads the pictures compiled into the program's resources. Operation pictures depend on
 * the theme at the time of the call, so they must be loaded again after a theme change.
 */
#include "ui/operations/widgets/OperationPictures.h"

#include "app/Core_Theme.h"
#include "app/PixelHelpers.h"
#include "core/AppContext.h"
#include "ui/widgets/UiWidgetsResources.h"

#include <QGuiApplication>

#include <iterator>

void InitOperationsWidgetsResources()
{
    // The static initialiser runs once, however often this is called. Resources linked from a
    // static library need this explicit registration, or their paths may not be found.
    static const bool done = [] {
        Q_INIT_RESOURCE(operationswidgets);
        InitUiWidgetsResources();
        return true;
    }();
    (void)done;
}

QString operationPicturePath(const QString& key)
{
    // Without a theme the light picture is used.
    const bool dark = theApp.theme && theApp.theme->colorScheme() == Core_Theme::Dark;
    return QStringLiteral(":/res/graphics/operations/") + key
        + (dark ? QStringLiteral("_Dark__256.png") : QStringLiteral("__256.png"));
}

QPixmap loadOperationPicture(const QString& key, double ratio)
{
    InitOperationsWidgetsResources();
    if (ratio <= 0.0) ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap picture(operationPicturePath(key));
    if (picture.isNull()) return picture;
    picture
        = picture.scaled(toDeviceSize(QSize(128, 128), ratio), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Marks the enlarged pixels as device pixels; otherwise the picture would appear twice as
    // large at ratio 2.
    picture.setDevicePixelRatio(ratio);
    return picture;
}

QString ToolKindIconPath(int kind)
{
    // Indexed by tool kind, so the order matters: kind 5 gives the twist drill, and kind 8 is past
    // the end and gives an empty path.
    static const char* const paths[] = {
        ":/res/icons/icoCNCToolEndMill.png",
        ":/res/icons/icoCNCToolBallMill.png",
        ":/res/icons/icoCNCToolVCarve.png",
        ":/res/icons/icoCNCToolVCarveRounded.png",
        ":/res/icons/icoCNCToolVCarveBlunt.png",
        ":/res/icons/icoCNCToolTwistDrill.png",
        ":/res/icons/icoCNCToolRoundover.png",
        ":/res/icons/icoCNCToolScribe.png",
    };
    if (kind < 0 || kind >= int(std::size(paths))) return QString();
    return QString::fromLatin1(paths[kind]);
}
