/*
 * Declares the V-carve settings that the inlay plug and pocket inherit.
 */
#pragma once

#include "cnc/Cut_Cnc.h"

// Engraves with a V-shaped bit; the depth follows the width of the shape.
class Cut_VCarve : public Cut_Cnc
{
public:
    Cut_VCarve();

    float stepOver;
    float finishStepOver;
    bool useMaxDepth;
    bool useFinishStepover;
    float maxDepth;

    void ResetToDefaults() override;
    CutSetting* Clone() const override;
    bool CopyValuesFrom(const CutSetting& other) override;
    const DataPropertyMap& GetSchema() const override;
    int GetType() const override { return OpType_VCarve; }
    void FilterShapes(QList<Shape*>& shapes) const override { DropBitmapsFromMixed(shapes); }
    // Changes the main step-over only; finishStepOver keeps its value.
    void SetStepOver(float value) override { stepOver = value; }
    bool HasVariableDepth() const override { return true; }

    // Static and chosen by class name, not by the object's real type: called on an inlay object it
    // copies the V-carve part and leaves the inlay fields alone.
    static void CopyValues(Cut_VCarve& destination, const Cut_VCarve& source);

private:
    void ResetOwn();
};
