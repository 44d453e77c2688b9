#include "app/BuildInfo.h"
#include "app/Core_Theme.h"
#include "app/UiStyle.h"
#include "core/AppContext.h"

// The theme and the style sheets belong to the context record, but their
// classes live above the core, so they are made here before main() runs and
// published in the record; they are destroyed before it at exit. The program
// title is defined here too: everything that logs refers to it, which keeps
// this file in every program built from the static library.

QString ProgramTitle;

namespace {

struct AppFrameObjects
{
    AppFrameObjects()
    {
        theApp.theme = &theme;
        theApp.uiStyle = &UiStyle::global();
    }
    ~AppFrameObjects()
    {
        theApp.theme = nullptr;
        theApp.uiStyle = nullptr;
    }

    Core_Theme theme; // the built-in theme of the system colour scheme
};

AppFrameObjects objects;

} // namespace
