#pragma once

#include <QString>
#include <cstdint>

class CutSetting;

// Operations belong to the CNC layer; core and the shape model hold them only
// as pointers. What they need to ask of an operation comes through these
// functions, which the operation classes install before their first object
// exists. Uninstalled entries answer as a new operation would.
struct CutSettingServices
{
    // "doOutput": the operation takes part in job output.
    bool (*doOutput)(const CutSetting* cut) = nullptr;
    // The second on/off switch beside "doOutput".
    bool (*active)(const CutSetting* cut) = nullptr;
    // "autoUseLayer" when "doAutoUseLayer" is set, else -1.
    int (*autoUseLayer)(const CutSetting* cut) = nullptr;
    // 0 profile, 1 pocket, ...
    int (*type)(const CutSetting* cut) = nullptr;
    // Set when one of the operation's shapes changed; automatic tabs re-snap.
    uint8_t (*shapesModified)(const CutSetting* cut) = nullptr;
    void (*setShapesModified)(CutSetting* cut, uint8_t value) = nullptr;
    // Drops the cached toolpath.
    void (*clearResults)(CutSetting* cut) = nullptr;
    void (*destroy)(CutSetting* cut) = nullptr;
    // Adds delta to the count of shapes using the operation; gives the new count.
    int (*changeUseCount)(CutSetting* cut, int delta) = nullptr;
    // The operation's own tab switch (profiles and male inlays only).
    bool (*tabsEnabled)(const CutSetting* cut) = nullptr;
    void (*setTabsEnabled)(CutSetting* cut, bool enabled) = nullptr;
    // What variable text shows of an operation: its name and cutting speed.
    QString (*name)(const CutSetting* cut) = nullptr;
    float (*cutSpeed)(const CutSetting* cut) = nullptr;
    // The operation's place in the job at the last build, -1 once no shape
    // uses it; a deleted shape's undo gives it back.
    int (*buildIndex)(const CutSetting* cut) = nullptr;
    void (*setBuildIndex)(CutSetting* cut, int index) = nullptr;
    // A new operation of the same kind with the same values; the caller owns it.
    CutSetting* (*clone)(const CutSetting* cut) = nullptr;

    static CutSettingServices& Get();

    static bool DoOutput(const CutSetting* cut);
    static bool Active(const CutSetting* cut);
    static int AutoUseLayer(const CutSetting* cut);
    static int Type(const CutSetting* cut);
    static uint8_t ShapesModified(const CutSetting* cut);
    static void SetShapesModified(CutSetting* cut, uint8_t value);
    static void ClearResults(CutSetting* cut);
    static void Destroy(CutSetting* cut);
    // 0 when uninstalled.
    static int ChangeUseCount(CutSetting* cut, int delta);
    static bool TabsEnabled(const CutSetting* cut);
    static void SetTabsEnabled(CutSetting* cut, bool enabled);
    static QString Name(const CutSetting* cut);
    static float CutSpeed(const CutSetting* cut);
    static int BuildIndex(const CutSetting* cut);
    static void SetBuildIndex(CutSetting* cut, int index);
    // Null when uninstalled.
    static CutSetting* Clone(const CutSetting* cut);
};
