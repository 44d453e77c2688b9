#pragma once

#include "core/Alignment.h"

#include <QFrame>

#include <memory>

class QRadioButton;
namespace Ui {
class OriginWidget;
}

// The 3 x 3 anchor chooser of the selection's position fields: each radio
// button names one of the nine anchor points of a rectangle (see
// Rect2::AnchorPoint). A click reports its anchor even when the button was
// checked already, so that the owner can re-apply the same anchor; setting
// the anchor from code never reports.
class OriginWidget : public QFrame
{
    Q_OBJECT

public:
    explicit OriginWidget(QWidget* parent = nullptr);
    ~OriginWidget() override;

    void alignment(ALIGN_H& horizontal, ALIGN_V& vertical) const;
    // A value outside 0..2 is kept but checks no button.
    void setAlignment(ALIGN_H horizontal, ALIGN_V vertical);
    // For a toolbar: no group-box title and no frame, also after retranslate.
    void hideTitle();
    void retranslate();

signals:
    void originChanged(ALIGN_H AlignH, ALIGN_V AlignV);

public slots:
    void on_rb_UL_clicked();
    void on_rb_UM_clicked();
    void on_rb_UR_clicked();
    void on_rb_ML_clicked();
    void on_rb_MM_clicked();
    void on_rb_MR_clicked();
    void on_rb_BL_clicked();
    void on_rb_BM_clicked();
    void on_rb_BR_clicked();

private:
    void picked(int horizontal, int vertical);
    QRadioButton* buttonAt(int horizontal, int vertical) const;
    void applyHiddenTitle();

    std::unique_ptr<Ui::OriginWidget> ui;
    ALIGN_H m_horizontal = ALIGN_LEFT;
    ALIGN_V m_vertical = ALIGN_BOTTOM;
    bool m_titleHidden = false;
};
