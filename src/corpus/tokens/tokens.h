// The token-definition settings (`Tokens`): the token pattern in force, the
// choices the token definition dialog builds it from, and the switches and
// tags of the text filters. One process-wide record starts from these defaults
// at every start and is never saved. The dialog edits it on the interface
// thread; a build or any other worker takes a copy when it starts and reads
// only that copy. Field names are the dialog's control names.
#pragma once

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

    // The process-wide record. Read and written on the interface thread only;
    // workers receive a copy (`Tokens copy = Tokens::global();`) at their start.
    static Tokens &global();
};

} // namespace lexmera
