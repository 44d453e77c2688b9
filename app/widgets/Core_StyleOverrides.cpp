#include "app/widgets/Core_StyleOverrides.h"

#include <QStyleFactory>

Core_StyleOverrides::Core_StyleOverrides()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("fusion")))
{
}

QIcon Core_StyleOverrides::standardIcon(
    StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    switch (standardIcon) {
    case SP_ToolBarHorizontalExtensionButton:
        return QIcon(QLatin1String(HorizontalExtensionIcon));
    case SP_ToolBarVerticalExtensionButton:
        return QIcon(QLatin1String(VerticalExtensionIcon));
    default:
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
}
