#pragma once

#include "shapes/text/KXFont.h"

#include <functional>

class QTimer;
class QWidget;

// The font of the latest text-property change, marked recently used once
// no other change has followed within 3 s: trying fonts out one after the
// other marks only the one kept.
class RecentFontRecorder
{
public:
    // The single-shot timer "recentFontTimer", a child of timerParent; its
    // timeout must reach Fire.
    explicit RecentFontRecorder(QWidget* timerParent);

    QTimer* Timer() const { return timer; }
    void Record(const KXFont& font);
    void Fire();

    // Marks a font recently used in the application's shared font list.
    static void MarkInSharedList(const KXFont& font);
    std::function<void(const KXFont& font)> markFontRecent = MarkInSharedList;

private:
    KXFont recentFont;
    QTimer* timer;
};
