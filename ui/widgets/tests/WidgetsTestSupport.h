#pragma once

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEvent_Arg.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

// Answers file choosers with prepared paths and keeps what was asked.
class ScriptedFileChooser : public FileDialogResponder
{
public:
    QStringList answer(const FileDialogRequest& request) override
    {
        requests << request;
        return replies.isEmpty() ? QStringList() : replies.takeFirst();
    }
    QList<FileDialogRequest> requests;
    QList<QStringList> replies;
};

// Answers message boxes and keeps them; reply is the pressed button.
class ScriptedMessages : public MessageBoxResponder
{
public:
    int answer(const MessageRequest& request) override
    {
        asked << request;
        return reply;
    }
    QList<MessageRequest> asked;
    int reply = 0; // Yes / OK
};

// Stands in for the main window: receives the application events.
class EventRecorder : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() < 1000 || e->type() >= 1100) return QObject::event(e);
        events << int(e->type());
        return true;
    }
    QList<int> events;
};

// A sandbox for the dialogs: home and documents in a temporary folder,
// a preferences record with one current device, stand-ins for the file
// chooser, the message boxes and the main window.
class WidgetsSandbox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(dir.path()));
        savedPreferences = theApp.preferences;
        savedDevice = theApp.currentDevice;
        savedReceiver = MainWindowReceiver;
        theApp.preferences = &prefs;
        device = new UserDeviceDef;
        device->Name = QStringLiteral("Router");
        prefs.DeviceList.append(device);
        theApp.currentDevice = device;
        MainWindowReceiver = &window;
        SetFileDialogResponder(&chooser);
        SetMessageBoxResponder(&messages);
    }
    void TearDown() override
    {
        SetFileDialogResponder(nullptr);
        SetMessageBoxResponder(nullptr);
        MainWindowReceiver = savedReceiver;
        theApp.currentDevice = savedDevice;
        theApp.preferences = savedPreferences;
        qputenv("HOME", savedHome);
    }
    QString file(const QString& name) const { return QDir(dir.path()).filePath(name); }

    QTemporaryDir dir;
    Preferences prefs;
    UserDeviceDef* device = nullptr; // owned by prefs
    ScriptedFileChooser chooser;
    ScriptedMessages messages;
    EventRecorder window;

private:
    QByteArray savedHome;
    Preferences* savedPreferences = nullptr;
    UserDeviceDef* savedDevice = nullptr;
    QObject* savedReceiver = nullptr;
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
