#include "core/AppContext.h"

#include "core/ResourceBundles.h"

// The higher priority runs this constructor before the default-priority
// initialisers of every other file, which may publish their objects here.
AppContext theApp __attribute__((init_priority(200)));

namespace {
// Every program uses the context record, so its resources come along with it.
const bool coreResourcesRegistered = (RegisterCoreResources(), true);
} // namespace

QWidget* MainWindowWidget = nullptr;
EditWindow* CurrentEditWindow = nullptr;
PlanarArrangementCache* ThePlanarArrangementCache = nullptr;
ShxFontLibrary* TheShxFontLibrary = nullptr;
FontRegistry* TheFontRegistry = nullptr;
HotkeyManager* TheHotkeyTable = nullptr;
Core_Docs* TheDocs = nullptr;
Core_MachineControl* TheMachineControl = nullptr;
QString ProfileKey;
QString ProfileName;
QString ProfileIcon;
bool ProfileIsCore = false;
void* PanelStateA = nullptr;
void* PanelStateB = nullptr;
void* ModelWizardSupport = nullptr;
bool CutEditorOpen = false;
QString LastDeviceAlarm;

AppContext::AppContext() = default;
AppContext::~AppContext() = default;

Layer* AppContext::GetCutSetting(int index) const
{
    if (index >= 32) index = 0;
    if (index < 0 || index >= layers.size()) return nullptr;
    return layers.at(index);
}

Layer* AppContext::GetCurrentCutSetting() const
{
    return GetCutSetting(currentLayerIndex);
}
