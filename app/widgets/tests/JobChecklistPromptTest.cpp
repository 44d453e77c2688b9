// The job checklist shown before a job starts or is sent.
#include "app/widgets/JobChecklistPrompt.h"
#include "app/UserDeviceDef.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <gtest/gtest.h>

TEST(JobChecklistPrompt, AsksOnlyWithASwitchedOnChecklist)
{
    // Both rows that must not ask carry the reply 1 (No). If the question were put after all, that
    // reply would give false, so the expected true can only come from skipping it.
    const struct
    {
        const char* name;
        const char* text;
        bool on;
        bool sending;
        int reply; // 0 Yes, 1 No
        bool asked;
        bool goesOn;
    } cases[] = {
        { "no text", "", true, false, 1, false, true },
        { "switched off", "Water on", false, false, 1, false, true },
        { "start, yes", "Water on", true, false, 0, true, true },
        { "start, no", "Water on", true, false, 1, true, false },
        { "send, no", "Water on", true, true, 1, true, false },
        { "Escape", "Water on", true, true, -1, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMessageBoxResponder answers;
        answers.reply = c.reply;
        SetMessageBoxResponder(&answers);
        UserDeviceDef device;
        device.Checklist = QString::fromLatin1(c.text);
        // The text and its switch are stored apart: the text in the Checklist field, the switch
        // under a key of the same name in Settings.
        device.Settings.insert(QStringLiteral("Checklist"), c.on);
        EXPECT_EQ(ConfirmJobChecklist(&device, c.sending), c.goesOn);
        // An ASSERT, because requests[0] is read next and does not exist when nothing was asked.
        ASSERT_EQ(answers.requests.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(answers.requests[0].title, c.sending ? "Confirm Send" : "Confirm Start");
            EXPECT_EQ(answers.requests[0].text, "Water on");
        }
        SetMessageBoxResponder(nullptr);
    }
    // With no device there is no checklist to confirm, so the job goes on.
    EXPECT_TRUE(ConfirmJobChecklist(nullptr, false));
}
