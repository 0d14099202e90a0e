// Settings records of the corpus builder pages, kept beside `Tokens`: the
// raw-files builder page with its options, and the word-list builder pages.
// Process-wide, they start from these defaults at every start and are never
// saved; field names are the pages' control names. Interface thread only: a
// page reads the current values when it starts a build.
#pragma once

#include <QString>
#include <QStringList>

namespace lexmera {

struct RawFilesBuilderPreferences
{
    QString lineEditCorpusName = QStringLiteral("my_corpus");
    int progressBar = 0;
    QString comboBoxIndexer = QStringLiteral("simple_word_indexer");
    bool radioButtonEncodingUTF8 = true;
    bool radioButtonEncodingOther = false;
    QString comboBoxEncodingOtherName = QStringLiteral("Western Europe [latin_1]");
    bool checkBoxAutoGenerateMetadata = true;
    QStringList validExtensionsMetadata = {QStringLiteral(".tsv"), QStringLiteral(".csv")};
    QString lineEditHeadwordPath;
    QStringList validExtensionsHeadword = {QStringLiteral(".txt")};
    bool radioButtonTextPerFile = true;
    bool radioButtonTextPerRow = false;
    bool checkBoxStoreFullTextForFullRegex = true;
    bool checkBoxBuildIndexes = true;

    static RawFilesBuilderPreferences &global();
};

struct WordListBuilderPreferences
{
    QString lineEditCorpusName = QStringLiteral("my_wordlist_corpus");
    QString lineEditSimplePath;
    QString lineEditCorpusInfoPath;
    QString lineEditWordListInfoPath;
    QString lineEditWordListDataPath;
    int progressBarSimpleWordList = 0;
    int progressBarComplexWordList = 0;
    QStringList validExtensions = {QStringLiteral(".tsv"), QStringLiteral(".csv"),
                                   QStringLiteral(".txt")};
    bool radioButtonSimple = true;
    bool radioButtonComplex = false;

    static WordListBuilderPreferences &global();
};

} // namespace lexmera
