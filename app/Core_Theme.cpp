/*
 * Loads a colour theme from JSON, holds it as a palette, icon colours and workspace colours, and
 * installs it in the application. Both constructors set defaults first and then load a file or a
 * built-in resource through the same parser. The parser collects the three colour sections in
 * locals and copies them to the members once all are read, so a failed load keeps the earlier
 * colours. The hash is cached until a load succeeds or the name is set. The name tables map
 * indices to JSON keys, so their order must match the enums.
 */
#include "app/Core_Theme.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QStyleHints>
#include <QtDebug>

static void initThemeResources()
{
    // The themes live in the resources of a static library; make sure they are linked in.
    static const bool done = [] {
        // This macro cannot be used inside a namespace, so the function stands outside the
        // anonymous one below. The local static runs it once.
        Q_INIT_RESOURCE(themes);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// sanitizeName drops every character not listed here, among them path separators, colons and
// accented letters.
const QString AllowedNameChars
    = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.() ");

// Text that names no colour also gives an invalid QColor and no error, so a bad colour value alone
// does not fail a load.
QColor parseColor(const QJsonValue& v)
{
    // A value that is not a string counts as the empty string: an invalid colour.
    return QColor::fromString(v.isString() ? v.toString() : QString());
}

QDebug diag(int tabs)
{
    QDebug d = qDebug();
    // The tabs are written without quotes or spaces; the line after this restores both for the
    // values the caller streams.
    if (tabs > 0) d.noquote().nospace() << QString(tabs, QLatin1Char('\t'));
    d.space().quote();
    return d;
}

const char* parseErrorName(QJsonParseError::ParseError e)
{
    // In the order of QJsonParseError::ParseError, less one for NoError: code 5, an illegal value,
    // picks entry 4. Codes outside 1 to 14 give an empty text.
    static const char* const names[] = { " - Unterminated Object", " - Missing Name Separator",
        " - Unterminated Array", " - Missing Value Separator", " - Illegal Value", " - Termination By Number",
        " - Illegal Number", " - Illegal Escape Sequence", " - Illegal UTF8 String", " - Unterminated String",
        " - Missing Object", " - Deep Nesting", " - Document Too Large", " - Garbage At End" };
    const int i = int(e);
    return i >= 1 && i <= 14 ? names[i - 1] : "";
}

} // namespace

const QStringList& Core_Theme::paletteGroupNames()
{
    // In the order of QPalette::ColorGroup, because readPalette and computeHash cast the index to
    // that enum.
    static const QStringList names { QStringLiteral("Active"), QStringLiteral("Disabled"),
        QStringLiteral("Inactive") };
    return names;
}

const QStringList& Core_Theme::paletteRoleNames()
{
    // In the order of QPalette::ColorRole. NoRole has position 17 there, so taking it out would
    // shift the tool tip and placeholder colours by one.
    static const QStringList names {
        "WindowText",
        "Button",
        "Light",
        "Midlight",
        "Dark",
        "Mid",
        "Text",
        "BrightText",
        "ButtonText",
        "Base",
        "Window",
        "Shadow",
        "Highlight",
        "HighlightedText",
        "Link",
        "LinkVisited",
        "AlternateBase",
        "NoRole",
        "ToolTipBase",
        "ToolTipText",
        "PlaceholderText",
    };
    return names;
}

const QStringList& Core_Theme::colorRoleNames()
{
    // A name's position is its index in m_colors. readWorkspace demands each role it counts, so a
    // theme file written before a role was added no longer loads.
    static const QStringList names { "WorkspaceBackground", "WorkspaceForeground", "GridMinor", "GridMajor",
        "DrawLine", "DrawFill", "SelectLine", "SelectFill", "SelectExcLine", "SelectExcFill", "SelectIncLine",
        "SelectIncFill", "SelectedNodeLine", "SelectedNodeFill", "SelectedNodeSmoothLine",
        "SelectedNodeSmoothFill", "SelectedPrimLine", "SelectedPrimFill", "HandleLine", "HandleFill",
        "HandleRotateLine", "HandleRotateFill", "HandleBezierLine", "HandleBezierFill", "DragNodeLine",
        "DragNodeFill", "DragConstrainXLine", "DragConstrainXFill", "DragConstrainYLine",
        "DragConstrainYFill", "MeasurePrimLine", "MeasureSelectedLine", "IntersectAddLine",
        "IntersectAddFill", "IntersectSubLine", "IntersectSubFill", "Tabs", "TabsError", "InfoLine",
        "InfoFill", "QuestionLine", "QuestionFill", "WarningLine", "WarningFill", "CriticalLine",
        "CriticalFill", "SuccessLine", "SuccessFill", "PreviewBackground", "PreviewCursor",
        "PreviewWorkpiece", "PreviewMove", "PreviewCut", "PreviewShapes", "PreviewProps",
        "PreviewRetractRapid", "PreviewRetractFeed", "PreviewPlungeRapid", "PreviewPlungeFeed",
        "PreviewBacklash", "PreviewBacklashLow", "PreviewBacklashHigh", "ImageTraceBackground",
        "ImageTraceLine", "BrandColorBase", "BrandColorHigh", "BrandColorLow", "GCodeSyntaxBackground",
        "GCodeSyntaxText", "GCodeSyntaxComment", "GCodeSyntaxG", "GCodeSyntaxG1", "GCodeSyntaxM",
        "GCodeSyntaxFS", "GCodeSyntaxT", "GCodeSyntaxX", "GCodeSyntaxY", "GCodeSyntaxZ", "GCodeSyntaxA",
        "GCodeSyntaxB", "GCodeSyntaxC", "GCodeSyntaxU", "GCodeSyntaxV", "GCodeSyntaxW", "GCodeSyntaxL",
        "GCodeSyntaxP", "GCodeSyntaxDOLLAR", "GCodeSyntaxESC" };
    return names;
}

const QStringList& Core_Theme::iconRoleNames()
{
    static const QStringList names { "Base", "Foreground", "Highlight", "Info", "Question", "Warning",
        "Critical", "Success" };
    return names;
}

const QStringList& Core_Theme::iconModeNames()
{
    static const QStringList names { "Normal", "Disabled", "Active", "Selected" };
    return names;
}

static int systemScheme()
{
    // 0 unknown, 1 light, 2 dark.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (qGuiApp) {
        switch (QGuiApplication::styleHints()->colorScheme()) {
        case Qt::ColorScheme::Light:
            return 1;
        case Qt::ColorScheme::Dark:
            return 2;
        default:
            return 0;
        }
    }
    // Without an application object, as for a theme made before main(), the scheme is unknown and
    // the default constructor loads the light theme.
    return 0;
#else
    // Before Qt reported the scheme, the platform palette tells it: light text
    // on a dark window is a dark scheme.
    if (!qGuiApp) return 0;
    const QPalette p = QGuiApplication::palette();
    const int window = p.color(QPalette::Window).lightness();
    const int text = p.color(QPalette::WindowText).lightness();
    // Window 240 with text 20 gives 1 and window 30 with text 220 gives 2; equal values decide
    // nothing.
    if (window == text) return 0;
    return window > text ? 1 : 2;
#endif
}

bool Core_Theme::systemSchemeIsDark()
{
    return systemScheme() == 2;
}
// Not the opposite of systemSchemeIsDark(): with an unknown scheme both return false.
bool Core_Theme::systemSchemeIsLight()
{
    return systemScheme() == 1;
}

Core_Theme::Core_Theme()
{
    // Comes first so that the colours have starting values even if no theme can be loaded.
    setDefaults();
    loadBuiltIn(systemSchemeIsDark());
}

Core_Theme::Core_Theme(const QString& path)
{
    setDefaults();
    // A missing, unreadable or incomplete file falls back to the light theme, whatever the system
    // scheme is.
    if (!loadFromFile(path)) loadBuiltIn(false);
}

void Core_Theme::setDefaults()
{
    // The resources must be registered before loadBuiltIn looks for a theme in them.
    initThemeResources();
    // The G-code syntax roles come last in the list, so one comparison splits them off: they start
    // as invalid colours, the roles before them as black.
    for (int i = 0; i < ThemeColorRoleCount; ++i)
        m_colors[i] = i < GCodeSyntaxBackground ? QColor(Qt::black) : QColor();
    m_colors[WorkspaceBackground] = QColor(0xBD, 0xC3, 0xC7);
    for (int i = 0; i < LayerCount; ++i) {
        m_layerColors[i] = QColor(Qt::black);
        m_layerTextColors[i] = QColor(Qt::white);
    }
}

bool Core_Theme::loadBuiltIn(bool dark)
{
    return loadFromFile(QLatin1String(dark ? DarkResource : LightResource));
}

bool Core_Theme::loadFromFile(const QString& path)
{
    // Resource paths pass this check like ordinary files, so built-in themes and theme files share
    // one way in.
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return _deserializeTheme(file.readAll());
}

bool Core_Theme::_deserializeTheme(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        if (m_diagnostics) {
            diag(1) << "Core_Theme::_deserializeTheme.Json Parse Error";
            diag(3) << parseErrorName(error.error);
        }
        return false;
    }
    // A document whose top level is an array gives an empty object here and so fails at the
    // Version check.
    const QJsonObject o = doc.object();
    // Returns true when the key is absent, so each use below stops the load at the first gap. It
    // tests presence alone: a value of the wrong type passes and takes a default, such as false
    // for a ReadOnly given as text.
    auto missing = [&](const char* key, const char* message) {
        if (o.contains(QLatin1String(key))) return false;
        if (m_diagnostics) diag(1) << message;
        return true;
    };

    if (missing("Version", "Core_Theme::_deserializeTheme.Version Number Incorrect")) return false;
    const QJsonValue version = o.value(QLatin1String("Version"));
    // Fractions are cut off, so 2.7 becomes 2, and a value that is not a number counts as 0. No
    // version is turned away for its value.
    m_version = version.isDouble() ? qint32(version.toDouble()) : 0;
    if (missing("Name", "Core_Theme::_deserializeTheme.Missing Name")) return false;
    m_name = o.value(QLatin1String("Name")).toString();
    if (m_diagnostics) diag(1) << "Core_Theme::_deserializeTheme. Name = " << m_name;
    if (missing("Description", "Core_Theme::_deserializeTheme.Missing description")) return false;
    m_description = o.value(QLatin1String("Description")).toString();
    if (missing("ReadOnly", "Core_Theme::_deserializeTheme.Read Only Flag Missing")) return false;
    m_readOnly = o.value(QLatin1String("ReadOnly")).toBool();
    if (missing("ColorScheme", "Core_Theme::_deserializeTheme.Color Scheme Flag Missing")) return false;
    // Needs the exact text "light"; another spelling, or a value that is not a string, counts as
    // dark.
    m_colorScheme = o.value(QLatin1String("ColorScheme")).toString() == QLatin1String("light") ? Light : Dark;
    // The one optional top-level key. It is reset first so that a second load does not keep the
    // flag of the theme before.
    m_flat = false;
    if (o.contains(QLatin1String("FlatStyle"))) m_flat = o.value(QLatin1String("FlatStyle")).toBool();

    if (missing("Palette", "Core_Theme::_deserializeTheme.Palette Missing")) return false;
    QPalette palette;
    if (!readPalette(palette, o.value(QLatin1String("Palette")).toObject())) {
        if (m_diagnostics) diag(1) << "Core_Theme::_deserializeTheme.Palette Deserialization Error";
        return false;
    }

    if (missing("IconTheme", "Core_Theme::_deserializeTheme.Icon Theme Missing")) return false;
    IconTheme icons;
    const QJsonObject iconObject = o.value(QLatin1String("IconTheme")).toObject();
    for (int role = 0; role < IconTheme::RoleCount; ++role) {
        if (!readIconRole(icons, role, iconObject)) {
            if (m_diagnostics) diag(1) << "Core_Theme::_deserializeTheme.Icon Theme Deserialization Error";
            return false;
        }
    }

    if (missing("Workspace", "Core_Theme::_deserializeTheme.Workspace Theme Missing")) return false;
    QColor colors[ThemeColorRoleCount];
    QColor layers[LayerCount];
    QColor layerTexts[LayerCount];
    if (!readWorkspace(colors, layers, layerTexts, o.value(QLatin1String("Workspace")).toObject())) {
        if (m_diagnostics) diag(1) << "Core_Theme::_deserializeTheme.Workspace Deserialisation Error";
        return false;
    }

    // All sections are read, so the members can change now. The cached hash covers these colours
    // and is dropped, and m_applied is cleared because the application keeps its present palette
    // until apply() runs.
    m_hashValid = false;
    m_palette = palette;
    m_iconTheme = icons;
    setWorkspaceColors(colors, layers, layerTexts);
    m_applied = false;
    if (m_diagnostics) {
        diag(1) << QDateTime::currentMSecsSinceEpoch()
                << "Core_Theme::_deserializeTheme.Theme Setting IconTheme";
        diag(0) << "Core_Theme::_deserializeTheme.Theme Deserialize success";
    }
    return true;
}

bool Core_Theme::readPalette(QPalette& palette, const QJsonObject& object) const
{
    for (int role = 0; role < PaletteRoleCount; ++role) {
        const QString& roleName = paletteRoleNames().at(role);
        if (!object.contains(roleName)) return false;
        // A role that is not an object becomes an empty one and fails at its first group. One
        // missing role or group rejects the whole palette, so a theme cannot leave gaps to be
        // filled from elsewhere.
        const QJsonObject groups = object.value(roleName).toObject();
        for (int group = 0; group < PaletteGroupCount; ++group) {
            const QString& groupName = paletteGroupNames().at(group);
            if (!groups.contains(groupName)) return false;
            palette.setBrush(QPalette::ColorGroup(group), QPalette::ColorRole(role),
                QBrush(parseColor(groups.value(groupName))));
        }
    }
    return true;
}

bool Core_Theme::readIconRole(IconTheme& icons, int role, const QJsonObject& object) const
{
    const QString& roleName = iconRoleNames().at(role);
    if (!object.contains(roleName)) {
        if (m_diagnostics) diag(3) << " - Missing IconTheme role name - " << roleName;
        return false;
    }
    const QJsonObject modes = object.value(roleName).toObject();
    for (int mode = 0; mode < IconTheme::ModeCount; ++mode) {
        const QString& modeName = iconModeNames().at(mode);
        if (!modes.contains(modeName)) {
            if (m_diagnostics) diag(4) << " - Failed to set Icon Group - " << modeName;
            // A missing mode is tolerated, unlike a missing role: the colour stays as the new
            // IconTheme had it.
            continue;
        }
        if (m_diagnostics) diag(0) << "Created Col from - " << modes.value(modeName).toString();
        icons.setColor(role, mode, parseColor(modes.value(modeName)));
    }
    return true;
}

bool Core_Theme::readWorkspace(
    QColor* colors, QColor* layers, QColor* layerTexts, const QJsonObject& object) const
{
    for (int role = 0; role < ThemeColorRoleCount; ++role) {
        const QString& roleName = colorRoleNames().at(role);
        if (!object.contains(roleName)) {
            if (m_diagnostics)
                diag(0) << "Workspace Role Not Found:"
                        << "\t" << roleName;
            return false;
        }
        colors[role] = parseColor(object.value(roleName));
    }
    // Reads one list of layer colours. The size must be exactly LayerCount, since a shorter list
    // would leave invalid colours for the last layers. A value that is not an array counts as an
    // empty list and fails the same test.
    auto readLayers = [&](const char* key, QColor* out, const char* notFound, const char* mismatch) {
        if (!object.contains(QLatin1String(key))) {
            if (m_diagnostics) diag(0) << notFound;
            return false;
        }
        const QJsonArray list = object.value(QLatin1String(key)).toArray();
        if (list.size() != LayerCount) {
            if (m_diagnostics)
                diag(0) << mismatch << "\t"
                        << "Expected:  " << LayerCount << "Found:  " << list.size();
            return false;
        }
        for (int i = 0; i < LayerCount; ++i)
            out[i] = parseColor(list.at(i));
        return true;
    };
    // The second list is not tried once the first has failed, so at most one of the two is
    // reported.
    return readLayers("LayerColors", layers, "Workspace Layers not found:", "Workspace Layer count mismatch:")
        && readLayers("LayerTextColors", layerTexts,
            "Workspace Layer Text not found:", "Workspace Layer Text count mismatch:");
}

// The arrays must have the full lengths, which are not checked here. The hash is left alone, so
// the caller has to clear m_hashValid, as _deserializeTheme does.
void Core_Theme::setWorkspaceColors(const QColor* colors, const QColor* layers, const QColor* layerTexts)
{
    std::copy(colors, colors + ThemeColorRoleCount, m_colors);
    std::copy(layers, layers + LayerCount, m_layerColors);
    std::copy(layerTexts, layerTexts + LayerCount, m_layerTextColors);
}

// Feeds name, version, scheme and colours into one byte string in a fixed order; another order or
// an added field would change the hash of every theme. Description, read-only flag and flat style
// are left out, so themes that differ in these alone have the same hash.
qint64 Core_Theme::computeHash()
{
    if (m_diagnostics) diag(0) << "Generating Hash";
    QByteArray data = m_name.toUtf8();
    // Writes the lowest byte first by shifting, so the result does not depend on the machine's
    // byte order: 258 becomes 02 01 00 00.
    auto appendInt = [&data](qint32 v) {
        for (int i = 0; i < 4; ++i)
            data.append(char((quint32(v) >> (8 * i)) & 0xFF));
    };
    appendInt(m_version);
    appendInt(m_colorScheme);
    if (m_diagnostics) diag(0) << " - Theme Info Added";
    for (int i = 0; i < LayerCount; ++i) {
        IconTheme::appendArgb(data, m_layerColors[i]);
        IconTheme::appendArgb(data, m_layerTextColors[i]);
    }
    if (m_diagnostics) diag(0) << " - Theme Layers Added";
    for (int i = 0; i < ThemeColorRoleCount; ++i)
        IconTheme::appendArgb(data, m_colors[i]);
    if (m_diagnostics) diag(0) << " - Theme Layers Added";
    for (int role = 0; role < IconTheme::RoleCount; ++role)
        for (int mode = 0; mode < IconTheme::ModeCount; ++mode)
            IconTheme::appendArgb(data, m_iconTheme.color(role, mode));
    if (m_diagnostics) diag(0) << " - Theme Icons Added";
    for (int role = 0; role < PaletteRoleCount; ++role)
        for (int group = 0; group < PaletteGroupCount; ++group)
            IconTheme::appendArgb(
                data, m_palette.color(QPalette::ColorGroup(group), QPalette::ColorRole(role)));
    if (m_diagnostics) diag(0) << " - Theme QPalette Added";
    // The 16-byte digest is folded into the 64 bits of m_hash, so equal themes give equal values,
    // though equal values do not strictly prove equal themes.
    m_hash = IconTheme::foldDigest(QCryptographicHash::hash(data, QCryptographicHash::Md5));
    m_hashValid = true;
    return m_hash;
}

qint64 Core_Theme::hash()
{
    // Computed on first use and again only after a load or a new name has cleared the flag.
    return m_hashValid ? m_hash : computeHash();
}

void Core_Theme::apply()
{
    // Runs even when a cached hash is valid, so the stored value matches the members installed
    // below.
    computeHash();
    QGuiApplication::setPalette(m_palette);
    IconTheme::publish(m_iconTheme);
    applyIconTheme(m_palette);
    m_applied = true;
}

void Core_Theme::applyIconTheme(const QPalette& palette)
{
    // Platforms without a desktop theme of their own (offscreen, some embedded ones)
    // search no system folder for icon themes.
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList system = QStandardPaths::locateAll(
        QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    // The paths are set again only if a folder was really new; folders already listed are skipped,
    // so repeated calls do not make the list grow.
    bool added = false;
    for (const QString& folder : system) {
        if (!paths.contains(folder)) {
            paths.append(folder);
            added = true;
        }
    }
    if (added) QIcon::setThemeSearchPaths(paths);
    // The program's own themes do not follow the desktop's, so neither do the theme icons:
    // a desktop theme drawn for a light window would vanish on a dark one.
    const QString icons = freedesktopThemeFor(palette);
    QIcon::setFallbackThemeName(icons);
    QIcon::setThemeName(icons);
}

QString Core_Theme::freedesktopThemeFor(const QPalette& palette)
{
    // Lightness runs from 0 to 255, so 128 is the middle: a window at 30 gives breeze-dark, one at
    // 240 gives breeze. The palette alone decides, not the theme's ColorScheme.
    const bool dark = palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
    return dark ? QStringLiteral("breeze-dark") : QStringLiteral("breeze");
}

// Cleans the name in place and returns whether it was already acceptable; an empty name is not.
// For "../My*Theme. " the filter leaves "..MyTheme. ", the trimming leaves "MyTheme", and the
// result is false.
bool Core_Theme::sanitizeName(QString& name)
{
    if (name.isEmpty()) return false;
    QString kept;
    for (const QChar c : name)
        if (AllowedNameChars.contains(c)) kept.append(c);
    // Matches what is cut from the two ends. Dots and spaces inside stay, so "v1.2 dark" passes
    // unchanged.
    auto trimmed = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('.'); };
    qsizetype first = 0;
    // The index type is signed, so when no character was kept this is -1 and both loops are
    // skipped.
    qsizetype last = kept.size() - 1;
    while (first <= last && trimmed(kept.at(first)))
        ++first;
    while (last >= first && trimmed(kept.at(last)))
        --last;
    // For "..." the first loop stops at first 3 with last 2, so nothing is left and the name
    // becomes empty.
    const QString cleaned = first <= last ? kept.mid(first, last - first + 1) : QString();
    const bool unchanged = cleaned == name;
    name = cleaned;
    return unchanged;
}

void Core_Theme::setName(const QString& name)
{
    QString cleaned = name;
    // The result is ignored because an altered name is still usable. Only a name with nothing left
    // is refused, and the old one then stays.
    sanitizeName(cleaned);
    if (cleaned.isEmpty()) return;
    m_name = cleaned;
    // The name is part of the hashed data, so the cached hash no longer fits.
    m_hashValid = false;
}
