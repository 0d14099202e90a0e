// A corpus pane of the main window: the corpus type in bold ("Target Corpus",
// "Reference Corpus"), the corpus name, file and token counts, the metadata
// filter controls and the list of documents. Loading a corpus into it
// (connection, corpus_info, documents, filters) belongs to the search core and
// is added there; this file gives the pane's widgets and its list model.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>
#include <QWidget>

#include <optional>

class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;

namespace lexmera {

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
    // The "Show" button's action: the modal "Corpus Metadata" dialog.
    void show_metatadata_dialog();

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

private:
    void setBadgeText(const QString &text);
};

} // namespace lexmera
