// The token definition dialog: first states from `Tokens`, the pattern made
// on every edit, "Reset", "Test", and the headword list preview.
#include "manager/ui/token_settings.h"

#include "../../test_files.h"
#include "base/global.h"
#include "corpus/tokens/tokens.h"
#include "manager/ui/headword_preview_dialog.h"
#include "user_answers.h"
#include "widgets/table_widget_copy_contents.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace lexmera;

namespace {

class TokenSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { Tokens::settings().resetToDefaults(); }
    void TearDown() override { Tokens::settings().resetToDefaults(); }

    QString pattern() const { return Tokens::settings().toString("tokenDefinition"); }

    QStringList results(const TokenSettings &dialog) const
    {
        QStringList out;
        for (int i = 0; i < dialog.ui.listWidgetTestingResults->count(); ++i)
            out << dialog.ui.listWidgetTestingResults->item(i)->text();
        return out;
    }
};

} // namespace

TEST_F(TokenSettingsTest, FirstStatesComeFromTheRecord)
{
    TokenSettings dialog;
    const auto &ui = dialog.ui;
    EXPECT_EQ(dialog.windowTitle(), "Token Definition Settings");
    EXPECT_TRUE(ui.radioButtonTypeCharacterClasses->isChecked());
    EXPECT_EQ(ui.stackedWidget->currentIndex(), 0);
    EXPECT_TRUE(ui.groupBoxLetters->isChecked());
    for (QCheckBox *box :
         {ui.checkBoxLUpper, ui.checkBoxLLower, ui.checkBoxLMod, ui.checkBoxLOther})
        EXPECT_TRUE(box->isChecked());
    for (QGroupBox *off :
         {ui.groupBoxNumbers, ui.groupBoxReplaceNumbers, ui.groupBoxUnicodePunc,
          ui.groupBoxCustomPunc, ui.groupBoxMarks, ui.groupBoxSymbols, ui.groupBoxUserAppendChar,
          ui.groupBoxIgnoreHeader, ui.groupBoxIgnoreFooter, ui.groupBoxIgnoreNonEmbedTags,
          ui.groupBoxIgnoreEmbedTags})
        EXPECT_FALSE(off->isChecked()) << off->objectName().toStdString();
    EXPECT_TRUE(ui.radioButtonNumEachDigit->isChecked());
    EXPECT_EQ(ui.comboBoxNumRepChar->currentText(), "0");
    EXPECT_EQ(ui.comboBoxNumRepChar->count(), 10);
    EXPECT_EQ(ui.lineEditHeaderStartTag->text(), "<teiHeader>");
    EXPECT_EQ(ui.lineEditEmbedTag->text(), "_");
    EXPECT_EQ(ui.plainTextEditTestingArea->toPlainText(), Tokens().plainTextEditTestingArea);
    EXPECT_EQ(ui.plainTextEditRegex->toPlainText(), "[a-zA-Z]+");
    EXPECT_FALSE(ui.groupBoxReplaceNumbers->isEnabled()) << "only while Numbers is on";
    EXPECT_EQ(ui.buttonBox->buttons().size(), 1);

    ui.groupBoxLetters->setChecked(false);
    EXPECT_FALSE(ui.checkBoxLUpper->isEnabled());
    EXPECT_TRUE(ui.checkBoxLUpper->isChecked());
    // Sibling radio buttons in another group do not take the definition type's choice.
    ui.groupBoxNumbers->setChecked(true);
    ui.groupBoxReplaceNumbers->setChecked(true);
    ui.radioButtonNumAllDigits->click();
    EXPECT_TRUE(ui.radioButtonNumAllDigits->isChecked());
    EXPECT_FALSE(ui.radioButtonNumEachDigit->isChecked());
    EXPECT_TRUE(ui.radioButtonTypeCharacterClasses->isChecked());
    EXPECT_TRUE(ui.groupBoxReplaceNumbers->isEnabled());
}

TEST_F(TokenSettingsTest, PatternFollowsEveryEdit)
{
    struct Case
    {
        const char *name;
        std::function<void(Ui_TokenSettingsForm &)> edit;
        QString expected;
        int page;
    };
    const Case cases[] = {
        {"defaults", [](Ui_TokenSettingsForm &) {}, "[\\p{L}]+", 0},
        {"user-defined characters as typed",
         [](Ui_TokenSettingsForm &ui) {
             QTest::mouseClick(ui.radioButtonTypeUserDefined, Qt::LeftButton);
             ui.plainTextEditUserDefChars->setPlainText("abc");
         },
         "[abc]+", 1},
        {"user-defined regex unchanged",
         [](Ui_TokenSettingsForm &ui) {
             QTest::mouseClick(ui.radioButtonTypeRegex, Qt::LeftButton);
             ui.plainTextEditRegex->setPlainText("\\w+(?:'\\w+)?");
         },
         "\\w+(?:'\\w+)?", 2},
        {"letters and numbers",
         [](Ui_TokenSettingsForm &ui) {
             // What a click on the group's check box does.
             ui.groupBoxNumbers->setChecked(true);
             emit ui.groupBoxNumbers->clicked(true);
         },
         "[\\p{L}\\p{N}]+", 0},
        {"upper case only",
         [](Ui_TokenSettingsForm &ui) {
             ui.checkBoxLLower->setChecked(false);
             ui.checkBoxLMod->setChecked(false);
             ui.checkBoxLOther->setChecked(false);
         },
         "[\\p{Lu}]+", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Tokens::settings().resetToDefaults();
        TokenSettings dialog;
        c.edit(dialog.ui);
        EXPECT_EQ(pattern(), c.expected) << "before Apply";
        EXPECT_EQ(dialog.convertToTokenDefinition(), c.expected);
        EXPECT_EQ(dialog.ui.stackedWidget->currentIndex(), c.page);
    }
}

TEST_F(TokenSettingsTest, ResetReturnsToTheStartValues)
{
    TokenSettings dialog;
    QTest::mouseClick(dialog.ui.radioButtonTypeRegex, Qt::LeftButton);
    dialog.ui.plainTextEditRegex->setPlainText("[x]+");
    dialog.ui.checkBoxLMod->setChecked(false);
    dialog.ui.lineEditEmbedTag->setText("#");
    ASSERT_EQ(pattern(), "[x]+");

    QTest::mouseClick(dialog.ui.pushButtonReset, Qt::LeftButton);
    EXPECT_EQ(Tokens::global().tokenDefinition, "[\\p{L}]+");
    EXPECT_TRUE(Tokens::global().radioButtonTypeCharacterClasses);
    EXPECT_EQ(Tokens::global().plainTextEditRegex, "[a-zA-Z]+");
    EXPECT_EQ(Tokens::global().lineEditEmbedTag, "_");
    EXPECT_TRUE(dialog.ui.radioButtonTypeCharacterClasses->isChecked());
    EXPECT_TRUE(dialog.ui.checkBoxLMod->isChecked());
    EXPECT_EQ(dialog.ui.plainTextEditRegex->toPlainText(), "[a-zA-Z]+");
    EXPECT_EQ(dialog.ui.stackedWidget->currentIndex(), 0);
}

TEST_F(TokenSettingsTest, TestListsTokensByCountOrWarns)
{
    TokenSettings dialog;
    dialog.ui.plainTextEditTestingArea->setPlainText("the cat and the dog");
    {
        UserAnswers answerer;
        QTest::mouseClick(dialog.ui.pushButtonTest, Qt::LeftButton);
        EXPECT_TRUE(answerer.seen.isEmpty());
    }
    EXPECT_EQ(results(dialog), QStringList({"the\t2", "and\t1", "cat\t1", "dog\t1"}));

    // Filters run before the pattern: embedded tags go.
    dialog.ui.groupBoxIgnoreEmbedTags->setChecked(true);
    Tokens::settings().set("groupBoxIgnoreEmbedTags", true);
    dialog.ui.plainTextEditTestingArea->setPlainText("dogs_NN run_VB");
    QTest::mouseClick(dialog.ui.pushButtonTest, Qt::LeftButton);
    EXPECT_EQ(results(dialog), QStringList({"dogs\t1", "run\t1"}));

    QTest::mouseClick(dialog.ui.radioButtonTypeRegex, Qt::LeftButton);
    dialog.ui.plainTextEditRegex->setPlainText("[abc");
    EXPECT_EQ(pattern(), "[abc") << "the pattern is stored even though it does not compile";
    UserAnswers answerer;
    QTest::mouseClick(dialog.ui.pushButtonTest, Qt::LeftButton);
    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_TRUE(answerer.seen[0].startsWith("Warning: The token definition could not be "
                                            "processed. Please check the settings.\n\nDetails: "))
        << answerer.seen[0].toStdString();
    EXPECT_EQ(dialog.ui.listWidgetTestingResults->count(), 0);
}

TEST(HeadwordPreview, ColumnsAndUnreadableLists)
{
    QTemporaryDir dir;
    const QString list = writeTestFile(dir.filePath("heads.txt"),
                                       "\xEF\xBB\xBFwent\tVBD\tgo\textra\nran\t->\trun\nsolo\n");
    HeadwordPreviewDialog dialog(nullptr, list);
    EXPECT_EQ(dialog.windowTitle(), "Headword/Lemma/Grouping List Preview");
    EXPECT_TRUE(dialog.loadError().isEmpty());
    TableWidgetCopyContents *table = dialog.table();
    EXPECT_EQ(table->getHeaders(), QStringList({"Word", "POS", "Lemma"}));
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 0)->text(), "went") << "the byte-order mark is skipped";
    EXPECT_EQ(table->item(0, 2)->text(), "go");
    EXPECT_EQ(table->item(1, 1)->text(), "->");
    EXPECT_EQ(table->item(2, 1)->text(), "");
    EXPECT_TRUE(table->isSortingEnabled());

    EXPECT_EQ(HeadwordPreviewDialog(nullptr, QString()).table()->rowCount(), 0);

    const QString broken = writeTestFile(dir.filePath("broken.txt"), "caf\xE9\tNN\n");
    UserAnswers answerer;
    HeadwordPreviewDialog::preview(nullptr, broken);
    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_TRUE(answerer.seen[0].startsWith("Warning: The headword list could not be read."));
    HeadwordPreviewDialog::preview(nullptr, dir.filePath("missing.txt"));
    EXPECT_EQ(answerer.seen.size(), 2);
    HeadwordPreviewDialog::preview(nullptr, QString());
    EXPECT_EQ(answerer.seen.size(), 2) << "an empty path opens nothing";
}
