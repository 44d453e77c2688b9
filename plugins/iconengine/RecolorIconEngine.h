#pragma once

#include "app/IconTheme.h"

#include <QIcon>
#include <QIconEngine>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <array>

// The engine behind every icon Qt builds from a file the plug-in claims. Per
// icon it keeps one source pixmap for each mode and state, recolours it to the
// current icon theme, derives the modes and states never added from a default
// pixmap, scales to the requested size and ratio and remembers its last result.
// The theme lives in the process, shared by all engines and read from
// properties the host sets on the application object; a new theme hash makes
// every icon recolour at its next request without being recreated.
class RecolorIconEngine : public QIconEngine
{
public:
    static constexpr const char* Key = "RecolorIconEnginePlugin";
    static constexpr const char* Version = "0.6.0.0";
    static constexpr int SlotCount = 8;
    static constexpr int MaxTolerance = 30;
    static constexpr int DefaultTolerance = 3;

    // Application properties besides the theme and its hash.
    static constexpr const char* PropertyDebug = "kxIconTheme/DebugEnabled";
    static constexpr const char* PropertyMetrics = "kxIconTheme/MetricsEnabled";
    static constexpr const char* PropertyIgnoreTransparent = "kxIconTheme/IgnoreTransparent";
    static constexpr const char* PropertyToleranceRed = "kxIconTheme/ColorMatchToleranceRed";
    static constexpr const char* PropertyToleranceGreen = "kxIconTheme/ColorMatchToleranceGreen";
    static constexpr const char* PropertyToleranceBlue = "kxIconTheme/ColorMatchToleranceBlue";

    RecolorIconEngine();
    ~RecolorIconEngine() override;

    // QIconEngine
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override;
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine* clone() const override;
    bool read(QDataStream& in) override;
    bool write(QDataStream& out) const override;
    bool isNull() override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    void virtual_hook(int id, void* data) override;

    // False for the icons that keep their own colours.
    void setRecolorEnabled(bool enabled);

    // Recolouring (RecolorIconEngineRecolor.cpp): the source with every
    // reference colour replaced by the theme colour of the mode's group, or an
    // unchanged copy where there is nothing to change.
    QPixmap _recolorIcon(const QPixmap& source, QIcon::Mode mode, QIcon::State state);
    // The theme used when the host publishes none: the default theme, or dark
    // colours when the application palette's window is dark.
    static IconTheme _generateBaseTheme();
    // The window luminance (0.3 red + 0.6 green + 0.1 blue, channels 0 to 1)
    // of a dark palette: 0.51 and below.
    static bool isDarkLuminance(float luminance);

    // The process-wide state (RecolorIconEngineState.cpp): refreshed from the
    // application properties whenever the published theme hash changes.
    static void _propertyInit(bool nested);
    // Clamped to 0..MaxTolerance and published under their own names.
    static void setColorMatchTolerances(int red, int green, int blue);
    static bool isDebugEnabled();

private:
    struct SharedState
    {
        bool initialised = false;
        bool debug = false;
        bool metrics = false;
        bool ignoreTransparent = true;
        int tolerance[3] = { 0, 0, 0 };
        IconTheme theme;
        bool themePresent = false;
        quint64 themeHash = 0;
        bool versionLogged = false;
        qint64 recolorNanoseconds = 0;
        qint64 recolorCount = 0;
        qint64 resizeNanoseconds = 0;
        qint64 resizeCount = 0;
    };
    static SharedState& shared();
    static quint64 currentThemeHash();

    RecolorIconEngine(const RecolorIconEngine& other) = default;

    static int slotIndex(int mode, int state) { return mode + 4 * state; }

    bool m_hasPixmap = false;
    QPixmap m_defaultPixmap;
    int m_defaultMode = QIcon::Selected;
    int m_defaultState = QIcon::Off;
    bool m_recolorEnabled = true;
    QPixmap m_cachedPixmap;
    int m_cachedMode = -1;
    int m_cachedState = -1;
    QSize m_cachedSize;
    qreal m_cachedScale = -1.0; // matches no request
    quint64 m_cachedThemeHash = 3;
    std::array<QPixmap, SlotCount> m_recolored;
    std::array<QPixmap, SlotCount> m_sources;
    std::array<bool, SlotCount> m_slotValid {};
    std::array<QString, SlotCount> m_fileNames;
    std::array<quint64, SlotCount> m_slotThemeHash {};
    std::array<bool, SlotCount> m_slotGenerated { true, true, true, true, true, true, true, true };
};
