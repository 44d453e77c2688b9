#include "app/InputGlyphRenderer.h"

#include "app/Core_Theme.h"
#include "app/ImageUtils.h"
#include "app/UiStyle.h"
#include "core/InputDevices.h"
#include "core/InterfaceVocabulary.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QPainter>

InputGlyphRenderer* TheInputGlyphRenderer = nullptr;

static void initInputDeviceResources()
{
    Q_INIT_RESOURCE(inputdevices);
}

namespace {

constexpr int MouseButtonFirst = 0x2000001;
constexpr int MouseButtonLast = 0x2000005;
constexpr int MouseScrollX = 0x2000006;
constexpr int MouseScrollY = 0x2000007;
constexpr int LastKeyCode = 0x1FFFFFF;

bool isMouseButton(int code)
{
    return code >= MouseButtonFirst && code <= MouseButtonLast;
}

QFont boldFont(QFont font, int pixels)
{
    font.setBold(true);
    font.setPixelSize(pixels);
    return font;
}

QString keyLabel(int key)
{
    if (const auto glyph = FindKeyGlyph(key)) return *glyph;
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

} // namespace

InputGlyphRenderer::InputGlyphRenderer(UiStyle* style, Core_Theme* theme)
    : m_theme(theme)
    , m_font(QGuiApplication::font())
{
    initInputDeviceResources();
    if (style && style->baseFontSize() >= 1.0f) m_font.setPixelSize(int(style->baseFontSize()));
}

bool InputGlyphRenderer::darkTheme() const
{
    return m_theme && m_theme->colorScheme() == Core_Theme::Dark;
}

QPixmap InputGlyphRenderer::themed(const QPixmap& picture) const
{
    return darkTheme() ? InvertPixmapLightness(picture) : picture;
}

QFont InputGlyphRenderer::labelFont(const QString& label) const
{
    const int pixels = label.size() > 8 ? 40 : label.size() > 2 ? 42 : 60;
    return boldFont(m_font, pixels);
}

void InputGlyphRenderer::loadCaps()
{
    static const QString* const paths[] = { &KeyCapSmallPicture, &KeyCapMediumPicture, &KeyCapLargePicture };
    // The label area of each picture.
    static const QRect faces[] = { QRect(QPoint(18, 27), QPoint(107, 109)),
        QRect(QPoint(18, 27), QPoint(206, 109)), QRect(QPoint(18, 27), QPoint(267, 109)) };
    for (int i = 0; i < 3; ++i) {
        m_caps[i].load(*paths[i]);
        m_capFaces[i] = faces[i];
    }
    m_capsLoaded = true;
}

QPixmap InputGlyphRenderer::renderKeyCap(const QString& label, const QString& glyphPath)
{
    if (!m_capsLoaded) loadCaps();
    QPixmap glyph;
    if (!glyphPath.isEmpty()) glyph = QPixmap(glyphPath).scaledToHeight(60, Qt::SmoothTransformation);
    const QFont font = labelFont(label);
    const QFontMetrics metrics(font);
    const int labelWidth = label.isEmpty() ? 0 : metrics.boundingRect(label).width();
    const int needed = glyph.width() + labelWidth + 10;
    int cap = 2;
    for (int i = 0; i < 3; ++i) {
        if (m_capFaces[i].width() > needed) {
            cap = i;
            break;
        }
    }
    if (m_caps[cap].isNull()) return QPixmap();

    QImage image = m_caps[cap].toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPoint centre = m_capFaces[cap].center();
    if (!glyph.isNull()) {
        QRect at(QPoint(0, 0), glyph.size());
        at.moveCenter(centre);
        if (!label.isEmpty()) at.moveLeft(centre.x() - needed / 2);
        painter.drawPixmap(at.topLeft(), glyph);
    }
    if (!label.isEmpty()) {
        QRect at = metrics.boundingRect(label);
        at.moveCenter(centre);
        int alignment = Qt::AlignCenter;
        if (!glyph.isNull()) {
            at.moveRight(centre.x() + needed / 2);
            alignment = Qt::AlignRight | Qt::AlignVCenter;
        }
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(at, alignment, label);
    }
    painter.end();
    return themed(QPixmap::fromImage(image));
}

void InputGlyphRenderer::cacheKey(int key)
{
    m_keyCache.insert(key, renderKeyCap(keyLabel(key), FindKeyIcon(key).value_or(QString())));
}

void InputGlyphRenderer::cacheKeyRange(int first, int last)
{
    for (int key = first; key <= last; ++key)
        cacheKey(key);
}

void InputGlyphRenderer::prerenderKeys()
{
    cacheKeyRange(32, 126);
    cacheKeyRange(0x1000000, 0x1000060);
    m_keysRendered = true;
}

void InputGlyphRenderer::loadMousePictures()
{
    m_mouseBase.load(MouseBasePicture);
    for (auto it = MouseOverlayPictures.constBegin(); it != MouseOverlayPictures.constEnd(); ++it) {
        QPixmap overlay;
        if (!it.value().isEmpty()) overlay.load(it.value());
        m_mouseOverlays.insert(it.key(), overlay);
    }
    m_mouseLoaded = true;
}

QPixmap InputGlyphRenderer::renderMouse(const QList<int>& codes)
{
    if (!m_mouseLoaded) loadMousePictures();
    if (codes.isEmpty()) return m_mouseBase;
    QImage image = m_mouseBase.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return QPixmap();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int code : codes) {
        if (code != MouseScrollY && (code < MouseButtonFirst || code > MouseButtonFirst + 2)) continue;
        const QPixmap overlay = m_mouseOverlays.value(code);
        if (!overlay.isNull()) painter.drawPixmap(image.rect(), overlay);
    }
    painter.end();
    return themed(QPixmap::fromImage(image));
}

QPixmap InputGlyphRenderer::renderCodes(const QList<int>& codes)
{
    QList<QPixmap> pictures;
    int inputs = 0; // keys and mouse inputs
    int buttons = 0; // mouse buttons, all shown on one mouse
    for (int code : codes) {
        QPixmap picture;
        if (code <= LastKeyCode) {
            if (!m_keysRendered) prerenderKeys();
            if (!m_keyCache.contains(code)) cacheKey(code);
            picture = m_keyCache.value(code);
        } else if (code == MouseScrollX || code == MouseScrollY) {
            picture = renderMouse({ code });
        } else if (isMouseButton(code)) {
            if (buttons == 0) picture = renderMouse(codes);
            ++buttons;
        } else {
            continue; // touch and game-pad inputs have no picture
        }
        ++inputs;
        if (picture.width() > 0 && picture.height() > 0) pictures << picture;
    }
    const int count = buttons > 0 ? inputs - buttons + 1 : inputs;
    if (count == 0) return QPixmap();
    int signs = count - 1;

    const QFont plusFont = boldFont(m_font, 60);
    const QRect plusBounds = QFontMetrics(plusFont).boundingRect(QStringLiteral("+"));
    const int plusWidth = plusBounds.width();
    int width = signs * plusWidth + 10 * (inputs + count);
    int height = 0;
    for (const QPixmap& picture : pictures) {
        width += picture.width();
        height = qMax(height, picture.height());
    }
    height += 20;

    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(plusFont);
    painter.setPen(m_theme ? m_theme->paletteColor(QPalette::Text, QPalette::Active) : QColor(Qt::black));
    int x = 10;
    for (const QPixmap& picture : pictures) {
        painter.drawPixmap(x, (height - picture.height()) / 2, picture);
        x += picture.width();
        if (signs > 0) {
            const QRect at(x + 10, (height - plusBounds.height()) / 2, plusWidth, plusBounds.height());
            painter.drawText(at, Qt::AlignCenter, QStringLiteral("+"));
            x += plusWidth + 20;
            --signs;
        }
    }
    painter.end();
    return QPixmap::fromImage(image);
}

QPixmap InputGlyphRenderer::renderInput(const QString& description)
{
    return renderCodes(ParseInputDescription(description, 15));
}
