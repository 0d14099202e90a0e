// The KWIC table: modes, copy and the two delete keys.
#include "tools/kwic/ui/kwic_table_widget.h"

#include "tools/kwic/ui/kwic_delegates.h"

#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextDocumentFragment>

#include <algorithm>

namespace lexmera {

namespace {

// These header texts are also the names the viewer uses to find columns, so the two sets must stay
// equal.
const QString kFile = QStringLiteral("File");
const QString kMedia = QStringLiteral("Media");
const QString kKpf = QStringLiteral("KPF");
const QString kLeft = QStringLiteral("Left Context");
const QString kHit = QStringLiteral("Hit");
const QString kRight = QStringLiteral("Right Context");

// Tabs and line breaks inside a cell become spaces, so one cell can neither split its line nor
// start a new one in the tab-separated form.
QString whitespaceToSpaces(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.isSpace())
            c = QLatin1Char(' ');
    }
    return out;
}

// A cell that was never filled has no item and yields an empty string.
QString cellText(const QTableWidgetItem *item)
{
    return item ? item->text() : QString();
}

} // namespace

// The four painters are children of the table, which owns them.
KwicTableWidget::KwicTableWidget(QWidget *parent)
    : QTableWidget(parent), delegateKPF(new KPFDisplayDelegate(this)),
      delgateAlignL(new HTMLDelegateAlignLeft(this)),
      delgateAlignR(new HTMLDelegateAlignRight(this)),
      delgateAlignC(new HTMLDelegateAlignCenter(this))
{
    // The table starts in the plain mode: File, Left Context, Hit, Right Context.
    set_modes(false, false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSortingEnabled(false);
}

void KwicTableWidget::set_modes(bool kpf, bool media)
{
    kpf_enabled = kpf;
    media_enabled = media;
    QStringList headers{kFile};
    // File has no painter of its own, so the default delegate draws it.
    QVector<QAbstractItemDelegate *> painters{nullptr};
    if (media) {
        headers << kMedia;
        painters << delgateAlignC;
    }
    if (kpf) {
        headers << kKpf;
        painters << delegateKPF;
    }
    headers << kLeft << kHit << kRight;
    painters << delgateAlignR << delgateAlignC << delgateAlignL;
    // Every column first loses its painter; each column of the new layout then gets its own. With
    // both modes on the columns are File, Media, KPF, Left, Hit and Right, painted by none,
    // centre, KPF, right, centre and left.
    for (int c = 0; c < columnCount(); ++c)
        setItemDelegateForColumn(c, nullptr);
    setColumnCount(headers.size());
    setHorizontalHeaderLabels(headers);
    for (int c = 0; c < painters.size(); ++c)
        setItemDelegateForColumn(c, painters[c]);
}

bool KwicTableWidget::isHtmlColumn(int column) const
{
    // The three HTML columns follow File and the optional Media and KPF columns; with both modes
    // on, firstContext is 3 and columns 3..5 hold HTML.
    const int firstContext = 1 + (media_enabled ? 1 : 0) + (kpf_enabled ? 1 : 0);
    return column >= firstContext && column < firstContext + 3;
}

QStringList KwicTableWidget::getHeaders() const
{
    QStringList headers;
    for (int c = 0; c < columnCount(); ++c) {
        const QTableWidgetItem *item = horizontalHeaderItem(c);
        headers << (item ? item->text() : QString());
    }
    return headers;
}

QVector<QStringList> KwicTableWidget::getTextTable(const QModelIndexList &indexes) const
{
    QVector<QStringList> rows;
    if (indexes.isEmpty())
        return rows;
    // The bounding box of the selection, which need not be contiguous.
    int top = indexes.first().row(), bottom = top;
    int leftCol = indexes.first().column(), rightCol = leftCol;
    // Records which cells are selected; only the keys are used.
    QHash<QPair<int, int>, bool> selected;
    for (const QModelIndex &i : indexes) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        leftCol = std::min(leftCol, i.column());
        rightCol = std::max(rightCol, i.column());
        selected.insert({i.row(), i.column()}, true);
    }
    for (int r = top; r <= bottom; ++r) {
        QStringList line;
        for (int c = leftCol; c <= rightCol; ++c)
            line << (selected.contains({r, c}) ? cellText(item(r, c)) : QString());
        rows << line;
    }
    return rows;
}

QMimeData *KwicTableWidget::copyTableItems()
{
    const QModelIndexList indexes = selectionModel()->selectedIndexes();
    if (indexes.isEmpty())
        return nullptr;
    int leftCol = indexes.first().column(), rightCol = leftCol;
    for (const QModelIndex &i : indexes) {
        leftCol = std::min(leftCol, i.column());
        rightCol = std::max(rightCol, i.column());
    }
    KwicTextTable table;
    // The header line covers exactly the columns of the block.
    table.rows << getHeaders().mid(leftCol, rightCol - leftCol + 1);
    table.rows += getTextTable(indexes);
    // htmlColumns is relative to the block, so its entry 0 stands for table column leftCol.
    for (int c = leftCol; c <= rightCol; ++c)
        table.htmlColumns << isHtmlColumn(c);
    // Row 0 now holds the headers, which isHtml treats as plain text in every column.
    table.headerRow = true;
    QMimeData *data = mimeFor(table);
    // The clipboard takes ownership of the data.
    QApplication::clipboard()->setMimeData(data);
    return data;
}

QMimeData *KwicTableWidget::mimeFor(const KwicTextTable &table) const
{
    auto *data = new QMimeData;
    data->setHtml(convertTableToHTMLTable(table));
    data->setText(convertTableToTextTable(table));
    return data;
}

namespace {

KwicTextTable wholeTable(const KwicTableWidget &t)
{
    KwicTextTable table;
    // htmlColumns is filled even for an empty table, which then has no rows at all, not even a
    // header line.
    for (int c = 0; c < t.columnCount(); ++c)
        table.htmlColumns << t.isHtmlColumn(c);
    if (t.rowCount() == 0)
        return table;
    table.rows << t.getHeaders();
    table.headerRow = true;
    // Every row and column is read, hidden ones included.
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList line;
        for (int c = 0; c < t.columnCount(); ++c)
            line << cellText(t.item(r, c));
        table.rows << line;
    }
    return table;
}

} // namespace

QMimeData *KwicTableWidget::getContents() const
{
    return mimeFor(wholeTable(*this));
}

QString KwicTableWidget::contentsText() const
{
    return convertTableToTextTable(wholeTable(*this));
}

QString KwicTableWidget::remove_tags(const QString &text)
{
    // Only the exact opening spans the viewer writes are removed, along with every closing span;
    // any other tag stays.
    static const QRegularExpression tags(
        QStringLiteral("<span style=\"font-size:[0-9]+pt\">|<span style=\"color:#\\w+\">|</span>"));
    QString out = text;
    out.remove(tags);
    return out;
}

QString KwicTableWidget::decodeCharacterReferences(const QString &text)
{
    // Three forms are matched: decimal "&#65;", hexadecimal "&#x41;" and named "&amp;".
    static const QRegularExpression reference(
        QStringLiteral("&(#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);"));
    QString out;
    int last = 0;
    auto it = reference.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        QString decoded;
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const bool hex =
                name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
            const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Zero, values above 0x10FFFF and surrogate code points are not decoded, so such a
            // reference stays as written.
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
                decoded = QString::fromUcs4(&code, 1);
        } else {
            // Named references: Qt's HTML reader knows the HTML 4 set.
            const QString plain = QTextDocumentFragment::fromHtml(m.captured(0)).toPlainText();
            if (plain != m.captured(0))
                decoded = plain;
        }
        // A reference that is not decoded is skipped without moving last, so it is copied along
        // with the next stretch of text.
        if (decoded.isEmpty())
            continue;
        // Copies the text between the previous reference and this one, then the decoded character;
        // "a&amp;b" gives "a&b". Output is never rescanned, so "&amp;lt;" gives "&lt;", not "<".
        out += text.midRef(last, m.capturedStart() - last);
        out += decoded;
        last = m.capturedEnd();
    }
    out += text.midRef(last);
    return out;
}

QString KwicTableWidget::convertTableToHTMLTable(const KwicTextTable &table)
{
    QString html = QStringLiteral("<table>");
    for (int r = 0; r < table.rows.size(); ++r) {
        html += QStringLiteral("<tr>");
        const QStringList &line = table.rows[r];
        for (int c = 0; c < line.size(); ++c) {
            // Header cells are escaped even in HTML columns; context cells are copied verbatim.
            const bool htmlCell = table.isHtml(r, c);
            html += QStringLiteral("<td>") + (htmlCell ? line[c] : line[c].toHtmlEscaped()) +
                    QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QString KwicTableWidget::convertTableToTextTable(const KwicTextTable &table)
{
    QString text;
    for (int r = 0; r < table.rows.size(); ++r) {
        const QStringList &line = table.rows[r];
        QStringList cells;
        for (int c = 0; c < line.size(); ++c) {
            QString cell = whitespaceToSpaces(line[c]);
            // Whitespace is flattened first; then the spans are stripped and references decoded,
            // in that order.
            if (table.isHtml(r, c))
                cell = decodeCharacterReferences(remove_tags(cell));
            cells << cell;
        }
        // Every line, the last one included, ends in a newline.
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

QList<int> KwicTableWidget::wholeSelectedRows() const
{
    QList<int> rows;
    for (int r = 0; r < rowCount(); ++r) {
        // With the root as parent, isRowSelected holds only when every column of the row is
        // selected, so partly selected rows are never reported.
        if (selectionModel()->isRowSelected(r, QModelIndex()))
            rows << r;
    }
    return rows;
}

void KwicTableWidget::keyPressEvent(QKeyEvent *event)
{
    // Copy is tested first, so the copy keys never reach the base class.
    if (event->matches(QKeySequence::Copy)) {
        copyTableItems();
        return;
    }
    // Shift+Delete is tested before the plain Delete match and needs Shift as the only modifier.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ShiftModifier) {
        emit signalLeave(wholeSelectedRows());
        return;
    }
    if (event->matches(QKeySequence::Delete)) {
        emit signalDelete(wholeSelectedRows());
        return;
    }
    // Every other key gets the standard table handling.
    QTableWidget::keyPressEvent(event);
}

} // namespace lexmera
