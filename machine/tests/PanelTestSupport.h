#pragma once

// The machine panels over the recording protocol: a main window stand-in
// (the jog panel's button states wait for one) and the control panel set up
// the way its owner does.

#include "MachineTestSupport.h"

#include "machine/widgets/CNCControlWidget.h"

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QWidget>

#include <memory>

class PanelFixture : public MachineFixture
{
protected:
    void SetUp() override
    {
        MachineFixture::SetUp();
        savedControlUnits = theApp.controlUnits.type;
        savedDesignUnits = theApp.designUnits.type;
        theApp.controlUnits.SetType(0);
        theApp.designUnits.SetType(0);
        MainWindowWidget = &mainWindow;
    }
    void TearDown() override
    {
        panel.reset();
        MainWindowWidget = nullptr;
        theApp.controlUnits.SetType(savedControlUnits);
        theApp.designUnits.SetType(savedDesignUnits);
        MachineFixture::TearDown();
    }
    // Connected, then brought up to date as the main window does it.
    CNCControlWidget* makePanel(const UserDeviceDef* forDevice)
    {
        panel = std::make_unique<CNCControlWidget>();
        panel->connectSignals();
        panel->UpdateUnitLabels();
        panel->ToolSettingsChanged(nullptr);
        panel->UpdateForDevice(forDevice);
        return panel.get();
    }
    template<typename T = QPushButton> T* find(const char* name) const
    {
        T* widget = panel->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QWidget mainWindow;
    std::unique_ptr<CNCControlWidget> panel;
    int savedControlUnits = 0;
    int savedDesignUnits = 0;
};

// Saves a picture of the widget when QM_SCREENSHOT_DIR names a folder.
inline void saveScreenshot(QWidget* widget, const char* name)
{
    const QImage picture = widget->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(name));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }
}
