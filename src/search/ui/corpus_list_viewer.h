// A corpus pane of the main window: the corpus type in bold ("Target Corpus",
// "Reference Corpus"), the corpus name, file and token counts, the metadata
// filter controls and the list of documents that pass the pane's filter.
// While it shows a corpus the pane keeps one connection to the corpus file,
// through which it keeps doc_metadata_columns in step with doc_metadata; the
// filter itself lives in the document filter store under the pane's corpus
// path and role. The main window loads and empties the panes; Connections
// follows the target pane's current document. Interface thread only.
#pragma once

#include "corpus/store/sqlite_db.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>
#include <QWidget>

#include <optional>

class QLabel;
class QResizeEvent;
class QListView;
class QPlainTextEdit;
class QPushButton;

namespace lexmera {

class CorpusMetadataDialog;

// Flat list of (document id or none, label) rows; the user role gives the id.
class CorpusDocListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using Row = QPair<std::optional<qint64>, QString>;

    explicit CorpusDocListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Replaces all rows in one model reset; a later row with the same id wins
    // the id-to-row index.
    void set_rows(const QVector<Row> &rows);
    void clear_rows() { set_rows({}); }
    std::optional<qint64> doc_id_at(int row) const;
    int row_for_doc_id(qint64 docId) const; // -1 when not listed
    // Rows that carry a document id.
    int idRowCount() const { return m_idRows; }

private:
    QVector<Row> m_rows;
    QHash<qint64, int> m_index;
    int m_idRows = 0;
};

class CorpusListViewer : public QWidget
{
    Q_OBJECT
public:
    // corpusType: "Target" or "Reference".
    explicit CorpusListViewer(const QString &corpusType, QWidget *parent = nullptr);

    QString corpus_type;
    QString corpus_path; // empty when no corpus is shown

    // All rows of doc_metadata, each in the table's column order
    // (metadata_table_columns); none when they could not be read.
    std::optional<QVector<QVector<QVariant>>> metadata_rows;
    QStringList metadata_table_columns;
    // The visible metadata columns in display order, and their display names.
    QStringList metadata_columns;
    QHash<QString, QString> metadata_display_names;

    QLabel *labelName = nullptr;
    QLabel *labelRange = nullptr; // number of documents
    QLabel *labelTokens = nullptr;
    QLabel *labelFormat = nullptr; // never shown: "raw_files", "word_list" or empty
    QPushButton *pushButtonShowMetadata = nullptr;
    QPlainTextEdit *filterBadgeEdit = nullptr;
    QListView *listViewCorpus = nullptr;
    CorpusDocListModel *listModelCorpus = nullptr;

    // The filter role: the corpus type trimmed and lower-cased.
    QString role() const { return corpus_type.trimmed().toLower(); }

    // Opens a connection to the corpus file (5-second busy timeout), closing
    // any previous one, then refreshes the metadata state and the badge.
    // Nothing happens for an empty path. Interface thread only.
    void connect_to_db(const QString &corpusPath);
    // Reads corpus_info into the labels and emits signalRawFiles; a warning
    // box on a read error, labels and signal left as they were.
    void addMetaData();
    // Lists the documents under the stored filter of this corpus and role.
    void addFiles();
    // Refreshes the metadata columns (and doc_metadata_columns in the file);
    // false when the metadata could not be read.
    bool check_for_metadata();
    // Recomputes the badge text and its elision.
    void update_filter_badge();
    // The "Show" button's action: the modal "Corpus Metadata" dialog. Nothing
    // happens without metadata rows or visible columns.
    void show_metatadata_dialog();
    // The dialog show_metatadata_dialog runs, not yet shown; nullptr when
    // there is nothing to filter. The caller owns it.
    CorpusMetadataDialog *make_metadata_dialog();
    // The distinct values of COLUMN over metadata_rows as trimmed texts,
    // missing and empty ones skipped, in ascending order.
    QStringList metadata_options(const QString &column) const;
    // The badge text before elision.
    QString filterBadgeText() const { return m_badgeText; }

    // Number of listed rows that have a document id.
    int getRange() const;
    // A row outside 0..getRange()-1 clears the selection and leaves no current
    // row; otherwise the row becomes current and is scrolled to the centre.
    void setCurrentRow(int row);
    // setCurrentRow on the document's row and true; false (nothing changed)
    // when the document is not listed.
    bool setCurrentDocId(qint64 docId);
    // The document id of the current row; no value without a current row.
    std::optional<qint64> get_selected_doc_id() const;
    // Closes the connection; empties the path, the metadata state, the labels
    // and the list; updates the badge. Sends no signal.
    void clear();
    // Modal message box titled "Warning" over the pane.
    void showWarning(const QString &message);

signals:
    // Whether the shown corpus is built from texts ("raw_files").
    void signalRawFiles(bool rawFiles);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct DocRows;
    // The documents under the filter (when FILTERED); the SQLite error text
    // on failure.
    bool readDocs(bool filtered, DocRows &out, QString &errorText);
    struct FilterFit
    {
        bool fits = false; // every filter column is in doc_metadata
        QString error;     // the schema could not be read
    };
    FilterFit filterFitsCorpus();
    void resetMetadataState();
    // Leaves no current row, telling the selection model's listeners.
    void dropCurrentRow();
    void applyBadgeHeight();
    void applyBadgeElision();

    SqliteDb m_db;
    QString m_openError;
    QString m_badgeText;
};

} // namespace lexmera
