// Control binding: each control kind both ways, one binding however often a
// page binds, filling without echo, missing fields, the snapshot and the
// warnings that reach the status log.
#include "widgets/settings_io.h"

#include "widgets/term_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// A page that owns the controls and, like the main window, keeps a status log.
class Page : public QWidget
{
    Q_OBJECT
public:
    Page()
    {
        auto *layout = new QVBoxLayout(this);
        auto add = [&](QWidget *w, const char *name) {
            w->setObjectName(QString::fromLatin1(name));
            layout->addWidget(w);
            return w;
        };
        progress = static_cast<QProgressBar *>(add(new QProgressBar, "progressBarLevel"));
        radioA = static_cast<QRadioButton *>(add(new QRadioButton("A"), "radioButtonA"));
        radioB = static_cast<QRadioButton *>(add(new QRadioButton("B"), "radioButtonB"));
        group = static_cast<QGroupBox *>(add(new QGroupBox("G"), "groupBoxApply"));
        group->setCheckable(true);
        plainGroup = static_cast<QGroupBox *>(add(new QGroupBox("plain"), "groupBoxPlain"));
        check = static_cast<QCheckBox *>(add(new QCheckBox("c"), "checkBoxCase"));
        spin = static_cast<QSpinBox *>(add(new QSpinBox, "spinBoxSize"));
        spin->setRange(0, 1000);
        dspin = static_cast<QDoubleSpinBox *>(add(new QDoubleSpinBox, "doubleSpinBoxRatio"));
        combo = static_cast<QComboBox *>(add(new QComboBox, "comboBoxSearchTerm"));
        combo->setEditable(true);
        fixedCombo = static_cast<QComboBox *>(add(new QComboBox, "comboBoxFontSize"));
        fixedCombo->addItems({"10", "11", "12"});
        line = static_cast<QLineEdit *>(add(new QLineEdit, "lineEditName"));
        layout->addWidget(new QLineEdit); // unnamed: never bound
        terms = static_cast<ListWidgetDragDropTerms *>(
            add(new ListWidgetDragDropTerms, "listWidgetSearchTerms"));
        plain = static_cast<QPlainTextEdit *>(add(new QPlainTextEdit, "plainTextEditNotes"));
        rich = static_cast<QTextEdit *>(add(new QTextEdit, "textEditFontExample"));
    }

    QProgressBar *progress;
    QRadioButton *radioA, *radioB;
    QGroupBox *group, *plainGroup;
    QCheckBox *check;
    QSpinBox *spin;
    QDoubleSpinBox *dspin;
    QComboBox *combo, *fixedCombo;
    QLineEdit *line;
    ListWidgetDragDropTerms *terms;
    QPlainTextEdit *plain;
    QTextEdit *rich;
    QStringList log;

signals:
    void valueChanged(QWidget *control);

public slots:
    void updateStatusMessage(const QString &text) { log << text; }
};

SettingsClass makeSettings()
{
    SettingsClass s("Page");
    s.declare("progressBarLevel", FieldType::Integer, 0)
        .declare("radioButtonA", FieldType::Boolean, true)
        .declare("radioButtonB", FieldType::Boolean, false)
        .declare("groupBoxApply", FieldType::Boolean, false)
        .declare("checkBoxCase", FieldType::Boolean, false)
        .declare("spinBoxSize", FieldType::Integer, 5)
        .declare("doubleSpinBoxRatio", FieldType::Real, 0.5)
        .declare("comboBoxSearchTerm", FieldType::Text, "")
        .declare("comboBoxFontSize", FieldType::Integer, 11)
        .declare("lineEditName", FieldType::Text, "")
        .declare("listWidgetSearchTerms", FieldType::TextList, QStringList())
        .declare("plainTextEditNotes", FieldType::Text, "")
        .declare("textEditFontExample", FieldType::Text, "");
    return s;
}

} // namespace

TEST(SettingsIO, EachKindWritesItsFieldThenAnnouncesOnce)
{
    Page page;
    SettingsClass s = makeSettings();
    // Binding the same page three times leaves one binding per control.
    SettingsIO(&page, &s);
    SettingsIO(&page, &s);
    SettingsIO io(&page, &s);
    ASSERT_TRUE(io.setValues().ok()) << io.setValues().error().message.toStdString();

    QSignalSpy spy(&page, &Page::valueChanged);
    // Each handler must already see the new value.
    QVariantList seen;
    QObject::connect(&page, &Page::valueChanged,
                     [&](QWidget *w) { seen << s.get(w->objectName()); });
    struct Step
    {
        std::function<void()> change;
        QWidget *control;
        QString field;
        QVariant expected;
    };
    const std::vector<Step> steps = {
        {[&] { page.progress->setValue(40); }, page.progress, "progressBarLevel", 40},
        {[&] { page.check->setChecked(true); }, page.check, "checkBoxCase", true},
        {[&] { page.spin->setValue(12); }, page.spin, "spinBoxSize", 12},
        {[&] { page.dspin->setValue(0.25); }, page.dspin, "doubleSpinBoxRatio", 0.25},
        {[&] { page.fixedCombo->setCurrentText("12"); }, page.fixedCombo, "comboBoxFontSize", "12"},
        {[&] { page.line->setText("abc"); }, page.line, "lineEditName", "abc"},
        {[&] { page.plain->setPlainText("notes"); }, page.plain, "plainTextEditNotes", "notes"},
        {[&] { page.rich->setHtml("<b>bold</b> text"); }, page.rich, "textEditFontExample",
         "bold text"},
        {[&] {
             page.terms->addTerms({"b", "a"});
         },
         page.terms, "listWidgetSearchTerms", QStringList{"a", "b"}},
        // What a user's click on the title check does.
        {[&] {
             page.group->setChecked(true);
             emit page.group->clicked(true);
         },
         page.group, "groupBoxApply", true},
    };
    for (const Step &step : steps) {
        spy.clear();
        seen.clear();
        step.change();
        ASSERT_EQ(spy.count(), 1) << step.field.toStdString();
        EXPECT_EQ(spy.at(0).at(0).value<QWidget *>(), step.control);
        EXPECT_EQ(s.get(step.field), step.expected) << step.field.toStdString();
        EXPECT_EQ(seen.value(0), step.expected) << step.field.toStdString();
    }

    // A group box checked from code (not a click) writes nothing.
    spy.clear();
    page.group->setChecked(false);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(s.get("groupBoxApply"), true);

    // Typing into the editable search box: one announcement per keystroke.
    spy.clear();
    page.combo->setFocus();
    QTest::keyClicks(page.combo, "cat");
    EXPECT_EQ(s.get("comboBoxSearchTerm"), "cat");
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(2).at(0).value<QWidget *>(), page.combo);
}

TEST(SettingsIO, FillsWithoutEcho)
{
    Page page;
    SettingsClass s = makeSettings();
    SettingsIO io(&page, &s);
    ASSERT_TRUE(io.setValues().ok());
    ASSERT_TRUE(page.radioA->isChecked());
    s.set("checkBoxCase", true);
    s.set("spinBoxSize", 42);
    s.set("comboBoxFontSize", 12);
    s.set("comboBoxSearchTerm", "dog");
    s.set("listWidgetSearchTerms", QStringList{"x10", "x9"});
    s.set("textEditFontExample", "The cat sat on the mat.");
    s.set("groupBoxApply", true);
    s.set("radioButtonA", false);
    s.set("radioButtonB", true);

    QSignalSpy spy(&page, &Page::valueChanged);
    ASSERT_TRUE(io.setValues().ok());
    EXPECT_TRUE(page.check->isChecked());
    EXPECT_EQ(page.spin->value(), 42);
    EXPECT_EQ(page.fixedCombo->currentText(), "12"); // the integer shown as text
    EXPECT_EQ(page.combo->currentText(), "dog");
    EXPECT_EQ(page.terms->getTerms(), (QStringList{"x9", "x10"}));
    EXPECT_EQ(page.rich->toPlainText(), "The cat sat on the mat.");
    EXPECT_TRUE(page.group->isChecked());
    EXPECT_TRUE(page.radioB->isChecked());
    EXPECT_FALSE(page.radioA->isChecked());
    // Only the radio partner that Qt unchecks itself is written back (with the
    // value it is about to be filled with anyway).
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<QWidget *>(), page.radioA);
    EXPECT_EQ(s.get("radioButtonA"), false);
    EXPECT_EQ(s.get("spinBoxSize"), 42);

    // A text the fixed combo box does not offer leaves it; the field keeps it.
    s.set("comboBoxFontSize", "20");
    ASSERT_TRUE(io.setValues().ok());
    EXPECT_EQ(page.fixedCombo->currentText(), "12");
    EXPECT_EQ(s.get("comboBoxFontSize"), "20");

    // Values a check box or a spin box cannot take are warned; the controls keep their state.
    s.set("checkBoxCase", "maybe");
    s.set("spinBoxSize", QStringList{"x"});
    page.log.clear();
    ASSERT_TRUE(io.setValues().ok());
    EXPECT_TRUE(page.check->isChecked());
    EXPECT_EQ(page.spin->value(), 42);
    ASSERT_EQ(page.log.size(), 2);
    EXPECT_TRUE(page.log[0].startsWith("WARNING: SettingsIO failed to apply QCheckBox "
                                       "'checkBoxCase': "));
    EXPECT_TRUE(page.log[1].startsWith("WARNING: SettingsIO failed to apply QSpinBox "
                                       "'spinBoxSize': "));
}

TEST(SettingsIO, MissingFieldsAreReportedOnceSorted)
{
    Page page;
    SettingsClass s = makeSettings();
    SettingsClass partial("Partial");
    partial.declare("spinBoxSize", FieldType::Integer, 7);
    for (const QString &f : s.fieldNames()) {
        if (f != "spinBoxSize" && f != "checkBoxCase" && f != "comboBoxSearchTerm" &&
            f != "listWidgetSearchTerms")
            partial.declare(f, s.type(f), s.defaultValue(f));
    }
    // A second check box without a field, and controls in a dialog of the
    // page, which are out of scope.
    auto *extra = new QCheckBox(&page);
    extra->setObjectName("checkBoxAnother");
    auto *dialog = new QDialog(&page);
    auto *inDialog = new QCheckBox(dialog);
    inDialog->setObjectName("checkBoxInDialog");

    SettingsIO io(&page, &partial);
    io.setMissingSettingsAreErrors(true);
    const Status st = io.setValues();
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message, "SettingsIO missing settings attributes:\n"
                                  "- ListWidgetDragDropTerms.listWidgetSearchTerms (settings: "
                                  "Partial)\n"
                                  "- QCheckBox.checkBoxAnother (settings: Partial)\n"
                                  "- QCheckBox.checkBoxCase (settings: Partial)\n"
                                  "- QComboBox.comboBoxSearchTerm (settings: Partial)");
    EXPECT_EQ(page.spin->value(), 7); // the others were filled before the failure

    // Outside a development run the message goes to the status log.
    io.setMissingSettingsAreErrors(false);
    page.log.clear();
    ASSERT_TRUE(io.setValues().ok());
    ASSERT_EQ(page.log.size(), 1);
    EXPECT_TRUE(page.log[0].startsWith("WARNING: SettingsIO missing settings attributes:\n"));

    // A dialog window without a status log drops it, and does not reach the
    // log of the window behind it.
    auto *dialogCheck = new QCheckBox(dialog);
    dialogCheck->setObjectName("checkBoxNoField");
    SettingsIO dialogIo(dialog, &partial);
    dialogIo.setMissingSettingsAreErrors(false);
    page.log.clear();
    EXPECT_TRUE(dialogIo.setValues().ok());
    EXPECT_TRUE(page.log.isEmpty());

    // A control without a field still writes one once the user changes it.
    QSignalSpy spy(&page, &Page::valueChanged);
    page.check->setChecked(!page.check->isChecked());
    EXPECT_TRUE(partial.has("checkBoxCase"));
    EXPECT_EQ(spy.count(), 1);
}

TEST(SettingsIO, ResetGoesBackToTheSnapshot)
{
    SettingsClass s("Filters");
    s.declare("stopListWords", FieldType::TextSet, QVariant::fromValue(QSet<QString>{"a"}))
        .declare("spinBoxNormFreq", FieldType::Integer, 1000000);
    s.set("spinBoxNormFreq", 1000);
    SettingsSnapshot backup;
    backup.append({"stale", 1});
    backupSettings(s, backup);
    ASSERT_EQ(backup.size(), 2);

    s.set("stopListWords", QStringList{"a", "b", "c"});
    s.set("spinBoxNormFreq", 5);
    s.addField("added", 3);
    restoreSettings(s, backup);
    EXPECT_EQ(s.toStringSet("stopListWords"), (QSet<QString>{"a"}));
    EXPECT_EQ(s.get("spinBoxNormFreq"), 1000); // the snapshot, not the default
    EXPECT_EQ(s.get("added"), 3);

    restoreSettings(s, SettingsSnapshot());
    EXPECT_EQ(s.get("spinBoxNormFreq"), 1000);
}

#include "settings_io_test.moc"
