// Resource catalogue manifests and family addresses; see resource_library.h.
#include "manager/resource_library.h"

#include "base/whole_number.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>

namespace lexmera {

namespace {

QString stripSlashes(const QString &s)
{
    // Two indices close in from both ends and stop when they meet, so "/a/b//" gives "a/b", inner
    // slashes are kept, and an empty or all-slash text gives an empty result.
    int b = 0, e = s.size();
    while (b < e && s.at(b) == '/')
        ++b;
    while (e > b && s.at(e - 1) == '/')
        --e;
    return s.mid(b, e - b);
}

// Only the end is trimmed: leading slashes and any inner "//" of the text are kept, and "base///"
// becomes "base".
QString stripTrailingSlashes(QString s)
{
    while (s.endsWith('/'))
        s.chop(1);
    return s;
}

// A whole number held by a JSON value: booleans, null, texts and fractions are
// not integers.
std::optional<int64_t> jsonInteger(const QJsonValue &v)
{
    return v.isDouble() ? wholeNumber(v.toDouble()) : std::nullopt;
}

// The number literals of a JSON text as written, by their place ("/entries/0/
// version"): the JSON reader gives 1.0 and 1 alike, the format counts only the
// second as an integer. TEXT has been parsed already, so it is valid JSON.
QHash<QString, QByteArray> numberLiterals(const QByteArray &text)
{
    // One open object or array. index counts the commas seen so far, which is the element's
    // position in an array; key is the last member name read; expectKey is true while the next
    // string in an object is a member name rather than a value.
    struct Frame
    {
        bool object = false;
        int index = 0;
        QByteArray key;
        bool expectKey = false;
    };
    QHash<QString, QByteArray> out;
    QVector<Frame> stack;
    // Builds the place from the open containers: an object adds its current key and an array adds
    // its index. At the 1 in {"entries":[{"version":1}]} the stack is (object, "entries"), (array,
    // 0), (object, "version"), which gives "/entries/0/version".
    const auto place = [&] {
        QString path;
        for (const Frame &f : stack)
            path +=
                QLatin1Char('/') + (f.object ? QString::fromUtf8(f.key) : QString::number(f.index));
        return path;
    };
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const char c = text.at(i);
        if (c == '{' || c == '[') {
            // A new container starts at element 0, and an object expects a member name before
            // anything else.
            stack.append(Frame{c == '{', 0, QByteArray(), c == '{'});
        } else if (c == '}' || c == ']') {
            if (!stack.isEmpty())
                stack.removeLast();
        } else if (c == ',') {
            if (!stack.isEmpty()) {
                // A comma moves an array to its next element and makes the next string in an
                // object a member name again. The index also advances in objects, but place() does
                // not use it there.
                ++stack.last().index;
                stack.last().expectKey = stack.last().object;
            }
        } else if (c == ':') {
            if (!stack.isEmpty())
                stack.last().expectKey = false;
        } else if (c == '"') {
            // Strings are consumed whole, so brackets, commas or digits inside them are not read
            // as structure. An escaped character is copied along with its backslash, so \" does
            // not end the string, and keys are kept in their escaped written form.
            QByteArray s;
            for (++i; i < n && text.at(i) != '"'; ++i) {
                if (text.at(i) == '\\' && i + 1 < n)
                    s += text.at(i++);
                s += text.at(i);
            }
            if (!stack.isEmpty() && stack.last().object && stack.last().expectKey)
                stack.last().key = s;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            int end = i;
            // Takes every character that may belong to a JSON number, so "1.0e3" or "-12" is
            // captured whole.
            while (end < n && QByteArray("+-.eE0123456789").contains(text.at(end)))
                ++end;
            out.insert(place(), text.mid(i, end - i));
            // The loop's ++i then resumes at the first character after the literal.
            i = end - 1;
        }
    }
    return out;
}

// An integer member of the manifest: a JSON number written as an integer.
std::optional<int64_t> manifestInteger(const QJsonValue &v,
                                       const QHash<QString, QByteArray> &literals,
                                       const QString &place)
{
    // The value must first be a JSON number holding a whole value. The literal recorded at PLACE
    // then goes to integerLiteral; a place with no recorded literal passes an empty QByteArray.
    if (!jsonInteger(v))
        return std::nullopt;
    return integerLiteral(literals.value(place));
}

// Absent gives the NOT_INTEGER message and below zero gives the NEGATIVE message. Zero and larger
// pass through unchanged.
Result<int64_t> checkVersion(std::optional<int64_t> v, const QString &notInteger,
                             const QString &negative)
{
    if (!v)
        return makeError(notInteger);
    if (*v < 0)
        return makeError(negative);
    return *v;
}

// The parse and build paths share these texts, so a bad version reads the same whichever way it
// arrived.
const QString kVersionNotInteger = QStringLiteral("Resource version must be an integer.");
const QString kVersionNegative = QStringLiteral("Resource version cannot be negative.");
const QString kManifestVersionNotInteger =
    QStringLiteral("Resource manifest version must be an integer.");
const QString kManifestVersionNegative =
    QStringLiteral("Resource manifest version cannot be negative.");

// How a quoted value appears in a message: texts as they are, other JSON
// values in their JSON form.
QString describe(const QJsonValue &v)
{
    // Texts come back unquoted, and a missing member comes back as "None". For a number, 2.0 gives
    // "2" and 2.5 gives "2.5". true, null, arrays and objects give their compact JSON, for example
    // {"a":1}.
    if (v.isString())
        return v.toString();
    if (v.isUndefined())
        return QStringLiteral("None");
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The 1e15 bound keeps the conversion to int64_t within range and exact; larger or
        // fractional values use QString::number's double form.
        if (std::floor(d) == d && std::fabs(d) < 1e15)
            return QString::number(int64_t(d));
        return QString::number(d);
    }
    // A QJsonDocument holds only an object or an array, so the value is wrapped in a one-element
    // array and the outer brackets are cut off.
    QJsonArray wrap{v};
    QByteArray text = QJsonDocument(wrap).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

// Null, missing, "", false, 0 and [] count as not given. An object, even an empty one, never does.
bool isEmptyForm(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return true;
    if (v.isString())
        return v.toString().isEmpty();
    if (v.isBool())
        return !v.toBool();
    if (v.isDouble())
        return v.toDouble() == 0.0;
    if (v.isArray())
        return v.toArray().isEmpty();
    return false;
}

// Empty forms give 0. A number is truncated, so 12.7 gives 12 and -3.9 gives -3. A text needs an
// optional sign and decimal digits with optional surrounding spaces, so " 42 " gives 42 while
// "4.2", "1e3" and true give nullopt.
std::optional<int64_t> readSize(const QJsonValue &v)
{
    if (isEmptyForm(v))
        return 0;
    if (v.isDouble())
        return wholeNumber(std::trunc(v.toDouble())); // a fraction is cut toward zero
    if (v.isString()) {
        static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
        bool ok = false;
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        // toLongLong reports failure on a digit string too long for qlonglong, so such a text is
        // refused even though it matches the pattern.
        if (whole.match(v.toString()).hasMatch() && ok)
            return int64_t(n);
    }
    return std::nullopt;
}

QString metadataText(const QJsonValue &v)
{
    // Members of the metadata object are always present, so the "None" form of describe is not
    // reached from here; 3 gives "3" and true gives "true".
    if (v.isString())
        return v.toString();
    return describe(v);
}

} // namespace

QString ResourceFamilyConfig::resource_base_url() const
{
    // With host base "h/", family "corpora" and version "v2", the result is
    // "h/lexmera_resources/corpora/v2". Each piece loses its outer slashes, so no "//" appears at
    // the joins.
    return stripTrailingSlashes(remote_host_base) + '/' + stripSlashes(remote_resources_root) +
           '/' + stripSlashes(family_name) + '/' + stripSlashes(resource_version);
}

QString ResourceFamilyConfig::manifest_url() const
{
    // manifest_name is appended as it stands, without slash trimming.
    return resource_base_url() + '/' + manifest_name;
}

QString ResourceFamilyConfig::build_remote_url(const QString &relativePath) const
{
    // Backslashes become '/' and leading slashes are dropped, so "\\sub\\a.db" gives
    // "<base>/sub/a.db" with a single separator at the join. Inner segments are not otherwise
    // changed.
    QString rel = QString(relativePath).replace('\\', '/');
    while (rel.startsWith('/'))
        rel.remove(0, 1);
    return resource_base_url() + '/' + rel;
}

ResourceFamilyConfig ResourceFamilyConfig::corpora(const QString &remoteHostBase)
{
    ResourceFamilyConfig c;
    c.family_name = QStringLiteral("corpora");
    c.resource_version = QStringLiteral("v2");
    c.manifest_name = QStringLiteral("available_corpora.json");
    c.valid_extension = QStringLiteral("*.db");
    c.local_folder_name = QStringLiteral("corpora");
    c.remote_host_base = remoteHostBase;
    // Only the corpora family names an action to run after a download; aiModels leaves it empty
    // and gives corpora no metadata defaults.
    c.auto_post_download_action = QStringLiteral("auto_index");
    return c;
}

ResourceFamilyConfig ResourceFamilyConfig::aiModels(const QString &remoteHostBase)
{
    ResourceFamilyConfig c;
    c.family_name = QStringLiteral("ai_models");
    c.resource_version = QStringLiteral("v2");
    c.manifest_name = QStringLiteral("available_ai_models.json");
    c.valid_extension = QStringLiteral("*.gguf");
    c.local_folder_name = QStringLiteral("ai_models");
    c.remote_host_base = remoteHostBase;
    // Each listed key defaults to empty text.
    for (const char *key : {"URL", "Arch", "NormalizedName", "Params", "Publisher", "Model",
                            "DisplayName", "DisplayGroup"})
        c.metadata_defaults.insert(QString::fromLatin1(key), QString());
    return c;
}

QString normalizeManifestPath(const QString &path)
{
    QString p = path;
#ifdef Q_OS_WIN
    // Backslashes count as separators only on Windows. Elsewhere they stay in the path, and
    // safeRelativeResourcePath then refuses it.
    p.replace('\\', '/');
#endif
    const bool absolute = p.startsWith('/');
    QStringList kept;
    // Skipping empty parts removes repeated and trailing separators, and the leading one is
    // restored from `absolute`. So "a//./b/" gives "a/b", "/x/" gives "/x", and "." gives an empty
    // text.
    for (const QString &seg : p.split('/', Qt::SkipEmptyParts)) {
        if (seg == QLatin1String("."))
            continue;
        kept << seg;
    }
    QString out = kept.join('/');
    return absolute ? '/' + out : out;
}

std::optional<QString> safeRelativeResourcePath(const QString &path)
{
    const QString p = normalizeManifestPath(path);
    // The checks run on the normalized form, so "./a" gives "a", while "", "/a" and any path still
    // holding a backslash give nullopt.
    if (p.isEmpty() || p.startsWith('/') || p.contains('\\'))
        return std::nullopt;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    // Matches a drive letter with or without a following separator, so "C:/x" and "c:x" are both
    // refused.
    if (drive.match(p).hasMatch())
        return std::nullopt;
    for (const QString &seg : p.split('/'))
        if (seg == QLatin1String(".."))
            return std::nullopt;
    return p;
}

Result<ResourceManifest> parse_resource_manifest(const QByteArray &json,
                                                 const QString &expectedLibrary)
{
    QByteArray bytes = json;
    // The leading UTF-8 byte-order mark is removed from the same bytes that numberLiterals scans
    // later, so both readers see identical text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &perr);
    if (perr.error != QJsonParseError::NoError)
        return makeError(perr.errorString(), QStringLiteral("offset %1").arg(perr.offset));
    if (!doc.isObject())
        return makeError(QStringLiteral("Resource manifest must be a JSON object."));
    const QJsonObject top = doc.object();

    const QJsonValue schema = top.value("schema_version");
    const auto schemaInt = jsonInteger(schema);
    // The schema member must be a JSON number whose whole value equals SCHEMA_VERSION. The text
    // "2", 2.5, or a missing member is reported with describe's form, for example "None".
    if (!schemaInt || *schemaInt != SCHEMA_VERSION || schema.isBool())
        return makeError(QStringLiteral("Unsupported resource manifest schema version: %1")
                             .arg(describe(schema)));

    const QJsonValue library = top.value("library");
    // The comparison is exact and case-sensitive. A non-text library is reported in its JSON form.
    if (!library.isString() || library.toString() != expectedLibrary)
        return makeError(QStringLiteral("Resource manifest library mismatch: expected %1, got %2")
                             .arg(expectedLibrary, describe(library)));

    const QJsonValue entries = top.value("entries");
    if (!entries.isArray())
        return makeError(QStringLiteral("Resource manifest entries must be a list."));

    // The literals are scanned only after the top-level checks pass. The places are later rebuilt
    // from the entry index, so "/entries/%1/version" must match what place() produces.
    const QHash<QString, QByteArray> literals = numberLiterals(bytes);
    ResourceManifest m;
    m.schema_version = SCHEMA_VERSION;
    m.library = library.toString();
    // resource_version is not checked: a missing or non-text value becomes empty text.
    m.resource_version = top.value("resource_version").toString();

    const QJsonArray entryArray = entries.toArray();
    // Entries keep their manifest order. The first bad entry fails the whole manifest, and no
    // partial result is returned.
    for (int i = 0; i < entryArray.size(); ++i) {
        const QJsonValue ev = entryArray.at(i);
        if (!ev.isObject())
            return makeError(QStringLiteral("Each resource manifest entry must be an object."));
        const QJsonObject e = ev.toObject();
        const QJsonValue path = e.value("path");
        // The empty-form check comes first, so "" or null reports a missing path, while 5 or true
        // reaches the not-text message.
        if (isEmptyForm(path))
            return makeError(QStringLiteral("Each resource manifest entry must include a path."));
        if (!path.isString())
            return makeError(QStringLiteral("Resource manifest entry path must be text."));
        QJsonValue meta = e.value("metadata");
        // null, "", false, 0 and [] stand for an empty object. A non-empty text, a number, true or
        // a non-empty array is refused.
        if (isEmptyForm(meta))
            meta = QJsonObject();
        if (!meta.isObject())
            return makeError(QStringLiteral("Resource manifest metadata must be an object."));

        ManifestEntry entry;
        // The path is normalized here but not checked for safety; a ".." or absolute path is still
        // accepted into the entry.
        entry.path = normalizeManifestPath(path.toString());
        const auto size = readSize(e.value("size"));
        if (!size)
            return makeError(QStringLiteral("Resource size must be a whole number."));
        entry.size = *size;
        const QJsonValue version = e.value("version");
        // A missing version means 0. A present one must be an integer literal, so null fails as
        // not an integer and -1 fails as negative.
        auto v = checkVersion(
            version.isUndefined()
                ? std::optional<int64_t>(0)
                : manifestInteger(version, literals, QStringLiteral("/entries/%1/version").arg(i)),
            kVersionNotInteger, kVersionNegative);
        if (!v)
            return v.error();
        entry.version = *v;
        const QJsonObject mo = meta.toObject();
        for (auto it = mo.begin(); it != mo.end(); ++it)
            entry.metadata.insert(it.key(), metadataText(it.value()));
        m.entries.push_back(entry);
    }

    // manifest_version is checked after all entries, so an entry's error is reported before a bad
    // manifest version.
    const QJsonValue mv = top.value("manifest_version");
    auto mver = checkVersion(
        mv.isUndefined() ? std::optional<int64_t>(0)
                         : manifestInteger(mv, literals, QStringLiteral("/manifest_version")),
        kManifestVersionNotInteger, kManifestVersionNegative);
    if (!mver)
        return mver.error();
    m.manifest_version = *mver;
    return m;
}

Result<ResourceManifest> load_resource_manifest(const QString &path, const QString &expectedLibrary)
{
    const QFileInfo info(path);
    // The parent folder is created whether or not the file exists.
    QDir().mkpath(info.absolutePath());
    if (!info.exists()) {
        ResourceManifest empty;
        empty.library = expectedLibrary;
        // A missing file gives a manifest with no entries, version 0, the current schema and the
        // expected library. Nothing is written to disk.
        return empty;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(file.errorString(), path);
    return parse_resource_manifest(file.readAll(), expectedLibrary);
}

Result<ManifestEntry> build_manifest_entry(const QString &path, int64_t size,
                                           const QMap<QString, QString> &metadata,
                                           const QVariant &version)
{
    // The version goes through the same range check and messages as a parsed one.
    auto v = checkVersion(integerValue(version), kVersionNotInteger, kVersionNegative);
    if (!v)
        return v.error();
    ManifestEntry e;
    // Only backslashes are converted. The path is not normalized the way parsed entries are, and
    // the size is stored unchecked.
    e.path = QString(path).replace('\\', '/');
    e.size = size;
    e.version = *v;
    e.metadata = metadata;
    return e;
}

Result<ResourceManifest> build_resource_manifest(const ResourceFamilyConfig &config,
                                                 const QVector<ManifestEntry> &entries,
                                                 const QVariant &manifestVersion)
{
    auto v = checkVersion(integerValue(manifestVersion), kManifestVersionNotInteger,
                          kManifestVersionNegative);
    if (!v)
        return v.error();
    ResourceManifest m;
    // The library name and resource version come from the family, so parse_resource_manifest with
    // the family name as expected library accepts this manifest's library.
    m.library = config.family_name;
    m.resource_version = config.resource_version;
    m.manifest_version = *v;
    m.entries = entries;
    return m;
}

QByteArray ResourceManifest::toJson() const
{
    // QJsonObject sorts its keys, so the ordered members are written by hand
    // and only the values go through the JSON writer.
    auto str = [](const QString &s) {
        // A string wrapped in a one-element array gets the JSON writer's quoting and escaping;
        // cutting the brackets leaves just the quoted value.
        QByteArray t = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
        return t.mid(1, t.size() - 2);
    };
    // Numbers are written directly, so versions and sizes appear as integer literals and never as
    // 1.0.
    QByteArray out =
        "{\n  \"schema_version\": " + QByteArray::number(schema_version) +
        ",\n  \"library\": " + str(library) +
        ",\n  \"resource_version\": " + str(resource_version) +
        ",\n  \"manifest_version\": " + QByteArray::number(qlonglong(manifest_version)) +
        ",\n  \"entries\": [";
    for (int i = 0; i < entries.size(); ++i) {
        const ManifestEntry &e = entries.at(i);
        QJsonObject meta;
        for (auto it = e.metadata.begin(); it != e.metadata.end(); ++it)
            meta.insert(it.key(), it.value());
        // Every entry after the first is preceded by a comma, and each entry starts on its own
        // line indented by four spaces.
        out += (i ? ",\n    {" : "\n    {");
        out += "\"path\": " + str(e.path) + ", \"size\": " + QByteArray::number(qlonglong(e.size)) +
               ", \"version\": " + QByteArray::number(qlonglong(e.version)) +
               ", \"metadata\": " + QJsonDocument(meta).toJson(QJsonDocument::Compact) + "}";
    }
    // An empty list closes on the same line as "[]". Otherwise the bracket goes on its own line
    // under "entries".
    out += entries.isEmpty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

QString format_size(double bytes)
{
    static const char *units[] = {"B", "KB", "MB", "GB", "TB"};
    int unit = 0;
    double value = bytes;
    // The value is divided while it is 1024 or more, up to TB. 1536 gives "1.5 KB", 1023 gives
    // "1023.0 B", 2^50 gives "1024.0 TB", and negative values stay in B.
    while (value >= 1024.0 && unit < 4) {
        value /= 1024.0;
        ++unit;
    }
    // printf's fixed-point rounding works on the exact binary value, an
    // exact tie going to the even digit.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f %s", value, units[unit]);
    return QString::fromLatin1(buf);
}

} // namespace lexmera
