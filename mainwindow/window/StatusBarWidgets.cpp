/*
 * Makes the status bar's labels and drag switches, places them on the bar and gives the switches
 * their translated texts. Build has to come before Retranslate, which uses the four switches
 * without a null test, while ShowCursorReadout does nothing until its label exists.
 */
#include "mainwindow/window/StatusBarWidgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QStatusBar>

void StatusBarWidgets::Build(
    QWidget& parent, QStatusBar& bar, const std::array<std::function<void(bool)>, 4>& clicked)
{
    cursorReadout = new QLabel(&parent);
    cursorReadout->setObjectName(QStringLiteral("cursorReadout"));
    cursorReadout->setMinimumWidth(300);
    statusLabel = new QLabel(&parent);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    modeIndicator = new QLabel(&parent);
    modeIndicator->setObjectName(QStringLiteral("modeIndicator"));
    const auto makeBox = [&parent](const char* name, const std::function<void(bool)>& slot) {
        auto* box = new QCheckBox(&parent);
        box->setObjectName(QLatin1String(name));
        box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
        box->setChecked(true);
        // An empty slot leaves its box unconnected. clicked, unlike toggled, is not emitted by
        // setChecked, so code can set a box without calling the slot.
        if (slot) QObject::connect(box, &QCheckBox::clicked, &parent, slot);
        return box;
    };
    showMoveBox = makeBox("showMoveBox", clicked[0]);
    showSizeBox = makeBox("showSizeBox", clicked[1]);
    showRotateBox = makeBox("showRotateBox", clicked[2]);
    showShearBox = makeBox("showShearBox", clicked[3]);
    Retranslate();
    // The second arguments are stretch factors, not positions; the order of the calls decides the
    // order on the bar. addWidget also makes the bar the parent of widgets created under another
    // one.
    bar.addWidget(showMoveBox, 1);
    bar.addWidget(showSizeBox, 2);
    bar.addWidget(showRotateBox, 3);
    bar.addWidget(showShearBox, 4);
    bar.addWidget(cursorReadout, 5);
    bar.addWidget(statusLabel, 6);
    bar.addWidget(modeIndicator, 2);
}

void StatusBarWidgets::Retranslate()
{
    // The trailing spaces stay outside tr, so translators see the bare word.
    showMoveBox->setText(tr("Move") + QStringLiteral("  "));
    showMoveBox->setToolTip(tr("Allow drag-movement of selected objects"));
    showSizeBox->setText(tr("Size") + QStringLiteral("  "));
    showSizeBox->setToolTip(tr("Allow drag-scaling of selected objects"));
    showRotateBox->setText(tr("Rotate") + QStringLiteral("  "));
    showRotateBox->setToolTip(tr("Allow drag-rotation of selected objects"));
    showShearBox->setText(tr("Shear") + QStringLiteral("     "));
    showShearBox->setToolTip(tr("Allow drag-shearing of selected objects"));
}

void StatusBarWidgets::ShowCursorReadout(const QString& text) const
{
    if (cursorReadout) cursorReadout->setText(text);
}
