// Corpus pane: loading a corpus, keeping its metadata columns, listing its
// documents under the stored filter, and the filter badge; see
// corpus_list_viewer.h.
#include "search/ui/corpus_list_viewer.h"

#include "base/global.h"
#include "corpus/store/connection.h"
#include "search/doc_filter_manager.h"
#include "search/ui/corpus_metadata_dialog.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace lexmera {

namespace {

// The badge keeps its text off the edges (the margins are protected in Qt)
// and elides it again whenever its own width changes, which happens after
// the pane's resize, once the pane's layout has run.
class BadgeEdit : public QPlainTextEdit
{
public:
    // setViewportMargins is protected in QPlainTextEdit, so it is set from inside the subclass.
    explicit BadgeEdit(std::function<void()> onResize) : m_onResize(std::move(onResize))
    {
        setViewportMargins(8, 2, 8, 2);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPlainTextEdit::resizeEvent(event);
        // Called after the base resize, so the viewport already has its new width when the badge
        // text is elided again.
        m_onResize();
    }

private:
    std::function<void()> m_onResize;
};

// kNoFilter is the badge text when no filter value applies; kWordListRow is the single row listed
// for a word-list corpus.
const QString kNoFilter = QStringLiteral("No metadata filter");
const QString kWordListRow = QStringLiteral("Word list only");

// Names that mark a metadata column as a file or document identifier, which
// the filter never offers.
bool isIdentifierColumnName(const QString &name)
{
    // The name is normalised by trimming, lowercasing and turning each whitespace character into
    // '_': " File Name 2" becomes "file_name_2".
    QString n = name.trimmed().toLower();
    for (QChar &c : n)
        if (c.isSpace())
            c = QLatin1Char('_');
    // Matches a base exactly or followed by '_': "file_name_2" and "doc_id" match, but "filenames"
    // and "docid" do not.
    for (const char *base : {"doc_id", "filename", "file_name"}) {
        const QString b = QLatin1String(base);
        if (n == b || n.startsWith(b + QLatin1Char('_')))
            return true;
    }
    return false;
}

// The last component of a stored document path, "/" or "\\" separated.
QString lastPathComponent(const QString &path)
{
    // Takes the later of the two separators, so mixed paths work: "C:\a/b\c.txt" gives "c.txt".
    // With no separator both indices are -1 and the whole path is returned; a trailing separator
    // gives an empty name.
    const int cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

// Runs SQL with VALUES bound and hands every row to ON_ROW; false when a
// step failed (the connection holds the error).
bool forEachRow(SqliteDb &db, const QString &sql, const std::function<void(Statement &)> &onRow,
                const QVariantList &values = {})
{
    // A failed prepare returns false before any row is seen.
    Result<Statement> st = db.prepare(sql);
    if (!st)
        return false;
    st->bindAll(values);
    // Steps until Done or Error. When an error comes after some rows, ON_ROW has already run for
    // those rows, so callers must discard partial results themselves.
    for (;;) {
        switch (st->step()) {
        case Statement::Step::Done:
            return true;
        case Statement::Step::Error:
            return false;
        case Statement::Step::Row:
            onRow(*st);
            break;
        }
    }
}

const QString kMetadataColumnsSql =
    QStringLiteral("SELECT name FROM pragma_table_info('doc_metadata')");

QString dataWarning(const QString &what, const QString &error)
{
    return QStringLiteral("The corpus %1 could not be loaded. Make sure the database has the "
                          "correct format. The error is shown below:\n%2")
        .arg(what, error);
}

} // namespace

CorpusDocListModel::CorpusDocListModel(QObject *parent) : QAbstractListModel(parent) {}

int CorpusDocListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant CorpusDocListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const Row &row = m_rows.at(index.row());
    // The display role gives the shown name. UserRole gives the document id, but only for rows
    // that have one; the word-list row returns an empty QVariant.
    if (role == Qt::DisplayRole)
        return row.second;
    if (role == Qt::UserRole && row.first)
        return *row.first;
    return QVariant();
}

// Rebuilds the id-to-row index and the count of rows with an id. If an id is repeated, insert
// overwrites it, so row_for_doc_id finds its last row.
void CorpusDocListModel::set_rows(const QVector<Row> &rows)
{
    // The model reset makes views drop every index they hold into the old rows.
    beginResetModel();
    m_rows = rows;
    m_index.clear();
    m_idRows = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].first) {
            m_index.insert(*m_rows[i].first, i);
            ++m_idRows;
        }
    }
    endResetModel();
}

// Returns nullopt both for a row out of range and for a row without an id.
std::optional<qint64> CorpusDocListModel::doc_id_at(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return m_rows.at(row).first;
}

int CorpusDocListModel::row_for_doc_id(qint64 docId) const
{
    // -1 when the id is not listed, for example when the filter hid it.
    return m_index.value(docId, -1);
}

CorpusListViewer::CorpusListViewer(const QString &corpusType, QWidget *parent)
    : QWidget(parent), corpus_type(corpusType)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *header = new QHBoxLayout;
    // The corpus type is escaped because the label renders the title as rich text.
    auto *title = new QLabel(QStringLiteral("<b>%1 Corpus</b>").arg(corpusType.toHtmlEscaped()));
    header->addWidget(title);
    header->addStretch();
    layout->addLayout(header);

    auto *grid = new QGridLayout;
    labelName = new QLabel(QString());
    labelRange = new QLabel(QStringLiteral("0"));
    labelTokens = new QLabel(QStringLiteral("0"));
    grid->addWidget(new QLabel(QStringLiteral("Name:")), 0, 0);
    grid->addWidget(labelName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Files:")), 1, 0);
    grid->addWidget(labelRange, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Tokens:")), 2, 0);
    grid->addWidget(labelTokens, 2, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    // Never shown. Its text holds the corpus format, which addFiles and signalRawFiles compare
    // against.
    labelFormat = new QLabel(this);
    labelFormat->hide();

    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("Filter Metadata:")));
    pushButtonShowMetadata = new QPushButton(QStringLiteral("Show"));
    filterRow->addWidget(pushButtonShowMetadata);
    filterRow->addStretch();
    layout->addLayout(filterRow);
    connect(pushButtonShowMetadata, &QPushButton::clicked, this,
            &CorpusListViewer::show_metatadata_dialog);

    filterBadgeEdit = new BadgeEdit([this] { applyBadgeElision(); });
    filterBadgeEdit->setReadOnly(true);
    filterBadgeEdit->setFrameShape(QFrame::NoFrame);
    filterBadgeEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    filterBadgeEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    filterBadgeEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(filterBadgeEdit);
    // The height is fixed before the first text is set, so the first elision measures against the
    // final viewport.
    applyBadgeHeight();
    m_badgeText = kNoFilter;
    applyBadgeElision();

    listModelCorpus = new CorpusDocListModel(this);
    listViewCorpus = new QListView;
    listViewCorpus->setUniformItemSizes(true);
    listViewCorpus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listViewCorpus->setSelectionMode(QAbstractItemView::SingleSelection);
    listViewCorpus->setSelectionBehavior(QAbstractItemView::SelectRows);
    listViewCorpus->setModel(listModelCorpus);
    layout->addWidget(listViewCorpus, 1);
}

// An empty path leaves the current corpus open. Otherwise the old connection is closed and a
// failed open records the error's detail, or its message when the detail is empty. The labels and
// the document list are not refreshed here; addMetaData and addFiles do that.
void CorpusListViewer::connect_to_db(const QString &corpusPath)
{
    if (corpusPath.isEmpty())
        return;
    m_db.close();
    m_openError.clear();
    corpus_path = corpusPath;
    Result<SqliteDb> db = connect_with_busy_timeout(corpusPath);
    if (db)
        m_db = std::move(*db);
    else
        m_openError = db.error().detail.isEmpty() ? db.error().message : db.error().detail;
    // This also runs after a failed open, where it finds the connection closed and disables the
    // Show button.
    check_for_metadata();
    update_filter_badge();
}

// Reads the first row of corpus_info into the labels. A table with no row gets its own message,
// and any other failure shows the connection's error.
void CorpusListViewer::addMetaData()
{
    if (!m_db.isOpen()) {
        showWarning(dataWarning(QStringLiteral("information"), m_openError));
        return;
    }
    Result<Statement> st = m_db.prepare(QStringLiteral("SELECT * FROM corpus_info LIMIT 1"));
    Statement::Step step = st ? st->step() : Statement::Step::Error;
    if (step != Statement::Step::Row) {
        const QString error = step == Statement::Step::Done
                                  ? QStringLiteral("The corpus_info table holds no row.")
                                  : m_db.errorMessage();
        showWarning(dataWarning(QStringLiteral("information"), error));
        return;
    }
    const auto text = [&](const char *column) {
        return st->value(QLatin1String(column)).toString();
    };
    labelName->setText(text("short_name"));
    labelRange->setText(text("file_count"));
    labelTokens->setText(text("token_count"));
    labelFormat->setText(text("format"));
    // True only when the format is exactly "raw_files"; a word-list or empty format gives false.
    emit signalRawFiles(labelFormat->text() == QLatin1String("raw_files"));
}

struct CorpusListViewer::DocRows
{
    QVector<CorpusDocListModel::Row> rows;
    qint64 tokens = 0;
};

// Builds the document query for this corpus path and role, with the stored filter's clause and
// parameters when FILTERED is set. Rows are ordered by doc_id, names are shortened to their last
// component unless the full-path setting is on, and token counts are summed. OUT is reset first;
// after a failure it may hold a partial list, which the caller discards.
bool CorpusListViewer::readDocs(bool filtered, DocRows &out, QString &errorText)
{
    DocsWhereClause where;
    if (filtered) {
        const QString path = corpus_path;
        const QString r = role();
        where = doc_filter_manager().read([&](const DocFilterStore &store) {
            return store.get_docs_where_clause_and_params(path, r);
        });
    }
    QString sql = QStringLiteral("SELECT doc_id, doc_file_name, token_count FROM docs");
    // The clause goes straight after "FROM docs" and before ORDER BY, so it must form a complete
    // SQL part in that position.
    if (!where.clause.isEmpty())
        sql += QLatin1Char(' ') + where.clause;
    sql += QStringLiteral(" ORDER BY doc_id");
    const bool fullPath = Global::Files().toBool(QStringLiteral("radioButtonFullPath"));
    out = DocRows();
    const bool ok = forEachRow(
        m_db, sql,
        [&](Statement &row) {
            const QString name = row.text(1);
            out.rows.append(
                {std::optional<qint64>(row.int64(0)), fullPath ? name : lastPathComponent(name)});
            out.tokens += row.int64(2);
        },
        where.params);
    if (!ok)
        errorText = m_db.errorMessage();
    return ok;
}

// The filter fits when every column it names is a current doc_metadata column. An empty filter
// always fits, because all_of over no entries is true. When the column query fails, only the error
// is filled in.
CorpusListViewer::FilterFit CorpusListViewer::filterFitsCorpus()
{
    const QString path = corpus_path;
    const QString r = role();
    const DocFilter filter = doc_filter_manager().read(
        [&](const DocFilterStore &store) { return store.get_filter(path, r); });
    FilterFit fit;
    QSet<QString> columns;
    if (!forEachRow(m_db, kMetadataColumnsSql,
                    [&](Statement &row) { columns.insert(row.text(0)); })) {
        fit.error = m_db.errorMessage();
        return fit;
    }
    fit.fits = std::all_of(filter.begin(), filter.end(),
                           [&](const auto &entry) { return columns.contains(entry.first); });
    return fit;
}

// A word-list corpus lists one row without an id. Any other corpus lists its documents, first
// dropping a stored filter that names a column the corpus no longer has. Any read error leaves the
// list, the labels and the filter as they were.
void CorpusListViewer::addFiles()
{
    if (labelFormat->text() == QLatin1String("word_list")) {
        dropCurrentRow();
        // The row has no id, so getRange() is 0 and setCurrentRow never selects it.
        listModelCorpus->set_rows({{std::nullopt, kWordListRow}});
        labelRange->setText(QStringLiteral("0"));
        update_filter_badge();
        return;
    }
    if (!m_db.isOpen())
        return;
    const QString path = corpus_path;
    const QString r = role();
    bool filtered = doc_filter_manager().read(
        [&](const DocFilterStore &store) { return store.has_filter(path, r); });
    QString error;
    if (filtered) {
        // Checked up front: SQLite reads a quoted name that is no column as a
        // text, so a filter on a column that is gone would match nothing
        // instead of failing.
        const FilterFit fit = filterFitsCorpus();
        // Only a confirmed misfit drops the filter; a failed column query keeps it and falls
        // through to the warning below.
        if (fit.error.isEmpty() && !fit.fits) {
            // It can never apply again: drop it and list everything.
            doc_filter_manager().write([&](DocFilterStore &store) { store.clear_filter(path, r); });
            update_filter_badge();
            filtered = false;
        }
        error = fit.error;
    }
    DocRows docs;
    // A busy, locked or damaged corpus keeps the user's filter and the list
    // as it was.
    if (!error.isEmpty() || !readDocs(filtered, docs, error)) {
        showWarning(dataWarning(QStringLiteral("data"), error));
        return;
    }
    // Clears the current row before the model reset, so listeners learn that no document is
    // current.
    dropCurrentRow();
    listModelCorpus->set_rows(docs.rows);
    // Counts the listed rows, so under a filter this is the filtered number and not corpus_info's
    // file_count.
    labelRange->setText(QString::number(docs.rows.size()));
    labelTokens->setText(QString::number(docs.tokens));
    if (!docs.rows.isEmpty())
        setCurrentRow(0);
    update_filter_badge();
}

void CorpusListViewer::resetMetadataState()
{
    metadata_rows.reset();
    metadata_table_columns.clear();
    metadata_columns.clear();
    metadata_display_names.clear();
}

// Keeps doc_metadata_columns in step with the real columns of doc_metadata: missing columns are
// inserted, and changed positions, hidden flags or display names are updated. Visible columns are
// then read sorted by display name, and every metadata row is loaded. Any failure clears this
// state and disables the Show button. A corpus without doc_metadata reaches the final SELECT * and
// fails there.
bool CorpusListViewer::check_for_metadata()
{
    resetMetadataState();
    // metadata_columns and the display names are filled row by row in the visible-columns query,
    // so a failure after that point must clear them again.
    const auto fail = [this] {
        resetMetadataState();
        pushButtonShowMetadata->setEnabled(false);
        return false;
    };
    if (!m_db.isOpen())
        return fail();

    // In table order, which is also the column order of SELECT *.
    QStringList tableColumns;
    if (!forEachRow(m_db, kMetadataColumnsSql,
                    [&](Statement &row) { tableColumns << row.text(0); }))
        return fail();

    {
        // Deferred: opening a corpus whose columns are in step writes nothing
        // and so never waits for a writer's lock.
        Transaction tx(m_db);
        if (!tx.begun())
            return fail();
        if (!m_db.exec(
                QStringLiteral("CREATE TABLE IF NOT EXISTS doc_metadata_columns ("
                               "column_name TEXT NOT NULL, display_name TEXT NOT NULL, "
                               "ordinal INTEGER NOT NULL, hidden INTEGER NOT NULL DEFAULT 0, "
                               "PRIMARY KEY (column_name))")))
            return fail();
        struct Stored
        {
            QString display;
            qint64 ordinal;
            qint64 hidden;
        };
        QHash<QString, Stored> stored;
        if (!forEachRow(m_db,
                        QStringLiteral("SELECT column_name, display_name, ordinal, hidden "
                                       "FROM doc_metadata_columns"),
                        [&](Statement &row) {
                            stored.insert(row.text(0), {row.text(1), row.int64(2), row.int64(3)});
                        }))
            return fail();
        Result<Statement> insert = m_db.prepare(
            QStringLiteral("INSERT INTO doc_metadata_columns (column_name, display_name, ordinal, "
                           "hidden) VALUES (?, ?, ?, ?)"));
        Result<Statement> update = m_db.prepare(
            QStringLiteral("UPDATE doc_metadata_columns SET display_name = ?, ordinal = ?, "
                           "hidden = ? WHERE column_name = ?"));
        if (!insert || !update)
            return fail();
        // P is the column's position in the table, and the stored ordinal is kept equal to it.
        for (int p = 0; p < tableColumns.size(); ++p) {
            const QString &column = tableColumns.at(p);
            const auto it = stored.constFind(column);
            // A stored display name that is blank or missing falls back to the column name.
            QString display = it == stored.constEnd() ? QString() : it->display.trimmed();
            if (display.isEmpty())
                display = column;
            // Hidden when either name looks like an identifier: a column "c3" displayed as "File
            // Name" is hidden.
            const int hidden = isIdentifierColumnName(column) || isIdentifierColumnName(display);
            // New columns are inserted. Existing ones are updated only when something differs, so
            // a corpus that is in step writes nothing.
            if (it == stored.constEnd()) {
                // reset lets the one prepared statement be bound and run again for the next
                // column.
                insert->reset();
                insert->bind(1, column).bind(2, display).bind(3, p).bind(4, hidden);
                if (!insert->run())
                    return fail();
            } else if (it->ordinal != p || it->hidden != hidden || it->display != display) {
                update->reset();
                update->bind(1, display).bind(2, p).bind(3, hidden).bind(4, column);
                if (!update->run())
                    return fail();
            }
        }
        if (!tx.commit())
            return fail();
    }

    // Sorted case-insensitively by display name, then by column name. Stored rows for columns the
    // table no longer has are skipped here, although they stay in doc_metadata_columns.
    if (!forEachRow(m_db,
                    QStringLiteral("SELECT column_name, display_name FROM doc_metadata_columns "
                                   "WHERE hidden = 0 "
                                   "ORDER BY lower(display_name), lower(column_name)"),
                    [&](Statement &row) {
                        const QString column = row.text(0);
                        if (!tableColumns.contains(column))
                            return;
                        metadata_columns << column;
                        metadata_display_names.insert(column, row.text(1));
                    }))
        return fail();

    QVector<QVector<QVariant>> rows;
    const int n = tableColumns.size();
    if (!forEachRow(m_db, QStringLiteral("SELECT * FROM doc_metadata"), [&](Statement &st) {
            QVector<QVariant> row(n);
            for (int i = 0; i < n; ++i)
                row[i] = st.value(i);
            rows.append(std::move(row));
        }))
        return fail();
    // Assigned only after every step succeeded, so a failure never leaves the rows and the column
    // list out of step.
    metadata_table_columns = tableColumns;
    metadata_rows = std::move(rows);
    // The Show button is enabled only when at least one visible column remains.
    pushButtonShowMetadata->setEnabled(!metadata_columns.isEmpty());
    return true;
}

// Returns the distinct, trimmed, non-empty text values of one column, sorted with CodePointLess.
// Values " A", "A", NULL and "" give ["A"]. An unknown column or unloaded metadata gives an empty
// list.
QStringList CorpusListViewer::metadata_options(const QString &column) const
{
    const int index = metadata_table_columns.indexOf(column);
    if (!metadata_rows || index < 0)
        return {};
    QSet<QString> seen;
    QStringList options;
    for (const QVector<QVariant> &row : *metadata_rows) {
        const QVariant &v = row.at(index);
        if (v.isNull())
            continue;
        const QString text = v.toString().trimmed();
        if (!text.isEmpty() && !seen.contains(text)) {
            seen.insert(text);
            options << text;
        }
    }
    std::sort(options.begin(), options.end(), CodePointLess());
    return options;
}

// Gathers the distinct trimmed values across all filtered columns, in the order the filter yields
// them. With genre [news, fiction] and year [" news"] the badge reads "Filters (2): news,
// fiction". With no corpus path, or no values, the badge reads kNoFilter.
void CorpusListViewer::update_filter_badge()
{
    m_badgeText = kNoFilter;
    if (!corpus_path.isEmpty()) {
        const QString path = corpus_path;
        const QString r = role();
        const DocFilter filter = doc_filter_manager().read(
            [&](const DocFilterStore &store) { return store.get_filter(path, r); });
        QStringList values;
        QSet<QString> seen;
        for (const auto &entry : filter) {
            for (const QString &value : entry.second) {
                const QString v = value.trimmed();
                if (!v.isEmpty() && !seen.contains(v)) {
                    seen.insert(v);
                    values << v;
                }
            }
        }
        if (!values.isEmpty())
            m_badgeText = QStringLiteral("Filters (%1): %2")
                              .arg(values.size())
                              .arg(values.join(QStringLiteral(", ")));
    }
    applyBadgeElision();
}

// One line of text plus the frame on both sides, the contents margins, the document margin on both
// sides, and 4 pixels of room.
void CorpusListViewer::applyBadgeHeight()
{
    const QMargins m = filterBadgeEdit->contentsMargins();
    const int docMargin = int(filterBadgeEdit->document()->documentMargin());
    const int height = QFontMetrics(filterBadgeEdit->font()).lineSpacing() +
                       2 * filterBadgeEdit->frameWidth() + m.top() + m.bottom() + 2 * docMargin +
                       2 + 2;
    filterBadgeEdit->setFixedHeight(height);
}

void CorpusListViewer::applyBadgeElision()
{
    // Elides on the right to the viewport width less 4, never below 20 pixels, so a very narrow
    // badge still shows a few characters and the ellipsis.
    const int width = std::max(20, filterBadgeEdit->viewport()->width() - 4);
    const QString shown =
        QFontMetrics(filterBadgeEdit->font()).elidedText(m_badgeText, Qt::ElideRight, width);
    // Skipped when unchanged, so repeated resizes do not reset the document.
    if (filterBadgeEdit->toPlainText() != shown)
        filterBadgeEdit->setPlainText(shown);
    // The tooltip always carries the full, unelided text.
    filterBadgeEdit->setToolTip(m_badgeText);
}

void CorpusListViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The height follows the pane's font after a resize; the final elision happens again when the
    // badge's own width changes.
    applyBadgeHeight();
    applyBadgeElision();
}

// Returns null when the metadata did not load or no column is visible. The caller owns the dialog.
CorpusMetadataDialog *CorpusListViewer::make_metadata_dialog()
{
    if (!metadata_rows || metadata_columns.isEmpty())
        return nullptr;
    return new CorpusMetadataDialog(this);
}

void CorpusListViewer::show_metatadata_dialog()
{
    // The unique_ptr deletes the dialog when exec returns, even though the dialog also has this
    // pane as its parent.
    std::unique_ptr<CorpusMetadataDialog> dialog(make_metadata_dialog());
    if (dialog)
        dialog->exec();
}

// Counts only rows with an id, so the word-list row gives 0.
int CorpusListViewer::getRange() const
{
    return listModelCorpus->idRowCount();
}

void CorpusListViewer::setCurrentRow(int row)
{
    QItemSelectionModel *selection = listViewCorpus->selectionModel();
    // Rows past the id rows, and any row of a word-list corpus, clear the selection instead of
    // selecting.
    if (row < 0 || row >= getRange() || row >= listModelCorpus->rowCount()) {
        selection->clearSelection();
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
        return;
    }
    const QModelIndex index = listModelCorpus->index(row);
    // ClearAndSelect makes the row both current and the only one selected; it is then scrolled to
    // the middle of the view.
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    listViewCorpus->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// False when the id is not listed, for example when a filter hid it, and the selection is left
// unchanged.
bool CorpusListViewer::setCurrentDocId(qint64 docId)
{
    const int row = listModelCorpus->row_for_doc_id(docId);
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

// Reads the current index rather than the selection. It gives nullopt when there is no current
// index or when the current row has no id.
std::optional<qint64> CorpusListViewer::get_selected_doc_id() const
{
    const QModelIndex current = listViewCorpus->selectionModel()->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return listModelCorpus->doc_id_at(current.row());
}

void CorpusListViewer::dropCurrentRow()
{
    // A model reset drops the current row without a signal; clearing it first
    // tells whoever follows the current document that there is none.
    QItemSelectionModel *selection = listViewCorpus->selectionModel();
    if (selection->currentIndex().isValid())
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
}

// With the path cleared, update_filter_badge shows kNoFilter. dropCurrentRow runs before the model
// is emptied so that listeners learn no document is current.
void CorpusListViewer::clear()
{
    m_db.close();
    m_openError.clear();
    corpus_path.clear();
    resetMetadataState();
    labelName->clear();
    labelRange->clear();
    labelTokens->clear();
    labelFormat->clear();
    dropCurrentRow();
    listModelCorpus->clear_rows();
    update_filter_badge();
}

// Modal: the call returns only after the user closes the box.
void CorpusListViewer::showWarning(const QString &message)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), message, QMessageBox::Ok,
                    this);
    box.exec();
}

} // namespace lexmera
