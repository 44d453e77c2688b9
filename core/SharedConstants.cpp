/*
 * Defines constants shared across the program: the ranking of build types, a Qt style sheet and
 * pi. The map is filled at run time before main(), so static initialisers in other source files
 * must not rely on it.
 */
#include "core/SharedConstants.h"

#include <cmath>

// QMap sorts by key, so iteration gives Alpha, Beta, Dev, Nightly, RC, Release, not the order of
// the levels. Compare the values instead: RC is 4, below Release with 5. A plain value() lookup of
// an unknown name returns 0, the same as Dev, so use contains() where that matters.
const QMap<QString, int> BuildTypeLevels {
    { QStringLiteral("Dev"), 0 },
    { QStringLiteral("Nightly"), 1 },
    { QStringLiteral("Alpha"), 2 },
    { QStringLiteral("Beta"), 3 },
    { QStringLiteral("RC"), 4 },
    { QStringLiteral("Release"), 5 },
};

// The adjacent literals join into one string, so a rule may run over several of them and must
// carry its own spaces and semicolons. The images are Qt resources and appear only if compiled in
// under exactly these paths.
const QString SwitchStyleSheet = QStringLiteral(
    "QCheckBox{ min-height: 1.25em; }\n"
    "QCheckBox::indicator { width: 16px; height: 16px; }\n"
    "QCheckBox::indicator:checked { image: url(:/res/icons/switch-on-128-g.png); }\n"
    "QCheckBox::indicator:unchecked { image: url(:/res/icons/switch-off-128-r.png); }\n"
    "QCheckBox::indicator:checked:hover { image: url(:/res/icons/switch-on-128-g.png); }\n"
    "QCheckBox::indicator:unchecked:hover { image: url(:/res/icons/switch-off-128-r.png); }\n"
    "QCheckBox::indicator:checked:pressed { image: url(:/res/icons/switch-on-128-g.png); }\n"
    "QCheckBox::indicator:unchecked:pressed { image: url(:/res/icons/switch-off-128-r.png); }\n"
    "QCheckBox::indicator:checked:disabled { image: url(:/res/icons/switch-on-128-disabled.png); }\n"
    "QCheckBox::indicator:unchecked:disabled { image: url(:/res/icons/switch-off-128-disabled.png); }\n"
    "QToolBar::handle:horizontal { image: url(:/res/icons/icoToolbarHandle_Horizontal_128.png); width: 12px; "
    "height: 24px; }\n"
    "QToolBar::handle:vertical { image: url(:/res/icons/icoToolbarHandle_Vertical_128.png); width: 24px; "
    "height: 12px; }\n"
    "QGroupBox::indicator { width: 16px; height: 16px; }\n"
    "QGroupBox::indicator:checked { image: url(:/res/icons/switch-on-128-g.png); }\n"
    "QGroupBox::indicator:unchecked { image: url(:/res/icons/switch-off-128-r.png); }\n"
    "QGroupBox::indicator:checked:disabled { image: url(:/res/icons/switch-on-128-disabled.png); }\n"
    "QGroupBox::indicator:unchecked:disabled { image: url(:/res/icons/switch-off-128-disabled.png); }\n"
    "QDockWidget { color: white; }\n"
    "QDockWidget::title { \n"
    "border: 1px rgb(100,20,20);\n"
    "text-align: left; \n"
    "background:  qlineargradient(x1:0, y1:0, x2:1, y2:0, stop: 0 rgb(0,0,0), stop: 0.6 rgb(105,50,150), "
    "stop: 1 rgb(240,70,250) ); \n"
    "padding-left: 2px; \n"
    "}\n");

// acos(0) is half of pi.
const double Pi = 2.0 * std::acos(0.0);
