// The headword list preview (`HeadwordPreviewDialog`): the raw, tab-separated
// fields of a headword list as a three-column table ("Word", "POS",
// "Lemma") that the user can sort and copy. It shows the file as written,
// not as a build reads it. Interface thread only.
#pragma once

#include <QDialog>
#include <QString>

namespace lexmera {

class TableWidgetCopyContents;

class HeadwordPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    // Reads PATH in ENCODING (UTF-8 with an optional byte-order mark by
    // default) and fills the table; an empty path gives an empty table. A
    // file that cannot be read or decoded leaves the table empty and its
    // reason in loadError().
    HeadwordPreviewDialog(QWidget *owner, const QString &path,
                          const QString &encoding = QStringLiteral("utf_8_sig"));

    TableWidgetCopyContents *table() const { return m_table; }
    const QString &loadError() const { return m_loadError; }

    // The builder's "Preview": opens the dialog for PATH modally and waits, or
    // shows a warning box when the list cannot be read. Nothing for an empty
    // path.
    static void preview(QWidget *owner, const QString &path);

private:
    TableWidgetCopyContents *m_table;
    QString m_loadError;
};

} // namespace lexmera
