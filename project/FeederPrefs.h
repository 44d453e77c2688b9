#pragma once

class QXmlStreamReader;
class QXmlStreamWriter;

enum FeederDistanceType : int
{
    FeederJobHeight = 0,
    FeederYLength = 1,
    FeederManual = 2,
};

// The automatic feeder settings kept with a project ("AutoFeedPrefs").
struct FeederPrefs
{
    bool enable = false;
    bool feedFirst = false;
    bool feedPause = false;
    bool feedDelay = false;
    int distanceType = FeederJobHeight;
    float manualDistance = 0.0f;
    float distanceAdjust = 0.0f;
    int repeatCount = 1;

    // A NaN distance counts as changed.
    bool IsDefault() const;
    // The whole element, written only when not default.
    void Write(QXmlStreamWriter& writer) const;
    // Reads the children of the element the reader stands on, to its end.
    void Read(QXmlStreamReader& reader);
};
