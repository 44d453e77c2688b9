#pragma once

// The user's nesting choices as the wizard keeps them, and their place in the
// preferences: nineteen "FullNest_" keys of the preferences' free-form JSON object.
// Lengths in millimetres, angles in degrees.

#include <cstdint>

class Preferences;

struct FullNestOptions
{
    // Packing goals ("Direction / Algorithm:"). Left and right are the smaller and
    // larger x of the nesting plane, bottom and top the smaller and larger y.
    enum PackingGoal : std::int32_t
    {
        MostCompact = 0,
        PushLeft = 1,
        PushRight = 2,
        PushTop = 3,
        PushBottom = 4,
        SmallestBox = 5,
    };
    // Where Apply puts the sheets after the first.
    enum Output : std::int32_t
    {
        EachOnItsOwnPage = 0,
        SideBySide = 1,
        InAGrid = 2
    };

    double rotationStep = 90; // 0: no rotation; a part row may override it
    bool allowMirror = false;
    bool partsInParts = false;
    bool mergeOutlines = true; // texts and groups nest by their merged outline
    bool clustering = true;
    std::int32_t clusterThreads = 25; // percent of the nesting threads that nest clustered pairs
    bool preRotate = false; // rotations start from each part's tightest bounding box
    bool tryBoth = false; // pre-rotated and original orientations
    bool multiPage = false; // the container is reused until every part is placed
    std::int32_t packingGoal = MostCompact;
    double spacing = 0; // loaded from the dock padding before the key is read
    double border = 0; // loaded from the dock edge buffer before the key is read
    double simplify = 2.0; // 0 turns outward simplification off
    std::int32_t autoAdvance = 0; // percent fill at which the next container starts; 0 off
    bool allSheets = false;
    bool partKey = false;
    std::int32_t keyLayer = 0; // 0..29
    double keyMaxHeight = 25.0;
    std::int32_t output = EachOnItsOwnPage;

    // Spacing and border first take the docking gaps, so a user who never nested
    // starts from those; then every key that is present with the right JSON type
    // replaces its field. The key layer is clamped into 0..29; a packing goal
    // outside 0..5 and an output outside 0..2 are ignored.
    void LoadFromPrefs(const Preferences& preferences);
    // Writes all nineteen keys; saving the file is the caller's business.
    void SaveToPrefs(Preferences& preferences) const;

    bool operator==(const FullNestOptions&) const = default;
};
