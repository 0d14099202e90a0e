// "AI Search" in the KWIC tab of the real main window: with a local LM Studio
// as the current service, the typed request goes to the service, its answer
// on two lines becomes one term list in the search box, AI Search is
// switched off and the concordance of that list is shown.
#include "../ai/fake_lm_studio.h"
#include "../tools/kwic/ui/kwic_ui_corpora.h"
#include "tab_window_kit.h"
#include "test_base_names.h"

#include "app/main_window.h"
#include "base/global.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/kwic/ui/kwic_viewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace lexmera;

TEST(KwicAiSearchEndToEnd, TheServicesAnswerBecomesTheSearchedTermList)
{
    Global::resetToDefaults();
    kwic_settings::module().resetToDefaults();
    lexmera::testing::FakeHttpServer server;
    ASSERT_TRUE(lexmera::testing::serveLmStudio(server, "large\\nhuge"));

    QTemporaryDir dir;
    kwic_ui_test::CorpusTexts content;
    content.texts = {{"sizes.txt", "a large house and a huge tree and a small cat .\n"
                                   "the huge dog saw a large bird .\n"}};
    const QString corpus = kwic_ui_test::buildCorpus(dir.filePath("corpora"), "sizes", content);

    std::unique_ptr<MainWindow> opened(openMainWindow(dir, corpus));
    ASSERT_NE(opened, nullptr);
    MainWindow &window = *opened;
    auto *kwic = showToolTab<Kwic>(window, "KWIC");
    ASSERT_NE(kwic, nullptr);
    kwic::Controller *bar = kwic->kwicController();

    bar->checkBoxAISearch->click();
    ASSERT_TRUE(bar->checkBoxAISearch->isChecked());
    QTest::keyClicks(bar->comboBoxSearchTerm, "words meaning big");
    bar->pushButtonStart->click();

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return bar->comboBoxSearchTerm->currentText() == "large | huge"; }, 20000))
        << bar->comboBoxSearchTerm->currentText().toStdString();
    ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic));
    EXPECT_FALSE(bar->checkBoxAISearch->isChecked());
    EXPECT_EQ(kwic->kwicViewer()->labelTotalHits->text(), QString("4"));
    saveTestShot(window, "kwic_ai_search");

    // The request carried the user's words to the chat endpoint.
    bool asked = false;
    for (const auto &request : server.requests())
        asked = asked || (request.path == "/v1/chat/completions" &&
                          request.body.find("words meaning big") != std::string::npos);
    EXPECT_TRUE(asked);

    kwic_settings::module().resetToDefaults();
    Global::resetToDefaults();
}
