#include "core/StartupObjects.h"
#include "core/AppContext.h"
#include "core/VariableTextSettings.h"

#include <gtest/gtest.h>

TEST(StartupObjects, StartValues)
{
    EXPECT_TRUE(GlobalVariableText.Filename.isEmpty());
    EXPECT_TRUE(GlobalVariableText.csvRows.isEmpty());
    EXPECT_EQ(GlobalVariableText.csvErrorLine, 0);
    EXPECT_EQ(GlobalVariableText.Start, 0);
    EXPECT_EQ(GlobalVariableText.End, 999);
    EXPECT_EQ(GlobalVariableText.Current, 0);
    EXPECT_EQ(GlobalVariableText.Increment, 1);
    EXPECT_FALSE(GlobalVariableText.AutoAdvance);

    EXPECT_TRUE(SharedShapes.numbers.isEmpty());
    EXPECT_TRUE(SharedShapes.references.isEmpty());
    EXPECT_TRUE(BrailleTranslatorLock.tryLock());
    BrailleTranslatorLock.unlock();

    EXPECT_EQ(MainWindowWidget, nullptr);
    EXPECT_EQ(CurrentEditWindow, nullptr);
    EXPECT_TRUE(ProfileKey.isEmpty());
    EXPECT_FALSE(ProfileIsCore);
    EXPECT_FALSE(CutEditorOpen);
}
