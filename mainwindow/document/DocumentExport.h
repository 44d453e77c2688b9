#pragma once

#include <QCoreApplication>
#include <QString>

class BitmapShape;
class CutSetting;
class DocumentSessionHost;
class Layer;
class ModelShape;
class QImage;

// File > Export of the selection or the current page, pictures and the
// preferences file. Owned by the document session; what it shows goes
// through the session's host.
class DocumentExport
{
    Q_DECLARE_TR_FUNCTIONS(DocumentExport)

public:
    explicit DocumentExport(DocumentSessionHost& host);

    // The selected shapes, or the current page's when none is selected, in
    // the format the chosen filter or suffix names; a single bitmap may also
    // be written as a picture.
    void Export();

    // Writes a picture in the format its suffix names; asks for the path when empty.
    void SaveImageFile(const QImage& image, QString path);

    // The design view's camera picture, as the machine sees it, into a
    // picture file the user chooses; nothing without a picture.
    void SaveBackgroundCapture(const BitmapShape* capture);

    // The preferences, saved first, copied to a file the user chooses.
    void ExportPreferences();

    // A new bitmap of the model's depth map with the model's transform; null
    // when the model has none. Installed as the toolpath builder's hook.
    static BitmapShape* MakeDepthMapBitmap(
        ModelShape* model, Layer* layer, CutSetting* operation, bool attach);

private:
    DocumentSessionHost& host;
};
