// Corpus details dialog; see widget_corpus_viewer.h.
#include "manager/ui/widget_corpus_viewer.h"

#include "corpus/store/connection.h"
#include "manager/corpus_details.h"
#include "manager/ui/cell_button_group.h"
#include "widgets/dialog_geometry.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lexmera {

// The name field shows the last path component and is read-only; the two-column table starts
// empty, has edits disabled and is filled only by add_corpus_info.
WidgetCorpusViewer::WidgetCorpusViewer(const QString &corpus_path, QWidget *parent)
    : QDialog(parent), m_path(corpus_path)
{
    setWindowTitle(QStringLiteral("Corpus Details"));
    apply_dialog_geometry(parent, this);

    auto *layout = new QVBoxLayout(this);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Corpus name:"), this));
    m_name = new QLineEdit(QFileInfo(corpus_path).fileName(), this);
    m_name->setReadOnly(true);
    nameRow->addWidget(m_name);
    layout->addLayout(nameRow);

    m_table = new QTableWidget(0, 2, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Category"), QStringLiteral("Description")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setVisible(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_table);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    setStyleSheet(libraryFontStyleSheet());
}

// Returns true only when the details were read and every row was added. On either failure a
// warning box is shown and the table is left unchanged.
bool WidgetCorpusViewer::add_corpus_info()
{
    const auto rows = read_corpus_details(m_path);
    // A corpus that another program writes is sound: the box says that it is
    // busy, not that its table is incomplete.
    m_busy = !rows && is_database_locked_error(rows.error());
    if (m_busy) {
        showWarning(rows.error().message);
        return false;
    }
    // Any other read failure is reported with the error's full text appended under a fixed
    // explanation.
    if (!rows) {
        showWarning(
            QStringLiteral("The corpus database 'info' table is not complete.\nMake sure "
                           "the database has the correct format. See the error below:\n\n") +
            rows.error().text());
        return false;
    }
    for (const auto &row : *rows)
        add_row(row.first, row.second);
    return true;
}

void WidgetCorpusViewer::add_row(const QString &category, const QString &description)
{
    const int row = m_table->rowCount();
    // Appends at the end, so rows keep the order read_corpus_details returns, and column widths
    // are refit after every row.
    m_table->insertRow(row);
    m_table->setItem(row, 0, new QTableWidgetItem(format_title(category)));
    m_table->setItem(row, 1, new QTableWidgetItem(description));
    m_table->resizeColumnsToContents();
}

// Underscores become spaces, then the first letter of each run of letters is upper-cased and the
// rest lower-cased. Any non-letter ends a run, so "corpus_NAME2x" becomes "Corpus Name2X".
QString WidgetCorpusViewer::format_title(const QString &text)
{
    QString out = QString(text).replace('_', ' ');
    bool previousLetter = false;
    for (QChar &c : out) {
        if (c.isLetter()) {
            c = previousLetter ? c.toLower() : c.toUpper();
            previousLetter = true;
        } else {
            previousLetter = false;
        }
    }
    return out;
}

void WidgetCorpusViewer::showWarning(const QString &text)
{
    // Modal, so add_corpus_info returns only after the user dismisses the box.
    QMessageBox::warning(this, QStringLiteral("Warning"), text);
}

} // namespace lexmera
