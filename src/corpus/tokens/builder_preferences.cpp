// The corpus manager's settings module and the field tables of the two
// builder records.
#include "corpus/tokens/builder_preferences.h"

#include "corpus/tokens/settings_record.h"
#include "corpus/tokens/tokens.h"

namespace lexmera {

namespace {

// Maps each settings field name to its struct member. One static table serves declare, read and
// write, so the three cannot disagree on names or members. The names are the ones the builder page
// binds its controls to.
const RecordFields<RawFilesBuilderPreferences> &rawFields()
{
    using T = RawFilesBuilderPreferences;
    static const RecordFields<T> fields = {
        {"lineEditCorpusName", &T::lineEditCorpusName},
        {"progressBar", &T::progressBar},
        {"comboBoxIndexer", &T::comboBoxIndexer},
        {"radioButtonEncodingUTF8", &T::radioButtonEncodingUTF8},
        {"radioButtonEncodingOther", &T::radioButtonEncodingOther},
        {"comboBoxEncodingOtherName", &T::comboBoxEncodingOtherName},
        {"checkBoxAutoGenerateMetadata", &T::checkBoxAutoGenerateMetadata},
        {"validExtensionsMetadata", &T::validExtensionsMetadata},
        {"lineEditHeadwordPath", &T::lineEditHeadwordPath},
        {"validExtensionsHeadword", &T::validExtensionsHeadword},
        {"radioButtonTextPerFile", &T::radioButtonTextPerFile},
        {"radioButtonTextPerRow", &T::radioButtonTextPerRow},
        {"checkBoxStoreFullTextForFullRegex", &T::checkBoxStoreFullTextForFullRegex},
        {"checkBoxBuildIndexes", &T::checkBoxBuildIndexes},
    };
    return fields;
}

const RecordFields<WordListBuilderPreferences> &wordListFields()
{
    using T = WordListBuilderPreferences;
    static const RecordFields<T> fields = {
        {"lineEditCorpusName", &T::lineEditCorpusName},
        {"lineEditSimplePath", &T::lineEditSimplePath},
        {"lineEditCorpusInfoPath", &T::lineEditCorpusInfoPath},
        {"lineEditWordListInfoPath", &T::lineEditWordListInfoPath},
        {"lineEditWordListDataPath", &T::lineEditWordListDataPath},
        {"progressBarSimpleWordList", &T::progressBarSimpleWordList},
        {"progressBarComplexWordList", &T::progressBarComplexWordList},
        {"validExtensions", &T::validExtensions},
        {"radioButtonSimple", &T::radioButtonSimple},
        {"radioButtonComplex", &T::radioButtonComplex},
    };
    return fields;
}

// The same constants register the classes in corpusManagerSettings and look them up in settings(),
// so registration and lookup use identical names.
const QString kRawClass = QStringLiteral("RawFilesBuilderPreferences");
const QString kWordListClass = QStringLiteral("WordListBuilderPreferences");

} // namespace

SettingsModule &corpusManagerSettings()
{
    // An immediately invoked lambda builds the module once, on first use, with the three classes
    // and their default fields. Every later call returns that same instance.
    static SettingsModule module = [] {
        SettingsModule m(QStringLiteral("CorpusManager"));
        Tokens::declareFields(m.addClass(QStringLiteral("Tokens")));
        RawFilesBuilderPreferences::declareFields(m.addClass(kRawClass));
        WordListBuilderPreferences::declareFields(m.addClass(kWordListClass));
        return m;
    }();
    return module;
}

SettingsClass &RawFilesBuilderPreferences::settings()
{
    // Calling corpusManagerSettings builds the module if needed, so the class registered there
    // exists when find looks it up.
    return *corpusManagerSettings().find(kRawClass);
}

RawFilesBuilderPreferences RawFilesBuilderPreferences::global()
{
    // Returns a snapshot. Later changes to the live settings do not reach the returned record.
    return readRecordFields(settings(), rawFields());
}

void RawFilesBuilderPreferences::setGlobal(const RawFilesBuilderPreferences &record)
{
    writeRecordFields(settings(), record, rawFields());
}

// Takes the class as an argument instead of calling settings(), because it runs while the module's
// static is still being initialised. Re-entering that initialisation would be undefined behaviour.
void RawFilesBuilderPreferences::declareFields(SettingsClass &cls)
{
    declareRecordFields(cls, rawFields());
}

SettingsClass &WordListBuilderPreferences::settings()
{
    // Same lookup as the raw-files record, under the word-list class name.
    return *corpusManagerSettings().find(kWordListClass);
}

WordListBuilderPreferences WordListBuilderPreferences::global()
{
    return readRecordFields(settings(), wordListFields());
}

void WordListBuilderPreferences::setGlobal(const WordListBuilderPreferences &record)
{
    // Writes every field listed in wordListFields from RECORD into the live class.
    writeRecordFields(settings(), record, wordListFields());
}

void WordListBuilderPreferences::declareFields(SettingsClass &cls)
{
    declareRecordFields(cls, wordListFields());
}

} // namespace lexmera
