/*
 * Shows one of three shared pictures and keeps the tool tip in step with it. The first indicator
 * creates the pictures and the last one destroyed frees them, counted by liveIndicators. A message
 * or critical flag is only stored while the indicator is clear and appears with setShown(true).
 */
#include "controls/FieldWarning.h"

#include "app/Core_Theme.h"
#include "app/ImageUtils.h"
#include "app/PixelHelpers.h"
#include "controls/ControlsResources.h"
#include "core/AppContext.h"

#include <QPixmap>

#include <memory>

namespace {

struct SharedPixmaps
{
    QPixmap warning;
    QPixmap critical;
    QPixmap blank;
};

int liveIndicators = 0;
std::unique_ptr<SharedPixmaps> shared;

std::unique_ptr<SharedPixmaps> makePixmaps(double ratio)
{
    InitControlsResources();
    auto pixmaps = std::make_unique<SharedPixmaps>();
    const QSize target = toDeviceSize(QSize(16, 16), ratio);
    auto load = [&](const char* path) {
        QPixmap picture = QPixmap(QString::fromLatin1(path))
                              .scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Marking the ratio keeps the layout size independent of the pixels: a picture 32 pixels
        // wide at ratio 2 takes up 16.
        picture.setDevicePixelRatio(ratio);
        return picture;
    };
    pixmaps->warning = load(":/res/icons/icoAlertWarning-Black64.png");
    pixmaps->critical = load(":/res/icons/icoAlertCritical64.png");
    // The red disc would drown in a dark window; its lightness is turned around there.
    if (theApp.theme && theApp.theme->colorScheme() == Core_Theme::Dark)
        pixmaps->critical = InvertPixmapLightness(pixmaps->critical);
    // Transparent but of full size, so a clear indicator keeps its room and the form does not
    // shift when an icon appears.
    pixmaps->blank = QPixmap(16, 16);
    pixmaps->blank.fill(QColor(255, 255, 255, 0));
    return pixmaps;
}

} // namespace

FieldWarning::FieldWarning(QWidget* parent)
    : QLabel(parent)
{
    // The pixel ratio of this indicator and the theme in force now settle the pictures for all
    // that join later.
    if (liveIndicators++ == 0 || !shared) shared = makePixmaps(devicePixelRatioF());
    setPixmap(shared->blank);
    setToolTip(QString());
    m_state = Clear;
}

FieldWarning::~FieldWarning()
{
    if (--liveIndicators == 0) shared.reset();
}

bool FieldWarning::sharedPixmapsExist()
{
    return shared != nullptr;
}

void FieldWarning::setMessage(const QString& text)
{
    m_message = text;
    if (m_state == Shown) setToolTip(m_message);
}

void FieldWarning::setCritical(bool critical)
{
    m_critical = critical;
}

void FieldWarning::setShown(bool show)
{
    // Showing is repeated even when already shown, since that is how a changed critical flag
    // reaches the picture; clearing twice is skipped.
    if (show) {
        setPixmap(m_critical ? shared->critical : shared->warning);
        setToolTip(m_message);
        m_state = Shown;
    } else if (m_state != Clear) {
        setPixmap(shared->blank);
        setToolTip(QString());
        m_state = Clear;
    }
}
