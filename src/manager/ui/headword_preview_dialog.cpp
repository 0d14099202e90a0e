// The headword list preview.
#include "manager/ui/headword_preview_dialog.h"

#include "base/global.h"
#include "corpus/convert/text_codec.h"
#include "widgets/dialog_geometry.h"
#include "widgets/table_widget_copy_contents.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace lexmera {

HeadwordPreviewDialog::HeadwordPreviewDialog(QWidget *owner, const QString &path,
                                             const QString &encoding)
    : QDialog(owner), m_table(new TableWidgetCopyContents(this))
{
    setWindowTitle(QStringLiteral("Headword/Lemma/Grouping List Preview"));
    // Removes the context-help button from the title bar and adds a maximize button.
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) |
                   Qt::WindowMaximizeButtonHint);
    QFont font(Global::Fonts().toString(QStringLiteral("comboBoxFontType")));
    font.setPointSize(Global::fontSize());
    // Bold is turned off whatever the bold setting is.
    font.setBold(false);
    setFont(font);

    m_table->setColumnCount(3);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Word"), QStringLiteral("POS"), QStringLiteral("Lemma")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    apply_dialog_geometry(owner, this);

    // The early return comes after the layout is built, so an empty path still gives a working
    // dialog with an empty table.
    if (path.isEmpty())
        return;
    // When the setting is missing, strict decoding applies: a decoding error fails the read and
    // fills loadError instead of being skipped.
    const bool strict =
        Global::Files().toBool(QStringLiteral("radioButtonShowEncodingErrors"), true);
    const Result<QString> text =
        readTextFile(path, encoding, strict ? DecodeErrors::Strict : DecodeErrors::Ignore);
    if (!text) {
        m_loadError = text.error().text();
        return;
    }
    QStringList lines = text->split(QLatin1Char('\n'));
    // "a\tb\n" splits into "a\tb" and "", and only that last empty piece is dropped. "a\n\n" still
    // keeps one blank row.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the line break that ends the last line
    // With sorting on, each setItem could re-sort the rows and send later items to the wrong row,
    // so sorting stays off until every row is filled.
    m_table->setSortingEnabled(false);
    m_table->setRowCount(lines.size());
    for (int row = 0; row < lines.size(); ++row) {
        // fields.value(column) gives an empty cell for a missing field, and fields past the third
        // are ignored. For example, "run\tVB" leaves Lemma empty.
        const QStringList fields = lines[row].split(QLatin1Char('\t'));
        for (int column = 0; column < 3; ++column)
            m_table->setItem(row, column, new QTableWidgetItem(fields.value(column)));
    }
    m_table->setSortingEnabled(true);
}

void HeadwordPreviewDialog::preview(QWidget *owner, const QString &path)
{
    if (path.isEmpty())
        return;
    HeadwordPreviewDialog dialog(owner, path);
    // The error is checked before exec() so that a failed read shows a warning instead of an empty
    // table.
    if (!dialog.loadError().isEmpty()) {
        QMessageBox::warning(owner, QStringLiteral("Warning"),
                             QStringLiteral("The headword list could not be read.\n\n") +
                                 dialog.loadError());
        return;
    }
    dialog.exec();
}

} // namespace lexmera
