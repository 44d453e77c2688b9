#pragma once

#include <QProxyStyle>

// The application style: fusion, with the application's own icons for the
// tool-bar extension buttons.
class Core_StyleOverrides : public QProxyStyle
{
    Q_OBJECT
public:
    static constexpr const char* HorizontalExtensionIcon = ":/res/icons/icoToolbarExtHorizontal_128.png";
    static constexpr const char* VerticalExtensionIcon = ":/res/icons/icoToolbarExtVertical_128.png";

    // Creates the proxy over the "fusion" style.
    Core_StyleOverrides();
    ~Core_StyleOverrides() override = default;

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr) const override;
};
