// tokens/: the token definition and the indexers that cut text into tokens,
// with the text filters, the regular expressions they use and code-point
// counting. It works on text alone: reading input files is convert/'s, and
// it knows no corpus file or table (store/, tables/).
//
// The token-definition settings (`Tokens`): the token pattern in force, the
// choices the token definition dialog builds it from, and the switches and
// tags of the text filters. The live values are the settings class "Tokens"
// of the corpus manager's settings module (builder_preferences.h), which
// starts from these defaults at every start and is never saved; the token
// definition dialog binds its controls to it by name. This struct is the
// plain copy that a build or any other worker takes when it starts
// (`Tokens::global()`) and reads alone. Field names are the dialog's
// control names.
#pragma once

#include "base/settings_class.h"

#include <QString>
#include <QStringList>

namespace lexmera {

struct Tokens
{
    QString tokenDefinition = QStringLiteral("[\\p{L}]+");

    bool radioButtonTypeCharacterClasses = true;
    bool radioButtonTypeUserDefined = false;
    bool radioButtonTypeRegex = false;
    QString plainTextEditRegex = QStringLiteral("[a-zA-Z]+");
    QString plainTextEditUserDefChars =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");

    bool groupBoxLetters = true;
    bool checkBoxLUpper = true, checkBoxLLower = true, checkBoxLMod = true, checkBoxLOther = true;

    bool groupBoxNumbers = false;
    bool checkBoxNDec = true, checkBoxNLet = true, checkBoxNOther = true;
    bool groupBoxReplaceNumbers = false;
    QString comboBoxNumRepChar = QStringLiteral("0");
    bool radioButtonNumEachDigit = true;
    bool radioButtonNumAllDigits = false;

    bool groupBoxUnicodePunc = false;
    bool checkBoxUPCon = true, checkBoxUPDash = true, checkBoxUPOpen = true, checkBoxUPClose = true,
         checkBoxUPInit = true, checkBoxUPFinal = true, checkBoxUPOther = true;

    bool groupBoxCustomPunc = false;
    bool checkBoxCPApos = true, checkBoxCPHypen = true, checkBoxCPSingle = true,
         checkBoxCPDouble = true;

    bool groupBoxMarks = false;
    bool checkBoxMNonSpace = true, checkBoxMSpace = true, checkBoxMEnc = true;

    bool groupBoxSymbols = false;
    bool checkBoxSMath = true, checkBoxSCur = true, checkBoxSMod = true, checkBoxSOther = true;

    bool groupBoxUserAppendChar = false;
    QString plainTextEditUserAppendChars;

    // Text filters. Tags are pieces of regular expressions, used as they stand.
    bool groupBoxIgnoreHeader = false;
    QString lineEditHeaderStartTag = QStringLiteral("<teiHeader>");
    QString lineEditHeaderEndTag = QStringLiteral("</teiHeader>");
    bool groupBoxIgnoreFooter = false;
    QString lineEditFooterStartTag = QStringLiteral("<footer>");
    bool groupBoxIgnoreNonEmbedTags = false;
    QString lineEditNonEmbedStartTag = QStringLiteral("<");
    QString lineEditNonEmbedEndTag = QStringLiteral(">");
    bool groupBoxIgnoreEmbedTags = false;
    QString lineEditEmbedTag = QStringLiteral("_");

    QString plainTextEditTestingArea =
        QStringLiteral("Test the token definition by typing or copying in a phrase, sentence, or "
                       "passage and seeing what tokens are generated.");
    QStringList listWidgetTestingResults;

    // Kept for the record's completeness; nothing reads them.
    bool groupBoxUserDefChars = false;
    bool groupBoxBetweenLetters = false;
    bool checkBoxBeforeLet = false;
    bool checkBoxBetweenLet = false;
    bool checkBoxAfterLet = false;
    QString lineEditLBetween;

    // The live settings class "Tokens". Interface thread only.
    static SettingsClass &settings();
    // A copy of the live values: what a worker takes when its run starts.
    // Const, so that writing into the copy by mistake does not compile.
    static const Tokens global();
    // Writes every field of RECORD into the live class (tests, resets).
    static void setGlobal(const Tokens &record);

    // The struct that CLS holds, and the fields a class named "Tokens" gets.
    static Tokens fromSettings(const SettingsClass &cls);
    static void declareFields(SettingsClass &cls);
};

} // namespace lexmera
