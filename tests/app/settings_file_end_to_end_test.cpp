// Settings files with faults, read by the real main window as a user meets
// them: the previous run's file at start-up and a shared file through File >
// Import Settings. Out-of-range numbers are moved into their controls' range
// with one warning that names them, and the Word, KWIC and Plot searches that
// those numbers used to crash then run; a file with a part that cannot be
// read keeps the rest, names what was left out and is kept as a copy before
// the exit replaces or removes it; API keys that the credential store refuses
// are kept for the session, named per service, and the imported file is never
// rewritten. Font sizes keep to the sizes that the Fonts page offers, there
// and in its sample.
#include "../manager/ui/user_answers.h"
#include "../tools/word/word_test_corpora.h"
#include "tab_window_kit.h"

#include "ai/keychain_credential_store.h"
#include "app/main_window.h"
#include "base/api_key_store.h"
#include "base/global.h"
#include "prefs/dialog_global_settings.h"
#include "prefs/global_pref_fonts.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/kwic/ui/kwic_table_widget.h"
#include "tools/kwic/ui/kwic_viewer.h"
#include "tools/plot/engine/plot_settings.h"
#include "tools/plot/ui/plot.h"
#include "tools/plot/ui/plot_controller.h"
#include "tools/plot/ui/plot_viewer.h"
#include "tools/word/engine/wordlist_settings.h"
#include "tools/word/ui/wordlist.h"
#include "tools/word/ui/wordlist_controller.h"
#include "tools/word/ui/wordlist_viewer.h"
#include "widgets/table_widget_copy_contents.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

QJsonObject typed(const char *tag, const QJsonValue &value)
{
    return QJsonObject{{tag, value}};
}

QByteArray settingsFile(const QJsonValue &global, const QJsonObject &tools)
{
    return QJsonDocument(QJsonObject{
                             {"__format__", "lexmera_settings_v2"},
                             {"global", global},
                             {"tools", tools},
                         })
        .toJson();
}

// Restoring is on in the file, as in every file the exit writes.
QJsonObject restoringGlobal(QJsonObject more = {})
{
    more.insert("Restore.radioButtonRestoreYes", typed("bool", true));
    more.insert("Restore.radioButtonRestoreNo", typed("bool", false));
    return more;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "custom_settings.ini" of the per-user folder that openMainWindow(DIR) uses.
QString customSettingsPath(const QTemporaryDir &dir)
{
    return baseNamesIn(dir.filePath("resources"), dir.filePath("data"))
        .get_application_support_path("custom_settings.ini")
        .value();
}

bool waitForBox(const UserAnswers &answers, const QString &part)
{
    return QTest::qWaitFor([&] { return answers.count(part) > 0; }, 10000);
}

// Runs the Word list, a KWIC search and a Plot search for "cat" in WINDOW
// (the corpus of pets()) and checks that each shows its result: with 7
// decimals, WIDEST context slots to the left of the last hit, and a
// dispersion for each file.
void runWordKwicAndPlot(MainWindow &window, int widest)
{
    // Word: the normalised frequencies with the largest precision.
    auto *word = showToolTab<Wordlist>(window, "Word");
    ASSERT_NE(word, nullptr);
    word->wordController()->pushButtonStart->click();
    ASSERT_TRUE(waitForIdle(*word));
    TableWidgetCopyContents *words = word->wordViewer()->tableWidget;
    ASSERT_GT(words->rowCount(), 0);
    EXPECT_EQ(words->item(0, 6)->text().section('.', 1).size(), 7)
        << words->item(0, 6)->text().toStdString();

    // KWIC: the context slots on each side.
    auto *kwic = showToolTab<Kwic>(window, "KWIC");
    ASSERT_NE(kwic, nullptr);
    kwic::Controller *kwicBar = kwic->kwicController();
    kwicBar->comboBoxSearchTerm->setEditText("cat");
    kwicBar->pushButtonStart->click();
    ASSERT_TRUE(waitForIdle(*kwic));
    EXPECT_EQ(kwic->kwicViewer()->labelTotalHits->text(), "41");
    KwicTableWidget *lines = kwic->kwicViewer()->tableWidget;
    const int left = lines->getHeaders().indexOf("Left Context");
    ASSERT_GE(left, 0);
    int contextWords = 0;
    for (int row = 0; row < lines->rowCount(); ++row) {
        const QString text = lines->item(row, left)->text().remove(QRegularExpression("<[^>]*>"));
        contextWords = std::max(contextWords, int(text.split(' ', Qt::SkipEmptyParts).size()));
    }
    EXPECT_EQ(contextWords, widest);

    // Plot: a dispersion for each file.
    auto *plotTab = showToolTab<Plot>(window, "Plot");
    ASSERT_NE(plotTab, nullptr);
    plot::Controller *plotBar = plotTab->plotController();
    plotBar->comboBoxSearchTerm->setEditText("cat");
    plotBar->pushButtonStart->click();
    ASSERT_TRUE(waitForIdle(*plotTab));
    auto *plots = qobject_cast<plot_viewer::Viewer *>(plotTab->plotView());
    ASSERT_NE(plots, nullptr);
    ASSERT_EQ(plots->tableWidget->rowCount(), 2);
    EXPECT_EQ(plots->tableWidget->item(0, 5)->text().section('.', 1).size(), 7)
        << plots->tableWidget->item(0, 5)->text().toStdString();
}

QString pets(const QTemporaryDir &dir)
{
    word_test::TextCorpus corpus;
    corpus.texts = {{"story.txt", numberedText("the cat sat %1 ", 40) + "\n"},
                    {"other.txt", "a dog and a cat .\n"}};
    return word_test::buildTextCorpus(dir.filePath("corpora"), "pets", corpus);
}

TEST(SettingsFileEndToEnd, OutOfRangeNumbersAreKeptToTheirRangeAndTheSearchesRun)
{
    const TabSettingsReset settings(wordlist_settings::module(), plot_settings::module());
    QTemporaryDir dir;
    const QString corpus = pets(dir);

    // The numbers that each made the next search abort.
    const QString custom = customSettingsPath(dir);
    const QByteArray file = settingsFile(
        restoringGlobal({{"Statistics.spinBoxFloatPrecision", typed("int", 2000000000)}}),
        {{"KWIC", QJsonObject{{"Controllers.spinBoxContextSize", typed("int", 2000000000)}}},
         {"Plot", QJsonObject{{"Preferences.spinBoxBinSize", typed("int", 2000000000)}}}});
    writeTestFile(custom, file);

    UserAnswers answers;
    std::unique_ptr<MainWindow> window(openMainWindow(dir, corpus));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitForBox(answers, "Warning: The previous settings have been restored, except"));
    ASSERT_EQ(answers.seen.size(), 1) << answers.seen.join("\n").toStdString();
    const QString told = answers.seen.first();
    for (const char *line : {"- Statistics.spinBoxFloatPrecision: 2000000000 became 7",
                             "- KWIC: Controllers.spinBoxContextSize: 2000000000 became 25",
                             "- Plot: Preferences.spinBoxBinSize: 2000000000 became 99"})
        EXPECT_TRUE(told.contains(line)) << line << "\n" << told.toStdString();
    EXPECT_EQ(Global::Statistics().toInt("spinBoxFloatPrecision"), 7);
    EXPECT_EQ(kwic_settings::Controllers().toInt("spinBoxContextSize"), 25);
    EXPECT_EQ(plot_settings::Preferences().toInt("spinBoxBinSize"), 99);
    // The file as it was stays beside the one the exit will write.
    EXPECT_EQ(readAll(custom + ".bak"), file);

    runWordKwicAndPlot(*window, 25);
    EXPECT_EQ(answers.seen.size(), 1) << answers.seen.join("\n").toStdString();
    window->clean_close = true;
}

TEST(SettingsFileEndToEnd, NumbersSetBehindTheControlsBackSizeNothingUnchecked)
{
    // Whatever puts such numbers into the settings, the searches and their
    // views keep to the controls' ranges where a number sizes what they build.
    const TabSettingsReset settings(wordlist_settings::module(), plot_settings::module());
    QTemporaryDir dir;
    const QString corpus = pets(dir);
    std::unique_ptr<MainWindow> window(openMainWindow(dir, corpus));
    ASSERT_NE(window, nullptr);
    QCoreApplication::processEvents();
    Global::Statistics().set("spinBoxFloatPrecision", 2000000000);
    kwic_settings::Controllers().set("spinBoxContextSize", 2000000000);
    plot_settings::Preferences().set("spinBoxBinSize", 2000000000);
    runWordKwicAndPlot(*window, 50); // the widest span a stored result may have
    window->clean_close = true;
}

// The sample of the Fonts page in the Global Settings dialog that WINDOW
// opens now: the size chosen in its list and the point size of the sample.
QPair<QString, int> fontsPageShows(MainWindow &window)
{
    window.actionSettings_Global->trigger();
    QPointer<GlobalSettings> global = window.globalSettings;
    if (!global) {
        ADD_FAILURE() << "no Global Settings dialog";
        return {};
    }
    auto *fonts = static_cast<FontSettings *>(global->page("Fonts"));
    QTextCursor end(fonts->textEditFontExample->document());
    end.movePosition(QTextCursor::End);
    const QPair<QString, int> shown{fonts->comboBoxFontSize->currentText(),
                                    end.charFormat().font().pointSize()};
    global->close();
    return shown;
}

// Font sizes are kept to the sizes the Fonts page offers, 6 to 20: a size
// outside them in the previous run's file becomes the nearest of them, with
// the warning that names it, and the Fonts page selects it and draws its
// sample at it; a size put outside them by any other road is not drawn
// either.
TEST(SettingsFileEndToEnd, FontSizesKeepToTheSizesTheFontsPageOffers)
{
    const TabSettingsReset settings(wordlist_settings::module());
    QTemporaryDir dir;
    writeTestFile(
        customSettingsPath(dir),
        settingsFile(restoringGlobal({{"Fonts.comboBoxFontSize", typed("str", "40")}}), {}));
    UserAnswers answers;
    std::unique_ptr<MainWindow> window(openMainWindow(dir, QString()));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitForBox(answers, "- Fonts.comboBoxFontSize: 40 became 20"))
        << answers.seen.join("\n").toStdString();
    EXPECT_EQ(Global::fontSize(), 20);
    EXPECT_EQ(fontsPageShows(*window), qMakePair(QString("20"), 20));

    Global::Fonts().set("comboBoxFontSize", "3");
    EXPECT_EQ(fontsPageShows(*window), qMakePair(QString("6"), 6));
    Global::Fonts().set("comboBoxFontSize", "15"); // within the range, not in the list
    EXPECT_EQ(fontsPageShows(*window), qMakePair(QString(), 15));
    window->clean_close = true;
}

TEST(SettingsFileEndToEnd, APartThatCannotBeReadIsLeftOutNamedAndTheFileKept)
{
    const TabSettingsReset settings(wordlist_settings::module());
    QTemporaryDir dir;
    const QString custom = customSettingsPath(dir);
    // "global" is no mapping: nothing of Global can be read, so restoring is
    // off and the exit removes the file; the tools' settings still apply.
    const QByteArray file = settingsFile(
        7, {{"KWIC", QJsonObject{{"Controllers.spinBoxContextSize", typed("int", 12)},
                                 {"Controllers.checkBoxCase", typed("frozenset", 1)}}},
            {"Word", QJsonObject{{"Controllers.spinBoxWordMinFreq", typed("int", 3)}}}});
    writeTestFile(custom, file);

    UserAnswers answers;
    std::unique_ptr<MainWindow> window(openMainWindow(dir, QString()));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitForBox(answers, "Warning: The previous settings have been restored, except"));
    const QString told = answers.seen.first();
    EXPECT_TRUE(told.contains("could not be read and were left out; their settings keep their "
                              "values:\n- global\n- KWIC: Controllers.checkBoxCase"))
        << told.toStdString();
    EXPECT_TRUE(told.contains(custom + ".bak")) << told.toStdString();
    EXPECT_EQ(answers.count("Information: The previous settings have been restored."), 0);
    EXPECT_EQ(kwic_settings::Controllers().toInt("spinBoxContextSize"), 12);
    EXPECT_EQ(wordlist_settings::Controllers().toInt("spinBoxWordMinFreq"), 3);

    // The exit removes the file (restoring is off), and the copy remains.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(QFileInfo::exists(custom));
    EXPECT_EQ(readAll(custom + ".bak"), file);
}

TEST(SettingsFileEndToEnd, TheExitKeepsThePreviousFileBesideTheOneItWrites)
{
    const TabSettingsReset settings(wordlist_settings::module());
    QTemporaryDir dir;
    const QString custom = customSettingsPath(dir);
    // One value of an unknown type among readable ones.
    const QByteArray file =
        settingsFile(restoringGlobal({{"Files.radioButtonFullPath", typed("bool", true)},
                                      {"Filters.stopListWords", typed("frozenset", 1)}}),
                     {});
    writeTestFile(custom, file);
    UserAnswers answers;
    std::unique_ptr<MainWindow> window(openMainWindow(dir, QString()));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitForBox(answers, "- Filters.stopListWords"));
    EXPECT_TRUE(Global::Files().toBool("radioButtonFullPath"));
    EXPECT_TRUE(Global::Restore().toBool("radioButtonRestoreYes"));

    EXPECT_TRUE(window->close());
    ASSERT_TRUE(waitForBox(answers, "Information: The settings have been saved."));
    EXPECT_EQ(readAll(custom + ".bak"), file);
    const QJsonObject saved = QJsonDocument::fromJson(readAll(custom)).object();
    EXPECT_EQ(saved.value("global").toObject().value("Files.radioButtonFullPath"),
              typed("bool", true));
}

// A store that refuses, like the system one without a Secret Service.
class RefusingStore
{
public:
    explicit RefusingStore(std::shared_ptr<CredentialStore> store) { setCredentialStore(store); }
    ~RefusingStore() { setCredentialStore(std::make_shared<InMemoryCredentialStore>()); }
};

std::shared_ptr<CredentialStore> inMemoryRefusing()
{
    auto store = std::make_shared<InMemoryCredentialStore>();
    store->setAvailable(false);
    return store;
}

TEST(SettingsFileEndToEnd, AnImportedFileKeepsItsKeysWhenTheStoreRefusesThem)
{
    const std::vector<std::pair<const char *, std::shared_ptr<CredentialStore>>> stores{
        {"in-memory store, refusing", inMemoryRefusing()},
        // Tests run with no session bus: the system store cannot be reached.
        {"system store without a Secret Service",
         std::make_shared<KeychainCredentialStore>("lexmera-test")},
    };
    for (const auto &[name, store] : stores) {
        SCOPED_TRACE(name);
        const TabSettingsReset settings(wordlist_settings::module());
        const RefusingStore refusing(store);
        QTemporaryDir dir;
        const QString shared = dir.filePath("shared.ini");
        const QByteArray file =
            settingsFile(restoringGlobal({{"AI.openai_api_key", typed("str", "sk-open-1")},
                                          {"AI.claude_api_key", typed("str", "cl-claude-2")},
                                          {"Files.radioButtonFullPath", typed("bool", true)}}),
                         {});
        writeTestFile(shared, file);
        std::unique_ptr<MainWindow> window(openMainWindow(dir, QString()));
        ASSERT_NE(window, nullptr);
        QCoreApplication::processEvents();

        UserAnswers answers;
        window->importSettingsFile(shared);
        ASSERT_EQ(answers.seen.size(), 1) << answers.seen.join("\n").toStdString();
        const QString told = answers.seen.first();
        EXPECT_TRUE(told.startsWith("Warning: The settings have been imported, except"))
            << told.toStdString();
        for (const char *service : {"OpenAI", "Claude"}) {
            EXPECT_EQ(told.count(QString("the %1 API key").arg(service)), 1) << service << "\n"
                                                                             << told.toStdString();
        }
        EXPECT_EQ(told.count("has not been saved"), 2) << told.toStdString();
        EXPECT_FALSE(told.contains("sk-open") || told.contains("cl-claude"));
        for (const QString &entry : window->status_log_entries)
            EXPECT_FALSE(entry.contains("sk-open") || entry.contains("cl-claude"));
        // Kept for the session; the imported file is not touched.
        EXPECT_EQ(resolve_api_key("OpenAI"), "sk-open-1");
        EXPECT_EQ(resolve_api_key("Claude"), "cl-claude-2");
        EXPECT_TRUE(Global::Files().toBool("radioButtonFullPath"));
        EXPECT_EQ(readAll(shared), file);
        EXPECT_FALSE(QFileInfo::exists(shared + ".bak"));

        // The exit writes no key into the program's own file.
        EXPECT_TRUE(window->close());
        ASSERT_TRUE(waitForBox(answers, "Information: The settings have been saved."));
        const QByteArray saved = readAll(customSettingsPath(dir));
        EXPECT_FALSE(saved.isEmpty());
        EXPECT_EQ(saved.indexOf("api_key"), -1);
        EXPECT_EQ(readAll(shared), file);
    }
}

} // namespace
} // namespace lexmera
