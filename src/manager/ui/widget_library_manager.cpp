// Library page; see widget_library_manager.h.
#include "manager/ui/widget_library_manager.h"

#include "base/exception_text.h"

#include "manager/library_archive.h"
#include "manager/library_files.h"
#include "manager/library_preferences.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/corpus_in_use.h"
#include "manager/ui/tree_widget_ai_model_library.h"
#include "manager/ui/tree_widget_corpus_library.h"
#include "manager/ui/widget_download.h"
#include "widgets/busy_run.h"
#include "widgets/file_io_gui.h"
#include "widgets/message_box_scroll.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace lexmera {

namespace {

// These texts are stored as the expand preference and handed to the tree as they are. The first
// one is the fallback for roles without a stored setting.
const QStringList kExpandItems = {
    QStringLiteral("Expand level 1"), QStringLiteral("Expand level 2"),
    QStringLiteral("Expand all levels"), QStringLiteral("Collapse all levels")};

// A reason of the import report on one line: "message (detail)".
QString oneLine(const QString &reason)
{
    // Empty lines are dropped: "Cannot open\nlocked\n\nno space" gives "Cannot open (locked; no
    // space)". A one-line reason comes back unchanged, and an empty reason comes back empty.
    QStringList parts = reason.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return parts.value(0);
    const QString message = parts.takeFirst();
    return message + QStringLiteral(" (") + parts.join(QStringLiteral("; ")) + QLatin1Char(')');
}

// What follows the export's success text when corpora were left out of the
// archive: a paragraph for the damaged ones and one for those that cannot be
// opened, each naming them with their media folders; empty when none was.
QString leftOutCorporaNote(const QVector<LeftOutCorpus> &leftOut)
{
    QString note;
    // Two passes, damaged first, so that paragraph always comes before the one for corpora that
    // cannot be opened. A kind with no members adds nothing.
    for (const bool damaged : {true, false}) {
        QStringList names;
        for (const LeftOutCorpus &corpus : leftOut) {
            if (corpus.damaged != damaged)
                continue;
            names << (corpus.mediaFolder.isEmpty() ? corpus.name
                                                   : QStringLiteral("%1, with its media folder %2")
                                                         .arg(corpus.name, corpus.mediaFolder));
        }
        if (names.isEmpty())
            continue;
        // One name gives "The following corpus is damaged and was left out of the archive:". Two
        // give "The following corpora are damaged and were left out of the archive:".
        const bool one = names.size() == 1;
        const QString what = damaged ? (one ? QStringLiteral("corpus is damaged")
                                            : QStringLiteral("corpora are damaged"))
                                     : (one ? QStringLiteral("corpus cannot be opened")
                                            : QStringLiteral("corpora cannot be opened"));
        // The two leading newlines set each paragraph apart from the success sentence it is
        // appended to.
        note += QStringLiteral("\n\nThe following %1 and %2 left out of the archive:\n")
                    .arg(what, one ? QStringLiteral("was") : QStringLiteral("were")) +
                names.join(QLatin1Char('\n'));
    }
    return note;
}

} // namespace

// Builds nothing; the children exist only after initUI.
WidgetLibraryManager::WidgetLibraryManager(QWidget *parent) : QWidget(parent) {}

// Defined here, where FileIOGUI is a complete type, because the header only forward-declares it
// and the unique_ptr members must delete it.
WidgetLibraryManager::~WidgetLibraryManager() = default;

void WidgetLibraryManager::set_widget_names(const QVector<QPair<QString, QString>> &buttons,
                                            const QMap<QString, QString> &checkboxes)
{
    m_buttons = buttons;
    m_checkboxes = checkboxes;
}

void WidgetLibraryManager::set_updater_params(const QString &updater_url,
                                              const QString &updater_local_path)
{
    m_updaterUrl = updater_url;
    m_updaterLocalPath = updater_local_path;
}

void WidgetLibraryManager::set_import_file_dialog(const QStringList &extensions)
{
    // A second call replaces the dialog object built earlier. Without any call, the matching show_
    // method returns at once.
    m_importFileDialog = std::make_unique<FileIOGUI>(extensions, this);
}

void WidgetLibraryManager::set_export_file_dialog(const QStringList &extensions)
{
    m_exportFileDialog = std::make_unique<FileIOGUI>(extensions, this);
}

void WidgetLibraryManager::set_import_library_dialog(const QStringList &extensions)
{
    m_importLibraryDialog = std::make_unique<FileIOGUI>(extensions, this);
}

void WidgetLibraryManager::set_export_library_dialog(const QStringList &extensions)
{
    m_exportLibraryDialog = std::make_unique<FileIOGUI>(extensions, this);
}

// Reads everything the setters stored (buttons, check box texts, updater address, role, per-user
// root, defer flag), so every setter must come before this call.
void WidgetLibraryManager::initUI()
{
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    for (const auto &button : qAsConst(m_buttons)) {
        auto *push = new QPushButton(button.second, this);
        push->setObjectName(button.first);
        push->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // A button with any other object name is still shown but connected to nothing.
        if (button.first == QLatin1String("btn_add_db"))
            connect(push, &QPushButton::clicked, this,
                    &WidgetLibraryManager::show_import_file_dialog);
        else if (button.first == QLatin1String("btn_add_db_dir"))
            connect(push, &QPushButton::clicked, this,
                    &WidgetLibraryManager::show_import_db_dir_dialog);
        else if (button.first == QLatin1String("btn_import_library"))
            connect(push, &QPushButton::clicked, this, &WidgetLibraryManager::show_import_library);
        else if (button.first == QLatin1String("btn_export_library"))
            connect(push, &QPushButton::clicked, this, &WidgetLibraryManager::show_export_library);
        top->addWidget(push);
    }
    top->addStretch();
    layout->addLayout(top);

    auto *view = new QHBoxLayout;
    view->addWidget(new QLabel(QStringLiteral("View"), this));
    comboBoxExpand = new QComboBox(this);
    comboBoxExpand->setObjectName(QStringLiteral("comboBoxExpand"));
    comboBoxExpand->addItems(kExpandItems);
    view->addWidget(comboBoxExpand);
    // A name missing from m_checkboxes gives the box an empty text.
    checkbox_show_online =
        new QCheckBox(m_checkboxes.value(QStringLiteral("checkbox_show_online")), this);
    checkbox_show_online->setObjectName(QStringLiteral("checkbox_show_online"));
    view->addWidget(checkbox_show_online);
    // The address is stored only when a local path is set. Otherwise the download control keeps an
    // empty path and its start_download does nothing.
    updater = new CellButtonGroup(
        {QStringLiteral("Download"), QStringLiteral("Label-Update Library")}, this);
    // Only the library's own catalogue file is ever written.
    if (auto *download = updater->control<WidgetDownload>(QStringLiteral("Download"));
        download && !m_updaterLocalPath.isEmpty())
        download->add_url_downloader(m_updaterUrl, m_updaterLocalPath);
    view->addWidget(updater);
    swapButton = new QPushButton(QStringLiteral("Tar<->Ref"), this);
    swapButton->setObjectName(QStringLiteral("btn_swap_tar_ref"));
    view->addWidget(swapButton);
    view->addStretch();
    layout->addLayout(view);

    // The role picks the tree class. Only the corpus tree gets the swap button wired; every other
    // role hides it.
    if (m_role == QLatin1String("corpus")) {
        tree_widget = new TreeWidgetCorpusLibrary(this, m_perUserRoot);
        connect(swapButton, &QPushButton::clicked, tree_widget, &TreeWidgetLibrary::swap_tar_ref);
    } else if (m_role == QLatin1String("ai_model")) {
        tree_widget = new TreeWidgetAIModelLibrary(this, m_perUserRoot);
        swapButton->hide();
    } else {
        tree_widget = new TreeWidgetLibrary(this);
        tree_widget->set_role(m_role);
        swapButton->hide();
    }
    layout->addWidget(tree_widget);
    setStyleSheet(libraryFontStyleSheet());
    setWindowTitle(QStringLiteral("Library Manager"));

    // The combo box is wired only now; set_default_expand_state below blocks its signals anyway.
    connect(comboBoxExpand, &QComboBox::currentTextChanged, this,
            &WidgetLibraryManager::set_expand_setting);
    connect(tree_widget, &TreeWidgetLibrary::signalCorpusRoleChanged, this,
            &WidgetLibraryManager::signalCorpusRoleChanged);
    connect(tree_widget, &TreeWidgetLibrary::signalSelectChanged, this,
            &WidgetLibraryManager::signalSelectChanged);
    connect(tree_widget, &TreeWidgetLibrary::signalWhisperChanged, this,
            &WidgetLibraryManager::signalWhisperChanged);
    connect(tree_widget, &TreeWidgetLibrary::signalStatus, this,
            &WidgetLibraryManager::signalStatus);
    connect(tree_widget, &TreeWidgetLibrary::signalWarning, this,
            &WidgetLibraryManager::signalWarning);
    connect(updater, &CellButtonGroup::signalStatus, this, &WidgetLibraryManager::signalStatus);
    connect(updater, &CellButtonGroup::signalWarning, this, &WidgetLibraryManager::signalWarning);
    // A finished catalogue download rebuilds the tree from the new catalogue.
    connect(updater, &CellButtonGroup::signalFinished, tree_widget,
            &TreeWidgetLibrary::update_tree);
    connect(checkbox_show_online, &QCheckBox::clicked, this,
            &WidgetLibraryManager::set_checkbox_state);

    // The check box state goes to the tree first, because set_default_checkbox_state may already
    // fill the tree when loading is not deferred.
    set_default_checkbox_state();
    set_default_expand_state();
}

void WidgetLibraryManager::ensure_tree_loaded()
{
    // Guards against a call before initUI and against a second filling.
    if (!tree_widget || m_loaded)
        return;
    tree_widget->set_show_online_resources(checkbox_show_online->isChecked());
    tree_widget->update_tree();
    m_loaded = true;
}

void WidgetLibraryManager::selectBuiltCorpus(const QString &repoType, const QString &path,
                                             const QString &role)
{
    // Refreshed unconditionally, so the newly built corpus file is in the tree before it is
    // selected. This needs initUI to have run, since tree_widget is not checked.
    tree_widget->update_tree();
    m_loaded = true;
    tree_widget->set_selected_role_with_path(repoType, path, role);
}

void WidgetLibraryManager::deactivate_current_corpus()
{
    tree_widget->deactivate_current_corpus();
}

void WidgetLibraryManager::stopJobs()
{
    // Waits for the catalogue download's thread, up to what stop_download allows, so no download
    // thread outlives the page.
    if (tree_widget)
        tree_widget->stopRowJobs();
    if (auto *download =
            updater ? updater->control<WidgetDownload>(QStringLiteral("Download")) : nullptr;
        download && download->isRunning())
        download->stop_download(true);
}

void WidgetLibraryManager::set_default_checkbox_state()
{
    // The stored preference is applied to the tree before any filling, so the first load already
    // shows or hides online resources.
    checkbox_show_online->setChecked(libraryViewPreferences(m_role).showOnline);
    tree_widget->set_show_online_resources(checkbox_show_online->isChecked());
    if (!m_defer)
        ensure_tree_loaded();
}

void WidgetLibraryManager::set_default_expand_state()
{
    // Roles other than "corpus" and "ai_model" always start at the first item; their stored
    // setting is not read.
    const bool known = m_role == QLatin1String("corpus") || m_role == QLatin1String("ai_model");
    const QString setting = known ? libraryViewPreferences(m_role).comboBoxExpand : kExpandItems[0];
    // blockSignals returns the earlier state, which is put back afterwards. Meanwhile
    // set_expand_setting does not run, so restoring the default writes no preference.
    const bool blocked = comboBoxExpand->blockSignals(true);
    comboBoxExpand->setCurrentText(setting);
    comboBoxExpand->blockSignals(blocked);
    tree_widget->set_expand_setting(setting);
}

void WidgetLibraryManager::set_expand_setting(const QString &setting)
{
    // Reached from the combo box: the choice is stored for the role, then applied.
    libraryViewPreferences(m_role).comboBoxExpand = setting;
    tree_widget->set_expand_setting(setting);
}

void WidgetLibraryManager::set_checkbox_state()
{
    // A click saves the choice and rebuilds the tree at once; this also counts as the first
    // filling when loading was deferred.
    libraryViewPreferences(m_role).showOnline = checkbox_show_online->isChecked();
    tree_widget->set_show_online_resources(checkbox_show_online->isChecked());
    tree_widget->update_tree();
    m_loaded = true;
}

QStringList WidgetLibraryManager::filesInUse() const
{
    // Corpora used elsewhere, plus the local paths of the tree's current target and reference
    // entries when they are set. The list may hold duplicates.
    QStringList paths = corpusPathsInUse(this);
    for (const auto *held : {&tree_widget->current_tar_entry, &tree_widget->current_ref_entry}) {
        if (*held)
            paths << (*held)->local_path;
    }
    return paths;
}

void WidgetLibraryManager::show_import_file_dialog()
{
    if (!m_importFileDialog)
        return;
    // A cancelled dialog gives an empty list and nothing happens.
    const QStringList files =
        m_importFileDialog->openFiles(this, QStringLiteral("Import %1 file(s)").arg(m_role));
    if (!files.isEmpty())
        import_files(files);
}

void WidgetLibraryManager::show_import_db_dir_dialog()
{
    if (!m_importFileDialog)
        return;
    const QString folder = m_importFileDialog->getDirectoryName(
        this, QStringLiteral("Import %1 file(s) from folder").arg(m_role));
    if (!folder.isEmpty())
        import_folder(folder);
}

void WidgetLibraryManager::import_folder(const QString &folder)
{
    // m_validTypes filters the folder's files. When nothing matches, no result box is shown at
    // all.
    const FolderImport found = collectFolderImport(folder, m_validTypes);
    if (!found.files.isEmpty())
        import_files(found.files, found.destinations);
}

void WidgetLibraryManager::import_files(const QStringList &files, const QStringList &destinations)
{
    // The checks (a whole-file PRAGMA quick_check of each corpus) and copies
    // of large files take long: they run behind a busy box. Status and
    // warnings come back to this thread; what is in use is known before.
    ImportFilesCallbacks callbacks;
    // These run on the import's thread. invokeMethod with this as the context queues the lambda to
    // this object's thread, so the signals are emitted on the interface thread.
    callbacks.status = [this](const QString &text) {
        QMetaObject::invokeMethod(this, [this, text] { emit signalStatus(text); });
    };
    callbacks.warning = [this](const QString &text) {
        QMetaObject::invokeMethod(this, [this, text] { emit signalWarning(text); });
    };
    const bool corpora = m_role == QLatin1String("corpus");
    // The list of files in use, the library path and the role are taken here, on the interface
    // thread. The worker lambda then reads only these locals and touches no widget.
    const QStringList inUse = filesInUse();
    const QString userLibrary = tree_widget->path_to_user_library;

    ImportFilesReport report;
    bool stopped = false;
    const std::exception_ptr failed = runWhileBusy(
        this, QStringLiteral("Import"), QStringLiteral("Checking and importing the files..."),
        [&](const std::atomic_bool &stop) {
            // A corpus file is checked before it is copied, so that a file
            // that is no sound corpus never enters the library.
            ImportFileCheck check;
            // For other roles the check stays default-constructed.
            if (corpora)
                check = [&stop](const QString &path) {
                    return checkCorpusFileForImport(path, &stop);
                };
            report = importLibraryFiles(
                files, destinations, userLibrary,
                [&inUse](const QString &path) { return containsCorpusFile(inUse, path); },
                callbacks, check, &stop);
        },
        &stopped);
    // No box and no tree refresh: the page is going away with the application.
    if (stopped)
        return; // the application is quitting
    if (failed) {
        // An exception replaces the whole report. Every file counts as not imported, each with the
        // same reason built from the exception.
        report = ImportFilesReport();
        report.not_imported = files;
        const QString reason = exceptionText(failed, QStringLiteral("Out of memory."), QString());
        for (const QString &file : files)
            report.reasons.insert(file, reason);
    }

    // One refused file among three gives the imported list, two blank lines, then "The following
    // file could not be imported:" and "path: reason".
    if (report.not_imported.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("Import results"),
                                 QStringLiteral("All files imported."));
    } else {
        QStringList lines;
        if (!report.imported.isEmpty()) {
            lines << (report.imported.size() == 1
                          ? QStringLiteral("The following file was imported:")
                          : QStringLiteral("The following files were imported:"));
            // The two empty strings leave two blank lines between the list of imported files and
            // the heading of the refused ones.
            lines << report.imported << QString() << QString();
        }
        lines << (report.not_imported.size() == 1
                      ? QStringLiteral("The following file could not be imported:")
                      : QStringLiteral("The following files could not be imported:"));
        for (const QString &file : report.not_imported) {
            const QString reason = report.reasons.value(file);
            lines << (reason.isEmpty() ? file : file + QStringLiteral(": ") + oneLine(reason));
        }
        // Files were refused: a warning, with its title and icon.
        MessageBoxScroll::run(this, QStringLiteral("Warning"), QStringLiteral("Import results"),
                              lines.join('\n'));
    }
    // The tree is refreshed only when at least one file arrived, even if others were refused.
    if (!report.imported.isEmpty()) {
        tree_widget->update_tree();
        m_loaded = true;
    }
}

void WidgetLibraryManager::show_export_library()
{
    if (!m_exportLibraryDialog)
        return;
    const QString chosen = m_exportLibraryDialog->saveFile(
        this, QStringLiteral("Export %1 library").arg(m_role), QStringLiteral("library.zip"));
    if (!chosen.isEmpty())
        export_library(chosen);
}

void WidgetLibraryManager::export_library(const QString &chosenPath)
{
    // The question concerns the file that is really written.
    const QString target = libraryArchivePath(chosenPath);
    if (QFileInfo::exists(target) &&
        QMessageBox::warning(
            this, QStringLiteral("Warning"),
            QStringLiteral("The file already exists.\nDo you want to overwrite the "
                           "existing file?"),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const QString library = tree_widget->path_to_library;
    // Empty until the worker assigns it. After runWhileBusy it is set either by the lambda or by
    // the exception branch; the stopped case returns before it is read.
    std::optional<Result<LibraryArchiveFigures>> written;
    bool stopped = false;
    const std::exception_ptr failed = runWhileBusy(
        this, QStringLiteral("Export"), QStringLiteral("Exporting the library..."),
        [&](const std::atomic_bool &stop) {
            written = export_library_archive(library, target, &stop);
        },
        &stopped);
    if (stopped)
        return; // the application is quitting; no partial archive is left
    if (failed)
        written = makeError(exceptionText(failed, QStringLiteral("Out of memory."), QString()));
    // The Result tests true on success. The left-out note is empty when every corpus went into the
    // archive.
    if (*written)
        QMessageBox::information(this, QStringLiteral("Information"),
                                 QStringLiteral("The library has been exported.") +
                                     leftOutCorporaNote((*written)->leftOut));
    else
        QMessageBox::information(
            this, QStringLiteral("Information"),
            QStringLiteral("The library could not be exported.\nThe error is as "
                           "follows:\n") +
                written->error().text());
}

void WidgetLibraryManager::show_import_library()
{
    if (!m_importLibraryDialog)
        return;
    const QString chosen =
        m_importLibraryDialog->openFile(this, QStringLiteral("Import %1 library").arg(m_role));
    if (!chosen.isEmpty())
        import_library(chosen);
}

void WidgetLibraryManager::import_library(const QString &zipPath)
{
    // A path that no longer exists is dropped silently, before the merge question.
    if (!QFileInfo::exists(zipPath))
        return;
    if (QMessageBox::warning(this, QStringLiteral("Warning"),
                             QStringLiteral("You are about to merge the imported library with the "
                                            "existing library.\nFiles with matching names will be "
                                            "overwritten.\nContinue?"),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const QString library = tree_widget->path_to_library;
    // The list is taken before the worker starts; the predicate below answers the import's thread
    // from this list alone.
    const QStringList inUse = filesInUse();
    std::optional<Result<LibraryArchiveFigures>> imported;
    bool stopped = false;
    const std::exception_ptr failed = runWhileBusy(
        this, QStringLiteral("Import"), QStringLiteral("Importing the library..."),
        [&](const std::atomic_bool &stop) {
            LibraryArchiveImport options;
            options.inUse = [&inUse](const QString &path) {
                return containsCorpusFile(inUse, path);
            };
            options.stop = &stop;
            imported = import_library_archive(zipPath, library, options);
        },
        &stopped);
    if (stopped)
        return; // the application is quitting; nothing half written is left
    if (failed)
        imported = makeError(exceptionText(failed, QStringLiteral("Out of memory."), QString()));
    // A failure ends here without a tree refresh.
    if (!*imported) {
        QMessageBox::information(
            this, QStringLiteral("Information"),
            QStringLiteral("The library could not be imported.\nThe error is as "
                           "follows:\n") +
                imported->error().text());
        return;
    }
    // Refused members do not fail the import: the rest was merged, and the tree is refreshed below
    // in both cases.
    const QVector<RefusedMember> &refused = (*imported)->refused;
    if (refused.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("Information"),
                                 QStringLiteral("The library has been imported."));
    } else {
        QStringList lines;
        lines << (refused.size() == 1
                      ? QStringLiteral("The following archive member could not be imported:")
                      : QStringLiteral("The following archive members could not be imported:"));
        for (const RefusedMember &member : refused)
            lines << member.name + QStringLiteral(": ") + oneLine(member.reason);
        MessageBoxScroll::run(this, QStringLiteral("Warning"),
                              QStringLiteral("Not everything in the library archive was imported."),
                              lines.join('\n'));
    }
    // Reached after any import that did not fail as a whole, so merged members show even when some
    // were refused.
    tree_widget->update_tree();
    m_loaded = true;
}

WidgetLibraryManager *makeCorpusLibraryPage(const QString &perUserRoot)
{
    auto *page = new WidgetLibraryManager;
    // Supplies the catalogue's address and local path for the "Update Library" download.
    const PreBuiltCorpusBuilderPreferences prefs(perUserRoot);
    page->set_per_user_root(perUserRoot);
    page->set_widget_names(
        {{QStringLiteral("btn_add_db"), QStringLiteral("Import Corpora File(s) (.db)")},
         {QStringLiteral("btn_add_db_dir"), QStringLiteral("Import Corpora Folder (.db)")},
         {QStringLiteral("btn_import_library"), QStringLiteral("Import Library")},
         {QStringLiteral("btn_export_library"), QStringLiteral("Export Library")}},
        {{QStringLiteral("checkbox_show_online"), QStringLiteral("Show online corpora")}});
    page->set_updater_params(prefs.manifest_url(), prefs.manifestPath());
    page->set_role(QStringLiteral("corpus"));
    page->set_valid_types({QStringLiteral("*.db")});
    page->set_import_file_dialog({QStringLiteral(".db")});
    page->set_export_file_dialog({QStringLiteral(".db")});
    page->set_import_library_dialog({QStringLiteral(".zip")});
    page->set_export_library_dialog({QStringLiteral(".zip")});
    // The tree stays empty after initUI; it is filled later through ensure_tree_loaded or any call
    // that refreshes it.
    page->set_defer_initial_tree_load(true);
    page->initUI();
    // Sets only the tree's expansion, leaving the combo box and the stored preference as initUI
    // set them.
    page->tree_widget->set_expand_setting(QStringLiteral("Expand level 1"));
    return page;
}

} // namespace lexmera
