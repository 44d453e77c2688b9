#include "core/CutSettingServices.h"

CutSettingServices& CutSettingServices::Get()
{
    static CutSettingServices services;
    return services;
}

bool CutSettingServices::DoOutput(const CutSetting* cut)
{
    const auto f = Get().doOutput;
    return f ? f(cut) : true;
}

bool CutSettingServices::Active(const CutSetting* cut)
{
    const auto f = Get().active;
    return f ? f(cut) : true;
}

int CutSettingServices::AutoUseLayer(const CutSetting* cut)
{
    const auto f = Get().autoUseLayer;
    return f ? f(cut) : -1;
}

int CutSettingServices::Type(const CutSetting* cut)
{
    const auto f = Get().type;
    return f ? f(cut) : 20;
}

uint8_t CutSettingServices::ShapesModified(const CutSetting* cut)
{
    const auto f = Get().shapesModified;
    return f ? f(cut) : 0;
}

void CutSettingServices::SetShapesModified(CutSetting* cut, uint8_t value)
{
    if (const auto f = Get().setShapesModified) f(cut, value);
}

void CutSettingServices::ClearResults(CutSetting* cut)
{
    if (const auto f = Get().clearResults) f(cut);
}

void CutSettingServices::Destroy(CutSetting* cut)
{
    if (const auto f = Get().destroy) f(cut);
}

int CutSettingServices::ChangeUseCount(CutSetting* cut, int delta)
{
    const auto f = Get().changeUseCount;
    return f ? f(cut, delta) : 0;
}

bool CutSettingServices::TabsEnabled(const CutSetting* cut)
{
    const auto f = Get().tabsEnabled;
    return f ? f(cut) : false;
}

void CutSettingServices::SetTabsEnabled(CutSetting* cut, bool enabled)
{
    if (const auto f = Get().setTabsEnabled) f(cut, enabled);
}

QString CutSettingServices::Name(const CutSetting* cut)
{
    const auto f = Get().name;
    return f ? f(cut) : QString();
}

float CutSettingServices::CutSpeed(const CutSetting* cut)
{
    const auto f = Get().cutSpeed;
    return f ? f(cut) : 0.0f;
}

int CutSettingServices::BuildIndex(const CutSetting* cut)
{
    const auto f = Get().buildIndex;
    return f ? f(cut) : 0;
}

void CutSettingServices::SetBuildIndex(CutSetting* cut, int index)
{
    if (const auto f = Get().setBuildIndex) f(cut, index);
}

CutSetting* CutSettingServices::Clone(const CutSetting* cut)
{
    const auto f = Get().clone;
    return f && cut ? f(cut) : nullptr;
}
