// Text filters. Tag fields are regular-expression pieces and go into the
// patterns unchanged; the number replacement is inserted literally.
#include "corpus/tokens/token_definition_filters.h"

#include "corpus/tokens/get_regex.h"

namespace lexmera {

// The filters are compiled once here. A compile failure is kept in the filter and reported by each
// run, not by the constructor.
TokenDefinitionFilters::TokenDefinitionFilters(const Tokens &tokens, int timeLimitSteps)
    : m_tokens(tokens)
{
    // A filter that is off is never compiled.
    const auto make = [timeLimitSteps](Filter &f, bool on, const QString &pattern, int flags) {
        f.on = on;
        if (on)
            f.regex = IcuRegex::compile(pattern, flags, timeLimitSteps);
    };
    const Tokens &t = m_tokens;
    // The lazy .*? stops at the first end tag, and dot-matches-newline lets the header span lines;
    // it is removed once.
    make(m_header, t.groupBoxIgnoreHeader,
         t.lineEditHeaderStartTag + QLatin1String(".*?") + t.lineEditHeaderEndTag,
         IcuRegex::DotMatchesNewline);
    // The greedy .* with dot-matches-newline takes everything from the start tag to the end of the
    // text.
    make(m_footer, t.groupBoxIgnoreFooter, t.lineEditFooterStartTag + QLatin1String(".*"),
         IcuRegex::DotMatchesNewline);
    // Without dot-matches-newline, a start and end tag pair is matched only within one line.
    make(m_nonEmbed, t.groupBoxIgnoreNonEmbedTags,
         t.lineEditNonEmbedStartTag + QLatin1String(".*?") + t.lineEditNonEmbedEndTag,
         IcuRegex::NoFlags);
    // The tag is removed together with the run of non-whitespace characters that follows it.
    make(m_embed, t.groupBoxIgnoreEmbedTags, t.lineEditEmbedTag + QLatin1String("\\S+"),
         IcuRegex::NoFlags);
    // On only when numbers and their replacement are both on. "]+" replaces a run of digits once
    // and "]" each digit, e.g. "123" with "#" gives "#" or "###". With no number category chosen
    // the pattern is "[]", which fails to compile.
    make(m_number, t.groupBoxNumbers && t.groupBoxReplaceNumbers,
         QLatin1Char('[') + GetRegex::get_number_regex(t) +
             (t.radioButtonNumAllDigits ? QLatin1String("]+") : QLatin1String("]")),
         IcuRegex::NoFlags);
}

FilterOutcome TokenDefinitionFilters::run(const Filter &f, const QString &text, bool firstOnly,
                                          const QString &replacement) const
{
    // A filter that is off passes the text through with no error.
    if (!f.on)
        return {text, QString()};
    if (!f.regex)
        return {text, f.regex.error().message};
    const Result<QString> out = firstOnly ? f.regex->replaceFirst(text, replacement)
                                          : f.regex->replaceAll(text, replacement);
    // A failed match run returns the input unchanged along with the engine's message.
    if (!out)
        return {text, out.error().message};
    return {*out, QString()};
}

FilterOutcome TokenDefinitionFilters::apply_ignore_header(const QString &text) const
{
    return run(m_header, text, true, QString());
}

FilterOutcome TokenDefinitionFilters::apply_ignore_footer(const QString &text) const
{
    return run(m_footer, text, true, QString());
}

FilterOutcome TokenDefinitionFilters::apply_ignore_non_embed_tags(const QString &text) const
{
    return run(m_nonEmbed, text, false, QString());
}

FilterOutcome TokenDefinitionFilters::apply_ignore_embed_tags(const QString &text) const
{
    return run(m_embed, text, false, QString());
}

FilterOutcome TokenDefinitionFilters::apply_number_filter(const QString &text) const
{
    return run(m_number, text, false, m_tokens.comboBoxNumRepChar);
}

Result<QString> TokenDefinitionFilters::apply_filters(const QString &text) const
{
    using Apply = FilterOutcome (TokenDefinitionFilters::*)(const QString &) const;
    struct Step
    {
        Apply apply;
        const char *sentence;
    };
    // The steps run in this order, each on the previous step's output; the first failure stops the
    // chain and gives the step's sentence, with the filter's message as detail.
    static const Step steps[] = {
        {&TokenDefinitionFilters::apply_ignore_header,
         "The ignore header setting could not be processed. Please check the setting."},
        {&TokenDefinitionFilters::apply_ignore_footer,
         "The ignore footer setting could not be processed. Please check the setting."},
        {&TokenDefinitionFilters::apply_ignore_non_embed_tags,
         "The ignore non-embedded tag setting could not be processed. Please check the setting."},
        {&TokenDefinitionFilters::apply_ignore_embed_tags,
         "The ignore embedded tag setting could not be processed. Please check the setting."},
        {&TokenDefinitionFilters::apply_number_filter,
         "The replace number setting could not be processed. Please check the setting."},
    };
    QString current = text;
    for (const Step &step : steps) {
        FilterOutcome out = (this->*step.apply)(current);
        if (!out.ok())
            return makeError(QString::fromLatin1(step.sentence), out.error);
        current = std::move(out.text);
    }
    return current;
}

} // namespace lexmera
