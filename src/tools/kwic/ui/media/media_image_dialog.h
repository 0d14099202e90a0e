// ImageMediaDialog: the KWIC tab's window for the image of a hit's document,
// shown at its own size in a scroll area under the file's display path. Each
// image replaces the former one; closing only hides the window. Interface
// thread.
#pragma once

#include "base/result.h"

#include <QDialog>

class QLabel;
class QScrollArea;

namespace lexmera {

class ImageMediaDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ImageMediaDialog(QWidget *parent = nullptr);

    QLabel *labelInfo;
    QScrollArea *scrollArea;
    QLabel *labelImage;

    // Shows the image file IMAGE_PATH under TITLE (the file's name when
    // empty). Fails with "Could not load image: {path}" when the file cannot
    // be read as an image, leaving the former image, title and text.
    Status show_image(const QString &image_path, const QString &title = QString());
};

} // namespace lexmera
