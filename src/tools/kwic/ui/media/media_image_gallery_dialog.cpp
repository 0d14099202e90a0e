// The image gallery window.
#include "tools/kwic/ui/media/media_image_gallery_dialog.h"

#include "tools/kwic/ui/media/media_paths.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QVBoxLayout>

namespace lexmera {

namespace {

// Shared by the constructor's first summary and the empty case of set_images.
const QString kNoImages = QStringLiteral("No images on this page.");

} // namespace

ImageGalleryDialog::ImageGalleryDialog(QWidget *parent)
    : QDialog(parent), labelSummary(new QLabel(kNoImages, this)),
      labelZoom(new QLabel(QStringLiteral("Zoom"), this)),
      sliderZoom(new QSlider(Qt::Horizontal, this)), listWidget(new QListWidget(this))
{
    // Registers the record type with Qt's meta-type system, which queued connections of
    // imageActivated need.
    qRegisterMetaType<kwic::GalleryImage>();
    setWindowTitle(QStringLiteral("Image Gallery"));
    resize(1000, 700);
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    labelSummary->setObjectName(QStringLiteral("labelSummary"));
    labelSummary->setContentsMargins(10, 10, 10, 0);
    labelZoom->setObjectName(QStringLiteral("labelZoom"));
    sliderZoom->setObjectName(QStringLiteral("sliderZoom"));
    // The value is the thumbnail edge in pixels. One arrow step is 10 px and one page step is 20
    // px.
    sliderZoom->setRange(80, 312);
    sliderZoom->setSingleStep(10);
    sliderZoom->setPageStep(20);
    sliderZoom->setValue(140);
    row->addWidget(labelSummary);
    row->addStretch();
    row->addWidget(labelZoom);
    row->addWidget(sliderZoom);
    layout->addLayout(row);

    listWidget->setObjectName(QStringLiteral("listWidget"));
    listWidget->setViewMode(QListView::IconMode);
    listWidget->setResizeMode(QListView::Adjust);
    listWidget->setMovement(QListView::Static);
    listWidget->setSpacing(12);
    listWidget->setUniformItemSizes(false);
    listWidget->setWordWrap(true);
    listWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(listWidget, 1);

    // Applies the starting size of 140 before the slider is connected, giving 140x140 icons in
    // 180x200 cells.
    update_thumbnail_size(sliderZoom->value());
    connect(sliderZoom, &QSlider::valueChanged, this, &ImageGalleryDialog::update_thumbnail_size);
    connect(listWidget, &QListWidget::itemActivated, this, &ImageGalleryDialog::_emit_item);
    connect(listWidget, &QListWidget::itemDoubleClicked, this, &ImageGalleryDialog::_emit_item);
}

// For example, size 100 gives 100x100 icons in 140x160 cells; the extra room holds the wrapped
// title.
void ImageGalleryDialog::update_thumbnail_size(int size)
{
    listWidget->setIconSize(QSize(size, size));
    listWidget->setGridSize(QSize(size + 40, size + 60));
}

void ImageGalleryDialog::set_images(const QVector<kwic::GalleryImage> &images, int total_hits,
                                    std::optional<int> page_image_count)
{
    // Clears first, so an empty list also removes the former page's thumbnails.
    listWidget->clear();
    if (images.isEmpty()) {
        // With no records and total_hits 7, this reads "No images on this page. (7 KWIC hit(s) on
        // page)"; with 0 hits only the first sentence shows.
        labelSummary->setText(
            total_hits > 0
                ? QStringLiteral("%1 (%2 KWIC hit(s) on page)").arg(kNoImages).arg(total_hits)
                : kNoImages);
        return;
    }
    // images.size() counts every record, including ones that cannot be read later. Three records
    // from five hits give "3 unique image(s) shown from 5 KWIC hit(s) on this page."
    labelSummary->setText(
        QStringLiteral("%1 unique image(s) shown from %2 KWIC hit(s) on this page.")
            .arg(images.size())
            .arg(page_image_count.value_or(images.size())));
    // Read once, so every thumbnail of this fill is scaled to the zoom at fill time. A later zoom
    // change resizes the cells but does not read the files again.
    const QSize iconSize = listWidget->iconSize();
    for (const kwic::GalleryImage &record : images) {
        QImageReader reader(record.path);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        // An unreadable file is skipped without a message; the summary above already counted it.
        if (image.isNull())
            continue;
        // KeepAspectRatio fits the image inside the square icon, so a 400x200 image at size 140
        // becomes 140x70. Passing listWidget appends the item and makes the list its owner.
        auto *item =
            new QListWidgetItem(QIcon(QPixmap::fromImage(image.scaled(iconSize, Qt::KeepAspectRatio,
                                                                      Qt::SmoothTransformation))),
                                record.title, listWidget);
        item->setToolTip(format_display_path(record.path));
        // Stores the whole record on the item, so _emit_item can report it without a lookup.
        item->setData(Qt::UserRole, QVariant::fromValue(record));
    }
}

// Both itemActivated and itemDoubleClicked lead here.
void ImageGalleryDialog::_emit_item(QListWidgetItem *item)
{
    if (!item)
        return;
    const QVariant data = item->data(Qt::UserRole);
    // Guards against an item that carries no record; only set_images creates items, and each one
    // gets its record.
    if (data.canConvert<kwic::GalleryImage>())
        emit imageActivated(data.value<kwic::GalleryImage>());
}

} // namespace lexmera
