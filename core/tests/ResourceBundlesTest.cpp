#include "core/ResourceBundles.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(ResourceBundles, RestRootPageResolves)
{
    RegisterCoreResources(); // a second registration changes nothing
    QFile page(QString::fromLatin1(RestIndexPage));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().startsWith("<!DOCTYPE html>"));
    EXPECT_FALSE(QFile::exists(":/rest/missing.html")) << "an unknown path fails like a missing file";
}

TEST(ResourceBundles, RegisteredBeforeMain)
{
    // No registration call here: the context record's initialiser made it.
    EXPECT_TRUE(QFile::exists(QString::fromLatin1(RestIndexPage)));
}
