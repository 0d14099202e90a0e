// The token-definition record's field table: the one place where the live
// settings class "Tokens" and the plain struct meet.
#include "corpus/tokens/tokens.h"

#include "corpus/tokens/builder_preferences.h"
#include "corpus/tokens/settings_record.h"

namespace lexmera {

namespace {

// Maps each settings key to its member of Tokens, with every key spelled exactly as the member it
// names. The helpers below receive only this table, so a member left out of it takes no part in
// declaring, reading or writing the settings class.
const RecordFields<Tokens> &tokenFields()
{
    using T = Tokens;
    // A function-local static, so the table is built once, on the first call, and is then shared
    // by settings declaration, reading and writing. The three cannot disagree on names or order.
    static const RecordFields<Tokens> fields = {
        {"tokenDefinition", &T::tokenDefinition},
        {"radioButtonTypeCharacterClasses", &T::radioButtonTypeCharacterClasses},
        {"radioButtonTypeUserDefined", &T::radioButtonTypeUserDefined},
        {"radioButtonTypeRegex", &T::radioButtonTypeRegex},
        {"plainTextEditRegex", &T::plainTextEditRegex},
        {"plainTextEditUserDefChars", &T::plainTextEditUserDefChars},
        {"groupBoxLetters", &T::groupBoxLetters},
        {"checkBoxLUpper", &T::checkBoxLUpper},
        {"checkBoxLLower", &T::checkBoxLLower},
        {"checkBoxLMod", &T::checkBoxLMod},
        {"checkBoxLOther", &T::checkBoxLOther},
        {"groupBoxNumbers", &T::groupBoxNumbers},
        {"checkBoxNDec", &T::checkBoxNDec},
        {"checkBoxNLet", &T::checkBoxNLet},
        {"checkBoxNOther", &T::checkBoxNOther},
        {"groupBoxReplaceNumbers", &T::groupBoxReplaceNumbers},
        {"comboBoxNumRepChar", &T::comboBoxNumRepChar},
        {"radioButtonNumEachDigit", &T::radioButtonNumEachDigit},
        {"radioButtonNumAllDigits", &T::radioButtonNumAllDigits},
        {"groupBoxUnicodePunc", &T::groupBoxUnicodePunc},
        {"checkBoxUPCon", &T::checkBoxUPCon},
        {"checkBoxUPDash", &T::checkBoxUPDash},
        {"checkBoxUPOpen", &T::checkBoxUPOpen},
        {"checkBoxUPClose", &T::checkBoxUPClose},
        {"checkBoxUPInit", &T::checkBoxUPInit},
        {"checkBoxUPFinal", &T::checkBoxUPFinal},
        {"checkBoxUPOther", &T::checkBoxUPOther},
        {"groupBoxCustomPunc", &T::groupBoxCustomPunc},
        {"checkBoxCPApos", &T::checkBoxCPApos},
        {"checkBoxCPHypen", &T::checkBoxCPHypen},
        {"checkBoxCPSingle", &T::checkBoxCPSingle},
        {"checkBoxCPDouble", &T::checkBoxCPDouble},
        {"groupBoxMarks", &T::groupBoxMarks},
        {"checkBoxMNonSpace", &T::checkBoxMNonSpace},
        {"checkBoxMSpace", &T::checkBoxMSpace},
        {"checkBoxMEnc", &T::checkBoxMEnc},
        {"groupBoxSymbols", &T::groupBoxSymbols},
        {"checkBoxSMath", &T::checkBoxSMath},
        {"checkBoxSCur", &T::checkBoxSCur},
        {"checkBoxSMod", &T::checkBoxSMod},
        {"checkBoxSOther", &T::checkBoxSOther},
        {"groupBoxUserAppendChar", &T::groupBoxUserAppendChar},
        {"plainTextEditUserAppendChars", &T::plainTextEditUserAppendChars},
        {"groupBoxIgnoreHeader", &T::groupBoxIgnoreHeader},
        {"lineEditHeaderStartTag", &T::lineEditHeaderStartTag},
        {"lineEditHeaderEndTag", &T::lineEditHeaderEndTag},
        {"groupBoxIgnoreFooter", &T::groupBoxIgnoreFooter},
        {"lineEditFooterStartTag", &T::lineEditFooterStartTag},
        {"groupBoxIgnoreNonEmbedTags", &T::groupBoxIgnoreNonEmbedTags},
        {"lineEditNonEmbedStartTag", &T::lineEditNonEmbedStartTag},
        {"lineEditNonEmbedEndTag", &T::lineEditNonEmbedEndTag},
        {"groupBoxIgnoreEmbedTags", &T::groupBoxIgnoreEmbedTags},
        {"lineEditEmbedTag", &T::lineEditEmbedTag},
        {"plainTextEditTestingArea", &T::plainTextEditTestingArea},
        {"listWidgetTestingResults", &T::listWidgetTestingResults},
        {"groupBoxUserDefChars", &T::groupBoxUserDefChars},
        {"groupBoxBetweenLetters", &T::groupBoxBetweenLetters},
        {"checkBoxBeforeLet", &T::checkBoxBeforeLet},
        {"checkBoxBetweenLet", &T::checkBoxBetweenLet},
        {"checkBoxAfterLet", &T::checkBoxAfterLet},
        {"lineEditLBetween", &T::lineEditLBetween},
    };
    return fields;
}

} // namespace

SettingsClass &Tokens::settings()
{
    // Precondition: the corpus manager's settings module must already hold a class named "Tokens",
    // because the pointer that find returns is dereferenced without a check.
    return *corpusManagerSettings().find(QStringLiteral("Tokens"));
}

const Tokens Tokens::global()
{
    // Reads every listed field into a fresh struct. The caller gets a copy that later edits to the
    // live class do not reach.
    return fromSettings(settings());
}

void Tokens::setGlobal(const Tokens &record)
{
    // Writes each listed field of RECORD into the live class, one entry of the table at a time.
    writeRecordFields(settings(), record, tokenFields());
}

Tokens Tokens::fromSettings(const SettingsClass &cls)
{
    // Builds the struct from any class that carries these keys, not only the live one. global()
    // passes the live class.
    return readRecordFields(cls, tokenFields());
}

void Tokens::declareFields(SettingsClass &cls)
{
    // Gives CLS a field for each key of the table, so fromSettings and setGlobal find every name
    // they look for.
    declareRecordFields(cls, tokenFields());
}

} // namespace lexmera
