// KwicTableWidget: the table of the concordance lines of the shown page. It
// fixes the columns of its four modes (with or without "Media" and "KPF")
// and their painters, copies the selected cells as one clipboard entry that
// holds an HTML table and tab-separated text, gives the whole table in both
// forms for saving, and turns Delete and Shift+Delete into requests to
// remove or keep the wholly selected lines. The viewer fills the cells.
//
// Plain cells (File, KPF, Media, the headers) hold text as it is: the HTML
// form escapes them and the text form gives them back unchanged. Context
// cells hold HTML: the HTML form takes them as they are and the text form
// strips their size and colour spans and decodes character references.
// Interface thread only.
#pragma once

#include <QStringList>
#include <QTableWidget>
#include <QVector>

class QMimeData;

namespace lexmera {

class HTMLDelegateAlignCenter;
class HTMLDelegateAlignLeft;
class HTMLDelegateAlignRight;
class KPFDisplayDelegate;

// One table of texts with, per column, whether its cells are HTML; a header
// row (row 0) is plain text in every column.
struct KwicTextTable
{
    QVector<QStringList> rows;
    QVector<bool> htmlColumns;
    bool headerRow = false;

    bool isHtml(int row, int column) const
    {
        return htmlColumns.value(column) && !(headerRow && row == 0);
    }
};

class KwicTableWidget : public QTableWidget
{
    Q_OBJECT
public:
    explicit KwicTableWidget(QWidget *parent = nullptr);

    bool kpf_enabled = false;
    bool media_enabled = false;

    KPFDisplayDelegate *delegateKPF;
    HTMLDelegateAlignLeft *delgateAlignL;
    HTMLDelegateAlignRight *delgateAlignR;
    HTMLDelegateAlignCenter *delgateAlignC;

    // Column count, headers and painters of the mode; cells of remaining
    // columns stay, those beyond the new count go.
    void set_modes(bool kpf, bool media);
    void set_kpf_enabled(bool on) { set_modes(on, media_enabled); }
    void set_media_enabled(bool on) { set_modes(kpf_enabled, on); }
    // 1 in media mode, else -1.
    int get_media_column() const { return media_enabled ? 1 : -1; }
    // Whether the cells of COLUMN hold HTML (the context columns and Hit).
    bool isHtmlColumn(int column) const;

    // Copies the selection (header line, then the block of selected cells)
    // to the clipboard; nothing without a selection. Returns the data put
    // there (owned by the clipboard) or nullptr.
    QMimeData *copyTableItems();
    QStringList getHeaders() const;
    // The whole table, hidden rows and columns included, in both forms
    // (caller owns the data).
    QMimeData *getContents() const;
    // The plain text form of the whole table.
    QString contentsText() const;
    // The block of cell texts that INDEXES span, unselected cells empty.
    QVector<QStringList> getTextTable(const QModelIndexList &indexes) const;

    // Removes the size and colour spans this table's cells carry.
    static QString remove_tags(const QString &text);
    // Decodes named and numeric character references in one pass.
    static QString decodeCharacterReferences(const QString &text);
    static QString convertTableToHTMLTable(const KwicTextTable &table);
    static QString convertTableToTextTable(const KwicTextTable &table);

signals:
    // Ascending rows whose every cell is selected.
    void signalDelete(const QList<int> &rows);
    void signalLeave(const QList<int> &rows);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QList<int> wholeSelectedRows() const;
    QMimeData *mimeFor(const KwicTextTable &table) const;
};

} // namespace lexmera
