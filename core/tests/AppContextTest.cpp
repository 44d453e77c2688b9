/*
 * Checks the start values of a fresh context, the lookup of layers by index, and the global
 * instance. Other code may rely on these start values, such as -1 for no current layer.
 */
#include "core/AppContext.h"

#include <gtest/gtest.h>

TEST(AppContext, InitialValues)
{
    const AppContext c;
    EXPECT_EQ(c.currentLayerIndex, -1);
    EXPECT_EQ(c.project, nullptr);
    EXPECT_EQ(c.preferences, nullptr);
    EXPECT_TRUE(c.settingsDir.isEmpty());
    EXPECT_EQ(c.currentDevice, nullptr);
    EXPECT_EQ(c.connection, nullptr);
    EXPECT_EQ(c.protocol, nullptr);
    EXPECT_EQ(c.streamLine.load(), 0);
    EXPECT_EQ(c.runType, 0);
    EXPECT_EQ(c.deviceUnits.type, 0);
    EXPECT_EQ(c.controlUnits.type, 0);
    // Holds as long as no translation is loaded, since the label is translated when the context is
    // built.
    EXPECT_EQ(c.designUnits.abbreviation, "mm");
    EXPECT_FALSE(c.workArea.useDeviceArea);
    EXPECT_EQ(c.workArea.viewSize.width, 0);
    EXPECT_EQ(c.toolModel.settings().positionFrame(), 1);
    // Positions start as known zeros, not as missing values.
    EXPECT_EQ(c.toolModel.state().GetPosition(1).x.hasValue, true);
    EXPECT_FALSE(c.releaseMode);
    EXPECT_FALSE(c.mainWindowClosing);
    EXPECT_TRUE(c.layers.isEmpty());
    EXPECT_EQ(c.GetCurrentCutSetting(), nullptr);
}

TEST(AppContext, LayerLookup)
{
    AppContext c;
    // Made-up addresses serve as identities to compare; neither the lookup nor the context's
    // destructor may dereference them.
    Layer* fake[3]
        = { reinterpret_cast<Layer*>(0x10), reinterpret_cast<Layer*>(0x20), reinterpret_cast<Layer*>(0x30) };
    for (Layer* l : fake)
        c.layers << l;
    EXPECT_EQ(c.GetCutSetting(1), fake[1]);
    EXPECT_EQ(c.GetCutSetting(32), fake[0]) << "32 and above give the first layer";
    EXPECT_EQ(c.GetCutSetting(5), nullptr);
    EXPECT_EQ(c.GetCutSetting(-1), nullptr);
    c.currentLayerIndex = 2;
    EXPECT_EQ(c.GetCurrentCutSetting(), fake[2]);
}

TEST(AppContext, TheInstanceExistsBeforeMain)
{
    // Built by static initialisation; the tests run long after.
    EXPECT_EQ(theApp.currentLayerIndex, -1);
    // Both calls must return a reference to the same object, not a copy.
    EXPECT_EQ(&theApp.toolModel.state(), &theApp.toolModel.state());
}
