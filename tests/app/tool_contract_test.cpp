// The tool widget contract as the ten tabs offer it today: their settings
// modules, the list-type operations, the corpus paths and the operations that
// differ per tab.
#include "tools/chatai/ui/chatai.h"
#include "tools/cluster/ui/cluster.h"
#include "tools/collocate/ui/collocate.h"
#include "tools/file/ui/file.h"
#include "tools/keyword/ui/keywordlist.h"
#include "tools/kwic/ui/kwic.h"
#include "tools/ngram/ui/ngram.h"
#include "tools/plot/ui/plot.h"
#include "tools/word/ui/wordlist.h"
#include "tools/wordcloud/ui/wordcloud_tool.h"

#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace lexmera {
namespace {

// One row per tab: the label the tab must carry as its object name, a factory for a parentless
// tab, and which groups of settings fields it is expected to have. The three flags are independent
// of each other; Plot has the search bar and the full-regex box but no list-type pair, while
// Wordcloud and ChatAI have none of the three.
struct ToolCase
{
    const char *label;
    std::function<ToolWidget *()> make;
    bool search;    // has the search bar fields
    bool fullRegex; // has checkBoxFullRegex
    bool listType;  // has the list-type pair
};

// Builds fresh cases on each call, and each factory returns a new raw pointer, so every test owns
// its own tabs (here through a unique_ptr or the stack). The ten rows match the count of distinct
// modules checked at the end of the first test.
std::vector<ToolCase> toolCases()
{
    return {
        {"KWIC", [] { return new Kwic(nullptr); }, true, true, true},
        {"Plot", [] { return new Plot(nullptr); }, true, true, false},
        {"File View", [] { return new File(nullptr); }, true, true, true},
        {"Cluster", [] { return new Cluster(nullptr); }, true, false, true},
        {"N-Gram", [] { return new Ngram(nullptr); }, true, false, true},
        {"Collocate", [] { return new Collocate(nullptr); }, true, false, true},
        {"Word", [] { return new Wordlist(nullptr); }, true, false, true},
        {"Keyword", [] { return new Keywordlist(nullptr); }, true, false, true},
        {"Wordcloud", [] { return new Wordcloud(nullptr); }, false, false, false},
        {"ChatAI", [] { return new ChatAI(nullptr); }, false, false, false},
    };
}

TEST(ToolContractTest, EveryTabHasItsOwnSettingsModuleWithTheSharedFields)
{
    // Keyed by address: two tabs sharing one module would collapse into one entry, and the count
    // at the end would fall below ten.
    QSet<const SettingsModule *> modules;
    for (const ToolCase &c : toolCases()) {
        std::unique_ptr<ToolWidget> tool(c.make());
        SCOPED_TRACE(c.label);
        EXPECT_EQ(tool->objectName(), c.label);
        SettingsModule &settings = tool->getSettings();
        modules.insert(&settings);
        // The exact list: both classes, nothing more.
        EXPECT_EQ(settings.classNames(), QStringList({"Preferences", "Controllers"}));
        EXPECT_EQ(tool->hasListType(), c.listType);
        EXPECT_EQ(settings.has("Preferences", "comboBoxListType"), c.listType);
        EXPECT_EQ(settings.has("Preferences", "comboBoxListTypes"), c.listType);
        EXPECT_EQ(settings.has("Controllers", "checkBoxFullRegex"), c.fullRegex);
        for (const char *field : {"comboBoxSearchTerm", "checkBoxWords", "checkBoxCase",
                                  "checkBoxRegex", "checkBoxAdvSearch"})
            EXPECT_EQ(settings.has("Controllers", field), c.search) << field;
        // The word cloud's scratch pad has an "AI Prompt" of its own; ChatAI's
        // system prompt is that of its conversation.
        const bool cloud = QLatin1String(c.label) == QLatin1String("Wordcloud");
        // The AI search box goes with the search bar, except that the word cloud has it without
        // the bar.
        EXPECT_EQ(settings.has("Controllers", "checkBoxAISearch"), c.search || cloud);
        EXPECT_EQ(settings.has("Preferences", "plainTextEditSystemPrompt"),
                  c.search || cloud || QLatin1String(c.label) == QLatin1String("ChatAI"));
        // Defaults are checked only for tabs with the search bar: the whole-words box on, and the
        // system prompt ending with its last example line.
        if (c.search) {
            EXPECT_TRUE(settings.get("Controllers", "checkBoxWords").toBool());
            EXPECT_TRUE(settings.get("Preferences", "plainTextEditSystemPrompt")
                            .toString()
                            .endsWith("dog, cat, rabbit -> dog | cat | rabbit\n"));
        }
    }
    EXPECT_EQ(modules.size(), 10);
}

TEST(ToolContractTest, ListTypeOperations)
{
    for (const ToolCase &c : toolCases()) {
        if (!c.listType)
            continue;
        SCOPED_TRACE(c.label);
        std::unique_ptr<ToolWidget> tool(c.make());
        SettingsModule &settings = tool->getSettings();
        // Two list types are seeded so that the checks after set_format_and_list_types can tell
        // whether the tab replaced them or left them.
        settings.set("Preferences", "comboBoxListTypes", QStringList{"type", "pos"});

        // "type+pos" is not one of the seeded types, yet the choice is stored as given.
        tool->set_list_type("type+pos");
        EXPECT_EQ(settings.get("Preferences", "comboBoxListType").toString(), "type+pos");

        // These paths are never created, so any read of them fails. Keyword also gets a reference
        // path because with only a target it clears its list types, as the Keyword test below
        // shows.
        tool->setCorpusPath("/corpora/a.db");
        if (auto *keyword = qobject_cast<Keywordlist *>(tool.get()))
            keyword->setRefCorpusPath("/corpora/b.db");
        tool->set_format_and_list_types();
        // KWIC and File View read the list types from the corpus themselves: a
        // corpus that cannot be read counts as indexed by type alone. The
        // others leave them to the tab's reader.
        const bool readsCorpus = QLatin1String(c.label) == QLatin1String("KWIC") ||
                                 QLatin1String(c.label) == QLatin1String("File View");
        if (readsCorpus)
            EXPECT_EQ(settings.get("Preferences", "comboBoxListTypes").toStringList(),
                      QStringList{"type"});
        else
            EXPECT_EQ(settings.get("Preferences", "comboBoxListTypes").toStringList().size(), 2)
                << "a corpus's list types are left to the tab's reader";

        // With no corpus, every list-type tab clears both the list of types and the chosen type.
        tool->setCorpusPath(QString());
        tool->set_format_and_list_types();
        EXPECT_TRUE(settings.get("Preferences", "comboBoxListTypes").toStringList().isEmpty());
        EXPECT_TRUE(settings.get("Preferences", "comboBoxListType").toString().isEmpty());
    }
}

TEST(ToolContractTest, KeywordKeepsBothCorporaAndNeedsBothForListTypes)
{
    Keywordlist keyword(nullptr);
    SettingsModule &settings = keyword.getSettings();
    settings.set("Preferences", "comboBoxListTypes", QStringList{"type"});
    settings.set("Preferences", "comboBoxListType", "type");

    // Target and reference have separate setters; corpusPaths gives the target first, then the
    // reference.
    keyword.setTarCorpusPath("/c/tar.db");
    keyword.setRefCorpusPath("/c/ref.db");
    EXPECT_EQ(keyword.tarcorpus_path, "/c/tar.db");
    EXPECT_EQ(keyword.refcorpus_path, "/c/ref.db");
    EXPECT_EQ(keyword.corpusPaths(), QStringList({"/c/tar.db", "/c/ref.db"}));
    keyword.set_format_and_list_types();
    EXPECT_EQ(settings.get("Preferences", "comboBoxListType").toString(), "type");

    // Dropping the reference alone clears the list types, and corpusPaths then leaves the empty
    // reference out rather than listing an empty string.
    keyword.setRefCorpusPath(QString());
    keyword.set_format_and_list_types();
    EXPECT_TRUE(settings.get("Preferences", "comboBoxListTypes").toStringList().isEmpty());
    EXPECT_TRUE(settings.get("Preferences", "comboBoxListType").toString().isEmpty());
    EXPECT_EQ(keyword.corpusPaths(), QStringList({"/c/tar.db"}));
}

TEST(ToolContractTest, OperationsThatDifferPerTab)
{
    Wordcloud cloud(nullptr);
    // With no cloud drawn, save_contents gives no value, while its data-table export still reports
    // success.
    EXPECT_FALSE(cloud.save_contents().has_value()) << "no cloud yet";
    EXPECT_TRUE(cloud.save_datatables("/tmp/x.zip").ok());

    ChatAI chat(nullptr);
    // ChatAI ignores the corpus path it is given: it keeps none and lists none.
    chat.setCorpusPath("/c/tar.db");
    EXPECT_TRUE(chat.corpus_path.isEmpty());
    EXPECT_TRUE(chat.corpusPaths().isEmpty());
    EXPECT_TRUE(chat.save_datatables("/tmp/x.zip").ok());

    File file(nullptr);
    EXPECT_FALSE(file.hasDataTables());

    Cluster cluster(nullptr);
    // Even an empty table gives a result: a .txt whose text is empty. The cluster's data-table
    // export, by contrast, reports failure.
    const auto saved = cluster.save_contents();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->extension, ".txt");
    EXPECT_TRUE(saved->text.isEmpty()) << "an empty table gives an empty text";
    EXPECT_FALSE(cluster.save_datatables("/tmp/x.zip").ok()) << "no export yet, and it says so";

    Ngram ngram(nullptr);
    // Before any run there is no n-gram size.
    EXPECT_FALSE(ngram.current_ngram_size.has_value());
}

TEST(ToolContractTest, RunningStateFollowsTheThreads)
{
    Kwic kwic(nullptr);
    EXPECT_FALSE(kwic.isSearchRunning());
    EXPECT_FALSE(kwic.isAiRunning());

    QThread thread;
    // The search counts as running only while objThread runs: a thread that is set but not yet
    // started does not count.
    kwic.objThread = &thread;
    EXPECT_FALSE(kwic.isSearchRunning());
    thread.start();
    EXPECT_TRUE(kwic.isSearchRunning());
    thread.quit();
    // wait() blocks until the thread has finished, so the check below sees it stopped; after
    // quit() alone the thread could still be running.
    thread.wait();
    EXPECT_FALSE(kwic.isSearchRunning());
}

} // namespace
} // namespace lexmera
