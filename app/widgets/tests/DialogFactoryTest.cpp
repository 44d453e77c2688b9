// The dialog factory: registered makers and runners by name, inputs that
// must match, and the disabled state of what is missing.

#include "app/widgets/DialogFactory.h"

#include <QDialog>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The factory is one instance for the whole process. What a test registers would still be there
// for the next one, with lambdas that refer to locals long gone, so TearDown empties it.
class DialogFactoryTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const QString& name : factory().names())
            factory().remove(name);
        // Puts the real modal loop back after a test that replaced it with a lambda over its own
        // locals.
        factory().runModal = [](QDialog& dialog) { return dialog.exec(); };
    }
    static DialogFactory& factory() { return DialogFactory::instance(); }
};

TEST_F(DialogFactoryTest, AMissingNameMakesNothingAndRunsNothing)
{
    EXPECT_FALSE(factory().has("Nothing"));
    EXPECT_EQ(factory().make("Nothing", nullptr), nullptr);
    // Differs from both QDialog results, Rejected (0) and Accepted (1), so a caller can tell a
    // missing dialog from a cancelled one.
    EXPECT_EQ(factory().exec("Nothing", nullptr), -1);
    EXPECT_FALSE(factory().run("Nothing", nullptr, QStringLiteral("a path")));
}

TEST_F(DialogFactoryTest, AMakerGetsTheParentAndTheInputsAndExecRunsWhatItMade)
{
    QWidget parent;
    QWidget* seenParent = nullptr;
    bool seenVendor = false;
    factory().addDialog<bool>("Export", [&](QWidget* p, bool vendor) {
        seenParent = p;
        seenVendor = vendor;
        auto* dialog = new QDialog(p);
        dialog->setObjectName(QStringLiteral("exportDialog"));
        return dialog;
    });
    QStringList ran;
    // Takes the place of the modal loop: no window waits for a user, and the value returned here
    // is what exec hands back.
    factory().runModal = [&](QDialog& dialog) {
        ran << dialog.objectName();
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(factory().has("Export"));
    EXPECT_EQ(factory().exec("Export", &parent, true), int(QDialog::Accepted));
    EXPECT_EQ(seenParent, &parent);
    EXPECT_TRUE(seenVendor);
    EXPECT_EQ(ran, QStringList { "exportDialog" });
    // The caller owns what make hands out; exec destroyed its own dialog.
    EXPECT_TRUE(parent.findChildren<QDialog*>().isEmpty());
    // Made without a parent, so the unique pointer is the only owner. The second call also
    // overwrites both seen values, which shows that parent and inputs are passed on anew with each
    // call.
    std::unique_ptr<QDialog> made = factory().make("Export", nullptr, false);
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(seenVendor);
    EXPECT_EQ(seenParent, nullptr);
}

TEST_F(DialogFactoryTest, InputsOfOtherTypesCountAsMissing)
{
    int made = 0;
    factory().addDialog<bool>("Export", [&](QWidget*, bool) {
        ++made;
        return new QDialog;
    });
    factory().addRunner<QString>("Import", [&](QWidget*, QString) { ++made; });
    // The maker takes one bool. No input at all and an int 1 both miss it, although C++ would
    // convert the int: the types have to match exactly.
    EXPECT_EQ(factory().make("Export", nullptr), nullptr);
    EXPECT_EQ(factory().make("Export", nullptr, 1), nullptr);
    // Dialogs and runners do not stand in for each other. Even with the right input type, exec
    // does not start a runner and run does not use a maker.
    EXPECT_EQ(factory().exec("Import", nullptr, QStringLiteral("x")), -1);
    EXPECT_FALSE(factory().run("Import", nullptr));
    EXPECT_FALSE(factory().run("Export", nullptr, true));
    EXPECT_EQ(made, 0);
}

TEST_F(DialogFactoryTest, ARunnerShowsItsOwnDialog)
{
    QStringList paths;
    factory().addRunner<QString>("Import", [&](QWidget*, QString path) { paths << path; });
    // The true only says that a runner was found and called; the runner here returns nothing.
    EXPECT_TRUE(factory().run("Import", nullptr, QStringLiteral("/tmp/a.qnzip")));
    EXPECT_EQ(paths, QStringList { "/tmp/a.qnzip" });
}

TEST_F(DialogFactoryTest, RegisteringReplacingAndRemovingAreAnnounced)
{
    QSignalSpy changed(&factory(), &DialogFactory::changed);
    factory().addDialog("Notes", [](QWidget*) { return new QDialog; });
    factory().addDialog("Notes", [](QWidget*) { return new QDialog; });
    factory().remove("Notes");
    // Removing what is not there, or registering an empty maker, says nothing.
    factory().remove("Notes");
    factory().addDialog("Other", DialogFactory::Maker<>());
    // One signal each for the first registration, the replacement under the same name and the
    // removal.
    ASSERT_EQ(changed.count(), 3);
    for (const QList<QVariant>& call : changed)
        EXPECT_EQ(call.at(0).toString(), "Notes");
    EXPECT_FALSE(factory().has("Notes"));
    EXPECT_FALSE(factory().has("Other"));
}

} // namespace
