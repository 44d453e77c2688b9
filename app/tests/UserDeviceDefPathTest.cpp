/*
 * Checks that UpdatePathParts cuts ProfilePath at its slashes, taking the first part as vendor and
 * the second as model.
 */
#include "app/UserDeviceDef.h"

#include <gtest/gtest.h>

TEST(UserDeviceDefPath, ProfilePathSplitsIntoVendorAndModel)
{
    const struct
    {
        const char* path;
        const char* vendor;
        const char* model; // the model the device had stays when there is no second part
    } cases[] = {
        { "Maker/Model X/Extra", "Maker", "Model X" },
        { "Custom GCode", "Custom GCode", "kept" },
        { "/Model", "", "Model" },
        { "Maker//Model", "Maker", "" },
        { "", "", "kept" },
    };
    for (const auto& c : cases) {
        UserDeviceDef d;
        d.ProfileVendor = QStringLiteral("old");
        d.ProfileModel = QStringLiteral("kept");
        d.ProfilePath = QString::fromUtf8(c.path);
        d.UpdatePathParts();
        // An empty second part still counts as one: "Maker//Model" clears the model, while "Custom
        // GCode" has no slash and leaves "kept".
        EXPECT_EQ(d.ProfileVendor, QString::fromUtf8(c.vendor)) << c.path;
        EXPECT_EQ(d.ProfileModel, QString::fromUtf8(c.model)) << c.path;
    }
}
