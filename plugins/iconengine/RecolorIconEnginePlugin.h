#pragma once

#include <QIconEnginePlugin>

// The factory Qt asks for an engine whenever an icon is made from a file with
// one of the plug-in's suffixes. The application's logos keep their colours.
class RecolorIconEnginePlugin : public QIconEnginePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QIconEngineFactoryInterface" FILE "recoloriconengine.json")
public:
    // Both logo paths one after the other: a file name found anywhere in it is
    // left as it is drawn.
    static constexpr const char* Excluded
        = ":/res/icons/quenmark-square-256.png:/res/icons/kestrix-square-256.png";

    QIconEngine* create(const QString& fileName = QString()) override;
};
