#pragma once

#include "mainwindow/window/ApplicationEvents.h"
#include "mainwindow/window/FirstShow.h"
#include "mainwindow/window/KeyboardFilter.h"
#include "mainwindow/window/MachinePrompts.h"
#include "mainwindow/window/StatusMessages.h"
#include "mainwindow/window/WindowLayouts.h"

#include <memory>

class MainWindow;

// The window's hosts of the shell's parts, made in the window's file of each
// part (MainWindowEvents.cpp, MainWindowFirstShow.cpp, ...).
std::unique_ptr<ApplicationEventHost> MakeWindowEventHost(MainWindow& window);
std::unique_ptr<FirstShowHost> MakeWindowFirstShowHost(MainWindow& window);
std::unique_ptr<KeyboardFilterHost> MakeWindowKeyboardHost(MainWindow& window);
std::unique_ptr<MachinePromptsHost> MakeWindowPromptsHost(MainWindow& window);

// The parts of the window shell that the main window owns, each over the
// window's host of it. The status messages and the layouts come once the
// form and the docks they act on are built.
struct WindowShell
{
    explicit WindowShell(MainWindow& window)
        : eventHost(MakeWindowEventHost(window))
        , events(*eventHost)
        , firstShowHost(MakeWindowFirstShowHost(window))
        , firstShow(*firstShowHost)
        , keyboardHost(MakeWindowKeyboardHost(window))
        , keyboard(*keyboardHost)
        , promptsHost(MakeWindowPromptsHost(window))
        , prompts(*promptsHost)
    {
    }

    std::unique_ptr<ApplicationEventHost> eventHost;
    ApplicationEventRouter events;
    std::unique_ptr<FirstShowHost> firstShowHost;
    FirstShow firstShow;
    std::unique_ptr<KeyboardFilterHost> keyboardHost;
    KeyboardFilter keyboard;
    std::unique_ptr<MachinePromptsHost> promptsHost;
    MachinePrompts prompts;
    std::unique_ptr<StatusMessages> statusMessages;
    std::unique_ptr<WindowLayouts> layouts;
};
