// The library tree: rows, roles, expansion, indexing follow-up and saving.
// Deletion is in delete_resource.cpp.
#include "manager/ui/tree_widget_library.h"

#include "base/exception_text.h"
#include "corpus/store/held_temporary_file.h"
#include "manager/atomic_file.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/corpus_in_use.h"
#include "manager/ui/widget_download.h"
#include "manager/ui/widget_indexer.h"
#include "manager/ui/widget_toggle_push_button.h"
#include "widgets/busy_run.h"
#include "widgets/file_io_gui.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>

namespace lexmera {

// Each role gets one preferences object, built with defaults the first time that role is asked
// for. Every later call with the same role returns that same object, so all trees of one role
// share it.
LibraryViewPreferences &libraryViewPreferences(const QString &role)
{
    static QMap<QString, LibraryViewPreferences> preferences;
    return preferences[role];
}

namespace {

// Turns the first part of a tree path into the label of the top folder row. "default" becomes
// "Official" and "user" becomes "User", in any case, so "DEFAULT" also becomes "Official". Any
// other part is shown unchanged.
QString rootLabel(const QString &part)
{
    if (part.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Official");
    if (part.compare(QLatin1String("user"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("User");
    return part;
}

// Upper-cases the first letter of each word. A word starts only after whitespace or at the very
// beginning. For example, "corpus" gives "Corpus" and "ai_model" gives "Ai_model": the underscore
// is not a space, so the "m" after it stays lower-case.
QString titleWords(const QString &text)
{
    QString out = text;
    bool start = true;
    for (QChar &c : out) {
        if (c.isLetter()) {
            if (start)
                c = c.toUpper();
            start = false;
        } else {
            start = c.isSpace();
        }
    }
    return out;
}

// The value of KEY in PARAMS, the exact key first, then without regard to case.
QVariant paramValue(const QVariantMap &params, const QString &key)
{
    // A plain lookup settles the common exact-case key. Otherwise the first key in the map's order
    // that matches without regard to case wins. With no match the QVariant is invalid, so
    // toString() on it gives an empty string.
    if (params.contains(key))
        return params.value(key);
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return QVariant();
}

// The name a resource row shows: the first non-empty of DisplayName,
// NormalizedName and Model, else its path part.
QString rowLabel(const LibraryEntry &entry, const QString &part)
{
    // Each candidate is trimmed before the test, so a name made only of spaces falls through to
    // the next key.
    for (const char *key : {"DisplayName", "NormalizedName", "Model"}) {
        const QString label =
            paramValue(entry.resource_params, QLatin1String(key)).toString().trimmed();
        if (!label.isEmpty())
            return label;
    }
    return part;
}

// Empty when the entry has no UseCase parameter; callers then set no tooltip, or an empty one.
QString useCaseOf(const LibraryEntry &entry)
{
    return paramValue(entry.resource_params, QStringLiteral("UseCase")).toString().trimmed();
}

} // namespace

TreeWidgetLibrary::TreeWidgetLibrary(QWidget *parent) : QTreeWidget(parent)
{
    // Top-level rows get no decoration either. Expanding is left to the toggle button that
    // makeFolderRow puts in each folder row.
    setRootIsDecorated(false);
    setItemsExpandable(true);
    // No branch arrows: folder rows carry their own expand toggle.
    setStyleSheet(QStringLiteral("QTreeView { %1 } QTreeView::branch { image: none; border-image: "
                                 "none; }")
                      .arg(libraryFontStyleSheet()));
    setIndentation(20);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &TreeWidgetLibrary::onDoubleClick);
    // Opening a folder shows rows that were hidden. Column 0 is stretched again and the other
    // columns are fitted to the contents now visible, and the folder's arrow is turned down.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        updateToggle(item);
        header()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int i = 1; i < columnCount(); ++i)
            resizeColumnToContents(i);
    });
    // Collapsing only turns the arrow back; column widths stay as they are.
    connect(this, &QTreeWidget::itemCollapsed, this, &TreeWidgetLibrary::updateToggle);
}

TreeWidgetLibrary::~TreeWidgetLibrary()
{
    // Stops any index or download run still going on a row before the row widgets go with the
    // tree.
    retireRowControls();
}

void TreeWidgetLibrary::create_cols(const QStringList &names, const QList<int> &hidden)
{
    // The column names are kept because setPropertyCells fills cells by name, and the action cell
    // always goes in the last column.
    m_columns = names;
    // Only column 0 stretches; the others size to their contents, so the name column takes
    // whatever width is left.
    setColumnCount(names.size());
    setHeaderLabels(names);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int i = 1; i < names.size(); ++i)
        header()->setSectionResizeMode(i, QHeaderView::ResizeToContents);
    for (int i : hidden)
        setColumnHidden(i, true);
}

void TreeWidgetLibrary::set_save_file_dialog(const QStringList &extensions)
{
    // Without this call save_resource returns at once and a Save click does nothing.
    m_saveDialog = std::make_unique<FileIOGUI>(extensions, this);
}

void TreeWidgetLibrary::set_expand_setting(const QString &setting)
{
    // The setting is applied now to the rows already shown, and again at each later filling.
    m_expandSetting = setting;
    apply_expansion_setting();
}

QVector<LibraryEntry> TreeWidgetLibrary::listEntries()
{
    // The base tree lists nothing new: an update redraws the entries it already has. A subclass
    // reads its folder here instead.
    return m_entries;
}

void TreeWidgetLibrary::update_tree()
{
    // The order matters: the new listing is read first. The expanded folders are recorded before
    // populate_tree clears every row, and the role marks and expansion are put back on the new
    // rows afterwards.
    m_entries = listEntries();
    const bool hadRows = topLevelItemCount() > 0;
    const QSet<QString> expanded = get_expanded_state();
    populate_tree();

    // populate_tree builds every action cell with its Tar and Ref off. The held Tar and Ref
    // entries are matched to new rows by local path, and take the freshly listed entry with its
    // new flags. Only the matching button is checked again, without signals. A held entry that is
    // no longer listed stays held as it was.
    for (auto *held : {&current_tar_entry, &current_ref_entry}) {
        if (!*held)
            continue;
        const bool tar = held == &current_tar_entry;
        for (const auto &row : m_rows) {
            if (row.second.local_path != (*held)->local_path)
                continue;
            *held = row.second;
            setRolesSilently(m_actionCells.value(row.first),
                             tar ? std::optional<bool>(true) : std::nullopt,
                             tar ? std::nullopt : std::optional<bool>(true));
            break;
        }
    }

    // On the first filling there is no earlier expansion to restore; populate_tree has already
    // applied the setting then.
    if (hadRows) {
        set_expanded_state(expanded);
        // Unlike apply_expansion_setting, this opens rows above DEPTH without collapsing anything.
        // With depth 2, rows at levels 0 and 1 are opened, and deeper rows keep the state just
        // restored.
        const auto expandDepth = [this](int depth) {
            std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item,
                                                                   int level) {
                if (level < depth)
                    item->setExpanded(true);
                for (int i = 0; i < item->childCount(); ++i)
                    walk(item->child(i), level + 1);
            };
            for (int i = 0; i < topLevelItemCount(); ++i)
                walk(topLevelItem(i), 0);
        };
        if (m_expandSetting == QLatin1String("Expand level 1"))
            expandDepth(1);
        else if (m_expandSetting == QLatin1String("Expand level 2"))
            expandDepth(2);
        else if (m_expandSetting == QLatin1String("Expand all levels"))
            expandAll();
        else if (m_expandSetting == QLatin1String("Collapse all levels"))
            collapseAll();
        // Every folder's arrow is synced again, whichever way its row was opened or closed above.
        for (auto it = m_toggles.begin(); it != m_toggles.end(); ++it)
            updateToggle(it.key());
    }
}

void TreeWidgetLibrary::retireRowControls()
{
    // Each control is disconnected before it is stopped. A download is also cut off from the tree,
    // so its finished handler, which would list and rebuild again, does not run for a download
    // stopped during a rebuild.
    for (CellButtonGroup *group : qAsConst(m_primaryGroups)) {
        if (auto *indexer = group->control<WidgetIndexer>(QStringLiteral("Index"))) {
            disconnect(indexer, nullptr, group, nullptr);
            if (indexer->isRunning())
                indexer->stop_indexing(true);
        }
        if (auto *download = group->control<WidgetDownload>(QStringLiteral("Download"))) {
            disconnect(download, nullptr, group, nullptr);
            disconnect(download, nullptr, this, nullptr);
            if (download->isRunning())
                download->stop_download(true);
        }
    }
}

void TreeWidgetLibrary::populate_tree()
{
    // The row maps are emptied before clear() deletes the items. This leaves no pointer to a
    // deleted row or cell in them.
    retireRowControls();
    m_rows.clear();
    m_cells.clear();
    m_rowEntries.clear();
    m_actionCells.clear();
    m_primaryGroups.clear();
    m_toggles.clear();
    clear();

    for (const LibraryEntry &entry : qAsConst(m_entries)) {
        // An entry with no local copy is shown only when online entries are shown.
        if (!entry.in_local && !m_showOnline)
            continue;
        // For example, "default/en/news.db" gives the folder rows "Official" and "en" and the
        // resource row "news.db". An entry with an empty tree path gets no row.
        QStringList parts = entry.local_tree_path.split('/', Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        parts[0] = rootLabel(parts[0]);
        QTreeWidgetItem *parent = nullptr;
        for (const QString &part : parts) {
            QTreeWidgetItem *existing = nullptr;
            const int count = parent ? parent->childCount() : topLevelItemCount();
            for (int i = 0; i < count; ++i) {
                QTreeWidgetItem *candidate = parent ? parent->child(i) : topLevelItem(i);
                const QString candidatePart = candidate->data(0, Qt::UserRole).toString();
                // Folder rows are shared by every entry below them. A resource row is never
                // reused, so two entries that end in the same file name each get a row of their
                // own.
                if (candidatePart == part && !m_rowEntries.contains(candidate)) {
                    existing = candidate;
                    break;
                }
            }
            if (existing) {
                parent = existing;
                continue;
            }
            // The extension includes its dot, for example ".db". It is compared with the valid
            // types without regard to case. A part without a dot is always a folder, and so is
            // "v1.2" unless ".2" is a valid type.
            const int dot = part.lastIndexOf('.');
            const QString extension = dot >= 0 ? part.mid(dot) : QString();
            const bool resource =
                dot >= 0 &&
                std::any_of(m_validTypes.begin(), m_validTypes.end(), [&](const QString &type) {
                    return type.compare(extension, Qt::CaseInsensitive) == 0;
                });
            if (resource) {
                auto *row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
                fillResourceRow(row, entry, part);
                parent = row;
            } else {
                parent = makeFolderRow(parent, part);
            }
        }
    }

    // Row states are set only once every row and its cells exist.
    for (const auto &row : qAsConst(m_rows))
        setRowState(row.first, row.second);
    apply_expansion_setting();
    for (auto it = m_toggles.begin(); it != m_toggles.end(); ++it)
        updateToggle(it.key());
    // Listeners are told after expansion and arrows are final.
    emit signalPopulated();
    // A download that waits for its corpus to be free goes on once a
    // listing has read it.
    if (!m_downloadFollowUps.isEmpty())
        QTimer::singleShot(0, this, &TreeWidgetLibrary::followUpDownloads);
}

QTreeWidgetItem *TreeWidgetLibrary::makeFolderRow(QTreeWidgetItem *parent, const QString &part)
{
    // The part is kept in UserRole because row matching, folderRow and pathOf all go by it, not by
    // the label. The toggle is a child of the cell, which the tree owns as an item widget, so both
    // go with the row at clear().
    auto *row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    row->setData(0, Qt::UserRole, part);
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto *toggle = new QToolButton(cell);
    toggle->setAutoRaise(true);
    toggle->setFixedWidth(40);
    toggle->setToolTip(QStringLiteral("Expand or collapse this folder."));
    toggle->setFocusPolicy(Qt::NoFocus);
    // The lambda holds the row pointer. It lives no longer than the toggle, which is deleted with
    // that row.
    connect(toggle, &QToolButton::clicked, this, [row] { row->setExpanded(!row->isExpanded()); });
    layout->addWidget(toggle);
    layout->addWidget(new QLabel(part, cell));
    layout->addStretch();
    setItemWidget(row, 0, cell);
    m_toggles.insert(row, toggle);
    return row;
}

void TreeWidgetLibrary::updateToggle(QTreeWidgetItem *item)
{
    // Resource rows have no toggle, so for them this does nothing.
    if (QToolButton *toggle = m_toggles.value(item))
        toggle->setArrowType(item->isExpanded() ? Qt::DownArrow : Qt::RightArrow);
}

void TreeWidgetLibrary::fillResourceRow(QTreeWidgetItem *row, const LibraryEntry &entry,
                                        const QString &part)
{
    // A row is registered in m_rows, kept in listing order for scans by path, and in m_rowEntries,
    // for lookup by item. Being in m_rowEntries is what marks a row as a resource row.
    row->setData(0, Qt::UserRole, part);
    m_rows.append({row, entry});
    m_rowEntries.insert(row, entry);

    // Name cell.
    const QString label = rowLabel(entry, part);
    QStringList names;
    // A corpus gets a Download control when it is in the cloud and an Index control when it is
    // local, then its label. A corpus in both places gets "Download", "Index" and the label. An AI
    // model gets a group only when it is in the cloud. A row with no group shows the bare path
    // part, not rowLabel.
    if (m_role == QLatin1String("corpus")) {
        if (entry.in_cloud)
            names << QStringLiteral("Download");
        if (entry.in_local)
            names << QStringLiteral("Index");
        names << QStringLiteral("Label-") + label;
    } else if (m_role == QLatin1String("ai_model") && entry.in_cloud) {
        names << QStringLiteral("Download") << QStringLiteral("Label-") + label;
    }
    if (names.isEmpty()) {
        row->setText(0, part);
    } else {
        auto *group = new CellButtonGroup(names);
        group->setObjectName(QStringLiteral("PrimaryGroup"));
        const QString useCase = useCaseOf(entry);
        if (!useCase.isEmpty()) {
            group->setToolTip(useCase);
            for (QLabel *l : group->findChildren<QLabel *>())
                l->setToolTip(useCase);
        }
        connect(group, &CellButtonGroup::signalStatus, this, &TreeWidgetLibrary::signalStatus);
        connect(group, &CellButtonGroup::signalWarning, this, &TreeWidgetLibrary::signalWarning);
        // The captured entry is the one from the listing. currentEntry finds the entry the row
        // holds when the run ends, since a busy row's entry can change in place meanwhile.
        if (auto *indexer = group->control<WidgetIndexer>(QStringLiteral("Index"))) {
            indexer->set_corpus_path(entry.local_path);
            connect(indexer, &WidgetIndexer::signalFinished, this, [this, entry, indexer] {
                handle_index_finished(currentEntry(entry), indexer->lastRunFailed());
            });
        }
        // The catalogue path check: a download only ever writes inside the
        // library folder.
        auto *download = group->control<WidgetDownload>(QStringLiteral("Download"));
        // A download whose local path does not resolve under the library folder gets no URL and no
        // finished handler.
        if (download && pathResolvesUnder(entry.local_path, path_to_library)) {
            download->add_url_downloader(entry.remote_url.value_or(QString()), entry.local_path);
            connect(download, &WidgetDownload::signalFinished, this,
                    [this, entry] { handle_download_finished(currentEntry(entry)); });
        }
        setItemWidget(row, 0, group);
        m_primaryGroups.insert(row, group);
    }

    setPropertyCells(row, entry);

    // Action cell. Its handlers act on the row's entry as it is when
    // clicked: a busy row's entry changes in place once it is read.
    if (m_columns.size() < 2)
        return;
    // The action cell shows the tree's configured actions. Its handlers use currentEntry for the
    // same reason as the Index handler above.
    auto *cell = new CellButtonGroup(m_actions);
    cell->setObjectName(QStringLiteral("ActionGroup"));
    // A ".bin" row is an AI model row. Its Select toggle is reported as a whisper change instead
    // of a select change.
    const bool whisperModel = entry.local_path.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive);
    connect(cell, &CellButtonGroup::signalRoleChanged, this,
            [this, entry, cell](const QVariantMap &state, const QVariantMap &) {
                handle_role_change(state, currentEntry(entry), cell);
            });
    connect(cell, &CellButtonGroup::signalSelectChanged, this,
            [this, entry, whisperModel](bool on, const QVariantMap &) {
                if (whisperModel)
                    emit signalWhisperChanged(on, currentEntry(entry));
                else
                    emit signalSelectChanged(on, currentEntry(entry));
            });
    connect(cell, &CellButtonGroup::signalWhisperChanged, this,
            [this, entry](bool on, const QVariantMap &) {
                emit signalWhisperChanged(on, currentEntry(entry));
            });
    // Each role toggle carries its role and the row's local path, for whoever reads the button's
    // info.
    for (const char *name : {"Tar", "Ref", "Select"}) {
        if (auto *button = cell->control<WidgetTogglePushButton>(QLatin1String(name)))
            button->set_info_dict({{QStringLiteral("role"), QLatin1String(name)},
                                   {QStringLiteral("local_path"), entry.local_path}});
    }
    connect(cell, &CellButtonGroup::signalInfo, this,
            [this, entry] { emit signalInfo(currentEntry(entry)); });
    connect(cell, &CellButtonGroup::signalClose, this, &TreeWidgetLibrary::signalClose);
    connect(cell, &CellButtonGroup::signalSave, this, [this, entry] {
        emit signalSave();
        save_resource(currentEntry(entry));
    });
    if (QWidget *remove = cell->control(QStringLiteral("Delete"))) {
        // The text differs because deleting a cloud entry only removes its local copy, and the row
        // stays listed.
        remove->setToolTip(
            entry.in_cloud
                ? QStringLiteral("Remove the local copy of this %1. It will remain available in "
                                 "the cloud/library list.")
                      .arg(m_role)
                : QStringLiteral("Delete this %1 from local storage and remove it from the library "
                                 "list.")
                      .arg(m_role));
    }
    connect(cell, &CellButtonGroup::signalDelete, this, [this, entry] {
        emit signalDelete();
        delete_resource(currentEntry(entry));
    });
    // The action cell always takes the last column.
    setItemWidget(row, m_columns.size() - 1, cell);
    m_actionCells.insert(row, cell);
    // cellOfEntry finds a row's action cell through this pair.
    m_cells.append({cell, entry});
}

void TreeWidgetLibrary::setRowState(QTreeWidgetItem *row, const LibraryEntry &entry)
{
    // Only a local copy can be used, so every control that works on the file is enabled by
    // in_local. Download is enabled only while there is no local copy.
    const bool local = entry.in_local;
    if (CellButtonGroup *group = m_primaryGroups.value(row)) {
        if (QWidget *download = group->control(QStringLiteral("Download")))
            download->setEnabled(!local);
        if (auto *indexer = group->control<WidgetIndexer>(QStringLiteral("Index"))) {
            // A run on the row (a row changed in place) keeps its ring.
            const bool show = (local && !entry.indexed.value_or(false)) || indexer->isRunning();
            indexer->setVisible(show);
            indexer->setEnabled(show);
        }
        for (QLabel *label : group->findChildren<QLabel *>())
            label->setEnabled(local);
    }
    Qt::ItemFlags flags = row->flags();
    // A row without a local copy can be neither clicked nor selected. Its cells from column 1 on
    // are disabled to match.
    flags.setFlag(Qt::ItemIsEnabled, local);
    flags.setFlag(Qt::ItemIsSelectable, local);
    row->setFlags(flags);
    for (int col = 1; col < columnCount(); ++col) {
        if (QWidget *widget = itemWidget(row, col))
            widget->setEnabled(local);
    }
}

void TreeWidgetLibrary::setPropertyCells(QTreeWidgetItem *row, const LibraryEntry &entry)
{
    // Each column other than the first and "Actions" shows the entry's parameter of the same name,
    // or nothing when it is absent. With the columns "Available Corpora (.db)", "Size" and
    // "Actions", only Size is filled, right-aligned.
    for (int col = 1; col < m_columns.size(); ++col) {
        const QString name = m_columns[col];
        if (name.compare(QLatin1String("Actions"), Qt::CaseInsensitive) == 0)
            continue;
        row->setText(col, paramValue(entry.resource_params, name).toString());
        if (name.compare(QLatin1String("size"), Qt::CaseInsensitive) == 0)
            row->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
    }
}

LibraryEntry TreeWidgetLibrary::currentEntry(const LibraryEntry &listed) const
{
    // The lookup goes by tree path, so it still finds a row whose entry was replaced in place.
    // When the row is gone, the listed entry is returned as it is.
    for (const auto &row : m_rows) {
        if (row.second.local_tree_path == listed.local_tree_path)
            return row.second;
    }
    return listed;
}

void TreeWidgetLibrary::replaceRowEntry(QTreeWidgetItem *row, const LibraryEntry &entry)
{
    // Folder rows have no entry, so they are left alone.
    if (!m_rowEntries.contains(row))
        return;
    const LibraryEntry old = m_rowEntries.value(row);
    // Every copy of the entry is replaced: the item map, the ordered rows, the action cell's pair
    // and the stored listing. The listing copy is matched by the old tree path. Without this, a
    // later handler or a redraw of m_entries would see the old entry.
    m_rowEntries.insert(row, entry);
    for (auto &listed : m_rows) {
        if (listed.first == row)
            listed.second = entry;
    }
    CellButtonGroup *cell = m_actionCells.value(row);
    for (auto &listed : m_cells) {
        if (cell && listed.first == cell)
            listed.second = entry;
    }
    for (LibraryEntry &listed : m_entries) {
        if (listed.local_tree_path == old.local_tree_path)
            listed = entry;
    }
    // A held role whose local path is this entry's takes the new entry, so role signals carry the
    // fresh flags.
    for (auto *held : {&current_tar_entry, &current_ref_entry}) {
        if (*held && (*held)->local_path == entry.local_path)
            *held = entry;
    }
    setPropertyCells(row, entry);
    // The plain row's name and tooltips; a subclass marks it again.
    for (int col = 0; col < columnCount(); ++col)
        row->setToolTip(col, QString());
    if (CellButtonGroup *group = m_primaryGroups.value(row)) {
        const QString useCase = useCaseOf(entry);
        group->setToolTip(useCase);
        for (QLabel *label : group->findChildren<QLabel *>()) {
            label->setText(rowLabel(entry, row->data(0, Qt::UserRole).toString()));
            label->setStyleSheet(QString());
            label->setToolTip(useCase);
        }
    }
    setRowState(row, entry);
}

// An empty optional leaves that button as it is. blockSignals returns the earlier state, which is
// put back, so a caller that had already blocked a button keeps it blocked. A null cell, or one
// without both role buttons, is skipped.
void TreeWidgetLibrary::setRolesSilently(CellButtonGroup *cell, std::optional<bool> tar,
                                         std::optional<bool> ref)
{
    if (!cell)
        return;
    auto *tarButton = cell->control<WidgetTogglePushButton>(QStringLiteral("Tar"));
    auto *refButton = cell->control<WidgetTogglePushButton>(QStringLiteral("Ref"));
    if (!tarButton || !refButton)
        return;
    const bool tarBlocked = tarButton->blockSignals(true);
    const bool refBlocked = refButton->blockSignals(true);
    if (tar)
        tarButton->set_on(*tar);
    if (ref)
        refButton->set_on(*ref);
    tarButton->blockSignals(tarBlocked);
    refButton->blockSignals(refBlocked);
}

CellButtonGroup *TreeWidgetLibrary::cellOfEntry(const LibraryEntry &entry) const
{
    // Returns the first cell whose stored entry equals ENTRY as a whole, or nullptr.
    // setRolesSilently accepts a null cell.
    for (const auto &cell : m_cells) {
        if (cell.second == entry)
            return cell.first;
    }
    return nullptr;
}

void TreeWidgetLibrary::handle_role_change(const QVariantMap &roleState, const LibraryEntry &entry,
                                           CellButtonGroup *cell)
{
    // The old holders are kept so that their buttons can be turned off after the new holder is
    // set.
    const std::optional<LibraryEntry> oldTar = current_tar_entry;
    const std::optional<LibraryEntry> oldRef = current_ref_entry;
    const bool tarOn = roleState.value(QStringLiteral("Tar")).toBool();
    const bool refOn = roleState.value(QStringLiteral("Ref")).toBool();

    // The row of a media folder left without its corpus has no corpus to
    // give a role (its buttons are off; a double-click comes here too).
    if ((tarOn || refOn) && !entry.leftover_media.isEmpty()) {
        setRolesSilently(cell, false, false);
        return;
    }
    // Turning a role on for a corpus that is not downloaded undoes the click and warns. No role
    // changes hands.
    if ((tarOn || refOn) && !entry.in_local) {
        setRolesSilently(cell, false, false);
        emit signalWarning(
            QStringLiteral("The corpus \"%1\" has not been downloaded yet.\nClick the "
                           "cloud button to the left of the corpus name to download "
                           "it first.")
                .arg(entry.fileName()));
        return;
    }

    // Turning a role off clears it only when this entry is the one holding it, so an off on
    // another row leaves the holder alone.
    if (tarOn)
        current_tar_entry = entry;
    else if (current_tar_entry && *current_tar_entry == entry)
        current_tar_entry.reset();
    if (refOn)
        current_ref_entry = entry;
    else if (current_ref_entry && *current_ref_entry == entry)
        current_ref_entry.reset();

    // Each role has one holder. When the role moves to this row, the previous holder's button is
    // turned off without signals. For example, with A as Tar, turning Tar on for B makes B the Tar
    // and turns off A's Tar button.
    if (tarOn && oldTar && *oldTar != entry)
        setRolesSilently(cellOfEntry(*oldTar), false, std::nullopt);
    if (refOn && oldRef && *oldRef != entry)
        setRolesSilently(cellOfEntry(*oldRef), std::nullopt, false);

    // Describes what this row now holds: "tar_ref" for both, "tar" or "ref" for one, "none" for
    // neither. The signal still carries both holders, with an empty entry for a role nobody holds.
    const QString action = tarOn && refOn ? QStringLiteral("tar_ref")
                           : tarOn        ? QStringLiteral("tar")
                           : refOn        ? QStringLiteral("ref")
                                          : QStringLiteral("none");
    emit signalCorpusRoleChanged(action, current_tar_entry.value_or(LibraryEntry()),
                                 current_ref_entry.value_or(LibraryEntry()));
}

void TreeWidgetLibrary::onDoubleClick(QTreeWidgetItem *item, int column)
{
    // Only a double-click on the name column of a corpus row changes roles.
    if (column != 0 || !m_rowEntries.contains(item) || m_role != QLatin1String("corpus"))
        return;
    CellButtonGroup *cell = m_actionCells.value(item);
    if (!cell)
        return;
    auto *tar = cell->control<WidgetTogglePushButton>(QStringLiteral("Tar"));
    auto *ref = cell->control<WidgetTogglePushButton>(QStringLiteral("Ref"));
    if (!tar || !ref)
        return;
    bool nextTar = false;
    bool nextRef = false;
    // A double-click cycles the roles. Neither on gives Tar. Exactly one on gives Tar and Ref.
    // Both on gives neither. For example, Ref only becomes Tar and Ref.
    if (!tar->is_on() && !ref->is_on()) {
        nextTar = true;
    } else if (!(tar->is_on() && ref->is_on())) {
        nextTar = true;
        nextRef = true;
    }
    setRolesSilently(cell, nextTar, nextRef);
    // The buttons are set first, without signals, and the change then takes the same path as a
    // click. The row's entry is taken as it is now.
    handle_role_change({{QStringLiteral("Tar"), nextTar}, {QStringLiteral("Ref"), nextRef}},
                       m_rowEntries.value(item), cell);
}

void TreeWidgetLibrary::swap_tar_ref()
{
    const LibraryEntry tar = current_tar_entry.value_or(LibraryEntry());
    const LibraryEntry ref = current_ref_entry.value_or(LibraryEntry());
    // When both are held by the same entry, or neither role is held, there is nothing to exchange.
    // Listeners are still told of the swap.
    if (current_tar_entry.has_value() == current_ref_entry.has_value() && tar == ref) {
        emit signalCorpusRoleChanged(QStringLiteral("swap"), tar, ref);
        return;
    }
    const std::optional<LibraryEntry> oldTar = current_tar_entry;
    current_tar_entry = current_ref_entry;
    current_ref_entry = oldTar;
    // Each old holder's buttons are set to its new role. With Tar A and no Ref, the swap leaves no
    // Tar and Ref A, and A's buttons become Tar off and Ref on.
    if (oldTar)
        setRolesSilently(cellOfEntry(*oldTar), false, true);
    if (current_tar_entry)
        setRolesSilently(cellOfEntry(*current_tar_entry), true, false);
    emit signalCorpusRoleChanged(QStringLiteral("swap"), current_tar_entry.value_or(LibraryEntry()),
                                 current_ref_entry.value_or(LibraryEntry()));
}

void TreeWidgetLibrary::set_selected_role_with_path(const QString &root, const QString &path,
                                                    const QString &role)
{
    // Backslashes become slashes so that a Windows-style path matches the tree path. For example,
    // root "default" and path "en\news.db" give "default/en/news.db". A path that is not listed
    // changes nothing.
    const QString treePath = root + '/' + QString(path).replace('\\', '/');
    QTreeWidgetItem *row = rowForTreePath(treePath);
    if (!row)
        return;
    CellButtonGroup *cell = m_actionCells.value(row);
    if (!cell)
        return;
    // Setting one role leaves the other button as it is. Any role other than "Tar" or "Ref" clears
    // both.
    if (role == QLatin1String("Tar"))
        setRolesSilently(cell, true, std::nullopt);
    else if (role == QLatin1String("Ref"))
        setRolesSilently(cell, std::nullopt, true);
    else
        setRolesSilently(cell, false, false);
    // Both buttons are read back, so handle_role_change sees this row's whole state, including a
    // role it already held.
    auto *tar = cell->control<WidgetTogglePushButton>(QStringLiteral("Tar"));
    auto *ref = cell->control<WidgetTogglePushButton>(QStringLiteral("Ref"));
    if (!tar || !ref)
        return;
    handle_role_change(
        {{QStringLiteral("Tar"), tar->is_on()}, {QStringLiteral("Ref"), ref->is_on()}},
        m_rowEntries.value(row), cell);
}

void TreeWidgetLibrary::deactivate_current_corpus()
{
    // Buttons are turned off before the holders are forgotten, since cellOfEntry needs the entries
    // to find their cells.
    if (current_tar_entry)
        setRolesSilently(cellOfEntry(*current_tar_entry), false, false);
    if (current_ref_entry)
        setRolesSilently(cellOfEntry(*current_ref_entry), false, false);
    current_tar_entry.reset();
    current_ref_entry.reset();
    emit signalCorpusRoleChanged(QStringLiteral("clear"), LibraryEntry(), LibraryEntry());
}

void TreeWidgetLibrary::setRoleMarks(const QString &tarPath, const QString &refPath)
{
    // An empty path means no holder. A path that no row lists still becomes a holder, as an entry
    // that has only its local path.
    const auto entryAt = [this](const QString &path) -> std::optional<LibraryEntry> {
        if (path.isEmpty())
            return std::nullopt;
        for (const auto &row : m_rows) {
            if (row.second.local_path == path)
                return row.second;
        }
        LibraryEntry unlisted;
        unlisted.local_path = path;
        return unlisted;
    };
    current_tar_entry = entryAt(tarPath);
    current_ref_entry = entryAt(refPath);
    // Every row's buttons are set to match the given paths, and no signal is emitted. A row with
    // an empty local path never gets a mark.
    for (const auto &row : m_rows) {
        const QString &path = row.second.local_path;
        setRolesSilently(m_actionCells.value(row.first), !path.isEmpty() && path == tarPath,
                         !path.isEmpty() && path == refPath);
    }
}

QTreeWidgetItem *TreeWidgetLibrary::rowForTreePath(const QString &localTreePath) const
{
    // The first row listed with this tree path, or nullptr when none is.
    for (const auto &row : m_rows) {
        if (row.second.local_tree_path == localTreePath)
            return row.first;
    }
    return nullptr;
}

QTreeWidgetItem *TreeWidgetLibrary::rowForLocalPath(const QString &localPath) const
{
    // The first row listed with this local path, or nullptr when none is.
    for (const auto &row : m_rows) {
        if (row.second.local_path == localPath)
            return row.first;
    }
    return nullptr;
}

WidgetIndexer *TreeWidgetLibrary::indexControl(QTreeWidgetItem *row) const
{
    // nullptr for a folder row, or for a row without an Index control.
    CellButtonGroup *group = m_primaryGroups.value(row);
    return group ? group->control<WidgetIndexer>(QStringLiteral("Index")) : nullptr;
}

QTreeWidgetItem *TreeWidgetLibrary::folderRow(const QStringList &parts) const
{
    // The walk goes by the parts kept in UserRole, so the top part is the shown label, such as
    // "Official", not "default". At each level the first matching row of any kind is taken. A
    // missing part gives nullptr.
    QTreeWidgetItem *current = nullptr;
    for (const QString &part : parts) {
        QTreeWidgetItem *found = nullptr;
        const int count = current ? current->childCount() : topLevelItemCount();
        for (int i = 0; i < count && !found; ++i) {
            QTreeWidgetItem *candidate = current ? current->child(i) : topLevelItem(i);
            if (candidate->data(0, Qt::UserRole).toString() == part)
                found = candidate;
        }
        if (!found)
            return nullptr;
        current = found;
    }
    return current;
}

bool TreeWidgetLibrary::hasRunningRowJob() const
{
    // True as soon as any row's index or download run is going.
    for (CellButtonGroup *group : m_primaryGroups) {
        if (auto *indexer = group->control<WidgetIndexer>(QStringLiteral("Index"));
            indexer && indexer->isRunning())
            return true;
        if (auto *download = group->control<WidgetDownload>(QStringLiteral("Download"));
            download && download->isRunning())
            return true;
    }
    return false;
}

void TreeWidgetLibrary::stopRowJobs()
{
    // Unlike retireRowControls, the runs are stopped but the controls stay connected.
    for (CellButtonGroup *group : qAsConst(m_primaryGroups)) {
        if (auto *indexer = group->control<WidgetIndexer>(QStringLiteral("Index"));
            indexer && indexer->isRunning())
            indexer->stop_indexing(true);
        if (auto *download = group->control<WidgetDownload>(QStringLiteral("Download"));
            download && download->isRunning())
            download->stop_download(true);
    }
}

WidgetDownload *TreeWidgetLibrary::downloadControl(QTreeWidgetItem *row) const
{
    CellButtonGroup *group = m_primaryGroups.value(row);
    return group ? group->control<WidgetDownload>(QStringLiteral("Download")) : nullptr;
}

QStringList TreeWidgetLibrary::pathOf(QTreeWidgetItem *item) const
{
    QStringList parts;
    // The parts run from the top row down to ITEM. Joined with '/', they key the expanded state.
    for (QTreeWidgetItem *i = item; i; i = i->parent())
        parts.prepend(i->data(0, Qt::UserRole).toString());
    return parts;
}

QSet<QString> TreeWidgetLibrary::get_expanded_state() const
{
    QSet<QString> expanded;
    // The iterator needs a non-const tree; the walk only reads it.
    QTreeWidgetItemIterator it(const_cast<TreeWidgetLibrary *>(this));
    for (; *it; ++it) {
        if ((*it)->isExpanded())
            expanded.insert(pathOf(*it).join('/'));
    }
    return expanded;
}

void TreeWidgetLibrary::set_expanded_state(const QSet<QString> &paths)
{
    QTreeWidgetItemIterator it(this);
    // Every row is set, so a row not in PATHS is collapsed. A recorded path that no longer exists
    // is ignored.
    for (; *it; ++it)
        (*it)->setExpanded(paths.contains(pathOf(*it).join('/')));
}

void TreeWidgetLibrary::apply_expansion_setting()
{
    // The tree is collapsed, then the top rows are opened. At depth 2 their children are opened
    // too.
    const auto collapseThenOpen = [this](int depth) {
        collapseAll();
        for (int i = 0; i < topLevelItemCount(); ++i) {
            QTreeWidgetItem *top = topLevelItem(i);
            top->setExpanded(true);
            if (depth > 1) {
                for (int j = 0; j < top->childCount(); ++j)
                    top->child(j)->setExpanded(true);
            }
        }
    };
    if (m_expandSetting == QLatin1String("Expand level 1"))
        collapseThenOpen(1);
    else if (m_expandSetting == QLatin1String("Expand level 2"))
        collapseThenOpen(2);
    else if (m_expandSetting == QLatin1String("Expand all levels"))
        expandAll();
    else if (m_expandSetting == QLatin1String("Collapse all levels"))
        collapseAll();
    else
        return;
    for (auto it = m_toggles.begin(); it != m_toggles.end(); ++it)
        updateToggle(it.key());
}

void TreeWidgetLibrary::handle_download_finished(const LibraryEntry &entry)
{
    // The listing reads the downloaded corpus, without waiting. One that
    // another program writes or replaces meanwhile is listed as busy: it is
    // followed up (indexed, then said to be ready) once the library reads it
    // free, when the tree looks at its busy rows again or at a new listing.
    m_downloadFollowUps.insert(entry.local_path);
    update_tree();
    followUpDownloads();
    // Still awaited here means the listing found the corpus busy.
    if (awaitsDownloadFollowUp(entry.local_path))
        emit signalStatus(
            QStringLiteral("The corpus \"%1\" has been downloaded but is busy: another program "
                           "is using it. Lexmera waits until it is free, then indexes it and "
                           "tells you when it is ready.")
                .arg(entry.fileName()));
}

bool TreeWidgetLibrary::awaitsDownloadFollowUp(const QString &localPath) const
{
    return m_downloadFollowUps.contains(localPath);
}

void TreeWidgetLibrary::followUpDownloads()
{
    // A copy is walked because paths are removed from the set along the way.
    const QSet<QString> due = m_downloadFollowUps;
    for (const QString &path : due) {
        QTreeWidgetItem *row = rowForLocalPath(path);
        const LibraryEntry entry = entryOf(row);
        // Only a listed, busy row waits. A corpus read free, or no longer listed, leaves the set.
        if (row && !entry.busy.isEmpty())
            continue; // waits until the corpus is free
        m_downloadFollowUps.remove(path);
        if (!row)
            continue; // no longer listed (deleted meanwhile)
        // With automatic indexing, a corpus that is not indexed is indexed, and the ready message
        // then comes from handle_index_finished. When there is no Index control, or a run is
        // already going, nothing is started here and no message is shown.
        if (m_postDownload == QLatin1String("auto_index") && !entry.indexed.value_or(false)) {
            // The ready message waits for the end of indexing.
            WidgetIndexer *indexer = indexControl(row);
            if (indexer && !indexer->isRunning()) {
                indexer->show();
                indexer->start_indexing();
            }
            continue;
        }
        showReadyMessage(entry);
    }
}

void TreeWidgetLibrary::handle_index_finished(const LibraryEntry &entry, bool failed)
{
    // The listing records the flag without waiting; a corpus that another
    // program writes meanwhile is listed as busy and read once it is free.
    // A run that did not build every index has said why in its warning: the
    // corpus is not said to be ready then.
    update_tree();
    // A failed run shows no ready message.
    if (!failed)
        showReadyMessage(entry);
}

void TreeWidgetLibrary::showReadyMessage(const LibraryEntry &entry)
{
    QString title;
    QString noun;
    // Only corpora and AI models have a ready message; other roles show none.
    if (m_role == QLatin1String("corpus")) {
        title = QStringLiteral("Corpus Ready");
        noun = QStringLiteral("The corpus");
    } else if (m_role == QLatin1String("ai_model")) {
        title = QStringLiteral("AI Model Ready");
        noun = QStringLiteral("The AI model");
    } else {
        return;
    }
    QMessageBox::information(
        this, title, QStringLiteral("%1 \"%2\" is ready for use.").arg(noun, entry.fileName()),
        QMessageBox::Ok);
}

void TreeWidgetLibrary::save_resource(const LibraryEntry &entry)
{
    // Without a save dialog, or when the dialog is cancelled and gives an empty target, nothing
    // happens.
    if (!m_saveDialog)
        return;
    // The role names the dialog, for example "Save Corpus" for the corpus role.
    const QString role = titleWords(m_role);
    const QString target =
        m_saveDialog->saveFile(this, QStringLiteral("Save %1").arg(role), entry.fileName());
    if (target.isEmpty())
        return;
    // Every failure shows the target path, followed by the reason when there is one.
    const auto refuse = [&](const QString &reason) {
        QMessageBox::warning(this, QStringLiteral("%1 Error").arg(role),
                             QStringLiteral("The %1 could not be saved to: %2").arg(role, target) +
                                 (reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason));
    };
    const bool corpus = m_role == QLatin1String("corpus");
    // Saved onto itself, the corpus is already there; its side files may
    // belong to a search writing it now and are not touched.
    const bool onItself = corpus && sameCorpusFile(entry.local_path, target);
    if (corpus && !onItself) {
        // A corpus that holds a role or that a running search uses is never
        // replaced under the program; what is in use is known here, before
        // the copy starts.
        CorpusUse use = corpusUse(target, this);
        QStringList rolePaths;
        for (const auto *held : {&current_tar_entry, &current_ref_entry}) {
            if (*held)
                rolePaths << (*held)->local_path;
        }
        // A Free target that is the file of a held Tar or Ref counts as in use by that role.
        if (use == CorpusUse::Free && containsCorpusFile(rolePaths, target))
            use = CorpusUse::Role;
        if (use != CorpusUse::Free) {
            refuse(
                corpusInUseMessage(use, QFileInfo(target).fileName(), QStringLiteral("replaced")));
            return;
        }
    }
    // A corpus or a model of some GB takes a while to copy: the window stays
    // drawn behind a busy box meanwhile, and a quit stops the copy.
    std::optional<Status> copied;
    bool stopped = false;
    const QString source = entry.local_path;
    // The copy runs while a busy box is shown. STOP is set when the application quits, and then
    // STOPPED is true.
    const std::exception_ptr failed = runWhileBusy(
        this, QStringLiteral("Save"), QStringLiteral("Saving a copy of the file..."),
        [&](const std::atomic_bool &stop) {
            if (onItself) {
                copied = Status::success();
                return;
            }
            // What killed Saves and exports left in the chosen folder goes,
            // whatever its name; the files of running ones stay.
            removeStaleTemporaryFiles(QFileInfo(target).absolutePath());
            copied = corpus ? saveCorpusCopy(source, target, &stop)
                            : atomicCopyFile(source, target, true, &stop);
        },
        &stopped);
    if (stopped)
        return; // the application is quitting
    // An exception thrown by the copy becomes an error status. Otherwise COPIED was set by the
    // work, so the test below always has a value to read.
    if (failed)
        copied = makeError(exceptionText(failed, QStringLiteral("Out of memory."), QString()));
    if (*copied)
        QMessageBox::information(this, QStringLiteral("%1 Saved").arg(role),
                                 QStringLiteral("%1 saved to: %2").arg(role, target));
    else
        refuse(copied->error().text());
}

} // namespace lexmera
