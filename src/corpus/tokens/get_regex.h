// Character-class pieces of the token pattern (`GetRegex`), built from the
// choices in a `Tokens` record, and the token pattern that the token definition
// dialog writes into `tokenDefinition`. Pure functions of their argument;
// callable from any thread with the caller's own record.
#pragma once

#include "base/result.h"
#include "corpus/tokens/tokens.h"

#include <QString>

namespace lexmera {

namespace GetRegex {

// Each returns a piece of character-class text, or the empty text when its
// group is off or none of its switches is on. A group with every category on
// gives the whole-class escape ("\p{L}", ...), otherwise the chosen categories'
// escapes in table order.
QString get_letter_regex(const Tokens &t);
QString get_number_regex(const Tokens &t);
QString get_unicode_punc_regex(const Tokens &t);
QString get_mark_regex(const Tokens &t);
QString get_symbol_regex(const Tokens &t);

// Apostrophe, hyphens and dashes, single and double quotes: never collapsed
// into a whole-class escape; every character but the apostrophe is written
// as a \uXXXX escape, so the hyphen-minus cannot form a range.
QString get_custom_punc_regex(const Tokens &t);

// Every distinct character of plainTextEditUserAppendChars once, in order of
// first occurrence, unchanged.
QString get_appended_regex(const Tokens &t);

} // namespace GetRegex

// The token pattern for the record's current choice: the character classes
// ("[" pieces "]+"), the user-defined characters ("[" chars "]+") or the typed
// expression. The defaults give "[\p{L}]+". With every piece empty the result
// is "[]+", which does not compile (see validateTokenPattern).
QString buildTokenDefinition(const Tokens &t);

// Succeeds when PATTERN compiles as a token pattern. Call it before a build
// writes anything. The message is "The token definition is not a valid regular
// expression: {pattern}", the detail ICU's error text.
Status validateTokenPattern(const QString &pattern);

} // namespace lexmera
