// AI model library tree; see tree_widget_ai_model_library.h.
#include "manager/ui/tree_widget_ai_model_library.h"

#include "base/global.h"
#include "corpus/store/held_temporary_file.h"
#include "manager/ai_model_entries.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/widget_toggle_push_button.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidgetItemIterator>

namespace lexmera {

namespace {

// The match ignores case, so "Model.GGUF" counts as ".gguf".
bool endsWith(const QString &path, const char *extension)
{
    return path.endsWith(QLatin1String(extension), Qt::CaseInsensitive);
}

} // namespace

TreeWidgetAIModelLibrary::TreeWidgetAIModelLibrary(QWidget *parent, const QString &perUserRoot)
    : TreeWidgetLibrary(parent), m_prefs(perUserRoot.isEmpty() ? perUserLibraryRoot() : perUserRoot)
{
    // Connected before anyone else connects, so the choice rule runs first
    // on every emission.
    connect(this, &TreeWidgetLibrary::signalSelectChanged, this,
            &TreeWidgetAIModelLibrary::_handle_select_changed_internal);
    connect(this, &TreeWidgetLibrary::signalWhisperChanged, this,
            &TreeWidgetAIModelLibrary::_handle_whisper_changed_internal);

    create_cols({QStringLiteral("Available AI Models (.gguf/.bin)"), QStringLiteral("URL"),
                 QStringLiteral("Arch"), QStringLiteral("Params"), QStringLiteral("Publisher"),
                 QStringLiteral("Model"), QStringLiteral("Size"), QStringLiteral("Actions")},
                {1, 5});
    set_actions({QStringLiteral("Select"), QStringLiteral("Save"), QStringLiteral("Delete")});
    set_valid_types({QStringLiteral(".gguf"), QStringLiteral(".bin")});
    set_role(QStringLiteral("ai_model"));
    const LibraryViewPreferences &view = libraryViewPreferences(QStringLiteral("ai_model"));
    set_show_online_resources(view.showOnline);
    // Read from m_prefs as built in the initializer, which uses the same root that setPerUserRoot
    // sets just below.
    set_auto_post_download_action(m_prefs.resource_config().auto_post_download_action);
    set_save_file_dialog({QStringLiteral(".gguf"), QStringLiteral(".bin")});
    set_expand_setting(view.comboBoxExpand);
    setPerUserRoot(perUserRoot.isEmpty() ? perUserLibraryRoot() : perUserRoot);
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            &TreeWidgetAIModelLibrary::onModelDoubleClick);
}

void TreeWidgetAIModelLibrary::setPerUserRoot(const QString &perUserRoot)
{
    // Replaces the preferences, takes the three library paths from them, and creates the library
    // folder with its parents if it is missing.
    m_prefs = PreBuiltAIModelPreferences(perUserRoot);
    path_to_library = m_prefs.libraryFolder();
    path_to_default_library = m_prefs.defaultFolder();
    path_to_user_library = m_prefs.userFolder();
    QDir().mkpath(path_to_library);
}

QVector<LibraryEntry> TreeWidgetAIModelLibrary::listEntries()
{
    // The files of killed downloads and imports (a model of some GB each):
    // only files of the program's own names that no running program holds.
    // Any other file stays, whatever its name.
    removeStaleTemporaryFiles(path_to_library, true);
    QString warning;
    // A catalogue read failure still returns the models found on disk, and the reason is passed on
    // through signalWarning.
    QVector<LibraryEntry> entries = GetAIModelEntries(m_prefs).get_entries_or_disk(&warning);
    if (!warning.isEmpty())
        emit signalWarning(QStringLiteral("The AI model catalogue could not be read; only the "
                                          "models on disk are listed.\n\n") +
                           warning);
    return entries;
}

// Turns a stored setting and a row path into the same form. If "a/Model.GGUF" exists, it becomes
// its absolute canonical path in lower case. If the file is missing, canonicalFilePath is empty
// and "a/model.gguf" is returned.
QString TreeWidgetAIModelLibrary::normalizedModelPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    return (resolved.isEmpty() ? path : resolved).toLower();
}

void TreeWidgetAIModelLibrary::update_tree()
{
    // The expanded rows are read before populate_tree replaces the items. If the tree was empty
    // before, no saved state is applied.
    set_entries(listEntries());
    const bool hadRows = topLevelItemCount() > 0;
    const QSet<QString> expanded = get_expanded_state();
    populate_tree();
    syncSelectButtons();
    if (hadRows)
        set_expanded_state(expanded);
}

void TreeWidgetAIModelLibrary::syncSelectButtons()
{
    // Both choices are cleared first, so only a row whose path matches the settings sets them
    // again.
    current_selected_entry.reset();
    current_whisper_entry.reset();
    const QString modelPath =
        normalizedModelPath(Global::AI().toString(QStringLiteral("llamafile_model_path")));
    const QString whisperPath =
        normalizedModelPath(Global::AI().toString(QStringLiteral("whisper_model_path")));

    // The iterator visits child rows as well as top-level ones. Rows without an action cell or a
    // Select button are skipped.
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        CellButtonGroup *cell = actionCell(*it);
        auto *button =
            cell ? cell->control<WidgetTogglePushButton>(QStringLiteral("Select")) : nullptr;
        if (!button)
            continue;
        const LibraryEntry entry = entryOf(*it);
        const QString rowPath = normalizedModelPath(entry.local_path);
        // ".bin" rows are whisper models with green buttons. ".gguf" rows are language models with
        // red buttons. Rows of any other type are switched off and disabled.
        if (endsWith(entry.local_path, ".bin")) {
            button->setOnColor(QStringLiteral("#008000"));
            // An empty setting matches no row, not even a row whose path is empty.
            const bool on = !whisperPath.isEmpty() && whisperPath == rowPath;
            button->set_on(on);
            if (on)
                current_whisper_entry = entry;
            button->setEnabled(true);
            button->setToolTip(QStringLiteral("Use this model for Whisper transcription."));
        } else {
            button->setOnColor(QStringLiteral("#FF0000"));
            if (!endsWith(entry.local_path, ".gguf")) {
                button->set_off();
                button->setEnabled(false);
                button->setToolTip(QStringLiteral("This model type cannot be selected."));
                continue;
            }
            const bool on = !modelPath.isEmpty() && modelPath == rowPath;
            button->set_on(on);
            if (on)
                current_selected_entry = entry;
        }
    }
}

WidgetTogglePushButton *TreeWidgetAIModelLibrary::selectButton(const LibraryEntry &entry) const
{
    // QTreeWidgetItemIterator takes a non-const tree, hence the const_cast. The search stops at
    // the first matching row.
    for (QTreeWidgetItemIterator it(const_cast<TreeWidgetAIModelLibrary *>(this)); *it; ++it) {
        CellButtonGroup *cell = actionCell(*it);
        if (cell && entryOf(*it) == entry)
            return cell->control<WidgetTogglePushButton>(QStringLiteral("Select"));
    }
    return nullptr;
}

void TreeWidgetAIModelLibrary::_handle_select_changed_internal(bool isOn, const LibraryEntry &entry)
{
    // A ".bin" entry that arrives through the select signal follows the whisper rule instead.
    if (endsWith(entry.local_path, ".bin")) {
        _handle_whisper_changed_internal(isOn, entry);
        return;
    }
    choose(isOn, entry, false);
}

void TreeWidgetAIModelLibrary::_handle_whisper_changed_internal(bool isOn,
                                                                const LibraryEntry &entry)
{
    choose(isOn, entry, true);
}

// Keeps at most one chosen entry per kind. Suppose A is chosen and B is switched on: A's button
// goes off, the choice is cleared, and the off signal for A is emitted. That signal comes back
// into choose through the slot connected in the constructor and returns at the guard. Then B
// becomes the choice and its button goes on.
void TreeWidgetAIModelLibrary::choose(bool isOn, const LibraryEntry &entry, bool whisper)
{
    WidgetTogglePushButton *button = selectButton(entry);
    // An entry of the wrong type only has its button switched off; neither choice changes.
    if (!endsWith(entry.local_path, whisper ? ".bin" : ".gguf")) {
        if (button)
            button->set_off();
        return;
    }
    // Each kind has its own guard, so a whisper release does not block a language-model choice.
    bool &running = whisper ? m_inWhisper : m_inSelect;
    if (running)
        return; // the release emitted below comes back here
    std::optional<LibraryEntry> &chosen = whisper ? current_whisper_entry : current_selected_entry;
    running = true;
    if (isOn) {
        if (chosen && *chosen != entry) {
            const LibraryEntry old = *chosen;
            if (WidgetTogglePushButton *oldButton = selectButton(old))
                oldButton->set_off();
            chosen.reset();
            // The receiver releases the old model before it takes the new one.
            if (whisper)
                emit signalWhisperChanged(false, old);
            else
                emit signalSelectChanged(false, old);
        }
        chosen = entry;
        if (button)
            button->set_on();
    } else {
        // Switching off an entry that is not the current choice leaves the choice as it is.
        if (chosen && *chosen == entry)
            chosen.reset();
        if (button)
            button->set_off();
    }
    running = false;
}

// Only a double click in the first column of a row that has actions counts. It flips that row's
// Select button and emits the matching signal, whose first receiver, choose, then releases any
// older choice.
void TreeWidgetAIModelLibrary::onModelDoubleClick(QTreeWidgetItem *item, int column)
{
    CellButtonGroup *cell = actionCell(item);
    if (column != 0 || !cell)
        return;
    const LibraryEntry entry = entryOf(item);
    const bool whisper = endsWith(entry.local_path, ".bin");
    if (!whisper && !endsWith(entry.local_path, ".gguf"))
        return;
    auto *button = cell->control<WidgetTogglePushButton>(QStringLiteral("Select"));
    if (!button)
        return;
    const bool on = !button->is_on();
    button->set_on(on);
    if (whisper)
        emit signalWhisperChanged(on, entry);
    else
        emit signalSelectChanged(on, entry);
}

} // namespace lexmera
