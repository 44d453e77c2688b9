/*
 * Restarts one timer on each Record so that the last font wins, then passes that font to the
 * replaceable markFontRecent hook.
 */
#include "mainwindow/design/RecentFontRecorder.h"

#include "ui/widgets/fonts/FontStandardItemModel.h"

#include <QTimer>
#include <QWidget>

RecentFontRecorder::RecentFontRecorder(QWidget* timerParent)
    : timer(new QTimer(timerParent))
{
    timer->setObjectName(QStringLiteral("recentFontTimer"));
    timer->setSingleShot(true);
}

void RecentFontRecorder::Record(const KXFont& font)
{
    recentFont = font;
    timer->start(3000);
}

void RecentFontRecorder::Fire()
{
    // Fire called directly, ahead of the timeout, also cancels the pending one.
    timer->stop();
    if (recentFont.name.isEmpty()) return;
    if (markFontRecent) markFontRecent(recentFont);
}

void RecentFontRecorder::MarkInSharedList(const KXFont& font)
{
    if (FontStandardItemModel* model = FontStandardItemModel::shared()) model->addRecentFont(font);
}
