// TreeWidgetLibrary: one resource library as a tree: folder rows with their
// own expand toggles, one row per LibraryEntry with a name cell (download and
// index controls and the name), a column per resource property and a cell of
// action buttons. It holds the target and reference roles and reports every
// change of them, starts downloads and indexing from rows, saves copies,
// deletes resources and keeps the user's folder expansion across rebuilds.
// Subclasses configure it (TreeWidgetCorpusLibrary, TreeWidgetAIModelLibrary).
// Interface thread only.
#pragma once

#include "manager/library_entry.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTreeWidget>
#include <QVariantMap>
#include <QVector>

#include <memory>
#include <optional>

class QToolButton;

namespace lexmera {

class CellButtonGroup;
class FileIOGUI;
class WidgetDownload;
class WidgetIndexer;

// The view choices of one library (process-wide, not saved between runs).
struct LibraryViewPreferences
{
    QString comboBoxExpand = QStringLiteral("Expand level 1");
    bool showOnline = true; // checkBoxShowOnlineCorpora / checkBoxShowOnline
};
// The preferences of ROLE ("corpus" or "ai_model"); another role gets a
// record of its own.
LibraryViewPreferences &libraryViewPreferences(const QString &role);

class TreeWidgetLibrary : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TreeWidgetLibrary(QWidget *parent = nullptr);
    ~TreeWidgetLibrary() override;

    // Configuration.
    void create_cols(const QStringList &names, const QList<int> &hidden = {});
    void set_actions(const QStringList &actions) { m_actions = actions; }
    void set_valid_types(const QStringList &types) { m_validTypes = types; }
    void set_role(const QString &role) { m_role = role; }
    QString role() const { return m_role; }
    void set_show_online_resources(bool show) { m_showOnline = show; }
    bool showOnlineResources() const { return m_showOnline; }
    void set_auto_post_download_action(const QString &action) { m_postDownload = action; }
    void set_save_file_dialog(const QStringList &extensions);
    void set_expand_setting(const QString &setting);
    QString expandSetting() const { return m_expandSetting; }
    void set_entries(const QVector<LibraryEntry> &entries) { m_entries = entries; }
    const QVector<LibraryEntry> &entries() const { return m_entries; }

    // Lists the library afresh and rebuilds, keeping roles and expansion.
    virtual void update_tree();
    // Rebuilds the rows from the current entries.
    void populate_tree();

    // Role operations.
    void swap_tar_ref();
    void set_selected_role_with_path(const QString &root, const QString &path, const QString &role);
    void deactivate_current_corpus();
    // Sets the held roles and the Tar and Ref marks of every row to the
    // corpora at TARPATH and REFPATH (local paths; empty: no corpus holds the
    // role) without emitting anything: the roles the tools really have after
    // a change they could not apply as asked.
    void setRoleMarks(const QString &tarPath, const QString &refPath);
    void handle_role_change(const QVariantMap &roleState, const LibraryEntry &entry,
                            CellButtonGroup *cell);

    // Indexes a downloaded corpus that is not indexed (with the post-download
    // action "auto_index") and says when it is ready. A corpus that is busy
    // when listed waits, with a status saying so, until the tree reads it
    // free.
    void handle_download_finished(const LibraryEntry &entry);
    // Lists the library again and says that the corpus is ready, unless the
    // run FAILED (it did not build every index; its warning says why).
    void handle_index_finished(const LibraryEntry &entry, bool failed = false);
    void save_resource(const LibraryEntry &entry);
    void delete_resource(const LibraryEntry &entry);

    QSet<QString> get_expanded_state() const;
    void set_expanded_state(const QSet<QString> &paths);
    void apply_expansion_setting();

    // Held roles; no value when no corpus holds the role.
    std::optional<LibraryEntry> current_tar_entry;
    std::optional<LibraryEntry> current_ref_entry;

    QString path_to_library;
    QString path_to_default_library;
    QString path_to_user_library;

    // The resource row whose entry has this local_tree_path; nullptr.
    QTreeWidgetItem *rowForTreePath(const QString &localTreePath) const;
    QTreeWidgetItem *rowForLocalPath(const QString &localPath) const;
    LibraryEntry entryOf(QTreeWidgetItem *row) const { return m_rowEntries.value(row); }
    CellButtonGroup *actionCell(QTreeWidgetItem *row) const { return m_actionCells.value(row); }
    CellButtonGroup *primaryGroup(QTreeWidgetItem *row) const { return m_primaryGroups.value(row); }
    WidgetIndexer *indexControl(QTreeWidgetItem *row) const;
    WidgetDownload *downloadControl(QTreeWidgetItem *row) const;
    QToolButton *folderToggle(QTreeWidgetItem *folder) const { return m_toggles.value(folder); }
    // The folder row reached by the path parts from the top; nullptr.
    QTreeWidgetItem *folderRow(const QStringList &parts) const;

    // Whether a row's index or download control runs a job now.
    bool hasRunningRowJob() const;
    // Every row control's job: stopped, waiting up to 3000 ms each.
    void stopRowJobs();

signals:
    void signalCorpusRoleChanged(const QString &action, const LibraryEntry &tar,
                                 const LibraryEntry &ref);
    void signalSelectChanged(bool isOn, const LibraryEntry &entry);
    void signalWhisperChanged(bool isOn, const LibraryEntry &entry);
    void signalInfo(const LibraryEntry &entry);
    void signalSave();
    void signalDelete();
    void signalClose();
    void signalPopulated();
    void signalStatus(const QString &text);
    void signalWarning(const QString &message);

protected:
    // The entries of the role's listing; a catalogue that cannot be read is
    // reported by signalWarning and the corpora on disk are still listed.
    virtual QVector<LibraryEntry> listEntries();

    // Gives the resource row ROW the entry ENTRY in place, without a rebuild:
    // its bookkeeping, a held role's entry, its property cells, its plain
    // name and tooltips and its row state. Its controls (and a job one of
    // them runs), the scroll position, the selection and the expansion stay.
    void replaceRowEntry(QTreeWidgetItem *row, const LibraryEntry &entry);
    // Whether a finished download waits for its corpus at LOCAL_PATH to be
    // free before it is indexed and said to be ready.
    bool awaitsDownloadFollowUp(const QString &localPath) const;
    // Goes on with each waiting download whose corpus is listed free now.
    void followUpDownloads();

private:
    void fillResourceRow(QTreeWidgetItem *row, const LibraryEntry &entry, const QString &part);
    void setPropertyCells(QTreeWidgetItem *row, const LibraryEntry &entry);
    // The entry of the row listed as LISTED now (it may have changed in
    // place); LISTED when that row is gone.
    LibraryEntry currentEntry(const LibraryEntry &listed) const;
    QTreeWidgetItem *makeFolderRow(QTreeWidgetItem *parent, const QString &part);
    void setRowState(QTreeWidgetItem *row, const LibraryEntry &entry);
    void setRolesSilently(CellButtonGroup *cell, std::optional<bool> tar, std::optional<bool> ref);
    CellButtonGroup *cellOfEntry(const LibraryEntry &entry) const;
    void onDoubleClick(QTreeWidgetItem *item, int column);
    void retireRowControls();
    QStringList pathOf(QTreeWidgetItem *item) const;
    void showReadyMessage(const LibraryEntry &entry);
    void updateToggle(QTreeWidgetItem *item);

    QStringList m_columns;
    QStringList m_actions;
    QStringList m_validTypes;
    QString m_role;
    bool m_showOnline = true;
    QString m_postDownload;
    QString m_expandSetting = QStringLiteral("Expand level 1");
    std::unique_ptr<FileIOGUI> m_saveDialog;
    QVector<LibraryEntry> m_entries;

    QVector<QPair<QTreeWidgetItem *, LibraryEntry>> m_rows;
    QVector<QPair<CellButtonGroup *, LibraryEntry>> m_cells;
    QHash<QTreeWidgetItem *, LibraryEntry> m_rowEntries;
    QHash<QTreeWidgetItem *, CellButtonGroup *> m_actionCells;
    QHash<QTreeWidgetItem *, CellButtonGroup *> m_primaryGroups;
    QHash<QTreeWidgetItem *, QToolButton *> m_toggles;
    // Local paths of downloaded corpora that wait to be free.
    QSet<QString> m_downloadFollowUps;
};

} // namespace lexmera
