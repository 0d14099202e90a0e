// The image viewer window.
#include "tools/kwic/ui/media/media_image_dialog.h"

#include "tools/kwic/ui/media/media_paths.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lexmera {

// The scroll area takes over labelImage through setWidget, so the image label needs no parent of
// its own. The info label sits above it and shows "Loading image..." until the first image
// arrives.
ImageMediaDialog::ImageMediaDialog(QWidget *parent)
    : QDialog(parent), labelInfo(new QLabel(QStringLiteral("Loading image..."), this)),
      scrollArea(new QScrollArea(this)), labelImage(new QLabel)
{
    setWindowTitle(QStringLiteral("Image Viewer"));
    resize(960, 720);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    labelInfo->setObjectName(QStringLiteral("labelInfo"));
    labelInfo->setWordWrap(true);
    labelInfo->setContentsMargins(10, 10, 10, 10);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    scrollArea->setAlignment(Qt::AlignCenter);
    labelImage->setObjectName(QStringLiteral("labelImage"));
    labelImage->setAlignment(Qt::AlignCenter);
    scrollArea->setWidget(labelImage);
    layout->addWidget(labelInfo);
    // Stretch factor 1 gives the scroll area all spare height, so the info label keeps only the
    // height its wrapped text needs.
    layout->addWidget(scrollArea, 1);
}

Status ImageMediaDialog::show_image(const QString &image_path, const QString &title)
{
    QImageReader reader(image_path);
    // Applies the file's orientation metadata (such as EXIF rotation), so a photo shows upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // Returns before any widget changes, which is why a failed read keeps the former image, title
    // and text.
    if (image.isNull())
        return makeError(QStringLiteral("Could not load image: %1").arg(image_path));
    setWindowTitle(title.isEmpty() ? QFileInfo(image_path).fileName() : title);
    labelInfo->setText(format_display_path(image_path));
    labelImage->setPixmap(QPixmap::fromImage(image));
    return Status::success();
}

} // namespace lexmera
