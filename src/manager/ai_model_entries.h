// The AI model library listing: the catalogue "available_ai_models.json" of
// the "default" root merged with the language models (".gguf") and whisper
// models (".bin") found below the "default" and "user" roots of the per-user
// "ai_models" folder, as LibraryEntry records sorted for the tree, and the
// naming rules of those rows. A downloaded file is one row with its catalogue
// entry, matched by its path relative to the root, also when the entry names
// a display group (the row then stands under the group). Every call reads
// the catalogue and walks the roots afresh. The AI model tree and the ChatAI
// tool call it on the interface thread.
#pragma once

#include "base/result.h"
#include "manager/library_entry.h"
#include "manager/library_preferences.h"

#include <QString>
#include <QVariantMap>
#include <QVector>

namespace lexmera {

// The tree's top-level rows, in display order.
extern const QString kLanguageModelsRoot; // "Available Language Models (.gguf)"
extern const QString kWhisperModelsRoot;  // "Available Whisper Models (.bin)"
extern const QString kUserModelsRoot;     // "User Models"

// The publisher given to whisper model files found on disk.
extern const QString kWhisperPublisher;

// The first non-empty of DisplayName, NormalizedName and Model of METADATA,
// else the file name of FALLBACK_PATH.
QString build_display_name(const QVariantMap &metadata, const QString &fallbackPath);
// "ggml-small-en.bin" -> "Whisper small en".
QString build_whisper_display_name(const QString &fileName);
// The trimmed DisplayGroup of METADATA when not empty, else the whisper root
// for a ".bin" RELATIVE_PATH (any case) and the language root otherwise.
QString build_default_tree_root(const QString &relativePath, const QVariantMap &metadata);
// "User Models/{relative}" for the user root, else the default tree root,
// "/" and RELATIVE_PATH.
QString build_library_tree_path(const QString &relativePath, const QVariantMap &metadata,
                                bool isUser);

class GetAIModelEntries
{
public:
    explicit GetAIModelEntries(const PreBuiltAIModelPreferences &prefs) : m_prefs(prefs) {}

    // The catalogue merged with the "default" root, then the "user" root,
    // sorted by root (language, whisper, user, display groups), folder and
    // display name, without regard to case. Fails with the catalogue
    // reader's error when the catalogue exists but does not load.
    Result<QVector<LibraryEntry>> get_entries() const;

    // The same for the tree: a catalogue that does not load is left out and
    // its error returned in WARNING; the models on disk still list.
    QVector<LibraryEntry> get_entries_or_disk(QString *warning) const;

    // One source, ROLE "cloud", "default" or "user", in listing order.
    Result<QVector<LibraryEntry>> generate_entries(const QString &role) const;

private:
    QVector<LibraryEntry> merge(const QVector<LibraryEntry> &cloud) const;

    const PreBuiltAIModelPreferences &m_prefs;
};

} // namespace lexmera
