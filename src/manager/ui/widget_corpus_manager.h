// The corpus manager window (`WidgetCorpusManager`, "Corpus Manager"): the
// tabs "Corpus Library", "Corpus Builder (Files)" and "Corpus Builder (Word
// Lists)" with an OK button. It turns a finished build into a library refresh
// with the role the user chose (the pending library selection), passes new
// text extensions to the raw-files builder and stops the library's jobs when
// it closes. Made once by the main window's post-show set-up and kept for the
// life of the process. Interface thread only.
#pragma once

#include "base/get_base_names.h"
#include "manager/library_entry.h"
#include "manager/library_preferences.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <optional>

class QDialogButtonBox;
class QTabWidget;

namespace lexmera {

class WidgetRawFilesCorpusBuilder;
class WidgetWordListCorpusBuilder;

// What the frame asks of the page in its "Corpus Library" tab. The library
// page implements it and is put in with setLibraryPage.
class CorpusLibraryPage
{
public:
    virtual ~CorpusLibraryPage() = default;
    // Fills the tree if it has never been filled; later calls do nothing.
    virtual void ensure_tree_loaded() = 0;
    // Rebuilds the tree from disk and gives the row REPO_TYPE/PATH the role
    // ("Tar", "Ref" or empty), sending the resulting role change.
    virtual void selectBuiltCorpus(const QString &repoType, const QString &path,
                                   const QString &role) = 0;
    // Drops both roles, sending the role change "clear".
    virtual void deactivate_current_corpus() = 0;
    // Stops downloads and indexing jobs, waiting for each thread.
    virtual void stopJobs() = 0;
};

class WidgetCorpusManager : public QDialog
{
    Q_OBJECT
public:
    explicit WidgetCorpusManager(QWidget *parent = nullptr,
                                 GetBaseNames baseNames = GetBaseNames());

    struct PendingSelection
    {
        QString repoType;
        QString path;
        QString role;
    };

    PreBuiltCorpusBuilderPreferences inbuilt_settings;
    QTabWidget *tabs;
    // The "Corpus Library" tab's widget: a placeholder until setLibraryPage.
    QWidget *widgetPreBuiltCorpusBuilder;
    WidgetRawFilesCorpusBuilder *widgetRawFilesCorpusBuilder;
    WidgetWordListCorpusBuilder *widgetWordListCorpusBuilder;
    QDialogButtonBox *button_box;

    // Puts PAGE into the first tab in place of the placeholder (which is
    // deleted); the frame takes ownership. PAGE may implement
    // CorpusLibraryPage; a pending selection is applied through it.
    void setLibraryPage(QWidget *page);
    CorpusLibraryPage *libraryPage() const;

    const std::optional<PendingSelection> &pendingSelection() const { return m_pending; }

    void _ensure_library_tree_loaded();
    void clear_corpora();
    void set_valid_extensions(const QStringList &extensions);
    // 50 and 50 per cent of the primary screen's available area, centred;
    // 1920 by 1080 at most with Global.General.displayAtHD.
    void scale_and_center(int widthPercent = 50, int heightPercent = 50);

public slots:
    void update_library(const QString &repoType, const QString &path, const QString &role);
    void accept() override;

signals:
    // Forwarded from the library page.
    void signalCorpusRoleChanged(const QString &action, const LibraryEntry &tar,
                                 const LibraryEntry &ref);
    void signalSelectChanged(bool isOn, const LibraryEntry &entry);
    void signalStatus(const QString &text);
    void signalWarning(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void stopJobs();

    std::optional<PendingSelection> m_pending;
};

} // namespace lexmera
