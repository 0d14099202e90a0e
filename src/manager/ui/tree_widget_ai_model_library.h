// TreeWidgetAIModelLibrary: the library tree configured for AI models:
// language models (".gguf") and whisper models (".bin") of the per-user
// "ai_models" folder and its catalogue, one Select button per row. It keeps
// one language model and one whisper model chosen: choosing another releases
// the old one first (signalSelectChanged / signalWhisperChanged off, then on
// for the new one), and every rebuild takes the choices from
// Global.AI.llamafile_model_path and Global.AI.whisper_model_path.
// Interface thread only.
#pragma once

#include "manager/library_preferences.h"
#include "manager/ui/tree_widget_library.h"

#include <optional>

namespace lexmera {

class WidgetTogglePushButton;

class TreeWidgetAIModelLibrary : public TreeWidgetLibrary
{
    Q_OBJECT
public:
    // PER_USER_ROOT holds "ai_models"; empty: the process's per-user folder.
    explicit TreeWidgetAIModelLibrary(QWidget *parent = nullptr,
                                      const QString &perUserRoot = QString());

    void setPerUserRoot(const QString &perUserRoot);
    const PreBuiltAIModelPreferences &preferences() const { return m_prefs; }

    // Lists and rebuilds, then sets the Select buttons from the settings and
    // restores exactly the rows that were expanded.
    void update_tree() override;

    // The chosen language and whisper models' row entries.
    std::optional<LibraryEntry> current_selected_entry;
    std::optional<LibraryEntry> current_whisper_entry;

    // How chosen paths and row paths are compared: empty stays empty; else
    // the absolute path with links resolved (as given when it cannot be
    // resolved), in lower case.
    static QString normalizedModelPath(const QString &path);

    // The Select button of the first row whose entry equals ENTRY; nullptr.
    WidgetTogglePushButton *selectButton(const LibraryEntry &entry) const;

public slots:
    void _handle_select_changed_internal(bool isOn, const LibraryEntry &entry);
    void _handle_whisper_changed_internal(bool isOn, const LibraryEntry &entry);

protected:
    QVector<LibraryEntry> listEntries() override;

private:
    void syncSelectButtons();
    void onModelDoubleClick(QTreeWidgetItem *item, int column);
    // The choice rule shared by language and whisper models.
    void choose(bool isOn, const LibraryEntry &entry, bool whisper);

    PreBuiltAIModelPreferences m_prefs;
    bool m_inSelect = false;
    bool m_inWhisper = false;
};

} // namespace lexmera
