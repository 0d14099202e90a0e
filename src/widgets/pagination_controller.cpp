// Page bar. The page size lives only in the bound settings field and the
// combo box; the position (first row, total) only here and in the label.
#include "widgets/pagination_controller.h"

#include "widgets/settings_io.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>

namespace lexmera {

namespace {

constexpr int kMinLabelWidth = 100;
constexpr int kArrowButtonWidth = 40;

// The hits label: at least 100 pixels wide and never narrower than its text
// in its font, so that a narrow row cannot squeeze the numbers out of it (an
// explicit minimum width would let the layout do that).
class HitsLabel : public QLabel
{
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override
    {
        QSize size = QLabel::minimumSizeHint();
        size.setWidth(std::max(size.width(), kMinLabelWidth));
        return size;
    }
};

} // namespace

PaginationController::PaginationController(SettingsClass *settings, QWidget *parent)
    : QWidget(parent), m_ownSettings(QStringLiteral("Controllers"))
{
    m_ownSettings.declare(QStringLiteral("comboBoxPageSize"), FieldType::Text,
                          QStringLiteral("100 hits"));
    m_settings = settings ? settings : &m_ownSettings;

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("<b>Page Size<b>"), this));
    comboBoxPageSize = new QComboBox(this);
    comboBoxPageSize->setObjectName(QStringLiteral("comboBoxPageSize"));
    comboBoxPageSize->addItem(QStringLiteral("All hits"));
    for (int size : {10, 50, 100, 500, 1000, 5000})
        comboBoxPageSize->addItem(QStringLiteral("%1 hits").arg(size));
    layout->addWidget(comboBoxPageSize);
    // The arrows take the room of their glyph, not the width of a worded
    // button, so the row keeps its room for the label.
    previousPageButton = new QPushButton(QStringLiteral("←"), this);
    previousPageButton->setMaximumWidth(kArrowButtonWidth);
    layout->addWidget(previousPageButton);
    hitsLabel = new HitsLabel(this);
    hitsLabel->setStyleSheet(QStringLiteral(
        "QLabel { background-color : white; color : black; border: 1px solid lightgrey}"));
    hitsLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(hitsLabel);
    nextPageButton = new QPushButton(QStringLiteral("→"), this);
    nextPageButton->setMaximumWidth(kArrowButtonWidth);
    layout->addWidget(nextPageButton);
    layout->addStretch();

    settingsIO = new SettingsIO(this, m_settings);
    connect(this, &PaginationController::valueChanged, this,
            &PaginationController::togglePaginationDisable);
    connect(previousPageButton, &QPushButton::clicked, this,
            &PaginationController::showPreviousPage);
    connect(nextPageButton, &QPushButton::clicked, this, &PaginationController::showNextPage);
    setupInterface();
}

PaginationController::~PaginationController()
{
    // The children outlive m_ownSettings by a moment; nothing may write to it then.
    comboBoxPageSize->blockSignals(true);
}

void PaginationController::setupInterface()
{
    const Status filled = settingsIO->setValues();
    if (!filled.ok())
        postStatusWarning(this, filled.error().message, false);
    set_pagination(0, 0);
}

void PaginationController::set_pagination(int currentPageRow, int totalHits)
{
    m_currentPageRow = currentPageRow;
    m_totalHits = totalHits;
    updateLabel();
}

int PaginationController::getPageSizeAsInteger() const
{
    static const QRegularExpression number(QStringLiteral("\\d+"));
    const QRegularExpressionMatch m = number.match(comboBoxPageSize->currentText());
    if (comboBoxPageSize->currentText() == QLatin1String("All hits") || !m.hasMatch())
        return -1;
    return m.captured().toInt();
}

QPair<int, int> PaginationController::get_pagination_range() const
{
    const int size = getPageSizeAsInteger();
    const int start = m_currentPageRow - 1;
    return {start, size < 0 ? m_totalHits : start + size};
}

QString PaginationController::hitsLabelText() const
{
    return hitsLabel->text();
}

void PaginationController::updateLabel()
{
    const int size = getPageSizeAsInteger();
    const int last = size < 0 ? m_totalHits : std::min(m_currentPageRow + size - 1, m_totalHits);
    hitsLabel->setText(QStringLiteral("%1 to %2 of %3 %4")
                           .arg(m_currentPageRow)
                           .arg(last)
                           .arg(m_totalHits)
                           .arg(m_totalHits == 1 ? QStringLiteral("hit") : QStringLiteral("hits")));
    togglePaginationDisable();
}

void PaginationController::togglePaginationDisable()
{
    const int size = getPageSizeAsInteger();
    if (size < 0) {
        previousPageButton->setEnabled(false);
        nextPageButton->setEnabled(false);
        return;
    }
    previousPageButton->setEnabled(m_currentPageRow > 1);
    nextPageButton->setEnabled(m_currentPageRow + size <= m_totalHits);
}

void PaginationController::showNextPage()
{
    const int size = getPageSizeAsInteger();
    if (size < 0 || m_currentPageRow + size > m_totalHits)
        return;
    m_currentPageRow += size;
    updateLabel();
    emit signalPageChanged();
}

void PaginationController::showPreviousPage()
{
    const int size = getPageSizeAsInteger();
    if (size < 0)
        return;
    m_currentPageRow = m_currentPageRow - size > 0 ? m_currentPageRow - size : 1;
    updateLabel();
    emit signalPageChanged();
}

} // namespace lexmera
