/*
 * Describes a touch probe as a plain value: its type, positions, search distances, thresholds and
 * speeds, with optional numbers that can be absent. The setters store what they get without
 * checking it, and IsValid judges the definition as a whole when asked. The identifier is kept as
 * text beside the name and type it was made from, so it follows only those calls that rebuild or
 * read it.
 */
#pragma once

#include "core/AxisPosition.h"

#include <QString>

class QJsonObject;

// The numbers are written to JSON as they are, so changing one gives saved probes another type.
// FromJson accepts 0 to 3, and its limits have to grow with a new type.
enum ProbeType : int
{
    PT_NONE = -1,
    PT_3D = 0,
    PT_BLOCK = 1,
    PT_TOOL = 2,
    PT_ZBLOCK = 3,
};

// A float that may be left unset; an unset value reads as absent even if a
// number is stored.
struct OptionalFloat
{
    float value = 0.0f;
    bool present = false;

    OptionalFloat() = default;
    // Not explicit, so a plain number can be passed where an OptionalFloat is expected and counts
    // as present, even 0. An empty pair of braces gives an unset value.
    OptionalFloat(float v)
        : value(v)
        , present(true)
    {
    }
    // Two unset values are equal whatever numbers they hold; a present 0 differs from an unset
    // one.
    bool operator==(const OptionalFloat& other) const
    {
        return present == other.present && (!present || value == other.value);
    }
};

// One touch probe of a machine, as kept in the device's probe list.
class cncProbeDef
{
public:
    cncProbeDef();
    cncProbeDef(int type, const AxisPosition& fixedPosition, const AxisPosition& probeOffset,
        OptionalFloat xSearch, OptionalFloat ySearch, OptionalFloat zSearch, OptionalFloat xyThreshold,
        OptionalFloat zThreshold, OptionalFloat probeDepth, float goToSpeed, float rapidProbeSpeed,
        float preciseProbeSpeed, OptionalFloat preciseProbeDistance, OptionalFloat backoffDistance,
        OptionalFloat tloZLiftOffset, const AxisPosition& axesSelection, const QString& name);

    QString Name() const { return m_name; }
    int Type() const { return m_type; }
    QString Id() const { return m_id; }
    // Returns a copy, so a change to it reaches the probe only through SetFixedPosition.
    AxisPosition FixedPosition() const { return m_fixedPosition; }
    AxisPosition ProbeOffset() const { return m_probeOffset; }
    OptionalFloat XYThreshold() const { return m_xyThreshold; }
    OptionalFloat ZThreshold() const { return m_zThreshold; }
    OptionalFloat XSearch() const { return m_xSearch; }
    OptionalFloat YSearch() const { return m_ySearch; }
    OptionalFloat ZSearch() const { return m_zSearch; }
    OptionalFloat ProbeDepth() const { return m_probeDepth; }
    OptionalFloat TipDiameter() const { return m_tipDiameter; }
    float GoToSpeed() const { return m_goToSpeed; }
    float RapidProbeSpeed() const { return m_rapidProbeSpeed; }
    float PreciseProbeSpeed() const { return m_preciseProbeSpeed; }
    OptionalFloat PreciseProbeDistance() const { return m_preciseProbeDistance; }
    OptionalFloat BackoffDistance() const { return m_backoffDistance; }
    OptionalFloat TLOZLiftOffset() const { return m_tloZLiftOffset; }
    AxisPosition AxesSelection() const { return m_axesSelection; }

    // Also replaces the identifier, so one kept from before the call no longer matches.
    void SetName(const QString& name);
    // The identifier keeps the type word it was built with.
    void SetType(int type) { m_type = type; }
    void SetGoToSpeed(float speed) { m_goToSpeed = speed; }
    void SetPreciseProbeSpeed(float speed) { m_preciseProbeSpeed = speed; }
    void SetPreciseProbeDistance(OptionalFloat distance) { m_preciseProbeDistance = distance; }
    void SetTipDiameter(OptionalFloat diameter) { m_tipDiameter = diameter; }
    void SetRapidProbeSpeed(float speed) { m_rapidProbeSpeed = speed; }
    void SetXSearch(OptionalFloat distance) { m_xSearch = distance; }
    void SetYSearch(OptionalFloat distance) { m_ySearch = distance; }
    void SetZSearch(OptionalFloat distance) { m_zSearch = distance; }
    void SetProbeDepth(OptionalFloat depth) { m_probeDepth = depth; }
    void SetBackoffDistance(OptionalFloat distance) { m_backoffDistance = distance; }
    void SetTLOZLiftOffset(OptionalFloat lift) { m_tloZLiftOffset = lift; }
    void SetFixedPosition(const AxisPosition& position) { m_fixedPosition = position; }
    void SetProbeOffset(const AxisPosition& offset) { m_probeOffset = offset; }
    void SetXYThreshold(OptionalFloat threshold) { m_xyThreshold = threshold; }
    void SetZThreshold(OptionalFloat threshold) { m_zThreshold = threshold; }
    // x, y and z become valid (0 where the argument has none); u is kept.
    void SetAxesSelection(const AxisPosition& axes);

    // Only computes the text; Id returns the stored one, which can differ after SetType or
    // FromJson.
    QString MakeId() const;
    bool IsValid() const;

    // False without an object, else whether the definition is usable.
    bool FromJson(const QJsonObject* obj);
    void ToJson(QJsonObject& obj) const;

private:
    QString m_name;
    // Has to stay declared before m_id, as does m_name, because the default constructor builds the
    // identifier from both in its initialiser list.
    int m_type = PT_NONE;
    QString m_id;
    AxisPosition m_fixedPosition;
    AxisPosition m_probeOffset;
    OptionalFloat m_xyThreshold;
    OptionalFloat m_zThreshold;
    // The three search distances start out present at 30, but FromJson unsets those its object
    // lacks instead of keeping this default.
    OptionalFloat m_xSearch { 30.0f };
    OptionalFloat m_ySearch { 30.0f };
    OptionalFloat m_zSearch { 30.0f };
    OptionalFloat m_probeDepth;
    // Neither constructor takes a value for it, so it is unset until SetTipDiameter is called.
    OptionalFloat m_tipDiameter;
    // The speeds have no unset state, so a key missing from the JSON leaves the current number.
    float m_goToSpeed = 40.0f;
    float m_rapidProbeSpeed = 2.5f;
    float m_preciseProbeSpeed = 0.5f;
    OptionalFloat m_preciseProbeDistance;
    OptionalFloat m_backoffDistance;
    // Starts as a present 0, unlike the two distances above, so a new probe writes it to JSON.
    OptionalFloat m_tloZLiftOffset { 0.0f };
    AxisPosition m_axesSelection;
};
