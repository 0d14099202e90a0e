// SearchBarFrame: the behaviour that every search tab's search bar shares:
// the search box with its run history, the "Words", "Case", "Regex", "Full
// Regex", "Adv Search" and "AI Search" boxes and their coupling, the
// Advanced Search dialog it owns, "Start" and Enter. A tab's bar builds its
// form (with controls of these object names), then runs the protected steps
// in order: addFullRegexCheckBox (where the tab offers Full Regex),
// createAdvancedSearchDialog, bindControls, its own item lists,
// updateSizing, setupInterface, setupConnections. The shared search state
// between tabs is the connection layer's; this class only keeps its own bar
// consistent. Interface thread only.
#pragma once

#include "widgets/tool_widget.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace lexmera {

class AdvancedSearchDialog;
class SettingsClass;

class SearchBarFrame : public SearchBar
{
    Q_OBJECT
public:
    // Controls of the bar (checkBoxFullRegex is null where the tab lacks it).
    QComboBox *comboBoxSearchTerm = nullptr;
    QCheckBox *checkBoxWords = nullptr;
    QCheckBox *checkBoxCase = nullptr;
    QCheckBox *checkBoxRegex = nullptr;
    QCheckBox *checkBoxFullRegex = nullptr;
    QCheckBox *checkBoxAdvSearch = nullptr;
    QCheckBox *checkBoxAISearch = nullptr;
    QPushButton *pushButtonStart = nullptr;

    AdvancedSearchDialog *advancedSearchDialog() const;
    // The tab's Controllers record, through the binding.
    SettingsClass *record() const;

    // Fills the bar from the record: the binding's setValues, the Full Regex
    // mode, the search box state without opening the dialog, and the search
    // box's history rules. Tabs extend it with their own steps.
    virtual void setupInterface();

    // "Words" usable only while neither Full Regex nor Regex is ticked.
    void toggleRegex() override;
    // Full Regex on (box enabled and ticked): Regex ticked, Words and Adv
    // Search unticked, all three disabled, search box enabled. Off: Regex and
    // Adv Search enabled, then toggleRegex. Changes are ordinary changes.
    void applyFullRegexMode() override;
    // See the class comment of the tab's bar: Full Regex undoes "Adv
    // Search"; a ticked "Adv Search" disables the search box while the term
    // list is on and, with SHOW, opens the dialog.
    void toggleAdvancedSearch(bool show = true) override;
    // Size of the contents; the minimum height fits three rows of the font.
    void updateSizing() override;

    // The corpus's Full Regex capability: unavailable unticks the box and the
    // record's field, disables the box with TOOLTIP as its tip; no
    // valueChanged. Then applyFullRegexMode.
    void set_full_regex_available(bool enabled, const QString &tooltip = QString());
    bool fullRegexOn() const;
    // The one availability rule of the tabs with "Full Regex": asks the
    // corpus at CORPUSPATH for its capability; without it the shared
    // Global.Controllers field goes off and the box is disabled with the
    // reason as its tip (set_full_regex_available).
    void update_full_regex_capability(const QString &corpusPath);

    // Copies the bar's Words, Case and Regex into the advanced-search record,
    // refills the dialog and shows it, modal.
    void showAdvSearchDialog();
    // "Apply" in the dialog: the list group's options become the bar's when
    // the list group is on, the search text joins the history, the bar is
    // filled again and the word-list lock applied.
    virtual void applyDialogSettings();
    // A target imported from word lists has no text to search: while locked,
    // the search box, "Words", "Case", "Regex" and "Adv Search" stay disabled,
    // also through the dialog's Apply and a bar's set-up (applyLock).
    void disable_wordlist_controls();
    // Unlocks them; "Words" and the search box then follow "Regex" and
    // "Adv Search" again.
    void enable_wordlist_controls();
    bool wordlistControlsLocked() const { return m_locked; }
    // The search box's text becomes the first history item (duplicates kept).
    void addSearchItem();
    // Empties the search text; the history stays.
    void clear_search();

signals:
    // "Start" clicked or Enter in the search box.
    void signalStart();

protected:
    explicit SearchBarFrame(QWidget *parent);

    // The form of a bar built in code: a frameless scroll area filling the
    // bar, scrolling sideways when the tab is narrow; returns the layout its
    // rows go into.
    QVBoxLayout *scrollingRows();
    // A new row: the bold "Search Query" and the "Words", "Case" and "Regex"
    // boxes; the caller adds its own controls and the row.
    static QHBoxLayout *searchQueryRow();
    // A new row: the editable search box (at least 300 pixels, taking the
    // width), "Start", "Adv Search" and "AI Search".
    static QHBoxLayout *searchTermRow();

    // Inserts a "Full Regex" box directly after "Regex" in its row.
    void addFullRegexCheckBox();
    // The tool tip of the search box and its text field that explains the
    // non-token syntax.
    void set_search_query_hint();
    // The full dialog, or the list-only one; modal, 600 x 600.
    void createAdvancedSearchDialog(bool listOnly = false);
    // Finds the shared controls, holds the search row to the view's width
    // (holdSearchRowToView) and binds every control to CONTROLLERS.
    void bindControls(SettingsClass *controllers);
    // The row of the search box, in the scroll area's rows, is put into a
    // widget of its own that is never wider than the view: "Start" stays
    // beside the box in view while wider rows scroll, and a disabled "Start"
    // hands the focus to the box instead of scrolling to the next control.
    void holdSearchRowToView();
    // Start and Enter, "Adv Search", the dialog's Apply and the bar's own
    // reaction to valueChanged, in this order; connected before the tab's.
    void setupConnections();
    // The bar's own reaction to a changed control (before the tab's).
    virtual void updateInterface(QWidget *control);
    // Disables the locked controls again while the word-list lock is on.
    void applyLock();

private:
    bool m_locked = false;
};

} // namespace lexmera
