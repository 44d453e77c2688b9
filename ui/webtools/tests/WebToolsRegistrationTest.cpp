// The web tools' windows are refused, with the reason, where the web engine
// would end the program instead of starting.
#include "ui/webtools/WebToolsRegistration.h"

#include "RecordingMessageBoxResponder.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <unistd.h>

// Refusal takes both conditions, root and a sandbox left on. The flag counts only as a whole word:
// "--no-sandboxes" changes nothing, "--disable-gpu --no-sandbox" switches the sandbox off.
TEST(WebToolsRegistration, TheEngineRefusesRootOnlyWithItsSandboxOn)
{
    const struct
    {
        bool root;
        const char* disableSandbox;
        const char* flags;
        bool refused;
    } cases[] = {
        { false, "", "", false },
        { false, "", "--disable-gpu", false },
        { true, "", "", true },
        { true, "", "--disable-gpu", true },
        { true, "", "--no-sandboxes", true },
        { true, "1", "", false },
        { true, "", "--disable-gpu --no-sandbox", false },
        { true, "", "--no-sandbox", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebEngineRefusesToStart(c.root, c.disableSandbox, c.flags), c.refused)
            << c.root << " '" << c.disableSandbox << "' '" << c.flags << "'";
}

TEST(WebToolsRegistration, AsRootWithTheSandboxOnNoWindowIsMadeAndTheUserIsTold)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs to run as root";
    // The tests switch the sandbox off for their own windows; here it is on.
    const QByteArray disable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    // The environment belongs to the whole process, so both values are kept to be put back below.
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    // A flag that has no bearing on the sandbox, so the refusal must still happen.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    RecordingMessageBoxResponder answers;
    // Takes the message box in place of a user, so the call below doesn't wait for a click.
    SetMessageBoxResponder(&answers);
    WebToolWindow* window = MakeWebTool(
        QStringLiteral("AppDocumentation"), QUrl(QStringLiteral("https://x.test/")), {}, {}, false, nullptr);
    // The responder is a local object held by pointer, so it is detached before it goes out of
    // scope. The checks come after the clean-up because a failing ASSERT leaves the test at once.
    SetMessageBoxResponder(nullptr);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", disable);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    EXPECT_EQ(window, nullptr);
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "Web Tools");
    EXPECT_TRUE(answers.requests[0].text.contains(QLatin1String("administrator (root)")));
}
