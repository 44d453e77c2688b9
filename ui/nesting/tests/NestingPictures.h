#pragma once

#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

// The widget as it looks, written to QM_SCREENSHOT_DIR when that is set
// (for a look at the forms under a real display).
inline void SavePicture(QWidget* widget, const char* name)
{
    const QImage picture = widget->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
}
