#include "plugins/iconengine/RecolorIconEngine.h"

#include "plugins/iconengine/RecolorIconEngineDebug.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QPaintDevice>
#include <QPainter>

RecolorIconEngine::RecolorIconEngine()
{
    _propertyInit(false);
    SharedState& state = shared();
    if (!state.versionLogged) {
        state.versionLogged = true;
        recolorDebug().nospace() << "--------------- Icon Engine Plugin Version: " << Version;
    }
    if (state.debug) recolorDebug() << "plugin Icon Engine Init";
    if (!state.themePresent) {
        if (state.debug) recolorDebug() << "plugin Icon Engine - Generating Base Theme";
        state.theme = _generateBaseTheme();
        state.themePresent = true;
    }
}

RecolorIconEngine::~RecolorIconEngine() = default;

void RecolorIconEngine::setRecolorEnabled(bool enabled)
{
    m_recolorEnabled = enabled;
}

void RecolorIconEngine::addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state)
{
    if (shared().debug)
        recolorDebug() << "\tplugin icon engine - Add Pixmap:"
                       << "\tSize: " << pixmap.size() << "\tMode: " << mode << "\tState: " << state;
    if (pixmap.isNull()) {
        if (shared().debug) recolorDebug() << "plugin icon engine - add pixmap - no data";
        return;
    }
    _propertyInit(false);
    const quint64 hash = currentThemeHash();
    const int slot = slotIndex(mode, state);
    m_sources[slot] = pixmap;
    m_slotGenerated[slot] = false;
    m_recolored[slot] = _recolorIcon(pixmap, mode, state);
    m_slotValid[slot] = true;
    m_slotThemeHash[slot] = hash;
    m_fileNames[slot].clear();
    if (mode == m_cachedMode && state == m_cachedState) m_cachedThemeHash = 0;

    // The lowest slot added wins, and Normal/On always does: it is the icon's own look.
    const int defaultSlot = slotIndex(m_defaultMode, m_defaultState);
    if (!m_hasPixmap || slot < defaultSlot || slot == 0) {
        if (shared().debug) recolorDebug() << "\tplugin icon engine - Making Pixmap default for this icon";
        m_defaultPixmap = pixmap;
        m_hasPixmap = true;
        m_defaultMode = mode;
        m_defaultState = state;
    }
}

void RecolorIconEngine::addFile(
    const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    const bool debug = shared().debug;
    if (debug)
        recolorDebug() << "\tplugin icon engine - add file - " << fileName << "\tMode: " << mode
                       << "\tState: " << state;
    if (fileName.isEmpty()) {
        if (debug) recolorDebug() << "plugin icon engine - add file - no filename";
        return;
    }
    if (debug) {
        if (fileName.contains(QLatin1String("svg"), Qt::CaseInsensitive))
            recolorDebug() << "\tplugin icon engine - Loading SVG file: " << fileName;
        else
            recolorDebug() << "\tplugin icon engine - Loading PNG file: " << fileName;
    }
    // The reader finds the format from the suffix or, for dfr and dfv, from the content.
    QPixmap pixmap;
    pixmap.load(fileName, nullptr, Qt::AutoColor);
    addPixmap(pixmap, mode, state);
    m_fileNames[slotIndex(mode, state)] = fileName;
    if (debug) recolorDebug() << "plugin icon engine - add file finished";
}

QPixmap RecolorIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    QElapsedTimer timer;
    if (shared().metrics) timer.start();
    if (shared().debug) recolorDebug() << "\tplugin icon engine - Scaled Pixmap";
    if (!m_hasPixmap) {
        if (shared().debug) recolorDebug() << "\tplugin icon engine - Scaled Pixmap FAIL - no data";
        // A missing icon shows.
        QPixmap missing(size);
        missing.fill(Qt::red);
        return missing;
    }
    _propertyInit(false);
    const quint64 hash = currentThemeHash();
    if (size == m_cachedSize && mode == m_cachedMode && state == m_cachedState && scale == m_cachedScale
        && hash == m_cachedThemeHash) {
        if (shared().debug) recolorDebug() << "plugin Icon Engine - Returning Cached Icon";
        return m_cachedPixmap;
    }

    const int slot = slotIndex(mode, state);
    if (!m_slotValid[slot] || m_slotThemeHash[slot] != hash) {
        if (!m_slotGenerated[slot] || !m_sources[slot].isNull()) {
            if (shared().debug)
                recolorDebug() << "plugin Icon Engine - Recoloring from manually added"
                               << "\tIndex: " << slot << "\tMode: " << mode << "\tState: " << state;
            m_recolored[slot] = _recolorIcon(m_sources[slot], mode, state);
        } else {
            if (shared().debug)
                recolorDebug() << "plugin Icon Engine - Generating pixmap"
                               << "\tIndex: " << slot << "\tMode: " << mode << "\tState: " << state;
            // An icon with both states added keeps each state's own picture for
            // the modes derived from it.
            QPixmap base = m_defaultPixmap;
            const int normalOfState = slotIndex(QIcon::Normal, state);
            if (m_defaultState != state && m_slotValid[normalOfState] && !m_slotGenerated[normalOfState])
                base = m_sources[normalOfState];
            m_recolored[slot] = _recolorIcon(base, mode, state);
            m_slotGenerated[slot] = true;
        }
        m_slotValid[slot] = true;
        m_slotThemeHash[slot] = hash;
    }

    const QPixmap& recolored = m_recolored[slot];
    const QSize target(int(size.width() * scale), int(size.height() * scale));
    QPixmap result;
    if (recolored.size() == target) {
        result = recolored;
    } else {
        if (shared().debug)
            recolorDebug() << "plugin icon engine - Scaling: From:" << recolored.size() << "\tTo:" << target;
        QPixmap copy = recolored;
        copy.setDevicePixelRatio(scale);
        result = copy.scaled(recolored.size().scaled(target, Qt::KeepAspectRatio), Qt::KeepAspectRatio,
            Qt::SmoothTransformation);
    }
    m_cachedPixmap = result;
    m_cachedSize = size;
    m_cachedMode = mode;
    m_cachedState = state;
    m_cachedScale = scale;
    m_cachedThemeHash = hash;

    if (shared().metrics) {
        SharedState& totals = shared();
        totals.resizeNanoseconds += timer.nsecsElapsed();
        ++totals.resizeCount;
        if (totals.resizeCount % 8 == 0)
            recolorDebug() << "Avg resize:" << totals.resizeNanoseconds / (1000 * totals.resizeCount)
                           << "uSec x" << totals.resizeCount << "icons";
    }
    if (shared().debug)
        recolorDebug() << "plugin icon engine - return scaled pixmap - Size:\t" << size << "  Mode:\t" << mode
                       << "  State:\t" << state << "  Scale:\t" << scale;
    return m_cachedPixmap;
}

QPixmap RecolorIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    if (shared().debug)
        recolorDebug() << "plugin icon engine - get pixmap - Size:\t" << size << "  Mode:\t" << mode
                       << "  State:\t" << state;
    return scaledPixmap(size, mode, state, 1.0);
}

void RecolorIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    if (shared().debug) recolorDebug() << "plugin icon engine - Paint Attempt:";
    if (!painter) {
        if (shared().debug) recolorDebug() << "plugin icon engine - Painter is nullptr";
        return;
    }
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    if (shared().debug) recolorDebug() << "plugin icon engine - Scale for paint:" << ratio;
    QPixmap pixmap = scaledPixmap(rect.size(), mode, state, ratio);
    pixmap.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect, pixmap);
}

QSize RecolorIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    if (shared().debug) recolorDebug() << "\tplugin icon engine - Actual size requested";
    const int slot = slotIndex(mode, state);
    const QPixmap& pixmap = m_slotValid[slot] ? m_recolored[slot] : m_defaultPixmap;
    if (pixmap.isNull()) return size;
    if (pixmap.width() <= size.width() && pixmap.height() <= size.height()) return pixmap.size();
    return pixmap.size().scaled(size, Qt::KeepAspectRatio);
}

QString RecolorIconEngine::key() const
{
    return QLatin1String(Key);
}

QIconEngine* RecolorIconEngine::clone() const
{
    if (shared().debug) recolorDebug() << "cloning plugin icon engine";
    return new RecolorIconEngine(*this);
}

bool RecolorIconEngine::isNull()
{
    return !m_hasPixmap;
}

void RecolorIconEngine::virtual_hook(int id, void* data)
{
    if (id == QIconEngine::IsNullHook) *static_cast<bool*>(data) = isNull();
    QIconEngine::virtual_hook(id, data);
}

bool RecolorIconEngine::write(QDataStream& out) const
{
    if (shared().debug) recolorDebug() << "plugin icon engine writing to stream";
    if (!m_hasPixmap) return false;
    qint32 count = 0;
    for (int slot = 0; slot < SlotCount; ++slot)
        if (m_slotValid[slot] && !m_sources[slot].isNull()) ++count;
    if (count == 0) return false;
    out << count << m_recolorEnabled << qint32(m_defaultMode) << qint32(m_defaultState);
    for (int mode = QIcon::Normal; mode <= QIcon::Selected; ++mode) {
        for (int state : { int(QIcon::On), int(QIcon::Off) }) {
            const int slot = slotIndex(mode, state);
            if (!m_slotValid[slot] || m_sources[slot].isNull()) continue;
            out << qint32(mode) << qint32(state);
            // A file is named rather than copied: reading it back loads it afresh.
            if (!m_fileNames[slot].isEmpty())
                out << qint32(1) << m_fileNames[slot];
            else
                out << qint32(0) << m_sources[slot];
        }
    }
    return true;
}

bool RecolorIconEngine::read(QDataStream& in)
{
    if (shared().debug) recolorDebug() << "plugin icon engine reading from stream";
    qint32 count = 0;
    in >> count;
    if (count < 1 || count > SlotCount) return false;
    bool recolorEnabled = true;
    qint32 defaultMode = 0;
    qint32 defaultState = 0;
    in >> recolorEnabled >> defaultMode >> defaultState;
    m_recolorEnabled = recolorEnabled;
    for (qint32 entry = 0; entry < count; ++entry) {
        qint32 mode = 0;
        qint32 state = 0;
        qint32 kind = 0;
        in >> mode >> state >> kind;
        // Negative values would name no slot at all.
        if (kind < 0 || kind > 1 || mode < 0 || mode > 3 || state < 0 || state > 1) return false;
        if (kind == 0) {
            QPixmap pixmap;
            in >> pixmap;
            if (pixmap.isNull()) return false;
            addPixmap(pixmap, QIcon::Mode(mode), QIcon::State(state));
        } else {
            QString fileName;
            in >> fileName;
            if (fileName.isEmpty()) return false;
            addFile(fileName, QSize(), QIcon::Mode(mode), QIcon::State(state));
        }
    }
    return true;
}
