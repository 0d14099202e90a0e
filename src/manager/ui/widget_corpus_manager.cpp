// The corpus manager window.
#include "manager/ui/widget_corpus_manager.h"

#include "base/global.h"
#include "manager/ui/widget_library_manager.h"
#include "manager/ui/widget_raw_files_corpus_builder.h"
#include "manager/ui/widget_word_list_corpus_builder.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace lexmera {

// The library tab starts as a bare placeholder widget that setLibraryPage replaces below; the
// builders are made without a parent and become children of the tab widget when they are added.
WidgetCorpusManager::WidgetCorpusManager(QWidget *parent, GetBaseNames baseNames)
    : QDialog(parent), inbuilt_settings(perUserLibraryRoot(baseNames))
{
    setWindowTitle(QStringLiteral("Corpus Manager"));
    tabs = new QTabWidget;
    widgetPreBuiltCorpusBuilder = new QWidget;
    widgetRawFilesCorpusBuilder = new WidgetRawFilesCorpusBuilder(nullptr, baseNames);
    widgetWordListCorpusBuilder = new WidgetWordListCorpusBuilder(nullptr, baseNames);
    tabs->addTab(widgetPreBuiltCorpusBuilder, QStringLiteral("Corpus Library"));
    tabs->addTab(widgetRawFilesCorpusBuilder, QStringLiteral("Corpus Builder (Files)"));
    tabs->addTab(widgetWordListCorpusBuilder, QStringLiteral("Corpus Builder (Word Lists)"));

    // Made without a parent; adding it to the layout reparents it to the dialog.
    button_box = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(button_box, &QDialogButtonBox::accepted, this, &WidgetCorpusManager::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(button_box);
    button_box->button(QDialogButtonBox::Ok)->setFocus();

    auto *library = makeCorpusLibraryPage(perUserLibraryRoot(baseNames));
    setLibraryPage(library);
    connect(library, &WidgetLibraryManager::signalCorpusRoleChanged, this,
            &WidgetCorpusManager::signalCorpusRoleChanged);
    connect(library, &WidgetLibraryManager::signalSelectChanged, this,
            &WidgetCorpusManager::signalSelectChanged);
    connect(library, &WidgetLibraryManager::signalStatus, this, &WidgetCorpusManager::signalStatus);
    connect(library, &WidgetLibraryManager::signalWarning, this,
            &WidgetCorpusManager::signalWarning);

    // A finished build passes its repository type, path and chosen role to update_library, which
    // keeps them as the pending selection and applies them at once if a library page is in.
    connect(widgetRawFilesCorpusBuilder, &WidgetRawFilesCorpusBuilder::corpusCreated, this,
            &WidgetCorpusManager::update_library);
    connect(widgetWordListCorpusBuilder, &WidgetWordListCorpusBuilder::corpusCreated, this,
            &WidgetCorpusManager::update_library);
    scale_and_center(50, 50);
}

// The pointer is switched and the new page is inserted at index 0 before the old widget is
// deleted; removeTab leaves the widget alive, so the old one is deleted explicitly.
void WidgetCorpusManager::setLibraryPage(QWidget *page)
{
    QWidget *old = widgetPreBuiltCorpusBuilder;
    widgetPreBuiltCorpusBuilder = page;
    tabs->removeTab(0);
    tabs->insertTab(0, page, QStringLiteral("Corpus Library"));
    tabs->setCurrentIndex(0);
    delete old;
}

// Null while the placeholder is in, or when the page does not implement CorpusLibraryPage; every
// caller here checks for that.
CorpusLibraryPage *WidgetCorpusManager::libraryPage() const
{
    return dynamic_cast<CorpusLibraryPage *>(widgetPreBuiltCorpusBuilder);
}

void WidgetCorpusManager::update_library(const QString &repoType, const QString &path,
                                         const QString &role)
{
    // A later call replaces a selection that has not been applied yet, so only the last one
    // survives.
    m_pending = PendingSelection{repoType, path, role};
    _ensure_library_tree_loaded();
}

void WidgetCorpusManager::_ensure_library_tree_loaded()
{
    CorpusLibraryPage *library = libraryPage();
    if (!library)
        return; // the selection stays pending until a library page is in
    library->ensure_tree_loaded();
    if (!m_pending)
        return;
    // The selection is copied and cleared before selectBuiltCorpus runs, so any path that leads
    // back here during that call finds nothing pending, and the selection is applied once.
    const PendingSelection pending = *m_pending;
    m_pending.reset();
    library->selectBuiltCorpus(pending.repoType, pending.path, pending.role);
}

void WidgetCorpusManager::clear_corpora()
{
    // Loading first means the roles are dropped on a filled tree even if the window has never been
    // shown.
    _ensure_library_tree_loaded();
    if (CorpusLibraryPage *library = libraryPage())
        library->deactivate_current_corpus();
}

void WidgetCorpusManager::set_valid_extensions(const QStringList &extensions)
{
    widgetRawFilesCorpusBuilder->setTextExtensions(extensions);
}

void WidgetCorpusManager::scale_and_center(int widthPercent, int heightPercent)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Integer percentages: an available area of 1920 by 1040 at 50 gives 960 by 520, placed 480
    // and 260 from its top-left corner. With displayAtHD the percentages are ignored, and the size
    // is 1920 by 1080 clipped to the area.
    int width = area.width() * widthPercent / 100;
    int height = area.height() * heightPercent / 100;
    if (Global::General().toBool(QStringLiteral("displayAtHD"))) {
        width = std::min(1920, area.width());
        height = std::min(1080, area.height());
    }
    resize(width, height);
    move(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2);
}

void WidgetCorpusManager::stopJobs()
{
    if (CorpusLibraryPage *library = libraryPage())
        library->stopJobs();
}

void WidgetCorpusManager::accept()
{
    stopJobs();
    QDialog::accept();
}

void WidgetCorpusManager::closeEvent(QCloseEvent *event)
{
    stopJobs();
    QDialog::closeEvent(event);
}

void WidgetCorpusManager::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Deferred so the tree loads after the window has appeared; the one-pixel grow and shrink
    // leaves the size unchanged but sends two resize events to the dialog.
    QTimer::singleShot(1, this, [this] {
        _ensure_library_tree_loaded();
        resize(width() + 1, height());
        resize(width() - 1, height());
    });
}

} // namespace lexmera
