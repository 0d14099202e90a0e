// Media matching and the build-input records of the raw-files builder page.
#include "manager/build_inputs.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <optional>

namespace lexmera {

namespace {

// classify tests the classes in a fixed order, and the first class whose list holds the extension
// wins.
enum class FileClass { None, Subtitle, Text, Image, Audio, Video, Sidecar };

// The last extension as Python's splitext finds it: from the last dot of the
// name, unless only dots precede that dot (".hidden" has none).
QString lastExtension(const QString &fileName)
{
    // A dot at position 0, or no dot at all, gives no extension. For example ".hidden" has none.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QString();
    // For "a.b.srt" the first character is not a dot, so the result is ".srt". For "..srt" only
    // dots come before the last dot, so the result is empty.
    for (int i = 0; i < dot; ++i) {
        if (fileName.at(i) != QLatin1Char('.'))
            return fileName.mid(dot);
    }
    return QString();
}

QString withoutLastExtension(const QString &path)
{
    // Only the part after the last '/' is searched. For "/x.v2/name" no extension is found, and
    // the path is returned unchanged.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString ext = lastExtension(path.mid(slash + 1));
    // Removes exactly the extension's length from the end: "/m/Clip.SRT" becomes "/m/Clip".
    return ext.isEmpty() ? path : path.left(path.size() - ext.size());
}

// One listed file with what the matching needs of it.
struct Listed
{
    QString path;     // as listed
    QString resolved; // resolved folder joined with the file name, "/"-separated
    QString folder;   // resolved folder
    // Lower-cased path without its last extension, relative to the common root when it lies under
    // it. Two files with equal keys share a folder and a stem.
    QString key;
    // Path below the common root, or the bare file name when the file lies outside it. It follows
    // "images/", "audio/" or "video/" in the targets.
    QString mediaPath; // relative media path
    FileClass cls = FileClass::None;
};

QString resolvedFolder(const QString &path)
{
    const QFileInfo info(path);
    const QString absolute = QDir::fromNativeSeparators(info.absolutePath());
    // The canonical path is empty for a folder that does not exist. The cleaned absolute path is
    // used then, so unresolved folders still compare.
    const QString canonical = QFileInfo(absolute).canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? absolute : canonical);
}

// The deepest folder holding every folder; empty when there is none.
QString commonRoot(const QStringList &folders)
{
    if (folders.isEmpty())
        return QString();
    // The folders are compared part by part, and the common prefix only shrinks. For "/a/b" and
    // "/a/c" the parts ["", "a", "b"] and ["", "a", "c"] leave ["", "a"], which gives "/a".
    QStringList common = folders.first().split(QLatin1Char('/'));
    for (const QString &folder : folders) {
        const QStringList parts = folder.split(QLatin1Char('/'));
        int n = 0;
        while (n < common.size() && n < parts.size() && common[n] == parts[n])
            ++n;
        common = common.mid(0, n);
    }
    // No shared first part, as with "C:/a" and "D:/b", means there is no root. relativeTo then
    // gives nothing for every file.
    if (common.isEmpty())
        return QString(); // different drives
    // For "/x" and "/y" only the leading empty part is shared, which stands for the filesystem
    // root "/".
    if (common.size() == 1 && common.first().isEmpty())
        return QStringLiteral("/");
    return common.join(QLatin1Char('/'));
}

// RESOLVED relative to ROOT, or nothing when it lies outside.
std::optional<QString> relativeTo(const QString &root, const QString &resolved)
{
    if (root.isEmpty())
        return std::nullopt;
    // The trailing slash keeps "/a/bc" from counting as lying under "/a/b".
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (!resolved.startsWith(prefix))
        return std::nullopt;
    return resolved.mid(prefix.size());
}

FileClass classify(const QString &path, const QSet<QString> &textExtensions)
{
    const QString ext = lastExtension(QFileInfo(path).fileName()).toLower();
    if (ext.isEmpty())
        return FileClass::None;
    // Subtitles are tested before the caller's text extensions, so ".srt" stays a subtitle even if
    // it is listed as text.
    if (subtitleExtensions().contains(ext))
        return FileClass::Subtitle;
    if (textExtensions.contains(ext))
        return FileClass::Text;
    if (imageExtensions().contains(ext))
        return FileClass::Image;
    if (audioExtensions().contains(ext))
        return FileClass::Audio;
    if (videoExtensions().contains(ext))
        return FileClass::Video;
    if (sidecarExtensions().contains(ext))
        return FileClass::Sidecar;
    return FileClass::None;
}

QString joinedPaths(const QVector<const Listed *> &files)
{
    QStringList paths;
    for (const Listed *f : files)
        paths << f->path;
    return paths.join(QLatin1Char('\n'));
}

} // namespace

const QStringList &subtitleExtensions()
{
    static const QStringList list = {QStringLiteral(".srt")};
    return list;
}

const QStringList &imageExtensions()
{
    static const QStringList list = {QStringLiteral(".png"),  QStringLiteral(".jpg"),
                                     QStringLiteral(".jpeg"), QStringLiteral(".webp"),
                                     QStringLiteral(".gif"),  QStringLiteral(".bmp"),
                                     QStringLiteral(".tif"),  QStringLiteral(".tiff")};
    return list;
}

const QStringList &audioExtensions()
{
    static const QStringList list = {QStringLiteral(".wav"), QStringLiteral(".mp3"),
                                     QStringLiteral(".m4a"), QStringLiteral(".flac"),
                                     QStringLiteral(".ogg"), QStringLiteral(".aac"),
                                     QStringLiteral(".wma")};
    return list;
}

const QStringList &videoExtensions()
{
    static const QStringList list = {QStringLiteral(".wmv")};
    return list;
}

const QStringList &sidecarExtensions()
{
    static const QStringList list = {QStringLiteral(".json")};
    return list;
}

QStringList builderAcceptedExtensions(const QStringList &textExtensions)
{
    // The set drops duplicates, such as a text extension also in a fixed list. The fixed lists are
    // already lower case, so only the caller's entries are lowered.
    QSet<QString> all;
    for (const QString &ext : textExtensions)
        all.insert(ext.toLower());
    for (const QStringList *group : {&subtitleExtensions(), &imageExtensions(), &audioExtensions(),
                                     &videoExtensions(), &sidecarExtensions()}) {
        for (const QString &ext : *group)
            all.insert(ext);
    }
    QStringList sorted(all.begin(), all.end());
    // The QSet's order is unspecified, so the result is sorted to give a stable list.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

MediaMatchingResult match_media_files(const QStringList &paths, const QStringList &textExtensions)
{
    // Lower-cased to match classify, which lowers each file's extension before the lookup.
    QSet<QString> textExt;
    for (const QString &ext : textExtensions)
        textExt.insert(ext.toLower());

    std::vector<Listed> files;
    files.reserve(size_t(paths.size()));
    QStringList folders;
    for (const QString &path : paths) {
        Listed f;
        f.path = path;
        f.folder = resolvedFolder(path);
        // No separator is added when the folder already ends in '/', as the root "/" does. This
        // keeps "//name" out.
        f.resolved = f.folder + (f.folder.endsWith(QLatin1Char('/')) ? QString() : "/") +
                     QFileInfo(path).fileName();
        f.cls = classify(path, textExt);
        folders << f.folder;
        files.push_back(f);
    }
    const QString root = commonRoot(folders);
    for (Listed &f : files) {
        const std::optional<QString> rel = relativeTo(root, f.resolved);
        // Outside the root the key is built from the listed path itself, with '/' separators.
        const QString keyBase = rel ? *rel : QDir::fromNativeSeparators(f.path);
        f.key = withoutLastExtension(keyBase).toLower();
        // With root "/m", the file "/m/ep1/a.mp3" gets "ep1/a.mp3", and its audio target becomes
        // "audio/ep1/a.mp3".
        f.mediaPath = rel ? *rel : QFileInfo(f.path).fileName();
    }

    MediaMatchingResult out;
    // The returned pointers point into FILES. FILES is not resized after this, so they stay valid
    // until the function returns.
    const auto ofClass = [&](FileClass cls) {
        QVector<const Listed *> list;
        for (const Listed &f : files) {
            if (f.cls == cls)
                list << &f;
        }
        return list;
    };
    const auto withKey = [](const QVector<const Listed *> &list, const QString &key) {
        QVector<const Listed *> found;
        for (const Listed *f : list) {
            if (f->key == key)
                found << f;
        }
        return found;
    };

    const QVector<const Listed *> audio = ofClass(FileClass::Audio);
    // Only when every listed file is audio does the list become an audio-only build: each file
    // goes to transcription and gets its own audio match.
    if (!files.empty() && audio.size() == int(files.size())) {
        QMap<QString, int> stems;
        for (const Listed *f : audio)
            ++stems[withoutLastExtension(QFileInfo(f->path).fileName()).toLower()];
        QStringList repeated;
        for (auto it = stems.cbegin(); it != stems.cend(); ++it) {
            if (it.value() > 1)
                repeated << it.key(); // QMap keeps them sorted
        }
        if (!repeated.isEmpty()) {
            out.warnings << QStringLiteral("Whisper audio-only corpus creation requires unique "
                                           "audio stems.\nDuplicate stem(s): ") +
                                repeated.join(QStringLiteral(", "));
            // Repeated stems give a result with only the warning. No file is queued or matched.
            return out;
        }
        for (const Listed *f : audio) {
            out.auto_whisper_audio_files << f->path;
            out.auto_audio_matches.insert(
                f->path, MediaMatch{f->path, QStringLiteral("audio/") + f->mediaPath});
        }
        return out;
    }

    const QVector<const Listed *> subtitles = ofClass(FileClass::Subtitle);
    const QVector<const Listed *> texts = ofClass(FileClass::Text);
    const QVector<const Listed *> images = ofClass(FileClass::Image);
    const QVector<const Listed *> videos = ofClass(FileClass::Video);
    const QVector<const Listed *> sidecars = ofClass(FileClass::Sidecar);

    // Keys of all subtitles, so that a text file with a subtitle's key can be left out below.
    QSet<QString> subtitleKeys;
    for (const Listed *s : subtitles)
        subtitleKeys.insert(s->key);
    // Walks FILES rather than the class lists, so corpus_files keeps the order the files were
    // listed in.
    for (const Listed &f : files) {
        if (f.cls == FileClass::Subtitle) {
            out.corpus_files << f.path;
        } else if (f.cls == FileClass::Text) {
            if (subtitleKeys.contains(f.key))
                out.warnings << QStringLiteral("Ignored text file because a matching SRT file "
                                               "was also selected:\n") +
                                    f.path;
            else
                out.corpus_files << f.path;
        }
    }

    for (const Listed *srt : subtitles) {
        AutoSrtDocument record;
        record.source_srt_path = srt->path;
        // A sidecar is used only when exactly one has the subtitle's key. None gives no warning,
        // and two or more give a warning and no sidecar.
        const QVector<const Listed *> json = withKey(sidecars, srt->key);
        if (json.size() == 1)
            record.media.source_json_path = json.first()->path;
        else if (json.size() > 1)
            out.warnings << QStringLiteral("Ambiguous JSON sidecar match skipped for SRT file "
                                           "%1\nMatching JSON files:\n")
                                    .arg(srt->path) +
                                joinedPaths(json);
        const QVector<const Listed *> sound = withKey(audio, srt->key);
        if (sound.size() == 1) {
            record.media.source_audio_path = sound.first()->path;
            record.media.source_audio_target_relative_path =
                QStringLiteral("audio/") + sound.first()->mediaPath;
        } else if (sound.size() > 1) {
            out.warnings << QStringLiteral("Ambiguous audio match skipped for SRT file "
                                           "%1\nMatching audio files:\n")
                                    .arg(srt->path) +
                                joinedPaths(sound);
        }
        const QVector<const Listed *> video = withKey(videos, srt->key);
        // A single video is attached only when no single sidecar was attached. When the sidecars
        // are ambiguous, the video is still used.
        if (video.size() == 1 && json.size() != 1) {
            record.media.source_video_path = video.first()->path;
            record.media.target_relative_path = QStringLiteral("video/") + video.first()->mediaPath;
        } else if (video.size() == 1) {
            out.warnings << QStringLiteral("Ignored local video match because a JSON sidecar was "
                                           "also selected for the SRT file:\n%1\nJSON sidecar: "
                                           "%2\nLocal video: %3")
                                .arg(srt->path, json.first()->path, video.first()->path);
        } else if (video.size() > 1) {
            out.warnings << QStringLiteral("Ambiguous video match skipped for SRT file "
                                           "%1\nMatching video files:\n")
                                    .arg(srt->path) +
                                joinedPaths(video);
        }
        // Records are keyed by the subtitle's listed path, so a path listed twice keeps only its
        // last record.
        out.auto_srt_documents.insert(srt->path, record);
    }

    // One row per media kind drives the same matching for images, audio and video. Each row gives
    // its result map, target folder prefix and warning template, and the template's %1 takes the
    // text file's path.
    struct MediaKind
    {
        const QVector<const Listed *> *files;
        MediaMatches *matches;
        const char *folder;
        const char *ambiguous;
    };
    const MediaKind kinds[] = {
        {&images, &out.auto_image_matches, "images/",
         "Ambiguous image match skipped for %1\nMatching images:\n"},
        {&audio, &out.auto_audio_matches, "audio/",
         "Ambiguous audio match skipped for %1\nMatching audio files:\n"},
        {&videos, &out.auto_video_matches, "video/",
         "Ambiguous video match skipped for %1\nMatching video files:\n"},
    };
    // Every text-class file is matched here, including those left out of corpus_files because a
    // subtitle shares their key.
    for (const Listed *text : texts) {
        for (const MediaKind &kind : kinds) {
            const QVector<const Listed *> found = withKey(*kind.files, text->key);
            if (found.size() == 1)
                kind.matches->insert(
                    text->path, MediaMatch{found.first()->path, QString::fromLatin1(kind.folder) +
                                                                    found.first()->mediaPath});
            else if (found.size() > 1)
                out.warnings << QString::fromLatin1(kind.ambiguous).arg(text->path) +
                                    joinedPaths(found);
        }
    }
    return out;
}

QString indexerTypeFor(const QString &indexer)
{
    return indexer == QLatin1String("simple_word_indexer") ? QStringLiteral("type")
                                                           : QStringLiteral("type_pos_headword");
}

QString tokenDefinitionForIndexer(const QString &indexer, const QString &tokenDefinition)
{
    return indexer == QLatin1String("simple_word_indexer") ? tokenDefinition
                                                           : QStringLiteral("\\s+");
}

QString shortCorpusName(const QString &corpusName)
{
    // Counting UCS-4 code points keeps a surrogate pair together. A 20-character name gives its
    // first 16, and a shorter name is kept whole.
    const QVector<uint> codePoints = corpusName.toUcs4();
    return QString::fromUcs4(codePoints.constData(), std::min(16, codePoints.size()));
}

CorpusInfoRecord raw_build_info(const RawBuildChoices &c)
{
    // The key order here is the order the record lists. supports_full_regex is stored as 1 or 0,
    // and available_in_repo as the string "FALSE".
    return CorpusInfoRecord{
        {QStringLiteral("full_name"), c.corpus_name},
        {QStringLiteral("short_name"), shortCorpusName(c.corpus_name)},
        {QStringLiteral("encoding"), c.encoding},
        {QStringLiteral("token_definition"), c.token_definition},
        {QStringLiteral("ignore_header"), c.ignore_header},
        {QStringLiteral("ignore_items"), c.ignore_items},
        {QStringLiteral("number_replace"), c.number_replace},
        {QStringLiteral("format"), QStringLiteral("raw_files")},
        {QStringLiteral("indexer_type"), indexerTypeFor(c.indexer)},
        {QStringLiteral("indexer"), c.indexer},
        {QStringLiteral("supports_full_regex"), c.supports_full_regex ? 1 : 0},
        {QStringLiteral("available_in_repo"), QStringLiteral("FALSE")},
    };
}

CorpusInfoRecord quick_corpus_info(const QString &corpusName, const QString &tokenDefinition)
{
    // Unlike raw_build_info, this record has no ignore_header or ignore_items entries. Its
    // encoding is fixed as "utf_8_sig".
    return CorpusInfoRecord{
        {QStringLiteral("full_name"), corpusName},
        {QStringLiteral("short_name"), shortCorpusName(corpusName)},
        {QStringLiteral("encoding"), QStringLiteral("utf_8_sig")},
        {QStringLiteral("token_definition"), tokenDefinition},
        {QStringLiteral("number_replace"), false},
        {QStringLiteral("format"), QStringLiteral("raw_files")},
        {QStringLiteral("indexer_type"), QStringLiteral("word")},
        {QStringLiteral("indexer"), QStringLiteral("simple_word_indexer")},
        {QStringLiteral("supports_full_regex"), 0},
        {QStringLiteral("available_in_repo"), QStringLiteral("FALSE")},
    };
}

} // namespace lexmera
