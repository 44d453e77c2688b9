// What other code relies on when it talks to the service objects through Qt:
// their class names, and the signals and slots in order for connections by
// name and queued calls.

#include "net/Core_Docs.h"
#include "net/Core_Downloader.h"
#include "net/Core_NetworkRequest.h"
#include "net/Core_WebToolsLoader.h"

#include <QMetaMethod>
#include <QStringList>
#include <algorithm>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands for the clients built on the request object.
class DerivedRequest : public Core_NetworkRequest
{
    Q_OBJECT
public:
    using Core_NetworkRequest::Core_NetworkRequest;
};

// A sender of the progress signal that replies carry.
class ProgressSource : public QObject
{
    Q_OBJECT
signals:
    void progress(qint64 bytesReceived, qint64 bytesTotal);
};

// One expected row of a meta-object's method table. The signature is in Qt's normalized form,
// without spaces or parameter names, and qint64 appears there under its metatype name qlonglong.
struct Method
{
    QMetaMethod::MethodType type;
    QMetaMethod::Access access;
    const char* signature;
    QList<QByteArray> names;
};

// Compares the methods a class declares itself, in index order; starting at methodOffset() skips
// those inherited from QObject. Moc numbers signals before slots, so an expected list must do the
// same. It also demands that the class derives directly from QObject.
void expectMethods(const QMetaObject* meta, const QList<Method>& expected)
{
    SCOPED_TRACE(meta->className());
    // Stops here on a different count, so the loop cannot run past the table. ASSERT leaves only
    // this helper; the calling test goes on with the next class.
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QMetaMethod method = meta->method(meta->methodOffset() + i);
        EXPECT_EQ(method.methodSignature(), QByteArray(expected[i].signature));
        EXPECT_EQ(method.methodType(), expected[i].type) << expected[i].signature;
        EXPECT_EQ(method.access(), expected[i].access) << expected[i].signature;
        EXPECT_EQ(method.parameterNames(), expected[i].names) << expected[i].signature;
    }
    // A count equal to the offset means that the class adds no properties of its own; the next
    // line does the same for enums.
    EXPECT_EQ(meta->propertyCount(), meta->propertyOffset());
    EXPECT_EQ(meta->enumeratorCount(), meta->enumeratorOffset());
    EXPECT_EQ(meta->superClass(), &QObject::staticMetaObject);
}

constexpr auto Signal = QMetaMethod::Signal;
constexpr auto Slot = QMetaMethod::Slot;
constexpr auto Public = QMetaMethod::Public;
constexpr auto Private = QMetaMethod::Private;

} // namespace

TEST(ServiceObjects, ClassNamesAnswerQobjectCast)
{
    Core_Docs docs;
    Core_WebToolsLoader loader;
    Core_Downloader downloader;
    Core_NetworkRequest request;
    DerivedRequest derived;
    // Held as plain QObject pointers, so each cast below has to be decided at run time from the
    // meta-object. The casts rely on this order.
    const QList<QObject*> objects { &docs, &loader, &downloader, &request, &derived };
    EXPECT_EQ(qobject_cast<Core_Docs*>(objects[0]), &docs);
    EXPECT_EQ(qobject_cast<Core_WebToolsLoader*>(objects[1]), &loader);
    EXPECT_EQ(qobject_cast<Core_Downloader*>(objects[2]), &downloader);
    EXPECT_EQ(qobject_cast<Core_NetworkRequest*>(objects[3]), &request);
    // A subclass instance still casts to its base, while the unrelated classes below give null.
    EXPECT_EQ(qobject_cast<Core_NetworkRequest*>(objects[4]), &derived);
    EXPECT_EQ(qobject_cast<Core_Downloader*>(objects[3]), nullptr);
    EXPECT_EQ(qobject_cast<Core_Docs*>(objects[1]), nullptr);
    for (const char* name :
        { "Core_Docs", "Core_WebToolsLoader", "Core_Downloader", "Core_NetworkRequest" }) {
        // className() names the object's own class, so the derived request does not match
        // "Core_NetworkRequest" here; qt_metacast, used below, also accepts the names of base
        // classes.
        const auto it = std::find_if(objects.begin(), objects.end(),
            [name](QObject* o) { return qstrcmp(o->metaObject()->className(), name) == 0; });
        ASSERT_NE(it, objects.end()) << name;
        EXPECT_NE((*it)->qt_metacast(name), nullptr) << name;
    }
    EXPECT_NE(derived.qt_metacast("Core_NetworkRequest"), nullptr);
}

TEST(ServiceObjects, MetaObjectTablesInDeclarationOrder)
{
    expectMethods(&Core_Docs::staticMetaObject, { { Slot, Public, "download_complete()", {} } });
    expectMethods(&Core_WebToolsLoader::staticMetaObject, { { Slot, Public, "download_complete()", {} } });
    expectMethods(&Core_Downloader::staticMetaObject,
        {
            { Signal, Public, "complete()", {} },
            { Slot, Private, "downloadProgress(qlonglong,qlonglong)", { "bytesReceived", "bytesTotal" } },
            { Slot, Private, "downloadHttpReadyRead()", {} },
            { Slot, Private, "downloadFinished()", {} },
            { Slot, Private, "downloadError(QNetworkReply::NetworkError)", { "code" } },
            { Slot, Private, "downloadSSLError(QList<QSslError>)", { "errors" } },
        });
    expectMethods(&Core_NetworkRequest::staticMetaObject,
        {
            { Signal, Public, "requestComplete(int)", { "statusCode" } },
            { Signal, Public, "requestError(QNetworkReply::NetworkError)", { "error" } },
            { Slot, Public, "readyRead()", {} },
            { Slot, Public, "downloadProgress(qlonglong,qlonglong)", { "bytesReceived", "bytesTotal" } },
            { Slot, Public, "finished()", {} },
            { Slot, Public, "errorOccurred(QNetworkReply::NetworkError)", { "error" } },
            { Slot, Public, "sslErrors(QList<QSslError>)", { "errors" } },
        });
}

TEST(ServiceObjects, NetworkTypesAreRegisteredForQueuedCalls)
{
    const QMetaObject& meta = Core_Downloader::staticMetaObject;
    for (const char* slot :
        { "downloadError(QNetworkReply::NetworkError)", "downloadSSLError(QList<QSslError>)" }) {
        // If the slot is not found, the index is -1 and method() returns an invalid method, whose
        // parameter type is invalid as well, so the check below fails without a crash.
        const QMetaMethod method = meta.method(meta.indexOfSlot(slot));
        // A queued call copies its arguments through their metatypes; without a valid one, Qt
        // cannot deliver the call.
        EXPECT_TRUE(method.parameterMetaType(0).isValid()) << slot;
    }
}

TEST(ServiceObjects, DownloadProgressByNameIsASlot)
{
    Core_Downloader downloader;
    ProgressSource source;
    const QMetaObject& meta = Core_Downloader::staticMetaObject;
    EXPECT_GE(meta.indexOfSlot("downloadProgress(qlonglong,qlonglong)"), 0);
    // A signal and a slot share one index space, so a negative result here shows that the name is
    // registered as a slot only.
    EXPECT_LT(meta.indexOfSignal("downloadProgress(qlonglong,qlonglong)"), 0);
    EXPECT_EQ(meta.indexOfSignal("complete()"), meta.methodOffset());
    // The string-based connect resolves at run time and returns an invalid connection on a
    // mismatch. It is written with qint64 and still finds the slot listed as qlonglong.
    EXPECT_TRUE(QObject::connect(
        &source, SIGNAL(progress(qint64, qint64)), &downloader, SLOT(downloadProgress(qint64, qint64))));
    // Both objects live in this thread, so the slot runs inside the emit.
    emit source.progress(5, 10); // reaches the slot without a reply to hand
}

#include "ServiceObjectsTest.moc"
