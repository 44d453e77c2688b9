#pragma once

#include "DeviceTestSupport.h"
#include "app/SecretBox.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every preferences test runs against its own folder and its own secret key,
// so nothing touches the user's files, and with the transports' names known.
class PreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SecretBox::SetDefaultKeyPath(dir.filePath(QStringLiteral("key/secret.key")));
        InstallTestConnectionTypes();
    }
    void TearDown() override
    {
        RemoveTestConnectionTypes();
        SecretBox::SetDefaultKeyPath(QString());
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};
