#include "plugins/iconengine/RecolorIconEnginePlugin.h"

#include "plugins/iconengine/RecolorIconEngine.h"
#include "plugins/iconengine/RecolorIconEngineDebug.h"

QIconEngine* RecolorIconEnginePlugin::create(const QString& fileName)
{
    auto* engine = new RecolorIconEngine;
    // A null name is Qt reading an icon from a stream: the engine fills itself then.
    if (!fileName.isNull()) {
        engine->setRecolorEnabled(!QLatin1String(Excluded).contains(fileName));
        engine->addFile(fileName, QSize(), QIcon::Normal, QIcon::Off);
    }
    if (RecolorIconEngine::isDebugEnabled())
        recolorDebug() << "RecolorIconEngine created:" << '\t' << fileName;
    return engine;
}
