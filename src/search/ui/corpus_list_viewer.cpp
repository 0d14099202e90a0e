// Corpus pane widgets and the document list model.
#include "search/ui/corpus_list_viewer.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lexmera {

namespace {

// The badge keeps its text off the edges; the margins are protected in Qt.
class BadgeEdit : public QPlainTextEdit
{
public:
    BadgeEdit() { setViewportMargins(8, 2, 8, 2); }
};

} // namespace

CorpusDocListModel::CorpusDocListModel(QObject *parent) : QAbstractListModel(parent) {}

int CorpusDocListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant CorpusDocListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const Row &row = m_rows.at(index.row());
    if (role == Qt::DisplayRole)
        return row.second;
    if (role == Qt::UserRole && row.first)
        return *row.first;
    return QVariant();
}

void CorpusDocListModel::set_rows(const QVector<Row> &rows)
{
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

std::optional<qint64> CorpusDocListModel::doc_id_at(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return m_rows.at(row).first;
}

int CorpusDocListModel::row_for_doc_id(qint64 docId) const
{
    return m_index.value(docId, -1);
}

CorpusListViewer::CorpusListViewer(const QString &corpusType, QWidget *parent)
    : QWidget(parent), corpus_type(corpusType)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *header = new QHBoxLayout;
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

    labelFormat = new QLabel(this);
    labelFormat->hide();

    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("Filter Metadata:")));
    pushButtonShowMetadata = new QPushButton(QStringLiteral("Show"));
    filterRow->addWidget(pushButtonShowMetadata);
    filterRow->addStretch();
    layout->addLayout(filterRow);

    filterBadgeEdit = new BadgeEdit;
    filterBadgeEdit->setReadOnly(true);
    filterBadgeEdit->setFrameShape(QFrame::NoFrame);
    filterBadgeEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    filterBadgeEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    filterBadgeEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(filterBadgeEdit);
    setBadgeText(QStringLiteral("No metadata filter"));

    listModelCorpus = new CorpusDocListModel(this);
    listViewCorpus = new QListView;
    listViewCorpus->setUniformItemSizes(true);
    listViewCorpus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listViewCorpus->setSelectionMode(QAbstractItemView::SingleSelection);
    listViewCorpus->setSelectionBehavior(QAbstractItemView::SelectRows);
    listViewCorpus->setModel(listModelCorpus);
    layout->addWidget(listViewCorpus, 1);
}

void CorpusListViewer::setBadgeText(const QString &text)
{
    filterBadgeEdit->setPlainText(text);
    // One line of text plus the viewport margins and a little room.
    const int line = QFontMetrics(filterBadgeEdit->font()).lineSpacing();
    filterBadgeEdit->setFixedHeight(line + 2 + 2 + 8);
}

void CorpusListViewer::connect_to_db(const QString &corpusPath)
{
    if (corpusPath.isEmpty())
        return;
    corpus_path = corpusPath;
}

void CorpusListViewer::addMetaData() {}

void CorpusListViewer::addFiles() {}

bool CorpusListViewer::check_for_metadata()
{
    return false;
}

void CorpusListViewer::update_filter_badge() {}

void CorpusListViewer::show_metatadata_dialog() {}

int CorpusListViewer::getRange() const
{
    return listModelCorpus->idRowCount();
}

void CorpusListViewer::setCurrentRow(int row)
{
    QItemSelectionModel *selection = listViewCorpus->selectionModel();
    if (row < 0 || row >= getRange() || row >= listModelCorpus->rowCount()) {
        selection->clearSelection();
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
        return;
    }
    const QModelIndex index = listModelCorpus->index(row);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    listViewCorpus->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

bool CorpusListViewer::setCurrentDocId(qint64 docId)
{
    const int row = listModelCorpus->row_for_doc_id(docId);
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

std::optional<qint64> CorpusListViewer::get_selected_doc_id() const
{
    const QModelIndex current = listViewCorpus->selectionModel()->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return listModelCorpus->doc_id_at(current.row());
}

void CorpusListViewer::clear()
{
    corpus_path.clear();
    labelName->clear();
    labelRange->clear();
    labelTokens->clear();
    labelFormat->clear();
    listModelCorpus->clear_rows();
    setBadgeText(QStringLiteral("No metadata filter"));
}

void CorpusListViewer::showWarning(const QString &message)
{
    QMessageBox::warning(this, QStringLiteral("Warning"), message);
}

} // namespace lexmera
