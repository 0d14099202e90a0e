// Transcript documents of a build. Every failure ends the whole build before
// the corpus file is touched; the temporary folder goes with this object.
#include "corpus/create/transcript_preparation.h"

#include "corpus/convert/text_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace lexmera {

namespace {

// The index is zero-padded to six digits before the stem, so numbered("srt", 3, "talk") gives
// "srt_000003_talk.txt", and equal stems still get distinct names.
QString numbered(const char *prefix, int count, const QString &stem)
{
    return QStringLiteral("%1_%2_%3.txt")
        .arg(QLatin1String(prefix))
        .arg(count, 6, 10, QLatin1Char('0'))
        .arg(stem);
}

// Every match keyed by AUDIO or naming it as source_path is dropped, since that audio now comes in
// as its own transcript document; a null MATCHES does nothing.
void removeAudioMatches(MediaMatches *matches, const QString &audio)
{
    if (!matches)
        return;
    for (auto it = matches->begin(); it != matches->end();) {
        if (it.key() == audio || it.value().source_path == audio)
            it = matches->erase(it);
        else
            ++it;
    }
}

} // namespace

TranscriptPreparation::TranscriptPreparation(AutoSrtDocuments auto_srt_documents,
                                             QStringList auto_whisper_audio_files,
                                             WhisperOptions whisper, QString encoding,
                                             QString bundled_whisperfile_path)
    : m_autoSrt(std::move(auto_srt_documents)), m_audioFiles(std::move(auto_whisper_audio_files)),
      m_whisper(whisper.normalized()), m_encoding(std::move(encoding)),
      m_bundledWhisperfile(std::move(bundled_whisperfile_path))
{
}

// The registered documents live in the temporary folder, so their paths are usable only while this
// object is.
TranscriptPreparation::~TranscriptPreparation()
{
    cleanup_temp_build_files();
}

// The folder is made on first need and its path returned on every later call; a folder that fails
// is not kept, so the next call tries again.
Result<QString> TranscriptPreparation::ensureTempFolder()
{
    if (!m_temp) {
        auto temp = std::make_unique<QTemporaryDir>(
            QDir(QDir::tempPath()).filePath(QStringLiteral("lexmera_main_srt_build_XXXXXX")));
        if (!temp->isValid())
            return makeError(QStringLiteral("Could not create a temporary folder for transcripts."),
                             temp->errorString());
        m_temp = std::move(temp);
    }
    return m_temp->path();
}

QString TranscriptPreparation::tempFolder() const
{
    return m_temp ? m_temp->path() : QString();
}

// After this, ensureTempFolder makes a new folder, while the override maps still hold paths into
// the removed one.
void TranscriptPreparation::cleanup_temp_build_files()
{
    if (m_temp) {
        m_temp->remove();
        m_temp.reset();
    }
}

// Whisper documents come first and are put before the listed files; the index of each listed file
// then counts them, so after two Whisper documents the first SRT document is numbered 2.
Status TranscriptPreparation::prepare_corpus_files_for_build(QStringList *corpus_files,
                                                             MediaMatches *auto_audio_matches)
{
    if (!m_audioFiles.isEmpty()) {
        const Status st = prepare_whisper_audio_files_for_build(corpus_files, auto_audio_matches);
        if (!st)
            return st;
    }
    if (m_autoSrt.isEmpty())
        return Status::success();
    for (int i = 0; i < corpus_files->size(); ++i) {
        const QString path = corpus_files->at(i);
        const auto entry = m_autoSrt.constFind(path);
        if (entry == m_autoSrt.constEnd())
            continue;
        // An empty source_srt_path means the listed file is itself the SRT.
        const QString srtPath = entry->source_srt_path.isEmpty() ? path : entry->source_srt_path;
        const Result<SrtSegments> segments = parse_srt_file(srtPath, m_encoding);
        // Any failure returns at once; files replaced in CORPUS_FILES before it stay replaced.
        if (!segments)
            return segments.error();
        const QFileInfo info(srtPath);
        const Result<QString> doc =
            register_auto_srt_document(numbered("srt", i, info.completeBaseName()), *segments,
                                       srtPath, info.fileName(), entry->media);
        if (!doc)
            return doc.error();
        (*corpus_files)[i] = *doc;
    }
    return Status::success();
}

Status
TranscriptPreparation::prepare_whisper_audio_files_for_build(QStringList *corpus_files,
                                                             MediaMatches *auto_audio_matches)
{
    if (m_audioFiles.isEmpty())
        return Status::success();
    // The binary, model and folder are all resolved before any audio is transcribed, so a missing
    // model fails without work done.
    const Result<QString> binary =
        resolve_whisper_binary_path(m_whisper.whisper_binary_path, m_bundledWhisperfile);
    if (!binary)
        return binary.error();
    const Result<QString> model = resolve_whisper_model_path(m_whisper.whisper_model_path);
    if (!model)
        return model.error();
    const Result<QString> temp = ensureTempFolder();
    if (!temp)
        return temp.error();

    QStringList documents;
    for (int i = 0; i < m_audioFiles.size(); ++i) {
        const QString &audio = m_audioFiles.at(i);
        const Result<QString> srt =
            transcribe_whisper_audio_file(audio, *temp, *binary, *model, m_whisper);
        if (!srt)
            return srt.error();
        const Result<SrtSegments> segments = parse_srt_file(*srt, m_encoding);
        if (!segments)
            return segments.error();
        TranscriptMedia media;
        media.source_audio_path = audio;
        // The audio path is the document's logical source, and the SRT's own file name is what is
        // stored as its file name.
        const Result<QString> doc =
            register_auto_srt_document(numbered("whisper", i, QFileInfo(audio).completeBaseName()),
                                       *segments, audio, QFileInfo(*srt).fileName(), media);
        if (!doc)
            return doc.error();
        documents.append(*doc);
        // On a later failure, matches removed here stay removed, while CORPUS_FILES is left as it
        // was.
        removeAudioMatches(auto_audio_matches, audio);
    }
    *corpus_files = documents + *corpus_files;
    return Status::success();
}

Result<QString> TranscriptPreparation::register_auto_srt_document(const QString &doc_name,
                                                                  const SrtSegments &segments,
                                                                  const QString &logical_source,
                                                                  const QString &stored_file_name,
                                                                  const TranscriptMedia &media)
{
    const Result<QString> temp = ensureTempFolder();
    if (!temp)
        return temp.error();
    const QString path = QDir(*temp).filePath(doc_name);
    const Result<QByteArray> bytes = encodeText(render_document_text(segments), m_encoding);
    if (!bytes)
        return makeError(QStringLiteral("Could not write the transcript document %1").arg(path),
                         bytes.error().text());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(*bytes) != bytes->size() || !file.flush())
        return makeError(QStringLiteral("Could not write the transcript document %1").arg(path),
                         file.errorString());
    file.close();
    // The overrides are keyed by the document's temporary path, the record by its logical source,
    // so a second document of the same source replaces the first one's record.
    m_fileNameOverrides.insert(path, stored_file_name);
    m_sourceOverrides.insert(path, logical_source);
    m_records.insert(logical_source, TranscriptRecord{segments, media});
    return path;
}

// A path that no document was registered at is its own logical source.
QString TranscriptPreparation::get_logical_source_path(const QString &doc_path) const
{
    return m_sourceOverrides.value(doc_path, doc_path);
}

QString TranscriptPreparation::get_doc_file_name_for_path(const QString &doc_path) const
{
    const auto it = m_fileNameOverrides.constFind(doc_path);
    // An unregistered path falls back to its own file name.
    return it != m_fileNameOverrides.constEnd() ? *it : QFileInfo(doc_path).fileName();
}

} // namespace lexmera
