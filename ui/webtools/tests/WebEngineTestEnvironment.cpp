// Qt WebEngine reads its switches when the application starts, so they are
// set before main: no GPU offscreen, no sandbox when the tests run as root
// (Chromium refuses to start sandboxed then), and profiles that write into a
// folder of this run rather than into the user's data folders.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

struct WebEngineTestEnvironment
{
    QTemporaryDir dataHome { QDir::tempPath() + QStringLiteral("/webtools-tests-XXXXXX") };

    WebEngineTestEnvironment()
    {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        if (dataHome.isValid()) {
            qputenv("XDG_DATA_HOME", dataHome.filePath(QStringLiteral("data")).toLocal8Bit());
            qputenv("XDG_CACHE_HOME", dataHome.filePath(QStringLiteral("cache")).toLocal8Bit());
        }
    }
};

const WebEngineTestEnvironment environment;

} // namespace

// The web engine's own Chromium code frees some objects through a base
// without a virtual destructor of the same size, which the address sanitizer
// reports as a mismatch; that code is not ours to mend. The environment's
// options still apply on top of this.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
