// WidgetScratchPad: the "Scratchpad" page of the Wordcloud's appearance tool
// box: free text that a cloud can be drawn from, and an "AI Prompt" line
// whose Return asks the tab to have an AI model write that text. The three
// controls are bound to the Wordcloud Controllers. Interface thread only.
#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace lexmera {

class SettingsIO;

class WidgetScratchPad : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetScratchPad(QWidget *parent = nullptr);

    // The prompt line is enabled exactly when "AI Prompt" is ticked.
    void toggleAIPrompt();

    QCheckBox *checkBoxAISearch;
    QLineEdit *lineEditAIPrompt;
    QPlainTextEdit *textEditScratchPad;
    SettingsIO *settingsIO;

signals:
    // Return was pressed in the prompt line.
    void signalStartAI();
    void valueChanged(QWidget *control);
};

} // namespace lexmera
