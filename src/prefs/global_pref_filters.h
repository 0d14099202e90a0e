// FilterSettings: the "Stoplist/Allowlist" page of the Global Settings
// dialog. It edits Global.Filters by hand (no SettingsIO): the punctuation
// switch, and a stoplist and an allowlist, each a set of words with its own
// on/off switch. Words come in by paste, drop (text or files, split at white
// space and commas) and "Add File" (one word per line, whole); every change
// is written at once. The lists show each set sorted by code point.
// Interface thread only.
#pragma once

#include "base/result.h"
#include "prefs/framed_settings_page.h"

#include <QSet>

class QCheckBox;
class QGroupBox;
class QListWidget;
class QMimeData;
class QPushButton;

namespace lexmera {

class FilterSettings : public FramedSettingsPage
{
    Q_OBJECT
public:
    explicit FilterSettings(QWidget *parent = nullptr);

    // Sets the three switches and both lists from Global.Filters, then takes
    // the snapshot.
    void setupInterface() override;
    void addStopListFile();
    void addAllowListFile();
    void clearStopList();
    void clearAllowList();
    // A modal warning box titled "Warning".
    void showWarning(const QString &message);

    // TEXT split at runs of (Unicode) white space or commas; no empty words.
    static QSet<QString> _parse_words(const QString &text);
    // The lines of a word file: UTF-8 with a leading byte-order mark dropped,
    // decoded strictly or dropping undecodable bytes as Global.Files says;
    // each trimmed, empty lines and lines starting with "#" left out. Fails
    // with the reader's message (missing file, folder, undecodable bytes).
    static Result<QStringList> _read_word_lines(const QString &path);
    // The words of the file at PATH (its lines split as _parse_words does).
    static Result<QSet<QString>> _read_words_from_path(const QString &path);
    // The words of dropped data: its own plain text first, then each local
    // file among its URLs. Files that cannot be read add their warning text
    // to FAILURES and no words.
    static QSet<QString> _extract_words_from_mime_data(const QMimeData *data,
                                                       QStringList *failures);
    // The warning shown for a word file that cannot be read.
    static QString readFailureMessage(const Error &error);

    QCheckBox *checkBoxHidePunctuation = nullptr;
    QGroupBox *groupBoxApplyStopListWords = nullptr;
    QGroupBox *groupBoxApplyAllowListWords = nullptr;
    QListWidget *listWidgetStopList = nullptr;
    QListWidget *listWidgetAllowList = nullptr;
    QPushButton *pushButtonAddStopListFile = nullptr;
    QPushButton *pushButtonClearStopList = nullptr;
    QPushButton *pushButtonAddAllowListFile = nullptr;
    QPushButton *pushButtonClearAllowList = nullptr;

protected:
    // Paste, Delete/Backspace, the context menu and drops on both lists.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The word set (field of Global.Filters) a list shows.
    static QString fieldOf(const QListWidget *list);
    QListWidget *listOf(QObject *watched) const;
    void _populate_list_widget(QListWidget *list, const QSet<QString> &words);
    void _add_words_to_widget(QListWidget *list, const QSet<QString> &words);
    void _remove_selected_from_widget(QListWidget *list);
    void _paste_words_to_widget(QListWidget *list);
    void _read_word_file(QListWidget *list, const QString &caption);
    void _update_groupbox_state();
    void _setup_paste_support(QListWidget *list);
    void _show_paste_menu(QListWidget *list, const QPoint &globalPos);
};

} // namespace lexmera
