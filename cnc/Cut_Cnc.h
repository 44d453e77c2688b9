#pragma once

#include "cnc/CutSetting.h"

#include <memory>

struct OP_INFO;

// Base of every operation a user creates: depths, feeds, entry and spindle
// speed, and the toolpath result the builder shares with the viewers.
class Cut_Cnc : public CutSetting
{
public:
    Cut_Cnc();
    // Every value of the source, the builder's result shared with it. The copy
    // stands alone: it is in no link chain and no shape uses it yet.
    Cut_Cnc(const Cut_Cnc& other);
    Cut_Cnc& operator=(const Cut_Cnc&) = delete;

    float startDepth;
    float finalDepth;
    float passDepth;
    float rampAngle;
    float startDepth_pcnt; // -1: the absolute depth applies
    float finalDepth_pcnt;
    int cutDirection; // 0 climb, 1 conventional
    int cutEntryType; // 0 plunge, 1 zigzag ramp, 2 spiral, 3 helical
    int depthOrder;
    float feedRate;
    float plungeRate;
    float rampRate;
    float spindleSpeed;
    bool doAutoUseLayer;
    quint8 autoUseLayer;
    std::shared_ptr<OP_INFO> result;

    float CuttingSpeed() const override { return feedRate; }
    void ResetToDefaults() override;
    void ApplyStockThickness(float thickness) override;
    const DataPropertyMap& GetSchema() const override;

    virtual void SetStepOver(float value) { }
    virtual bool HasVariableDepth() const { return false; }

    void ApplyToolFeeds();
    static void CopyValues(Cut_Cnc& destination, const Cut_Cnc& source);

protected:
    void ReleaseResult() override { result.reset(); }

private:
    void ResetOwn();
};
