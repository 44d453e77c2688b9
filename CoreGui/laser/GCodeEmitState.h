#pragma once

#include <QStringList>

#include <array>

struct GCodeWordState
{
    float value = 0;
    bool hasValue = false;
    float pending = 0;
    bool hasPending = false;
    float last = 0;
    bool hasLast = false;
    bool present = true;
};

// Machine quantities of one expansion context; the words carry over between
// expansions, which is what lets modal words be left out.
class GCodeEmitState
{
public:
    enum Word
    {
        X = 0,
        Y = 1,
        Z = 2,
        Rot = 3,
        Feed = 7,
        Power = 8,
        Dwell = 9,
        Tool = 10,
        DistanceMode = 11,
        MotionMode = 12,
        WordCount = 19
    };

    GCodeEmitState();

    void Reset();
    void SetValue(int word, float value, bool asPending = false);
    void SetLast(int word, float value);
    void SetFeed(float value) { SetValue(Feed, value); }
    void SetPower(float value) { SetValue(Power, value); }
    // The motion word after "G1" or "G0" was written.
    void SetMotionG1() { SetValue(MotionMode, 1.0f); }
    void SetMotionG0() { SetValue(MotionMode, 0.0f); }
    float GetFeed() const { return GetValue(Feed); }
    float GetValue(int word) const;
    bool IsSame(int word, float value) const;
    void OmitOnce(int word) { words[word].present = false; }
    bool IsRelativeOrUnknown() const;
    void SetToolName(const QString& name) { texts[0] = name; }

    bool motionWritten = false;
    bool verbose = true;
    std::array<GCodeWordState, WordCount> words {};
    QStringList texts;
};
