// Which hotkeys take a menu's Alt letter, and which titles give way.

#include "mainwindow/MenuMnemonicRules.h"

#include <gtest/gtest.h>

namespace {

QList<int> Letters(std::initializer_list<const char*> letters)
{
    QList<int> codes;
    for (const char* letter : letters)
        codes.append(Qt::Key_A + (letter[0] - 'A'));
    return codes;
}

TEST(MenuMnemonicRules, OnlySequencesWithAPlainAltStepTakeTheirLetters)
{
    struct Case
    {
        QList<QKeySequence> hotkeys;
        QList<int> letters;
    };
    const QKeySequence keypadAltF(QKeyCombination(Qt::AltModifier | Qt::KeypadModifier, Qt::Key_F));
    const Case cases[] = {
        { { QKeySequence("Alt+F") }, Letters({ "F" }) },
        { { QKeySequence("Ctrl+Alt+F") }, {} },
        { { QKeySequence("Alt+Shift+F") }, {} },
        { { QKeySequence("F") }, {} },
        { { keypadAltF }, {} },
        // Both steps' letters count once one step is Alt alone.
        { { QKeySequence("Alt+X, F") }, Letters({ "X", "F" }) },
        { { QKeySequence("Ctrl+X, Alt+F") }, Letters({ "X", "F" }) },
        // Digits and other keys are never letters.
        { { QKeySequence("Alt+1"), QKeySequence("Alt+F4"), QKeySequence("Alt+Down") }, {} },
        // Each letter once, in the order met.
        { { QKeySequence("Alt+E"), QKeySequence("Alt+F"), QKeySequence("Alt+E, F") }, Letters({ "E", "F" }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hotkeys.isEmpty() ? std::string() : c.hotkeys.first().toString().toStdString());
        EXPECT_EQ(MenuAltLetters(c.hotkeys), c.letters);
    }
}

TEST(MenuMnemonicRules, TheCharacterAfterTheFirstAmpersandDecides)
{
    struct Case
    {
        const char* title;
        bool conflicts;
    };
    const QList<int> taken = Letters({ "F", "E" });
    const Case cases[] = {
        { "&File", true },
        { "&file", true },
        { "Fil&e", true },
        { "&Help", false },
        { "File", false },
        // An ampersand last has nothing after it.
        { "File&", false },
        // A doubled ampersand is a literal one: the second "&" is tested.
        { "&&File", false },
        { "Save && &Exit", false },
        // Digit and punctuation mnemonics are never letters of a hotkey.
        { "&1 Recent", false },
        { "&.File", false },
        { "&F&ile &Edit", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(MenuTitleConflicts(QString::fromUtf8(c.title), taken), c.conflicts);
    }
}

TEST(MenuMnemonicRules, StrippingRemovesEveryAmpersandAndRestoringComparesWithout)
{
    EXPECT_EQ(MenuTitleWithoutMnemonics(QStringLiteral("&File")), "File");
    EXPECT_EQ(MenuTitleWithoutMnemonics(QStringLiteral("&Save &As")), "Save As");
    EXPECT_TRUE(MenuTitleRestorable(QStringLiteral("&File"), QStringLiteral("File")));
    EXPECT_FALSE(MenuTitleRestorable(QStringLiteral("&File"), QStringLiteral("&File")));
    // A new translation replaced the title: the old one is not put back.
    EXPECT_FALSE(MenuTitleRestorable(QStringLiteral("&File"), QStringLiteral("Datei")));
}

} // namespace
