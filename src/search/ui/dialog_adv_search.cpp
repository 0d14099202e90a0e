// The two Advanced Search dialogs on their Designer forms.
#include "search/ui/dialog_adv_search.h"

#include "base/get_base_names.h"
#include "base/global.h"
#include "search/ui/advanced_search_settings.h"
#include "ui_dialog_adv_search.h"
#include "ui_dialog_adv_search_list_search_only.h"
#include "widgets/settings_io.h"
#include "widgets/term_list.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace lexmera {

AdvancedSearchDialog::AdvancedSearchDialog(QWidget *parent) : QDialog(parent) {}

AdvancedSearchDialog::~AdvancedSearchDialog() = default;

QPushButton *AdvancedSearchDialog::applyButton() const
{
    // This is nullptr until finishConstruction sets m_buttonBox, or when the box has no Apply
    // button.
    return m_buttonBox ? m_buttonBox->button(QDialogButtonBox::Apply) : nullptr;
}

void AdvancedSearchDialog::finishConstruction(SettingsClass *record,
                                              const QVector<ListControls> &groups,
                                              QDialogButtonBox *buttonBox, bool boldFontAllowed)
{
    // The first group is the search-term group. Its list, editor and add button become the
    // dialog's main search controls, so at least one group is required.
    Q_ASSERT(!groups.isEmpty());
    m_searchTerms = groups.first().list;
    m_searchEdit = groups.first().edit;
    m_searchAdd = groups.first().add;
    m_buttonBox = buttonBox;
    m_boldFontAllowed = boldFontAllowed;
    setWindowIcon(QIcon(GetBaseNames().get_resource_path(QStringLiteral("icons/Lexmera.png"))));
    setWindowTitle(QStringLiteral("Lexmera - Advanced Search"));
    // Drops the context-help button. Only the full dialog, which passes boldFontAllowed true, also
    // gets a maximize button.
    Qt::WindowFlags flags = windowFlags() & ~Qt::WindowContextHelpButtonHint;
    if (boldFontAllowed)
        flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
    // A null record falls back to the shared Advanced Search settings controllers. settingsIO must
    // exist before setupInterface, which loads the values through it.
    settingsIO = new SettingsIO(this, record ? record : &dialog_adv_search_settings::Controllers());
    setupInterface();

    for (const ListControls &g : groups) {
        m_lineEdits << g.edit;
        // The group is captured by value, so each connection adds to its own list from its own
        // editor.
        auto add = [g] { add_value(g.list, g.edit->text()); };
        connect(g.add, &QPushButton::clicked, this, add);
        connect(g.edit, &QLineEdit::returnPressed, this, add);
        connect(g.clear, &QPushButton::clicked, g.list, &ListWidgetDragDropTerms::removeAllTerms);
    }
    // signalClosed is emitted before accept, so its listeners run while the dialog is still open.
    connect(applyButton(), &QPushButton::clicked, this, [this] {
        emit signalClosed();
        accept();
    });
}

void AdvancedSearchDialog::setupInterface()
{
    settingsIO->setValues();
    m_searchAdd->setDefault(true);
    QFont font(Global::Fonts().toString(QStringLiteral("comboBoxFontType")));
    font.setPointSize(Global::fontSize());
    // The font is bold only when the dialog allows it and the global bold setting is on.
    font.setBold(m_boldFontAllowed && Global::Fonts().toBool(QStringLiteral("checkBoxFontBold")));
    setFont(font);
}

void AdvancedSearchDialog::add_value(ListWidgetDragDropTerms *list, const QString &text)
{
    // For example, "  cat " is added as "cat", and text that is only spaces adds nothing.
    const QString value = text.trimmed();
    if (!value.isEmpty())
        list->addTerms({value});
}

void AdvancedSearchDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter in a line editor adds its text (returnPressed) and nothing else:
    // without this the dialog would also press its default button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // When the focus is not on a QLineEdit, the cast gives null, which is not in m_lineEdits, so
    // the key goes to QDialog as usual.
    if (enter && m_lineEdits.contains(qobject_cast<QLineEdit *>(focusWidget()))) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

DialogAdvancedSearch::DialogAdvancedSearch(QWidget *parent, SettingsClass *record)
    : AdvancedSearchDialog(parent), ui(std::make_unique<Ui::DialogAdvSearchForm>())
{
    ui->setupUi(this);
    // There are three groups: search terms, context terms and SQL. Search comes first, so it
    // becomes the main group.
    finishConstruction(record,
                       {{ui->lineEditAddSearchItem, ui->pushButtonAddSearchItem,
                         ui->listWidgetSearchTerms, ui->pushButtonClearQueryList},
                        {ui->lineEditAddContextItem, ui->pushButtonAddContextItem,
                         ui->listWidgetContextTerms, ui->pushButtonClearContext},
                        {ui->lineEditAddSearchSQL, ui->pushButtonAddSearchSQL,
                         ui->listWidgetSearchSQL, ui->pushButtonClearSQL}},
                       ui->buttonBox, true);
    // Context terms are always matched as whole words.
    ui->checkBoxContextWords->setEnabled(false);
}

DialogAdvancedSearch::~DialogAdvancedSearch() = default;

DialogAdvancedSearchListOnly::DialogAdvancedSearchListOnly(QWidget *parent, SettingsClass *record)
    : AdvancedSearchDialog(parent), ui(std::make_unique<Ui::DialogAdvSearchListOnlyForm>())
{
    ui->setupUi(this);
    // A single search group. boldFontAllowed is false, so this dialog never uses a bold font and
    // gets no maximize button.
    finishConstruction(record,
                       {{ui->lineEditAddSearchItem, ui->pushButtonAddSearchItem,
                         ui->listWidgetSearchTerms, ui->pushButtonClearQueryList}},
                       ui->buttonBox, false);
}

DialogAdvancedSearchListOnly::~DialogAdvancedSearchListOnly() = default;

} // namespace lexmera
