// Global: the built-in defaults of every application-wide settings class and
// the process-wide module that holds the current values. Loading and saving
// them is the settings file's job; binding them to controls is SettingsIO's.
#include "base/global.h"

#include <QtGlobal>

namespace lexmera {

namespace {

using T = FieldType;

// Builds the default values of every application-wide settings class and keeps one process-wide
// module of them, which every accessor here reaches through module(). Each define function adds
// its classes by chaining declare calls, giving each field a type and a starting value.
// makeDefaults calls the define functions in a fixed order, and that order is the module's class
// order. Unknown class names in cls fall back to a shared empty class. The platform conditionals
// pick the default font face and size, and fontSize repeats the same size as its fallback.
const QString kClassAI = QStringLiteral("AI");

// Declares About, Version and Updates, in that order. The first two are the classes that
// isProgramIdentityClass names, so a class renamed here must also be renamed there.
void defineIdentity(SettingsModule &m)
{
    m.addClass(QStringLiteral("About"))
        .declare("ORG_NAME", T::Text, QStringLiteral("Quillbay"))
        .declare("ORG_DOMAIN", T::Text, QStringLiteral("quillbay.example"))
        .declare("APP_NAME", T::Text, QStringLiteral("Lexmera"))
        .declare("DESCRIPTION", T::Text,
                 QStringLiteral("Lexmera is a desktop program for building and searching "
                                "corpora of texts, word lists and media."));

    m.addClass(QStringLiteral("Version"))
        .declare("APP_VERSION", T::Text, QStringLiteral("0.1.0"))
        .declare("APP_BUILD_WIN", T::Integer, 1)
        .declare("APP_BUILD_MAC_INTEL", T::Integer, 1)
        .declare("APP_BUILD_MAC_SILICON", T::Integer, 1)
        .declare("APP_BUILD_LINUX", T::Integer, 1)
        .declare("RELEASE_DATE", T::Text, QStringLiteral("December 14"))
        .declare("RELEASE_YEAR", T::Text, QStringLiteral("2026"))
        .declare("VERSION_CHECK_URL", T::Text,
                 QStringLiteral("https://quillbay.example/software/lexmera/releases/"
                                "latest_version.json"))
        .declare("VERSION_CHECK_URL_BETA", T::Text,
                 QStringLiteral("https://quillbay.example/software/lexmera/releases/"
                                "latest_version_beta.json"));

    // Update checks default to on, and the two bookkeeping text fields start as empty strings.
    m.addClass(QStringLiteral("Updates"))
        .declare("checkOnStartup", T::Boolean, true)
        .declare("lastCheckDate", T::Text, QString(""))
        .declare("skippedVersion", T::Text, QString(""))
        // The release server's base address and its root certificates (empty:
        // the built-in address, the system's store); see server_addresses.h.
        .declare("releaseServer", T::Text, QString(""))
        .declare("releaseServerCaFile", T::Text, QString(""));
}

// Uses kClassAI as the class name. The three *_api_key fields declared here are exactly the names
// apiKeyFields returns, so renaming one here requires renaming it in that list too.
// learned_context_limits starts as an empty QVariantMap of type IntMap.
void defineAI(SettingsModule &m)
{
    m.addClass(kClassAI)
        .declare("current_service", T::Text, QStringLiteral("OpenAI"))
        .declare("show_ai_service_warning", T::Boolean, true)
        .declare("openai_api_key", T::Text, QString(""))
        .declare("gemini_api_key", T::Text, QString(""))
        .declare("claude_api_key", T::Text, QString(""))
        .declare("openai_model", T::Text, QStringLiteral("gpt-5-chat-latest"))
        .declare("gemini_model", T::Text, QStringLiteral("models/gemini-pro-latest"))
        .declare("claude_model", T::Text, QStringLiteral("claude-sonnet-4-6"))
        .declare("llamafile_endpoint", T::Text, QStringLiteral("http://127.0.0.1:8080/v1"))
        .declare("lmstudio_endpoint", T::Text, QStringLiteral("http://127.0.0.1:1234/v1"))
        .declare("llamafile_model_path", T::Text, QString(""))
        .declare("whisper_model_path", T::Text, QString(""))
        .declare("learned_context_limits", T::IntMap, QVariantMap());
}

// The default font is 13 points with the system face on macOS and 11 points otherwise. fontSize()
// uses the same numbers as its fallback, so the two places must change together.
void defineAppearance(SettingsModule &m)
{
#ifdef Q_OS_MACOS
    const int fontSize = 13;
    const QString fontType = QStringLiteral(".AppleSystemUIFont");
#else
    const int fontSize = 11;
    const QString fontType = QStringLiteral("Segoe UI");
#endif
    m.addClass(QStringLiteral("Fonts"))
        .declare("comboBoxFontSize", T::Integer, fontSize)
        .declare("comboBoxFontType", T::Text, fontType)
        .declare("checkBoxFontBold", T::Boolean, false)
        .declare("textEditFontExample", T::Text, QStringLiteral("The cat sat on the mat."));

    // Each radio-button group is stored as one boolean per button, and each group's defaults have
    // exactly one button true (Restore No, LTR).
    m.addClass(QStringLiteral("Restore"))
        .declare("radioButtonRestoreYes", T::Boolean, false)
        .declare("radioButtonRestoreNo", T::Boolean, true);

    m.addClass(QStringLiteral("Direction"))
        .declare("radioButtonLTR", T::Boolean, true)
        .declare("radioButtonRTL", T::Boolean, false)
        .declare("checkBoxArabic", T::Boolean, false);

    m.addClass(QStringLiteral("Colors"))
        .declare("labelMainColor", T::Text, QStringLiteral("#3773ff"))
        .declare("labelActionWidgetColor", T::Text, QStringLiteral("#6A76F4"));
}

// Declares Files, Filters, Statistics, Wildcards, Tags, General and Controllers, in that order.
// Each validExtensions entry keeps its leading dot.
void defineListsAndSearches(SettingsModule &m)
{
    m.addClass(QStringLiteral("Files"))
        .declare("radioButtonFullPath", T::Boolean, false)
        .declare("radioButtonNameOnly", T::Boolean, true)
        .declare("validExtensions", T::TextList,
                 QStringList{".txt", ".pdf", ".doc", ".docx", ".html", ".xhtml", ".xml", ".srt",
                             ".sub", ".tsv", ".csv", ".epub"})
        .declare("radioButtonShowEncodingErrors", T::Boolean, true)
        .declare("radioButtonIgnoreEncodingErrors", T::Boolean, false)
        .declare("batchSize", T::Integer, 500);

    // The word sets are wrapped with QVariant::fromValue because QVariant has no constructor that
    // takes a QSet. Both lists start empty and both groups start switched off.
    m.addClass(QStringLiteral("Filters"))
        .declare("checkBoxHidePunctuation", T::Boolean, true)
        .declare("groupBoxApplyStopListWords", T::Boolean, false)
        .declare("stopListWords", T::TextSet, QVariant::fromValue(QSet<QString>()))
        .declare("groupBoxApplyAllowListWords", T::Boolean, false)
        .declare("allowListWords", T::TextSet, QVariant::fromValue(QSet<QString>()));

    m.addClass(QStringLiteral("Statistics"))
        .declare("spinBoxNormFreq", T::Integer, 1000000)
        .declare("spinBoxFloatPrecision", T::Integer, 3);

    // Each field holds the text a search pattern uses for that wildcard. The escape default is a
    // single backslash, which the C++ literal writes as two.
    m.addClass(QStringLiteral("Wildcards"))
        .declare("lineEditAnyOneChar", T::Text, QStringLiteral("?"))
        .declare("lineEditZeroMoreChars", T::Text, QStringLiteral("*"))
        .declare("lineEditOneMoreChars", T::Text, QStringLiteral("+"))
        .declare("lineEditAlternatives", T::Text, QStringLiteral("[abc,def]"))
        .declare("lineEditOr", T::Text, QStringLiteral("|"))
        .declare("lineEditEscape", T::Text, QStringLiteral("\\"))
        .declare("lineEditHeadword", T::Text, QStringLiteral("{ }"));

    m.addClass(QStringLiteral("Tags"))
        .declare("comboBoxListTypes", T::TextList, QStringList())
        .declare("comboBoxListType", T::Text, QString(""));

    m.addClass(QStringLiteral("General"))
        .declare("currentGlobalSettingIndex", T::Integer, 0)
        .declare("currentToolSettingIndex", T::Integer, 0)
        .declare("confirmClose", T::Boolean, false)
        .declare("displayAtHD", T::Boolean, false)
        .declare("activeCorpusFileID", T::Integer, 0) // no value: no current document
        .declare("useQueryAST", T::Boolean, true)
        // The resource server's base address and its root certificates (empty:
        // the built-in address, the system's store); see server_addresses.h.
        .declare("resourceServer", T::Text, QString(""))
        .declare("resourceServerCaFile", T::Text, QString(""));

    m.addClass(QStringLiteral("Controllers"))
        .declare("comboBoxSearchTerm", T::Text, QString(""))
        .declare("checkBoxWords", T::Boolean, true)
        .declare("checkBoxCase", T::Boolean, false)
        .declare("checkBoxRegex", T::Boolean, false)
        .declare("checkBoxFullRegex", T::Boolean, false);
}

// A function-local static, so cls can hand back a reference that stays valid after the call
// returns. It is reset to a default-constructed SettingsClass on every call.
SettingsClass &emptyClass()
{
    static SettingsClass empty;
    empty = SettingsClass(); // a stray write to it never sticks
    return empty;
}

} // namespace

// The module is named "Global", and the order of the four calls fixes the order of its classes.
SettingsModule Global::makeDefaults()
{
    SettingsModule m(QStringLiteral("Global"));
    defineIdentity(m); // About, Version, Updates
    defineAI(m);
    defineAppearance(m); // Fonts, Restore, Direction, Colors
    defineListsAndSearches(m);
    return m;
}

// Built by makeDefaults on the first call, with the thread-safe initialisation of C++
// function-local statics. Every later call returns the same object.
SettingsModule &Global::module()
{
    static SettingsModule instance = makeDefaults();
    return instance;
}

SettingsClass *Global::find(const QString &className)
{
    return module().find(className);
}

// Q_ASSERT_X fires only in debug builds and reports the class name. In a release build an unknown
// name silently yields the reset empty class.
SettingsClass &Global::cls(const QString &className)
{
    if (SettingsClass *c = find(className))
        return *c;
    Q_ASSERT_X(false, "Global::cls", qPrintable(className));
    return emptyClass();
}

// get, set and has each forward to the process-wide module. What they return for an unknown class
// or field is the module's behaviour.
QVariant Global::get(const QString &className, const QString &field)
{
    return module().get(className, field);
}

bool Global::set(const QString &className, const QString &field, const QVariant &value)
{
    return module().set(className, field, value);
}

bool Global::has(const QString &className, const QString &field)
{
    return module().has(className, field);
}

void Global::resetToDefaults()
{
    module().resetToDefaults();
}

// Returns the module by value, so a worker holds its own SettingsModule object and not a reference
// to the live one.
SettingsModule Global::snapshot()
{
    return module();
}

// An exact, case-sensitive comparison, so "about" is not treated as an identity class.
bool Global::isProgramIdentityClass(const QString &className)
{
    return className == QLatin1String("About") || className == QLatin1String("Version");
}

// Built once on first use. The names must match the fields defineAI declares in the AI class.
const QStringList &Global::apiKeyFields()
{
    static const QStringList fields{"openai_api_key", "gemini_api_key", "claude_api_key"};
    return fields;
}

// Reads comboBoxFontSize through SettingsClass::toInt, which decides when the per-platform
// fallback is used. If the Fonts class were missing, cls would supply the empty class and the
// result would be the fallback.
int Global::fontSize()
{
    const SettingsClass &fonts = Fonts();
#ifdef Q_OS_MACOS
    const int fallback = 13;
#else
    const int fallback = 11;
#endif
    return fonts.toInt(QStringLiteral("comboBoxFontSize"), fallback);
}

} // namespace lexmera
