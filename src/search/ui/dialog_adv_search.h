// The Advanced Search dialogs of the search bars: the full dialog (term list,
// context search, SQL terms) and the list-only dialog of the N-Gram bar. Both
// are bound to the one advanced-search record (advanced_search_settings.h):
// every edit is in the record at once; "Apply" emits signalClosed and then
// accepts. The record is what the tabs read; the dialogs only edit it.
// Interface thread only.
#pragma once

#include <QDialog>

#include <memory>

class QDialogButtonBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;

namespace Ui {
class DialogAdvSearchForm;
class DialogAdvSearchListOnlyForm;
} // namespace Ui

namespace lexmera {

class ListWidgetDragDropTerms;
class SettingsClass;
class SettingsIO;

class AdvancedSearchDialog : public QDialog
{
    Q_OBJECT
public:
    ~AdvancedSearchDialog() override;

    // The binding to the record; its settings() is the record.
    SettingsIO *settingsIO = nullptr;

    // Fills the dialog from the record (term lists merged and in natural
    // order), makes "Add" of the list group the default button and sets the
    // interface font (bold only in the full dialog when the setting says so).
    void setupInterface();

    // TEXT trimmed becomes one entry of LIST (merged without duplicates, in
    // natural order); an empty text adds nothing.
    static void add_value(ListWidgetDragDropTerms *list, const QString &text);

    // The list group's controls, present in both dialogs.
    ListWidgetDragDropTerms *listWidgetSearchTerms() const { return m_searchTerms; }
    QLineEdit *lineEditAddSearchItem() const { return m_searchEdit; }
    QPushButton *applyButton() const;

signals:
    void valueChanged(QWidget *control);
    void signalClosed();

protected:
    explicit AdvancedSearchDialog(QWidget *parent);

    struct ListControls
    {
        QLineEdit *edit = nullptr;
        QPushButton *add = nullptr;
        ListWidgetDragDropTerms *list = nullptr;
        QPushButton *clear = nullptr;
    };
    // After the form is built: window icon and title, the binding over RECORD,
    // setupInterface, then the connections of GROUPS (the list group first)
    // and Apply.
    void finishConstruction(SettingsClass *record, const QVector<ListControls> &groups,
                            QDialogButtonBox *buttonBox, bool boldFontAllowed);

    void keyPressEvent(QKeyEvent *event) override;

private:
    ListWidgetDragDropTerms *m_searchTerms = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    QPushButton *m_searchAdd = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    QVector<QLineEdit *> m_lineEdits;
    bool m_boldFontAllowed = false;
};

// The full dialog: "Search Query List", "Context Search" and "SQL Search".
class DialogAdvancedSearch : public AdvancedSearchDialog
{
    Q_OBJECT
public:
    // RECORD defaults to the process-wide advanced-search record.
    explicit DialogAdvancedSearch(QWidget *parent = nullptr, SettingsClass *record = nullptr);
    ~DialogAdvancedSearch() override;

    std::unique_ptr<Ui::DialogAdvSearchForm> ui;
};

// The list-only dialog of the N-Gram bar.
class DialogAdvancedSearchListOnly : public AdvancedSearchDialog
{
    Q_OBJECT
public:
    explicit DialogAdvancedSearchListOnly(QWidget *parent = nullptr,
                                          SettingsClass *record = nullptr);
    ~DialogAdvancedSearchListOnly() override;

    std::unique_ptr<Ui::DialogAdvSearchListOnlyForm> ui;
};

} // namespace lexmera
