/*
 * Checks the values the global objects hold before the program has set them up, so no test in the
 * same process may change them earlier.
 */
#include "core/StartupObjects.h"
#include "core/AppContext.h"
#include "core/VariableTextSettings.h"

#include <gtest/gtest.h>

TEST(StartupObjects, StartValues)
{
    EXPECT_TRUE(GlobalVariableText.fileName.isEmpty());
    EXPECT_TRUE(GlobalVariableText.rows.isEmpty());
    EXPECT_EQ(GlobalVariableText.recordCount, 0);
    EXPECT_EQ(GlobalVariableText.start, 0);
    EXPECT_EQ(GlobalVariableText.end, 999);
    EXPECT_EQ(GlobalVariableText.current, 0);
    EXPECT_EQ(GlobalVariableText.increment, 1);
    EXPECT_FALSE(GlobalVariableText.autoAdvance);

    EXPECT_TRUE(SharedShapes.numbers.isEmpty());
    EXPECT_TRUE(SharedShapes.references.isEmpty());
    // tryLock shows that nobody holds the lock at startup; it has to be released again or later
    // users would wait forever.
    EXPECT_TRUE(BrailleTranslatorLock.tryLock());
    BrailleTranslatorLock.unlock();

    EXPECT_EQ(MainWindowWidget, nullptr);
    EXPECT_EQ(CurrentEditWindow, nullptr);
    EXPECT_TRUE(ProfileKey.isEmpty());
    EXPECT_FALSE(ProfileIsCore);
    EXPECT_FALSE(CutEditorOpen);
}
