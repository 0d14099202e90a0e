// What the raw-files builder page hands the corpus creator, worked out
// without widgets: the extension classes of the page's file list, the media
// matching that sorts the listed files into documents, subtitle records,
// media matches and audio to transcribe, and the `info` record of a page
// build or a quick corpus. The page reads its controls and calls these; the
// creator (corpus_creator.h) does the building. Pure functions apart from
// resolving the listed paths on disk; any thread.
#pragma once

#include "corpus/create/media_attach.h"
#include "corpus/create/transcript_preparation.h"
#include "corpus/tables/corpus_info.h"

#include <QString>
#include <QStringList>

namespace lexmera {

// The fixed extension classes, lower case with the leading dot.
const QStringList &subtitleExtensions(); // ".srt"
const QStringList &imageExtensions();
const QStringList &audioExtensions();
const QStringList &videoExtensions();   // ".wmv" only
const QStringList &sidecarExtensions(); // ".json"

// The sorted, duplicate-free union of TEXT_EXTENSIONS (lower-cased) with the
// subtitle, image, audio, video and sidecar extensions: what the page's file
// list and its Add dialogs accept.
QStringList builderAcceptedExtensions(const QStringList &textExtensions);

// The outcome of matching one list of files (paths exactly as listed).
struct MediaMatchingResult
{
    QStringList corpus_files; // documents, in list order
    AutoSrtDocuments auto_srt_documents;
    MediaMatches auto_image_matches;
    MediaMatches auto_audio_matches;
    MediaMatches auto_video_matches;
    QStringList auto_whisper_audio_files;
    QStringList warnings; // in the order recorded
};

// Sorts PATHS into documents and the media that belong to them. A file
// matches only listed files in the same folder whose names differ from its
// own in the last extension alone, letter case ignored; TEXT_EXTENSIONS are
// the text-bearing extensions (Global.Files.validExtensions). Files of no
// class are left out silently; ambiguous matches are skipped with a warning.
MediaMatchingResult match_media_files(const QStringList &paths, const QStringList &textExtensions);

// The choices of a build from the page that end up in `corpus_info`.
struct RawBuildChoices
{
    QString corpus_name;
    QString encoding;         // "utf_8_sig" or a codec name of encodings()
    QString indexer;          // "simple_word_indexer", ...
    QString token_definition; // see tokenDefinitionForIndexer
    bool ignore_header = false;
    bool ignore_items = false;
    bool number_replace = false;
    bool supports_full_regex = true;
};

// "type" for "simple_word_indexer", "type_pos_headword" for the others.
QString indexerTypeFor(const QString &indexer);
// TOKEN_DEFINITION for "simple_word_indexer", else "\s+".
QString tokenDefinitionForIndexer(const QString &indexer, const QString &tokenDefinition);
// The first 16 characters (code points, not UTF-16 units or bytes).
QString shortCorpusName(const QString &corpusName);

// The `info` record of a page build, keys in the creator's order.
CorpusInfoRecord raw_build_info(const RawBuildChoices &choices);
// The `info` record of a quick corpus: UTF-8, the simple word indexer with
// indexer type "word", no full text, no header or tag filters recorded.
CorpusInfoRecord quick_corpus_info(const QString &corpusName, const QString &tokenDefinition);

} // namespace lexmera
