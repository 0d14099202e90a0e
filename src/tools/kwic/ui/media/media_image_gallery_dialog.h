// ImageGalleryDialog: thumbnails of the images behind the KWIC hits of the
// page on screen, with a zoom slider; activating or double-clicking one
// reports its record (imageActivated), which the tab opens in the image
// viewer. Refilled at every page display; the zoom lasts as long as the
// window. Interface thread.
#pragma once

#include "tools/kwic/ui/kwic_media_lookup.h"

#include <QDialog>

#include <optional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QSlider;

namespace lexmera {

class ImageGalleryDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ImageGalleryDialog(QWidget *parent = nullptr);

    QLabel *labelSummary;
    QLabel *labelZoom;
    QSlider *sliderZoom; // 80..312, the thumbnail size in pixels
    QListWidget *listWidget;

    // Replaces the items by IMAGES, in order. An image that cannot be read
    // gets no item (the summary still counts it). The summary names
    // PAGE_IMAGE_COUNT hits, or the number of records when absent; without
    // records it names TOTAL_HITS when greater than 0.
    void set_images(const QVector<kwic::GalleryImage> &images, int total_hits = 0,
                    std::optional<int> page_image_count = std::nullopt);
    // Icons of SIZE x SIZE in cells of (SIZE + 40) x (SIZE + 60).
    void update_thumbnail_size(int size);

signals:
    void imageActivated(const lexmera::kwic::GalleryImage &image);

private:
    void _emit_item(QListWidgetItem *item);
};

} // namespace lexmera
