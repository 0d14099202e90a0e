// Corpus database version and repository flag (module corpus_db_compat): the
// version this release writes, the oldest one that opens without an upgrade,
// the test of a stored `db_version`, and the "TRUE"/"FALSE" text flags of
// `corpus_info`. The creators write through it, the main window tests a corpus
// with it before giving it a role, and the upgrade compares versions with it.
// Every function here is pure and may be called from any thread.
#pragma once

#include "base/result.h"

#include <QString>
#include <QVariant>

namespace lexmera {

inline constexpr char CURRENT_CORPUS_DB_VERSION[] = "2.0";
inline constexpr char MIN_COMPATIBLE_CORPUS_DB_VERSION[] = "2.0";

// The two texts of a flag column of `corpus_info` (`indexed`,
// `available_in_repo`).
inline constexpr char kFlagTrue[] = "TRUE";
inline constexpr char kFlagFalse[] = "FALSE";
inline QString flagText(bool on)
{
    return QString::fromLatin1(on ? kFlagTrue : kFlagFalse);
}

// A version "major.minor"; ordered as the pair of numbers, so 2.10 > 2.9.
struct DbVersion
{
    long long major = 0;
    long long minor = 0;
};
inline bool operator<(const DbVersion &a, const DbVersion &b)
{
    return a.major != b.major ? a.major < b.major : a.minor < b.minor;
}
inline bool operator==(const DbVersion &a, const DbVersion &b)
{
    return a.major == b.major && a.minor == b.minor;
}
inline bool operator<=(const DbVersion &a, const DbVersion &b)
{
    return !(b < a);
}

// "TRUE" for a true boolean, or for a value whose text, trimmed and
// lower-cased, is one of "1", "y", "on", "yes", "true"; "FALSE" for anything
// else, a null value included.
QString normalize_repo_flag(const QVariant &value);
// True when normalize_repo_flag gives "TRUE".
bool is_repo_available(const QVariant &value);

// Parses a stored version. Fails with the message "missing" for a null or
// blank value, "Malformed db version: {trimmed text}" when the text is not
// two non-empty parts joined by one dot, and "invalid whole number: '{part}'"
// when a part is not a whole number.
Result<DbVersion> parse_db_version(const QVariant &value);

// True when minimum <= value <= maximum; fails as parse_db_version does for a
// malformed value (or bound). The Result converts to true when it holds an
// answer: test the answer itself (*result).
Result<bool> is_db_version_compatible(
    const QVariant &value,
    const QVariant &minimum_version = QString::fromLatin1(MIN_COMPATIBLE_CORPUS_DB_VERSION),
    const QVariant &maximum_version = QString::fromLatin1(CURRENT_CORPUS_DB_VERSION));

// The text a value takes when it is stored as text in `corpus_info`: booleans
// as "True"/"False", whole numbers in decimal, other numbers in their shortest
// form with at least one decimal ("2.0"), texts unchanged, null as the empty
// text.
QString infoValueText(const QVariant &value);

} // namespace lexmera
