// The image viewer, the image gallery and the web-video segment window: the
// image shown and its load error, the gallery's zoom, summaries, unreadable
// images and chosen item, and the play addresses with the embedded view and
// the system browser, both replaced by recorders.
#include "kwic_media_fixtures.h"

#include "base/global.h"
#include "tools/kwic/ui/media/media_image_dialog.h"
#include "tools/kwic/ui/media/media_image_gallery_dialog.h"
#include "tools/kwic/ui/media/media_youtube_dialog.h"
#include "widgets/system_browser.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>

using namespace lexmera;
using namespace lexmera::kwic;

namespace {

// Records what the window's web view was asked to load.
class RecordingView : public SegmentWebView
{
public:
    // The widget is created as a child of the parent passed in, so it goes away with that parent;
    // the log is only pointed to and must outlive the view.
    explicit RecordingView(QWidget *parent, QStringList *log)
        : m_widget(new QWidget(parent)), m_log(log)
    {
    }
    QWidget *widget() override { return m_widget; }
    // Every address asked for is appended as text, so the tests can compare exact play addresses
    // and the "about:blank" load that closing the window sends.
    void load(const QUrl &url) override { *m_log << url.toString(); }

private:
    QWidget *m_widget;
    QStringList *m_log;
};

// Replaces the system-browser opener and the web view factory of YouTubeMediaDialog for as long as
// it lives. A test must construct it before the dialog so that the dialog's views are recorders,
// and destroy it after the dialog, which declaration order gives, so that `view` outlives every
// RecordingView writing into it.
class RecorderScope
{
public:
    RecorderScope()
    {
        // Records each address and returns true.
        setSystemBrowserOpener([this](const QString &a) {
            browser << a;
            return true;
        });
        // The factory captures this scope, so every view it makes logs into the scope's `view`
        // list.
        YouTubeMediaDialog::setViewFactory(
            [this](QWidget *parent) { return std::make_unique<RecordingView>(parent, &view); });
    }
    ~RecorderScope()
    {
        // Passing empty functions removes both recorders, so later tests see neither.
        setSystemBrowserOpener({});
        YouTubeMediaDialog::setViewFactory({});
    }
    // Addresses sent to the system browser and to the embedded view, in order.
    QStringList browser, view;
};

} // namespace

TEST(ImageViewer, ShowsAnImageAndKeepsItOnALoadError)
{
    // With the full-path setting off, the info label shows the path below the c_iav folder, as
    // "images/fig.png" for "c_iav/images/fig.png".
    Global::Files().set("radioButtonFullPath", false);
    QTemporaryDir dir;
    const QString png =
        kwic_media_test::writePng(dir.filePath("c_iav/images/fig.png"), Qt::blue, QSize(200, 150));
    // A file with a .png name that holds no PNG data, to make the load fail.
    const QString broken = writeTestFile(dir.filePath("broken.png"), "not a png");
    ImageMediaDialog viewer;
    EXPECT_EQ(viewer.windowTitle(), "Image Viewer");
    EXPECT_EQ(viewer.labelInfo->text(), "Loading image...");
    ASSERT_TRUE(viewer.show_image(png, "Figure 1").ok());
    EXPECT_EQ(viewer.windowTitle(), "Figure 1");
    EXPECT_EQ(viewer.labelInfo->text(), "images/fig.png");
    // The pixmap keeps the image's own 200x150 size.
    EXPECT_EQ(viewer.labelImage->pixmap(Qt::ReturnByValue).size(), QSize(200, 150));

    // A failed load returns an error and leaves the title and the label of the image shown before.
    const Status failed = viewer.show_image(broken);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().text(), "Could not load image: " + broken);
    EXPECT_EQ(viewer.windowTitle(), "Figure 1");
    EXPECT_EQ(viewer.labelInfo->text(), "images/fig.png");
    ASSERT_TRUE(viewer.show_image(png).ok());
    // Without a caption the title falls back to the file name.
    EXPECT_EQ(viewer.windowTitle(), "fig.png");
}

TEST(ImageGallery, ZoomSummariesAndTheChosenImage)
{
    QTemporaryDir dir;
    ImageGalleryDialog gallery;
    EXPECT_EQ(gallery.windowTitle(), "Image Gallery");
    EXPECT_EQ(gallery.labelSummary->text(), "No images on this page.");
    // The grid is the icon size plus 40 in width and 60 in height: 140 gives 180x200, 80 gives
    // 120x140.
    for (const auto &c : QVector<std::pair<int, QSize>>{
             {140, QSize(180, 200)}, {80, QSize(120, 140)}, {312, QSize(352, 372)}}) {
        gallery.sliderZoom->setValue(c.first);
        EXPECT_EQ(gallery.listWidget->iconSize(), QSize(c.first, c.first));
        EXPECT_EQ(gallery.listWidget->gridSize(), c.second);
    }
    // 79 is below the slider's minimum and is held at 80.
    gallery.sliderZoom->setValue(79);
    EXPECT_EQ(gallery.sliderZoom->value(), 80);

    // With no images, a nonzero hit count is added to the summary; a count of 0 leaves it out.
    gallery.set_images({}, 25);
    EXPECT_EQ(gallery.labelSummary->text(), "No images on this page. (25 KWIC hit(s) on page)");
    gallery.set_images({}, 0);
    EXPECT_EQ(gallery.labelSummary->text(), "No images on this page.");

    const QString a = kwic_media_test::writePng(dir.filePath("a.png"), Qt::red, QSize(400, 100));
    const QString b = kwic_media_test::writePng(dir.filePath("b.png"), Qt::green);
    const QString bad = writeTestFile(dir.filePath("bad.png"), "x");
    QVector<GalleryImage> images = {
        {1, a, "Alpha", 0, "a.txt"}, {2, bad, "Bad", 1, "b.txt"}, {3, b, "Beta", 2, "c.txt"}};
    gallery.set_images(images);
    // The summary counts all three images, the unreadable one too, and without a hit count it
    // takes the number of entries as the hits.
    EXPECT_EQ(gallery.labelSummary->text(),
              "3 unique image(s) shown from 3 KWIC hit(s) on this page.");
    // The unreadable image gets no item, so rows no longer match the input's indexes.
    ASSERT_EQ(gallery.listWidget->count(), 2);
    EXPECT_EQ(gallery.listWidget->item(0)->text(), "Alpha");
    EXPECT_EQ(gallery.listWidget->item(1)->text(), "Beta");
    // Scaled to fit the icon, keeping the aspect ratio.
    const QSize icon = gallery.listWidget->item(0)->icon().availableSizes().value(0);
    // The zoom was last set to 80, so the 400x100 image is scaled to fit 80x80 with its ratio
    // kept: 80x20.
    EXPECT_EQ(icon, QSize(80, 20));
    // With images present, the third argument sets the hits shown; the 9 does not appear in the
    // summary.
    gallery.set_images(images, 9, 7);
    EXPECT_EQ(gallery.labelSummary->text(),
              "3 unique image(s) shown from 7 KWIC hit(s) on this page.");

    QSignalSpy chosen(&gallery, &ImageGalleryDialog::imageActivated);
    // Row 1 is Beta because Bad was skipped, so the signal carries asset 3 and not the second
    // input entry.
    emit gallery.listWidget->itemDoubleClicked(gallery.listWidget->item(1));
    ASSERT_EQ(chosen.count(), 1);
    const GalleryImage picked = chosen.at(0).at(0).value<GalleryImage>();
    EXPECT_EQ(picked.asset_id, 3);
    EXPECT_EQ(picked.path, b);
}

TEST(WebSegment, VideoIdsAndPlayAddresses)
{
    struct Case
    {
        QString url;
        std::optional<double> start, end;
        QString expected;
    };
    const QString watch = "https://www.youtube.com/watch?v=";
    // Only the video id is kept from the query. The start is rounded down to whole seconds (12.7
    // gives 12s), the end likewise (15.2 gives 15), an end before the start is raised to the
    // start, and a negative start becomes 0. Without a start, t=0s is still added; without an end,
    // no end parameter is added. A YouTube-like address without an id, and any other host, come
    // back unchanged, while addresses that are not web addresses give an empty string.
    const QVector<Case> cases = {
        {"https://www.youtube.com/watch?v=abc&list=L&t=99", 12.7, 15.2,
         watch + "abc&t=12s&end=15&autoplay=1"},
        {"https://youtube.com/watch?feature=x&v=abc", 5.0, 3.0,
         watch + "abc&t=5s&end=5&autoplay=1"},
        {"https://m.youtube.com/watch?v=abc", -4.0, 2.0, watch + "abc&t=0s&end=2&autoplay=1"},
        {"https://www.youtube.com/embed/xyz?rel=0", 1.0, std::nullopt,
         watch + "xyz&t=1s&autoplay=1"},
        {"https://youtu.be/short1/", std::nullopt, std::nullopt, watch + "short1&t=0s&autoplay=1"},
        {"https://youtu.be/", 1.0, 2.0, "https://youtu.be/"},
        {"https://www.youtube.com/watch?list=L", 1.0, 2.0, "https://www.youtube.com/watch?list=L"},
        {"https://notyoutube.com/watch?v=abc", 1.0, 2.0, "https://notyoutube.com/watch?v=abc"},
        {"https://youtube.com.evil.org/watch?v=abc", 1.0, 2.0,
         "https://youtube.com.evil.org/watch?v=abc"},
        {"http://vimeo.com/123", 1.0, 2.0, "http://vimeo.com/123"},
        {"file:///etc/passwd", 1.0, 2.0, ""},
        {"javascript:alert(1)", 1.0, 2.0, ""},
        {"just text", 1.0, 2.0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(YouTubeMediaDialog::_build_play_url(c.url, c.start, c.end), c.expected)
            << c.url.toStdString();

    // Only https addresses whose host is exactly a YouTube host count as embeddable; plain http
    // and look-alike hosts do not.
    const QVector<std::pair<QString, bool>> embeddable = {
        {watch + "abc&t=0s&autoplay=1", true},          {"https://youtu.be/", true},
        {"http://www.youtube.com/watch?list=L", false}, {"https://notyoutube.com/x", false},
        {"https://youtube.com.evil.org/x", false},
    };
    for (const auto &c : embeddable)
        EXPECT_EQ(YouTubeMediaDialog::is_embeddable(c.first), c.second) << c.first.toStdString();
}

TEST(WebSegment, EmbeddedPlayBrowserPlayAndStop)
{
    RecorderScope rec;
    YouTubeMediaDialog player;
    EXPECT_EQ(player.windowTitle(), "Media Player");
    // The browser button stays disabled until a segment has been given.
    EXPECT_FALSE(player.buttonOpenInBrowser->isEnabled());

    // The browser: the window is not shown and no view is made.
    EXPECT_EQ(player.open_segment_in_browser("https://youtu.be/abc", 3, 9),
              YouTubeMediaDialog::Outcome::Browser);
    EXPECT_EQ(rec.browser,
              QStringList({"https://www.youtube.com/watch?v=abc&t=3s&end=9&autoplay=1"}));
    EXPECT_FALSE(player.isVisible());
    // Opening in the browser makes no web view.
    EXPECT_FALSE(player.webEngineReady());
    EXPECT_TRUE(player.buttonOpenInBrowser->isEnabled());

    // Embedded: the view is made once, the loading label leaves.
    player.show();
    EXPECT_EQ(player.play_segment("https://www.youtube.com/watch?v=abc", 1, 2),
              YouTubeMediaDialog::Outcome::Embedded);
    EXPECT_TRUE(player.webEngineReady());
    // Once the view exists, the loading label is hidden.
    EXPECT_TRUE(player.labelInfo->isHidden());
    EXPECT_EQ(rec.view, QStringList({"https://www.youtube.com/watch?v=abc&t=1s&end=2&autoplay=1"}));
    SegmentWebView *view = player.view();
    EXPECT_EQ(player.play_segment("https://youtu.be/def", 4, 5),
              YouTubeMediaDialog::Outcome::Embedded);
    // A second segment reuses the same view and does not make a new one.
    EXPECT_EQ(player.view(), view);

    // Closing stops at once; the button still opens the segment.
    player.close();
    // Closing loads "about:blank" into the view, which ends playback at once.
    EXPECT_EQ(rec.view.last(), "about:blank");
    rec.browser.clear();
    // The button opens the last segment played, def from 4 to 5 s, with its address built again.
    player.buttonOpenInBrowser->click();
    EXPECT_EQ(rec.browser,
              QStringList({"https://www.youtube.com/watch?v=def&t=4s&end=5&autoplay=1"}));

    // Another web address never enters the view; a local file goes nowhere.
    rec.view.clear();
    rec.browser.clear();
    EXPECT_EQ(player.play_segment("https://example.org/v.mp4", 1, 2),
              YouTubeMediaDialog::Outcome::Browser);
    // A web address that is not embeddable goes to the browser unchanged.
    EXPECT_EQ(rec.browser, QStringList({"https://example.org/v.mp4"}));
    EXPECT_EQ(player.play_segment("file:///tmp/v.mp4", 1, 2), YouTubeMediaDialog::Outcome::Refused);
    EXPECT_EQ(player.open_segment_in_browser("file:///tmp/v.mp4", 1, 2),
              YouTubeMediaDialog::Outcome::Refused);
    EXPECT_TRUE(rec.view.isEmpty());
    // The refused file address reached neither the view nor the browser, so the browser log still
    // holds only the example.org address.
    EXPECT_EQ(rec.browser.size(), 1);
    // A refused address does not replace the current play address.
    EXPECT_EQ(player.currentPlayUrl(), "https://example.org/v.mp4");
}
