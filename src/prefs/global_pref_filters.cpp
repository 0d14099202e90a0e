// The Stoplist/Allowlist page: switches, word lists and their inputs.
#include "prefs/global_pref_filters.h"

#include "base/global.h"
#include "corpus/convert/text_codec.h"
#include "widgets/file_io_gui.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace lexmera {
namespace {

// Keys of the two word sets in Global.Filters; fieldOf maps each list to one of them.
const QString kStopWords = QStringLiteral("stopListWords");
const QString kAllowWords = QStringLiteral("allowListWords");

// The words in ascending order of their code points (UTF-16 order would put
// characters beyond U+FFFF before U+E000..U+FFFF).
QStringList sortedByCodePoint(const QSet<QString> &words)
{
    // Each word is paired with its code points, computed once, so the comparator does no
    // conversion.
    std::vector<std::pair<QVector<uint>, QString>> keyed;
    keyed.reserve(words.size());
    for (const QString &word : words)
        keyed.emplace_back(word.toUcs4(), word);
    // Vectors compare element by element, a prefix first: "a" sorts before "ab", and U+1F600
    // (UTF-16 D83D DE00) sorts after U+FFFD, although D83D is below FFFD.
    std::sort(keyed.begin(), keyed.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList out;
    out.reserve(int(keyed.size()));
    for (auto &entry : keyed)
        out << entry.second;
    return out;
}

// Builds one word-list box: a checkable group holding an Add File / Clear row above a drop-only
// list. The created widgets go back through the reference parameters, each with the given object
// name.
QGroupBox *wordListGroup(const QString &title, const QString &groupName, QPushButton *&addFile,
                         const QString &addName, QPushButton *&clear, const QString &clearName,
                         QListWidget *&list, const QString &listName)
{
    auto *group = new QGroupBox(title);
    group->setObjectName(groupName);
    // The group's own title check box is the list's on/off switch; while it is off, Qt disables
    // every child, buttons and list included.
    group->setCheckable(true);
    // Starts off; setupInterface sets the stored state with signals blocked.
    group->setChecked(false);
    auto *layout = new QVBoxLayout(group);
    auto *buttons = new QHBoxLayout;
    addFile = new QPushButton(QStringLiteral("Add File"));
    addFile->setObjectName(addName);
    clear = new QPushButton(QStringLiteral("Clear"));
    clear->setObjectName(clearName);
    buttons->addWidget(addFile);
    buttons->addWidget(clear);
    buttons->addStretch();
    layout->addLayout(buttons);
    list = new QListWidget;
    list->setObjectName(listName);
    // Extended selection lets Delete and "Remove Selected" take several words at once.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setDragEnabled(false);
    // Drops only, no drags out; the viewport must accept drops too, since drag and drop events
    // arrive there.
    list->setDragDropMode(QAbstractItemView::DropOnly);
    list->setAcceptDrops(true);
    list->viewport()->setAcceptDrops(true);
    // A right click then sends a ContextMenu event, which eventFilter turns into the paste menu.
    list->setContextMenuPolicy(Qt::DefaultContextMenu);
    layout->addWidget(list);
    return group;
}

} // namespace

FilterSettings::FilterSettings(QWidget *parent)
    : FramedSettingsPage(QStringLiteral("Stoplist/Allowlist"), QStringLiteral("filters"),
                         &Global::Filters(), parent)
{
    addHeadingNote(QStringLiteral("(In Cluster/N-Gram/Collocate/Word/Keyword/Wordcloud)"));
    checkBoxHidePunctuation = new QCheckBox(QStringLiteral("Hide punctuation"));
    checkBoxHidePunctuation->setObjectName(QStringLiteral("checkBoxHidePunctuation"));
    // The punctuation switch goes into the page body, outside the scroll area that holds the two
    // lists.
    bodyLayout()->addWidget(checkBoxHidePunctuation);

    QVBoxLayout *scroll = addScrollArea();
    groupBoxApplyStopListWords =
        wordListGroup(QStringLiteral("Stoplist"), QStringLiteral("groupBoxApplyStopListWords"),
                      pushButtonAddStopListFile, QStringLiteral("pushButtonAddStopListFile"),
                      pushButtonClearStopList, QStringLiteral("pushButtonClearStopList"),
                      listWidgetStopList, QStringLiteral("listWidgetStopList"));
    groupBoxApplyAllowListWords =
        wordListGroup(QStringLiteral("Allowlist"), QStringLiteral("groupBoxApplyAllowListWords"),
                      pushButtonAddAllowListFile, QStringLiteral("pushButtonAddAllowListFile"),
                      pushButtonClearAllowList, QStringLiteral("pushButtonClearAllowList"),
                      listWidgetAllowList, QStringLiteral("listWidgetAllowList"));
    scroll->addWidget(groupBoxApplyStopListWords);
    scroll->addWidget(groupBoxApplyAllowListWords);

    // All three switches share one slot, which writes all three values on any toggle.
    connect(checkBoxHidePunctuation, &QCheckBox::toggled, this,
            &FilterSettings::_update_groupbox_state);
    connect(groupBoxApplyStopListWords, &QGroupBox::toggled, this,
            &FilterSettings::_update_groupbox_state);
    connect(groupBoxApplyAllowListWords, &QGroupBox::toggled, this,
            &FilterSettings::_update_groupbox_state);
    connect(pushButtonAddStopListFile, &QPushButton::clicked, this,
            &FilterSettings::addStopListFile);
    connect(pushButtonAddAllowListFile, &QPushButton::clicked, this,
            &FilterSettings::addAllowListFile);
    connect(pushButtonClearStopList, &QPushButton::clicked, this, &FilterSettings::clearStopList);
    connect(pushButtonClearAllowList, &QPushButton::clicked, this, &FilterSettings::clearAllowList);
    // Both lists and their viewports send their events to eventFilter.
    _setup_paste_support(listWidgetStopList);
    _setup_paste_support(listWidgetAllowList);
    // In a constructor this call reaches FilterSettings::setupInterface, so switches and lists are
    // filled here.
    setupInterface();
}

void FilterSettings::setupInterface()
{
    const SettingsClass &filters = Global::Filters();
    {
        // Blocked because setting the first switch would otherwise run _update_groupbox_state and
        // write the other two widgets' stale states over their stored values.
        const QSignalBlocker punctuation(checkBoxHidePunctuation);
        const QSignalBlocker stop(groupBoxApplyStopListWords);
        const QSignalBlocker allow(groupBoxApplyAllowListWords);
        checkBoxHidePunctuation->setChecked(
            filters.toBool(QStringLiteral("checkBoxHidePunctuation")));
        groupBoxApplyStopListWords->setChecked(
            filters.toBool(QStringLiteral("groupBoxApplyStopListWords")));
        groupBoxApplyAllowListWords->setChecked(
            filters.toBool(QStringLiteral("groupBoxApplyAllowListWords")));
    }
    // Each list is rebuilt from its stored set, sorted by code point.
    _populate_list_widget(listWidgetStopList, filters.toStringSet(kStopWords));
    _populate_list_widget(listWidgetAllowList, filters.toStringSet(kAllowWords));
    // Called only after every control shows Global.Filters.
    SettingsPage::setupInterface();
}

void FilterSettings::_update_groupbox_state()
{
    SettingsClass &filters = Global::Filters();
    // All three values come from the widgets, whichever one changed.
    filters.set(QStringLiteral("checkBoxHidePunctuation"), checkBoxHidePunctuation->isChecked());
    filters.set(QStringLiteral("groupBoxApplyStopListWords"),
                groupBoxApplyStopListWords->isChecked());
    filters.set(QStringLiteral("groupBoxApplyAllowListWords"),
                groupBoxApplyAllowListWords->isChecked());
}

QString FilterSettings::fieldOf(const QListWidget *list)
{
    // Any list other than the stoplist maps to the allowlist words; this relies on the object
    // names set in the constructor.
    return list->objectName() == QLatin1String("listWidgetStopList") ? kStopWords : kAllowWords;
}

QListWidget *FilterSettings::listOf(QObject *watched) const
{
    for (QListWidget *list : {listWidgetStopList, listWidgetAllowList}) {
        // Key events arrive at the list, mouse and drag events at its viewport; both map to the
        // same list.
        if (watched == list || watched == list->viewport())
            return list;
    }
    return nullptr;
}

void FilterSettings::_populate_list_widget(QListWidget *list, const QSet<QString> &words)
{
    // Signals stay blocked while the list is cleared and refilled.
    const QSignalBlocker blocker(list);
    list->clear();
    list->addItems(sortedByCodePoint(words));
}

QSet<QString> FilterSettings::_parse_words(const QString &text)
{
    // Built once. With Unicode properties \s also matches white space beyond ASCII, such as the
    // no-break space. Example: "cat, dog<tab>bird" gives {cat, dog, bird}.
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QSet<QString> words;
    for (const QString &piece : text.split(separators)) {
        const QString word = piece.trimmed();
        // Separators at either end leave empty pieces, which are dropped here: ",a," gives {a}.
        if (!word.isEmpty())
            words.insert(word);
    }
    return words;
}

void FilterSettings::_add_words_to_widget(QListWidget *list, const QSet<QString> &words)
{
    // Nothing to add means nothing is written, so pasting blank text leaves the stored set as it
    // was.
    if (words.isEmpty())
        return;
    const QString field = fieldOf(list);
    // The words join the stored set, not the list's items, and the union drops duplicates: stored
    // {a, b} plus {b, c} gives {a, b, c}.
    QSet<QString> set = Global::Filters().toStringSet(field);
    set.unite(words);
    Global::Filters().set(field, QVariant::fromValue(set));
    // The list is redrawn from the whole set, so it stays sorted.
    _populate_list_widget(list, set);
}

void FilterSettings::_remove_selected_from_widget(QListWidget *list)
{
    const QList<QListWidgetItem *> selected = list->selectedItems();
    // Nothing selected means nothing is written.
    if (selected.isEmpty())
        return;
    const QString field = fieldOf(list);
    QSet<QString> set = Global::Filters().toStringSet(field);
    // Items are removed by their text; the list shows exactly the set, so each text is a member of
    // it.
    for (const QListWidgetItem *item : selected)
        set.remove(item->text());
    Global::Filters().set(field, QVariant::fromValue(set));
    _populate_list_widget(list, set);
}

void FilterSettings::_paste_words_to_widget(QListWidget *list)
{
    // Clipboard text is split like dropped text: "a b", a line break, then "c" gives three words.
    _add_words_to_widget(list, _parse_words(QGuiApplication::clipboard()->text()));
}

Result<QStringList> FilterSettings::_read_word_lines(const QString &path)
{
    // A missing setting counts as true, that is, strict decoding.
    const DecodeErrors mode =
        Global::Files().toBool(QStringLiteral("radioButtonShowEncodingErrors"), true)
            ? DecodeErrors::Strict
            : DecodeErrors::Ignore;
    Result<QString> text = readTextFile(path, QStringLiteral("utf_8_sig"), mode);
    // A failed read returns the reader's error unchanged.
    if (!text)
        return text.error();
    QStringList lines;
    // Split at line feeds only; trimming removes the carriage return of CRLF line ends, so "a" CR
    // LF "b" gives a and b.
    for (const QString &raw : text->split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // A line starting with "#" is skipped, so such a word cannot come from a file.
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            lines << line;
    }
    return lines;
}

Result<QSet<QString>> FilterSettings::_read_words_from_path(const QString &path)
{
    // Unlike Add File, each line is split further here: a line "big cat" gives big and cat, but
    // through Add File it gives the one word "big cat".
    Result<QStringList> lines = _read_word_lines(path);
    if (!lines)
        return lines.error();
    QSet<QString> words;
    for (const QString &line : *lines)
        words.unite(_parse_words(line));
    return words;
}

QString FilterSettings::readFailureMessage(const Error &error)
{
    // The reader's own error text follows the fixed advice.
    return QStringLiteral("The file could not be read. Check that your file is UTF-8 encoded. "
                          "See the error report below.\n") +
           error.text();
}

QSet<QString> FilterSettings::_extract_words_from_mime_data(const QMimeData *data,
                                                            QStringList *failures)
{
    QSet<QString> words;
    // Only text the data carries itself: QMimeData also answers text() with
    // the dropped files' addresses, which are no words.
    if (data->hasFormat(QStringLiteral("text/plain")))
        words = _parse_words(data->text());
    // URLs that are not local files are skipped without a warning.
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        Result<QSet<QString>> fileWords = _read_words_from_path(url.toLocalFile());
        // A failed file adds its message when FAILURES is given; its words are simply absent.
        if (fileWords)
            words.unite(*fileWords);
        else if (failures)
            *failures << readFailureMessage(fileWords.error());
    }
    return words;
}

void FilterSettings::_read_word_file(QListWidget *list, const QString &caption)
{
    // A new file dialog object each time: it starts in the home folder.
    FileIOGUI fileDialog;
    const QString path = fileDialog.openFile(this, caption);
    // An empty path counts as no selection and gives a warning.
    if (path.isEmpty()) {
        showWarning(QStringLiteral("No file was selected."));
        return;
    }
    // Only whole lines are read here; they are not split at spaces or commas.
    Result<QStringList> lines = _read_word_lines(path);
    if (!lines) {
        showWarning(readFailureMessage(lines.error()));
        return;
    }
    // Duplicate lines collapse in the set.
    _add_words_to_widget(list, QSet<QString>(lines->begin(), lines->end()));
}

void FilterSettings::addStopListFile()
{
    _read_word_file(listWidgetStopList, QStringLiteral("Choose a stoplist"));
}

void FilterSettings::addAllowListFile()
{
    _read_word_file(listWidgetAllowList, QStringLiteral("Choose an allowlist"));
}

void FilterSettings::clearStopList()
{
    // Clearing empties the stored set; the group's on/off switch stays as it is.
    Global::Filters().set(kStopWords, QVariant::fromValue(QSet<QString>()));
    _populate_list_widget(listWidgetStopList, {});
}

void FilterSettings::clearAllowList()
{
    Global::Filters().set(kAllowWords, QVariant::fromValue(QSet<QString>()));
    _populate_list_widget(listWidgetAllowList, {});
}

void FilterSettings::showWarning(const QString &message)
{
    QMessageBox::warning(this, QStringLiteral("Warning"), message);
}

void FilterSettings::_setup_paste_support(QListWidget *list)
{
    list->installEventFilter(this);
    // The viewport needs the filter as well, since the context menu and drops arrive there.
    list->viewport()->installEventFilter(this);
}

void FilterSettings::_show_paste_menu(QListWidget *list, const QPoint &globalPos)
{
    // A menu on the stack, parented to the list. exec blocks until a choice or a dismissal; a
    // dismissal returns null and matches neither action.
    QMenu menu(list);
    QAction *paste = menu.addAction(QStringLiteral("Paste Words"));
    QAction *remove = menu.addAction(QStringLiteral("Remove Selected"));
    // Remove is offered only when something is selected.
    remove->setEnabled(!list->selectedItems().isEmpty());
    QAction *chosen = menu.exec(globalPos);
    if (chosen == paste)
        _paste_words_to_widget(list);
    else if (chosen == remove)
        _remove_selected_from_widget(list);
}

bool FilterSettings::eventFilter(QObject *watched, QEvent *event)
{
    // Events of objects other than the two lists go straight to the base class.
    QListWidget *list = listOf(watched);
    if (!list)
        return FramedSettingsPage::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // QKeySequence::Paste follows the platform's paste key. Returning true keeps the list from
        // handling the key itself.
        if (key->matches(QKeySequence::Paste)) {
            _paste_words_to_widget(list);
            return true;
        }
        // Delete and Backspace are consumed even when nothing is selected.
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
            _remove_selected_from_widget(list);
            return true;
        }
        // Other keys reach the base class below.
        break;
    }
    case QEvent::ContextMenu: {
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        _show_paste_menu(list, menuEvent->globalPos());
        return true;
    }
    // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. Accepting at enter and
    // at every move lets the drop land anywhere in the list, and returning true keeps
    // QListWidget's own drop handling out.
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (drag->mimeData()->hasText() || drag->mimeData()->hasUrls()) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        QStringList failures;
        // Words are merged and written even when some files failed.
        _add_words_to_widget(list, _extract_words_from_mime_data(drop->mimeData(), &failures));
        // Copy action: the source keeps its data.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The warnings wait until the drop has ended: a modal box inside the
        // drop handler would run while the drag is still in progress.
        if (!failures.isEmpty()) {
            // The failure list is captured by value, since the local list is gone when the timer
            // fires; tying the timer to this drops it if the page is destroyed first.
            QTimer::singleShot(0, this, [this, failures] {
                for (const QString &message : failures)
                    showWarning(message);
            });
        }
        return true;
    }
    default:
        break;
    }
    // Unhandled events of a list also reach the base class.
    return FramedSettingsPage::eventFilter(watched, event);
}

} // namespace lexmera
