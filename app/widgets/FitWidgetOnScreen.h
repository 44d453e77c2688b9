#pragma once

class QWidget;

// Keeps a window inside the available area of its screen. A window whose
// frame already lies inside is left alone; otherwise, with shrink, a side
// longer than the area becomes the larger of the window's minimum and the
// smaller of the area less 40 pixels and its size hint, and the frame is
// centred in the area. Nothing happens without a widget or a screen, or when
// the available area or the widget's geometry is empty.
void FitWidgetOnScreen(QWidget* widget, bool shrink);
