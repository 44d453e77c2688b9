/*
 * Holds the settings shared through one static state and refreshes them from dynamic properties of
 * the application object. The published theme hash is the gate: once a refresh has run, the flags,
 * tolerances and theme are read again when that hash differs from the stored one. What was taken
 * is written back, so host and engine agree on the clamped tolerances, the theme and its hash.
 */
#include "plugins/iconengine/RecolorIconEngine.h"

#include "plugins/iconengine/RecolorIconEngineDebug.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QVariant>

#include <algorithm>

RecolorIconEngine::SharedState& RecolorIconEngine::shared()
{
    static SharedState state;
    return state;
}

quint64 RecolorIconEngine::currentThemeHash()
{
    return quint64(shared().theme.hash());
}

void RecolorIconEngine::_propertyInit(bool nested)
{
    const QMetaType themeType = QMetaType::fromType<IconTheme>();
    // Calling id() registers the type with Qt at run time. It comes before the return, so a nested
    // call or one without an application registers it too.
    themeType.id();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || nested) return;
    SharedState& state = shared();

    // While the hash stays, a refresh costs this one look-up.
    const QVariant hash = app->property(IconTheme::PropertyHash);
    // A missing hash leaves the gate as it is: the first call still reads everything, later ones
    // return early.
    if (hash.isValid()) {
        const quint64 published = hash.toULongLong();
        if (published != state.themeHash) {
            if (state.debug)
                recolorDebug() << "\tplugin icon engine - Icon Theme Hash Changed: From - " << state.themeHash
                               << "\tTo - " << published;
            state.initialised = false;
        }
    }
    if (state.initialised) return;

    const std::pair<const char*, bool*> flags[] = {
        { PropertyDebug, &state.debug },
        { PropertyMetrics, &state.metrics },
        { PropertyIgnoreTransparent, &state.ignoreTransparent },
    };
    // An absent property keeps the flag's previous value instead of restoring a default.
    for (const auto& [name, flag] : flags) {
        const QVariant value = app->property(name);
        if (value.isValid()) *flag = value.toBool();
    }

    int tolerances[3];
    const char* const toleranceNames[3]
        = { PropertyToleranceRed, PropertyToleranceGreen, PropertyToleranceBlue };
    for (int channel = 0; channel < 3; ++channel) {
        bool number = false;
        // toInt() reports failure for a missing property and for text such as "abc"; both give
        // DefaultTolerance.
        const int value = app->property(toleranceNames[channel]).toInt(&number);
        tolerances[channel] = number ? value : DefaultTolerance;
    }
    setColorMatchTolerances(tolerances[0], tolerances[1], tolerances[2]);

    // The host's theme arrives as its own copy of the type; a value of another
    // type is taken when Qt can convert it.
    const QVariant theme = app->property(IconTheme::PropertyTheme);
    if (theme.isValid()
        && (theme.metaType() == themeType || QMetaType::canConvert(theme.metaType(), themeType))) {
        IconTheme loaded;
        if (theme.metaType() == themeType)
            loaded = theme.value<IconTheme>();
        else
            QMetaType::convert(theme.metaType(), theme.constData(), themeType, &loaded);
        state.theme = loaded;
        state.themePresent = true;
        // The hash is computed from the theme as loaded, so the next comparison matches what is
        // written back below. If no theme loads, the stored hash stays and a differing published
        // one reopens the gate at each call.
        state.themeHash = currentThemeHash();
        app->setProperty(IconTheme::PropertyTheme, QVariant::fromValue(state.theme));
        app->setProperty(IconTheme::PropertyHash, QVariant::fromValue(qulonglong(state.themeHash)));
    }
    state.initialised = true;
}

// Writing the clamped values to the properties lets them survive the next refresh, which reads the
// tolerances from there.
void RecolorIconEngine::setColorMatchTolerances(int red, int green, int blue)
{
    SharedState& state = shared();
    state.tolerance[0] = std::clamp(red, 0, MaxTolerance);
    state.tolerance[1] = std::clamp(green, 0, MaxTolerance);
    state.tolerance[2] = std::clamp(blue, 0, MaxTolerance);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->setProperty(PropertyToleranceRed, QVariant(state.tolerance[0]));
        app->setProperty(PropertyToleranceGreen, QVariant(state.tolerance[1]));
        app->setProperty(PropertyToleranceBlue, QVariant(state.tolerance[2]));
    }
}

bool RecolorIconEngine::isDebugEnabled()
{
    // Refreshing first lets a newly published theme bring its debug flag along before the answer
    // is given.
    _propertyInit(false);
    return shared().debug;
}
