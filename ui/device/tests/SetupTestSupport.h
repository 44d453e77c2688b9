#pragma once

#include "CoreGui/laser/ProtocolDescriptor.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/ProjectOperationsBinding.h"
#include "controls/NumberText.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEvent_Arg.h"
#include "project/Project.h"
#include "ui/device/widgets/ProjectSetupHost.h"
#include "undo/UndoManager.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The protocol the test machines name, registered for the program's life.
inline const ProtocolDescriptor& setupTestProtocol()
{
    static const ProtocolDescriptor descriptor(
        QStringLiteral("Setup Test Router"), QString(), { 0 }, nullptr);
    return descriptor;
}

// Answers message boxes and keeps them; reply is the pressed button
// (0 Yes, 1 No).
class SetupMessages : public MessageBoxResponder
{
public:
    int answer(const MessageRequest& request) override
    {
        asked << request;
        return reply;
    }
    QList<MessageRequest> asked;
    int reply = 0;
};

// Stands in for the main window: keeps the application events and their
// objects.
class SetupEvents : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() < 1000 || e->type() >= 1100) return QObject::event(e);
        types << int(e->type());
        const auto* withArg = dynamic_cast<const LaserEvent_Arg*>(e);
        args << (withArg ? withArg->arg : nullptr);
        return true;
    }
    QList<int> types;
    QList<void*> args;
};

class SetupSandbox;

// The main window as the dialogs reach it: the save question's answer, and
// the new project it makes.
class FakeSetupHost : public ProjectSetupHost
{
public:
    bool CloseProject() override
    {
        ++closes;
        return closeAnswer;
    }
    void NewProject() override
    {
        ++newProjects;
        if (makeProject) makeProject();
    }
    bool OpenProjectFile() override
    {
        ++openChooser;
        return openAnswer;
    }
    bool LoadProject(const QString& path) override
    {
        loaded << path;
        return true;
    }
    void StorePanelVisibility() override { ++panelStores; }

    bool closeAnswer = true;
    bool openAnswer = false;
    int closes = 0;
    int newProjects = 0;
    int openChooser = 0;
    int panelStores = 0;
    QStringList loaded;
    std::function<void()> makeProject;
};

// Two machines of a registered protocol ("Shop Router", current, and
// "Garage Mill"), an open project with its operations binding, the history,
// and stand-ins for the message boxes, the main window and its host side.
class SetupSandbox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved.preferences = theApp.preferences;
        saved.device = theApp.currentDevice;
        saved.receiver = MainWindowReceiver;
        saved.history = theApp.undoManager;
        saved.stock = theApp.workArea.stockSize;
        saved.project = theApp.project;
        theApp.preferences = &prefs;
        shop = addDevice(QStringLiteral("Shop Router"));
        mill = addDevice(QStringLiteral("Garage Mill"));
        theApp.currentDevice = shop;
        theApp.undoManager = &history;
        theApp.workArea.stockSize = { 100.0f, 100.0f };
        MainWindowReceiver = &events;
        SetMessageBoxResponder(&messages);
        host.makeProject = [this] { MakeProject(1); };
        ProjectSetupHost::install(&host);
        MakeProject(1);
    }
    void TearDown() override
    {
        ProjectSetupHost::install(nullptr);
        SetMessageBoxResponder(nullptr);
        history.Clear();
        binding.reset();
        project.reset();
        theApp.project = saved.project;
        MainWindowReceiver = saved.receiver;
        theApp.undoManager = saved.history;
        theApp.workArea.stockSize = saved.stock;
        theApp.currentDevice = saved.device;
        theApp.preferences = saved.preferences;
    }

    UserDeviceDef* addDevice(const QString& name)
    {
        auto* device = new UserDeviceDef;
        device->DisplayName = name;
        device->Name = setupTestProtocol().name;
        prefs.DeviceList.append(device);
        return device;
    }

    // A fresh project of that many pages in place of the open one, set up
    // for the machine of that name.
    void MakeProject(int pages, const QString& device = QStringLiteral("Shop Router"))
    {
        binding.reset();
        project = std::make_unique<Project>();
        project->MakeCurrent();
        while (project->PageCount() < pages)
            project->AppendPage();
        binding = std::make_unique<ProjectOperationsBinding>(*project);
        PageSetup base = project->GetBaseSetup();
        base.device = device;
        project->SetBaseSetup(base);
        project->deviceName = device;
    }

    // The page's own stock: width, height and thickness.
    void GivePageStock(int page, float width, float height = 100.0f, float thickness = 10.0f)
    {
        PageSetup own = project->GetBaseSetup();
        own.width = width;
        own.height = height;
        own.thickness = thickness;
        project->SetPageSetupAt(page, own);
    }

    // Device defaults as a CNC setup would write them.
    static void StoreDefaults(UserDeviceDef* device, const CNCProjectSetup& setup)
    {
        setup.WriteDeviceDefaults(device->Settings);
    }
    static CNCProjectSetup DefaultsOf(const UserDeviceDef* device)
    {
        CNCProjectSetup setup;
        setup.ReadDeviceDefaults(device->Settings);
        return setup;
    }

    template<typename T> static T* child(QWidget* dialog, const char* name)
    {
        T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Types into a number field and finishes the edit, as the user does.
    static void Enter(QNumEntry* field, const QString& text)
    {
        field->lineEdit()->setText(text);
        field->lineEdit_updateValueAfterEdit();
    }
    static float Mm(QNumEntry* field) { return field->value(UnitMillimetres, false); }
    bool Sent(int type) const { return events.types.contains(type); }

    Preferences prefs;
    UserDeviceDef* shop = nullptr; // owned by prefs
    UserDeviceDef* mill = nullptr;
    UndoManager history;
    SetupMessages messages;
    SetupEvents events;
    FakeSetupHost host;
    std::unique_ptr<Project> project;
    std::unique_ptr<ProjectOperationsBinding> binding;

private:
    struct
    {
        Preferences* preferences = nullptr;
        UserDeviceDef* device = nullptr;
        QObject* receiver = nullptr;
        UndoManager* history = nullptr;
        WorkArea::Size stock;
        Project* project = nullptr;
    } saved;
};

// Saves a picture of the widget when QM_SCREENSHOT_DIR names a folder.
inline void savePicture(QWidget* widget, const char* name)
{
    const QImage picture = widget->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(name));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }
}
