#pragma once

#include <QPixmap>

// The pictures of the finder and send wizards, drawn here rather than shipped.
namespace WizardPictures {

// A soft backdrop for the wizards' background (shown by styles that use one).
QPixmap Backdrop(const QSize& size = QSize(400, 400));
// The send wizard's window icon and logo: a file travelling to another computer.
QPixmap SendLogo(int side);

} // namespace WizardPictures
