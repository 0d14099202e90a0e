// Corpus roles of the main window: a role change from the corpus library is
// read, version-tested and handed to the tools and the two corpus panes (a
// corpus that cannot be opened is reported and the role keeps its previous
// holder, whose mark the library then shows again); an older corpus database is upgraded in place
// on offer, in a thread of its own, while the corpus manager is disabled and further role changes
// are dropped. The files of the two roles are held as such (CorpusUseHold)
// before they are read, so that no other running program replaces them; a
// corpus that cannot be held so (another program is replacing it) is reported
// busy and not taken. The main window's read of a picked corpus stays open
// until the role change has been applied, so that the tabs' and panes' reads
// of it meet another program's writer no more. Also the File menu's swap and
// clear commands.
#include "app/main_window.h"

#include "base/api_key_store.h"
#include "base/global.h"
#include "corpus/store/connection.h"
#include "corpus/store/version.h"
#include "corpus/tables/list_types.h"
#include "manager/ui/tree_widget_library.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_library_manager.h"
#include "search/doc_filter_manager.h"
#include "search/ui/corpus_list_viewer.h"
#include "tools/keyword/ui/keywordlist.h"
#include "widgets/message_box_parent.h"
#include "widgets/web_grip_splitter.h"

#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace lexmera {

namespace {

const QString kTarget = QStringLiteral("target");
const QString kReference = QStringLiteral("reference");

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

// The corpus library's tree once its page is in the corpus manager.
TreeWidgetLibrary *libraryTree(WidgetCorpusManager *manager)
{
    if (!manager)
        return nullptr;
    auto *page = qobject_cast<WidgetLibraryManager *>(manager->widgetPreBuiltCorpusBuilder);
    return page ? page->tree_widget : nullptr;
}

void loadPane(CorpusListViewer *pane, const QString &path)
{
    pane->connect_to_db(path);
    pane->addMetaData();
    pane->addFiles();
}

// Ends the reads of a role change, however it ends.
class PickReadsEnd
{
public:
    explicit PickReadsEnd(std::vector<HeldCorpusRead> &reads) : m_reads(reads) {}
    ~PickReadsEnd() { m_reads.clear(); }
    PickReadsEnd(const PickReadsEnd &) = delete;
    PickReadsEnd &operator=(const PickReadsEnd &) = delete;

private:
    std::vector<HeldCorpusRead> &m_reads;
};

} // namespace

MainWindow::~MainWindow()
{
    // An upgrade cannot be stopped; it is waited for so that its thread is
    // not destroyed while it runs. Its thread's loop is ended here too: the
    // queued quit at the worker's end may not have been delivered yet.
    if (corpus_upgrade_thread) {
        corpus_upgrade_thread->quit();
        corpus_upgrade_thread->wait();
    }
    setApiKeyWarningHandler(nullptr);
}

void MainWindow::connectCorpusRoleChanges()
{
    if (!corpusManager)
        return;
    connect(corpusManager, &WidgetCorpusManager::signalCorpusRoleChanged, this,
            [this](const QString &action, const LibraryEntry &tar, const LibraryEntry &ref) {
                update_corpus_roles(action, tar.local_path, ref.local_path);
            });
    // The library's marks follow the roles the tools really have.
    connect(this, &MainWindow::signalCorpusRolesHeld, corpusManager,
            [this](const QString &tarPath, const QString &refPath) {
                if (TreeWidgetLibrary *tree = libraryTree(corpusManager))
                    tree->setRoleMarks(tarPath, refPath);
            });
}

void MainWindow::update_corpus_roles(const QString &action, const QString &tarPath,
                                     const QString &refPath)
{
    const PickReadsEnd pickReadsEnd(m_pickReads);
    m_libraryTar = tarPath;
    m_libraryRef = refPath;
    if (corpus_upgrade_in_progress) {
        updateStatusMessage(
            QStringLiteral("Please wait for the corpus database upgrade to finish."));
        reportHeldRoles();
        return;
    }
    const bool swap = action == QLatin1String("swap");
    if (swap)
        doc_filter_manager().write(
            [&](DocFilterStore &store) { store.swap_filters(tarPath, refPath); });

    const bool tarChanged = !m_tarRoleSet || tar_corpus_path != tarPath;
    const bool refChanged = !m_refRoleSet || ref_corpus_path != refPath;
    if (tarChanged) {
        _apply_tar_corpus(tarPath);
        if (corpus_upgrade_in_progress) {
            reportHeldRoles();
            return;
        }
    }
    if (refChanged)
        _apply_ref_corpus(refPath);
    if (swap && !tarChanged && !refChanged) {
        _apply_tar_corpus(tarPath);
        if (!corpus_upgrade_in_progress)
            _apply_ref_corpus(refPath);
    }
    reportHeldRoles();
}

void MainWindow::_apply_tar_corpus(const QString &path)
{
    QString applied = path;
    QString indexerType;
    CorpusUseHold hold;
    if (!path.isEmpty()) {
        const std::optional<CorpusInfoRecord> record = _read_corpus_info_safe(path, kTarget, hold);
        if (record) {
            indexerType = record->text(QStringLiteral("indexer_type"));
        } else {
            // The previous target stays: until the upgrade ends, or for good
            // when the corpus could not be opened (the warning has told why).
            if (corpus_upgrade_in_progress || m_tarRoleSet)
                return;
            applied.clear();
        }
    }
    tar_corpus_path = applied;
    m_tarRoleSet = true;
    m_tarRoleHold = applied.isEmpty() ? CorpusUseHold() : std::move(hold);
    Global::Tags().set(QStringLiteral("comboBoxListTypes"), listTypesForIndexerType(indexerType));

    for (const auto &entry : tools) {
        ToolWidget *tool = entry.second;
        if (auto *keyword = qobject_cast<Keywordlist *>(tool))
            keyword->setTarCorpusPath(applied);
        else
            tool->setCorpusPath(applied);
        if (!applied.isEmpty() && tool->hasListType())
            tool->set_format_and_list_types();
        if (entry.first == QLatin1String("Word"))
            tool->set_sort_by_options();
    }
    clear_all_tools();

    if (applied.isEmpty())
        clear_tar_corpus();
    else
        loadPane(tarCorpusViewer, applied);
    updateCorporaViewer();
}

void MainWindow::_apply_ref_corpus(const QString &path)
{
    QString applied = path;
    CorpusUseHold hold;
    if (!path.isEmpty() && !_read_corpus_info_safe(path, kReference, hold)) {
        // As for the target: the previous reference stays.
        if (corpus_upgrade_in_progress || m_refRoleSet)
            return;
        applied.clear();
    }
    ref_corpus_path = applied;
    m_refRoleSet = true;
    m_refRoleHold = applied.isEmpty() ? CorpusUseHold() : std::move(hold);

    if (auto *keyword = qobject_cast<Keywordlist *>(tools.value(QStringLiteral("Keyword")))) {
        keyword->setRefCorpusPath(applied);
        if (applied.isEmpty())
            keyword->clear_tool();
        else
            keyword->set_format_and_list_types();
    }

    if (applied.isEmpty())
        clear_ref_corpus();
    else
        loadPane(refCorpusViewer, applied);
    updateCorporaViewer();
}

void MainWindow::clear_tar_corpus()
{
    tarCorpusViewer->clear();
    setProgress(0);
}

void MainWindow::clear_ref_corpus()
{
    refCorpusViewer->clear();
    setProgress(0);
}

void MainWindow::clear_all_tools()
{
    for (const auto &entry : tools)
        entry.second->clear_tool();
    setProgress(0);
}

void MainWindow::updateCorporaViewer()
{
    const bool target = tarCorpusViewer->getRange() > 0;
    const bool reference = refCorpusViewer->getRange() > 0;
    if (target && reference)
        splitterCorporaView->setSizes({375, 375});
    else if (target)
        splitterCorporaView->setSizes({575, 175});
    else if (reference)
        splitterCorporaView->setSizes({175, 575});
}

std::optional<CorpusInfoRecord>
MainWindow::_read_corpus_info_safe(const QString &path, const QString &role, CorpusUseHold &hold)
{
    // A role is held in every program or not at all: a corpus that another
    // program is still replacing after the hold's wait is neither read nor
    // loaded, and once the replacement has ended the file held and read is
    // the new one.
    Result<CorpusUseHold> held = CorpusUseHold::takeOrFail(path, CorpusUseKind::Role);
    QString reason;
    if (held) {
        hold = std::move(held).value();
        std::optional<CorpusUpgradeInspection> offer;
        {
            const BusyWaitRun waits; // the waits of these reads only
            // The one wait for another program's writer: the read below, and
            // every read of the corpus until the role change has been applied,
            // share its lock.
            Result<HeldCorpusRead> held = HeldCorpusRead::begin(path);
            const Result<CorpusInfoRecord> record =
                held ? readCorpusInfo(path) : Result<CorpusInfoRecord>(held.error());
            if (record) {
                if (_validate_corpus_compatibility(*record)) {
                    m_pickReads.push_back(std::move(held).value());
                    return *record;
                }
                CorpusUpgradeInspection inspection = inspect_corpus_for_upgrade(path);
                if (inspection.eligible)
                    offer = std::move(inspection);
                else
                    reason = inspection.reason;
            } else {
                reason = record.error().message;
            }
            reason = corpusPickFailureReason(reason, waits);
        }
        if (offer) {
            m_pickReads.clear(); // the offer waits for the user
            _offer_corpus_database_upgrade(path, role, *offer);
            return std::nullopt;
        }
    } else {
        reason = held.error().message;
    }
    showErrorWarning(
        QStringLiteral("The selected %1 corpus \"%2\" could not be loaded.\nReason: %3")
            .arg(role, fileNameOf(path), reason));
    return std::nullopt;
}

Status MainWindow::_validate_corpus_compatibility(const CorpusInfoRecord &record)
{
    const QVariant version = record.value(QStringLiteral("db_version"));
    if (version.isNull())
        return makeError(QStringLiteral("missing"));
    const Result<bool> compatible = is_db_version_compatible(version);
    if (!compatible)
        return compatible.error();
    if (!*compatible)
        return makeError(QStringLiteral("Unsupported db version: %1").arg(infoValueText(version)));
    return Status::success();
}

void MainWindow::_offer_corpus_database_upgrade(const QString &path, const QString &role,
                                                const CorpusUpgradeInspection &inspection)
{
    if (corpus_upgrade_in_progress)
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Update Corpus Database"),
                    QStringLiteral("The selected %1 corpus \"%2\" uses an older Lexmera database "
                                   "format.")
                        .arg(role, fileNameOf(path)),
                    QMessageBox::NoButton, messageBoxParent(this));
    box.setInformativeText(
        QStringLiteral("Lexmera can update this database to the current format. The update may "
                       "take some time and requires additional disk space. A backup will be "
                       "created beside the original database and retained.\n\n"
                       "Do you want to update the database now?"));
    QPushButton *update = box.addButton(QStringLiteral("Update Database"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(update);
    box.exec();
    if (box.clickedButton() != update)
        return;
    _start_corpus_database_upgrade(path, role, inspection);
}

void MainWindow::_start_corpus_database_upgrade(const QString &path, const QString &role,
                                                const CorpusUpgradeInspection &inspection)
{
    if (corpus_upgrade_in_progress)
        return;
    corpus_upgrade_in_progress = true;
    pending_corpus_upgrade = std::make_pair(path, role);
    setCorpusManagerEnabled(false);
    setProgress(0);
    updateStatusMessage(QStringLiteral("Preparing to update %1...").arg(fileNameOf(path)));

    auto *thread = new QThread(this);
    auto *worker = new CorpusUpgradeWorker(path, inspection);
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &CorpusUpgradeWorker::start);
    connect(worker, &CorpusUpgradeWorker::signalProgress, this, &MainWindow::setProgress);
    connect(worker, &CorpusUpgradeWorker::signalStatus, this, &MainWindow::updateStatusMessage);
    connect(worker, &CorpusUpgradeWorker::signalSuccess, this,
            &MainWindow::_corpus_database_upgrade_succeeded);
    connect(worker, &CorpusUpgradeWorker::signalFailure, this,
            &MainWindow::_corpus_database_upgrade_failed);
    connect(worker, &CorpusUpgradeWorker::signalFinished, thread, &QThread::quit);
    connect(worker, &CorpusUpgradeWorker::signalFinished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, &MainWindow::_clear_corpus_upgrade_thread);
    corpus_upgrade_thread = thread;
    corpus_upgrade_worker = worker;
    thread->start();
}

void MainWindow::_corpus_database_upgrade_succeeded(const CorpusUpgradeResult &result)
{
    const auto pending = pending_corpus_upgrade;
    corpus_upgrade_in_progress = false;
    pending_corpus_upgrade.reset();
    setCorpusManagerEnabled(true);
    setProgress(100);
    updateStatusMessage(QStringLiteral("Corpus database upgrade completed."));

    QString text = QStringLiteral("The corpus database was updated successfully.\n\n"
                                  "Backup retained at:\n%1")
                       .arg(result.backup_path);
    // The update stands even when the file could not be compacted afterwards;
    // the user learns why its free space was not given back.
    if (!result.warning.isEmpty())
        text += QStringLiteral("\n\n") + result.warning;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Corpus Database Updated"), text,
                    QMessageBox::Ok, messageBoxParent(this));
    box.exec();

    if (corpusManager) {
        corpusManager->_ensure_library_tree_loaded();
        if (TreeWidgetLibrary *tree = libraryTree(corpusManager))
            tree->update_tree();
    }
    updateCorporaViewer();
    if (pending) {
        const PickReadsEnd pickReadsEnd(m_pickReads);
        if (pending->second == kTarget)
            _apply_tar_corpus(pending->first);
        else
            _apply_ref_corpus(pending->first);
        setProgress(100);
    }
    reportHeldRoles();
}

void MainWindow::_corpus_database_upgrade_failed(const CorpusUpgradeResult &result)
{
    corpus_upgrade_in_progress = false;
    pending_corpus_upgrade.reset();
    setCorpusManagerEnabled(true);
    setProgress(0);
    updateStatusMessage(QStringLiteral("Corpus database upgrade failed."));
    QString message = QStringLiteral("The corpus database could not be updated. The original "
                                     "database was left at its previous version.\n\n") +
                      result.error;
    if (!result.backup_path.isEmpty())
        message += QStringLiteral("\n\nBackup retained at:\n") + result.backup_path;
    showErrorWarning(message);
    reportHeldRoles();
}

void MainWindow::_clear_corpus_upgrade_thread()
{
    if (corpus_upgrade_thread)
        corpus_upgrade_thread->deleteLater();
    corpus_upgrade_thread = nullptr;
    corpus_upgrade_worker = nullptr;
}

bool MainWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowBlocked)
        m_pickReads.clear();
    return QMainWindow::event(event);
}

void MainWindow::reportHeldRoles()
{
    if (m_libraryTar == tar_corpus_path && m_libraryRef == ref_corpus_path)
        return;
    m_libraryTar = tar_corpus_path;
    m_libraryRef = ref_corpus_path;
    emit signalCorpusRolesHeld(tar_corpus_path, ref_corpus_path);
}

void MainWindow::setCorpusManagerEnabled(bool enabled)
{
    if (corpusManager)
        corpusManager->setEnabled(enabled);
}

void MainWindow::menu_swap_corpora()
{
    // The library swaps its marks and sends "swap", applied before this
    // returns; without a library the held roles are swapped directly.
    if (corpusManager)
        corpusManager->_ensure_library_tree_loaded();
    if (TreeWidgetLibrary *tree = libraryTree(corpusManager))
        tree->swap_tar_ref();
    else
        update_corpus_roles(QStringLiteral("swap"), ref_corpus_path, tar_corpus_path);
    if (!tar_corpus_path.isEmpty()) {
        tarCorpusViewer->addMetaData();
        tarCorpusViewer->addFiles();
    }
    if (!ref_corpus_path.isEmpty()) {
        refCorpusViewer->addMetaData();
        refCorpusViewer->addFiles();
    }
}

void MainWindow::clear_all_tools_and_files()
{
    if (libraryTree(corpusManager))
        corpusManager->clear_corpora(); // sends "clear", applied before this returns
    else
        update_corpus_roles(QStringLiteral("clear"), QString(), QString());
    clear_all_tools();
}

} // namespace lexmera
