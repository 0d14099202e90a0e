// Settings records of the corpus builder pages, kept beside `Tokens`: the
// raw-files builder page with its options, and the word-list builder pages.
// The live values are settings classes of one process-wide module, the
// corpus manager's settings (`corpusManagerSettings`: "Tokens",
// "RawFilesBuilderPreferences", "WordListBuilderPreferences"), which start
// from these defaults at every start and are never saved; the pages bind
// their controls to them by name. The structs are plain copies for code that
// wants typed fields. Interface thread only: a page reads the current values
// when it starts a build.
#pragma once

#include "base/settings_class.h"

#include <QString>
#include <QStringList>

namespace lexmera {

// The corpus manager's settings module, built with its defaults on first use.
SettingsModule &corpusManagerSettings();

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

    // The live class "RawFilesBuilderPreferences" and a copy of its values.
    static SettingsClass &settings();
    static RawFilesBuilderPreferences global();
    static void setGlobal(const RawFilesBuilderPreferences &record);
    static void declareFields(SettingsClass &cls);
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

    // The live class "WordListBuilderPreferences" and a copy of its values.
    static SettingsClass &settings();
    static WordListBuilderPreferences global();
    static void setGlobal(const WordListBuilderPreferences &record);
    static void declareFields(SettingsClass &cls);
};

} // namespace lexmera
