// The words a user reads when a regular expression cannot be used: ICU's
// error codes named as problems ("unbalanced parenthesis") with the position
// in the pattern, and, for a pattern the program made from the user's
// wildcards, what is wrong with the typed value instead of the pattern the
// user never saw. Used by REGEXP (regexp_function.h), the Full Regex search
// (full_regex_processor.h) and the query compiler, which notes the patterns
// it derives.
#pragma once

#include <QString>

#include <unicode/utypes.h>

namespace lexmera {

// The problem that STATUS (an ICU regular-expression error) stands for, as a
// lower-case phrase: "unbalanced parenthesis", "unclosed bracket [...]". An
// error outside the regular-expression codes gives ICU's name for it.
QString regexErrorWords(UErrorCode status);

// "A repeat count {min,max} whose max is below its min at position 6 of the
// pattern "a{3,1}".": the words of STATUS, the position (ICU's parse OFFSET,
// the characters read when the fault showed) and the pattern. An OFFSET below
// 0 leaves the position out. A bracket left open, or a ")" that closes no
// group, is named by its own position (in characters, from 0) instead: "An
// unclosed parenthesis "(" at position 3 of the pattern "lov(e".".
QString regexCompileErrorText(UErrorCode status, const QString &pattern, int offset);

// Notes, for the calling thread, that PATTERN was derived from text the user
// typed in another form (a wildcard value) and that EXPLANATION tells what is
// wrong with that text should PATTERN fail to compile. The notes of a thread
// are few and bounded; a worker's compiler and its REGEXP run on one thread.
void noteDerivedPattern(const QString &pattern, const QString &explanation);

// The explanation noted for PATTERN on the calling thread, or empty text.
QString derivedPatternExplanation(const QString &pattern);

} // namespace lexmera
