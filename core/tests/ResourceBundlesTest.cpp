#include "core/ResourceBundles.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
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

// The pairing code sends a phone to "/#secret=...": the page keeps the secret
// in the phone's browser and takes it out of the address bar. Run with node
// and stand-ins for the browser's objects.
TEST(ResourceBundles, RestRootPageKeepsThePairingSecretFromTheFragment)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) GTEST_SKIP() << "node is not installed";
    QFile page(QString::fromLatin1(RestIndexPage));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    const qsizetype start = html.indexOf("<script>");
    const qsizetype end = html.indexOf("</script>");
    ASSERT_TRUE(start >= 0 && end > start);
    const QByteArray script = html.mid(start + 8, end - start - 8);
    static const char harness[] = R"(
const fs = require('fs');
const script = fs.readFileSync(0, 'utf8');
for (const hash of ['#secret=Ab3dEf6hIj9kLm0p', '', '#secret=<b>x</b>', '#other=1&secret=Zz9']) {
    const stored = {};
    let address = null;
    const paired = { style: { display: 'none' } };
    const window = { location: { hash, pathname: '/', search: '' },
                     localStorage: { setItem: (key, value) => { stored[key] = value; } },
                     history: { replaceState: (state, title, url) => { address = url; } } };
    new Function('window', 'document', script)(window, { getElementById: () => paired });
    console.log(JSON.stringify([stored['quenmark.pendantSecret'] || '', address, paired.style.display]));
}
)";
    QProcess run;
    run.start(node, { QStringLiteral("-e"), QString::fromLatin1(harness) });
    ASSERT_TRUE(run.waitForStarted());
    run.write(script);
    run.closeWriteChannel();
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_EQ(run.readAllStandardOutput(), QByteArray(R"(["Ab3dEf6hIj9kLm0p","/","block"]
["",null,"none"]
["",null,"none"]
["Zz9","/","block"]
)")) << run.readAllStandardError().toStdString();
}
