// The start-up copy of the resource tree's seeds into the per-user folder:
// demo corpora with the corpus catalogue and the installation state file
// (sync_bundled_demo_corpora), and the AI-model catalogue with the three
// model-list caches (sync_bundled_ai_resources). Every file is copied
// atomically (a hidden temporary file renamed over the target). Nothing here
// fails: every error becomes a warning of the result. The main window runs
// both on the interface thread before the manager windows are made.
#pragma once

#include <QString>
#include <QStringList>

namespace lexmera {

struct CorpusResourceSyncResult
{
    QStringList copied_paths; // relative to "corpora/default", "/" separators
    QStringList unchanged_paths;
    QStringList failed_paths;
    bool manifest_replaced = false;
    QString warning; // warnings joined with "\n"; empty when none
};

struct AIResourceSyncResult
{
    bool manifest_replaced = false;
    QStringList seeded_cache_paths;
    QStringList failed_paths;
    QString warning;
};

// SOURCE and TARGET are the resource tree's and the per-user "corpora/default"
// folders. The state file "bundled_corpora_state.json" lives in TARGET's parent.
CorpusResourceSyncResult sync_bundled_demo_corpora(const QString &source, const QString &target);

// SOURCE and TARGET are the resource tree's and the per-user "ai_models" folders.
AIResourceSyncResult sync_bundled_ai_resources(const QString &source, const QString &target);

} // namespace lexmera
