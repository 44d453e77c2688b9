#include "mainwindow/window/MenuMnemonics.h"

#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

TEST(MenuMnemonics, AHotkeysAltLetterTakesTheMenusMnemonicUntilItGoes)
{
    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("&File"));
    QMenu* edit = bar.addMenu(QStringLiteral("&Edit"));

    FixMenuMnemonicConflicts(&bar, { Qt::Key_F });
    EXPECT_EQ(file->title(), QStringLiteral("File"));
    EXPECT_EQ(edit->title(), QStringLiteral("&Edit"));
    // Asked again with the same hotkeys, nothing changes.
    FixMenuMnemonicConflicts(&bar, { Qt::Key_F });
    EXPECT_EQ(file->title(), QStringLiteral("File"));

    // One call has to do both halves: F is free again, E is newly taken.
    FixMenuMnemonicConflicts(&bar, { Qt::Key_E });
    EXPECT_EQ(file->title(), QStringLiteral("&File"));
    EXPECT_EQ(edit->title(), QStringLiteral("Edit"));
    FixMenuMnemonicConflicts(&bar, {});
    EXPECT_EQ(edit->title(), QStringLiteral("&Edit"));
}

TEST(MenuMnemonics, AMenuRenamedMeanwhileKeepsItsNewTitle)
{
    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("&File"));
    FixMenuMnemonicConflicts(&bar, { Qt::Key_F });
    ASSERT_EQ(file->title(), QStringLiteral("File"));
    // A retranslation gave it another title.
    file->setTitle(QStringLiteral("&Datei"));
    FixMenuMnemonicConflicts(&bar, {});
    EXPECT_EQ(file->title(), QStringLiteral("&Datei"));
    // A null menu bar is accepted; returning is the whole check.
    FixMenuMnemonicConflicts(nullptr, { Qt::Key_D });
}

} // namespace
