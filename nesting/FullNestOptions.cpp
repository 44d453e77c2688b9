/*
 * Moves the nesting options between their members and the JSON object of miscellaneous
 * preferences, one key per option. Loading starts spacing and border from the dock settings, then
 * reads the keys, and limits the layer, output and packing goal to known ranges. Saving writes the
 * same set of keys, so an option added to one direction needs its counterpart in the other.
 */
#include "nesting/FullNestOptions.h"

#include "app/Preferences.h"
#include "core/JsonMembers.h"

#include <algorithm>

namespace {

// These names are the stored format, shared by loading and saving; after a rename, values saved
// under the old name would no longer be found.
constexpr QLatin1StringView RotationKey("FullNest_Rotation");
constexpr QLatin1StringView MirrorKey("FullNest_Mirror");
constexpr QLatin1StringView PartsInPartsKey("FullNest_PartsInParts");
constexpr QLatin1StringView MergeOutlinesKey("FullNest_MergeOutlines");
constexpr QLatin1StringView ClusteringKey("FullNest_Clustering");
constexpr QLatin1StringView ClusterThreadsKey("FullNest_ClusterThreads");
constexpr QLatin1StringView PreRotateKey("FullNest_PreRotate");
constexpr QLatin1StringView TryBothKey("FullNest_TryBoth");
constexpr QLatin1StringView MultiPageKey("FullNest_MultiPage");
constexpr QLatin1StringView DensityKey("FullNest_Density");
constexpr QLatin1StringView SpacingKey("FullNest_Spacing");
constexpr QLatin1StringView BorderKey("FullNest_Border");
constexpr QLatin1StringView SimplifyKey("FullNest_Simplify");
constexpr QLatin1StringView AutoAdvanceKey("FullNest_AutoAdvance");
constexpr QLatin1StringView AllSheetsKey("FullNest_AllSheets");
constexpr QLatin1StringView PartKeyKey("FullNest_PartKey");
constexpr QLatin1StringView KeyLayerKey("FullNest_KeyLayer");
constexpr QLatin1StringView KeyMaxHeightKey("FullNest_KeyMaxHeight");
constexpr QLatin1StringView OutputKey("FullNest_Output");

constexpr int LastKeyLayer = 29;

} // namespace

void FullNestOptions::LoadFromPrefs(const Preferences& preferences)
{
    const QJsonObject& misc = preferences.Misc;
    // The dock values must be set before the keys are read, or they would overwrite the nesting's
    // own spacing and border.
    spacing = preferences.DockPadding;
    border = preferences.DockEdgeBuffer;
    ReadJsonDouble(misc, RotationKey, rotationStep);
    ReadJsonBool(misc, MirrorKey, allowMirror);
    ReadJsonBool(misc, PartsInPartsKey, partsInParts);
    ReadJsonBool(misc, MergeOutlinesKey, mergeOutlines);
    ReadJsonBool(misc, ClusteringKey, clustering);
    ReadJsonInt(misc, ClusterThreadsKey, clusterThreads);
    ReadJsonBool(misc, PreRotateKey, preRotate);
    ReadJsonBool(misc, TryBothKey, tryBoth);
    ReadJsonBool(misc, MultiPageKey, multiPage);
    // Read into a local so that a number outside the known goals never reaches the member; the
    // range test at the end then keeps the goal held before.
    int goal = packingGoal;
    ReadJsonInt(misc, DensityKey, goal);
    ReadJsonDouble(misc, SpacingKey, spacing);
    ReadJsonDouble(misc, BorderKey, border);
    ReadJsonDouble(misc, SimplifyKey, simplify);
    ReadJsonInt(misc, AutoAdvanceKey, autoAdvance);
    ReadJsonBool(misc, AllSheetsKey, allSheets);
    ReadJsonBool(misc, PartKeyKey, partKey);
    ReadJsonInt(misc, KeyLayerKey, keyLayer);
    // Unlike the goal and output, a layer out of range is moved to the nearest limit: -3 becomes 0
    // and 40 becomes 29.
    keyLayer = std::clamp(keyLayer, 0, LastKeyLayer);
    ReadJsonDouble(misc, KeyMaxHeightKey, keyMaxHeight);
    int where = output;
    ReadJsonInt(misc, OutputKey, where);
    // Relies on these two enumerators being the lowest and highest output choices; one added
    // outside them would be ignored on loading.
    if (where >= EachOnItsOwnPage && where <= InAGrid) output = where;
    if (goal >= MostCompact && goal <= SmallestBox) packingGoal = goal;
}

// Values are written as they stand, since the range checks happen on loading. Spacing and border
// go to their own keys, leaving the dock settings they may have come from unchanged.
void FullNestOptions::SaveToPrefs(Preferences& preferences) const
{
    QJsonObject& misc = preferences.Misc;
    WriteJsonDouble(misc, RotationKey, rotationStep);
    WriteJsonBool(misc, MirrorKey, allowMirror);
    WriteJsonBool(misc, PartsInPartsKey, partsInParts);
    WriteJsonBool(misc, MergeOutlinesKey, mergeOutlines);
    WriteJsonBool(misc, ClusteringKey, clustering);
    WriteJsonInt(misc, ClusterThreadsKey, clusterThreads);
    WriteJsonBool(misc, PreRotateKey, preRotate);
    WriteJsonBool(misc, TryBothKey, tryBoth);
    WriteJsonBool(misc, MultiPageKey, multiPage);
    WriteJsonInt(misc, DensityKey, packingGoal);
    WriteJsonDouble(misc, SpacingKey, spacing);
    WriteJsonDouble(misc, BorderKey, border);
    WriteJsonDouble(misc, SimplifyKey, simplify);
    WriteJsonInt(misc, AutoAdvanceKey, autoAdvance);
    WriteJsonBool(misc, AllSheetsKey, allSheets);
    WriteJsonBool(misc, PartKeyKey, partKey);
    WriteJsonInt(misc, KeyLayerKey, keyLayer);
    WriteJsonDouble(misc, KeyMaxHeightKey, keyMaxHeight);
    WriteJsonInt(misc, OutputKey, output);
}
