#pragma once

#include <QWidget>

// The panel over the design view while a vendor bundle is edited: what the
// mode is, which bundle, and its three commands. It follows the covered
// widget's geometry and keeps that widget disabled.
class VendorEditOverlay : public QWidget
{
    Q_OBJECT
public:
    // Made a child of the covered widget's parent, which deletes it; shown at once.
    explicit VendorEditOverlay(QWidget* covered);
    ~VendorEditOverlay() override;

    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void Follow();

    QWidget* covered;
};
