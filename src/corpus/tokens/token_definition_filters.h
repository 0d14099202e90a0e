// The five text filters that run on a document's text before it is tokenised
// (`TokenDefinitionFilters`): header, footer, non-embedded tags, embedded tags
// and number replacement, driven by a copy of the `Tokens` record. The
// patterns are compiled once per object, so a build makes one object per run
// and applies it to every document. An object may be used from one thread at
// a time; the creator and the token definition dialog each own theirs.
#pragma once

#include "base/result.h"
#include "corpus/tokens/icu_regex.h"
#include "corpus/tokens/tokens.h"

#include <QString>

namespace lexmera {

// What one filter gives: the filtered text and an empty error, or the input
// unchanged and the engine's error text (the pattern did not compile, or a
// match run failed or hit its time limit).
struct FilterOutcome
{
    QString text;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

class TokenDefinitionFilters
{
public:
    explicit TokenDefinitionFilters(const Tokens &tokens,
                                    int timeLimitSteps = kRegexTimeLimitSteps);

    // Each does nothing and succeeds when its switch is off.
    FilterOutcome apply_ignore_header(const QString &text) const; // first match of start.*?end
    FilterOutcome apply_ignore_footer(const QString &text) const; // from start tag to the end
    FilterOutcome apply_ignore_non_embed_tags(const QString &text) const; // start.*?end per line
    FilterOutcome apply_ignore_embed_tags(const QString &text) const;     // marker\S+
    FilterOutcome apply_number_filter(const QString &text) const;         // numbers -> replacement

    // The five in order. Fails at the first filter that fails, with that
    // filter's sentence as message ("The ignore header setting could not be
    // processed. Please check the setting.", ...) and the engine's text as
    // detail.
    Result<QString> apply_filters(const QString &text) const;

private:
    struct Filter
    {
        bool on = false;
        Result<IcuRegex> regex = makeError(QString());
    };
    FilterOutcome run(const Filter &f, const QString &text, bool firstOnly,
                      const QString &replacement) const;

    Tokens m_tokens;
    Filter m_header, m_footer, m_nonEmbed, m_embed, m_number;
};

} // namespace lexmera
