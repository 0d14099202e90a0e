// The ChatAI transcript (Viewer): three token labels above a read-only
// rich-text view that shows each exchange as a "You" header with the prompt
// and an "AI" header (application icon, model name) with the answer, whole or
// growing chunk by chunk. Each insertion lets the interface process pending
// events so that a streamed answer shows as it arrives.
// Interface thread only.
#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;
class QTextEdit;

namespace lexmera {
namespace chatai {

class Viewer : public QWidget
{
    Q_OBJECT
public:
    explicit Viewer(QWidget *parent = nullptr);

    QLabel *labelPromptTokens = nullptr;
    QLabel *labelCompletionTokens = nullptr;
    QLabel *labelTotalTokens = nullptr;
    QTextEdit *textEditChatUI = nullptr;

    // The three totals back to 0, and the labels with them.
    void setupInterface();
    // Empties the transcript, then setupInterface.
    void clear_view();
    // A full-width header: "AI" (green, with the icon and the model name)
    // for ROLE "agent", "You" (blue) for any other role.
    void show_header(const QString &role, const QString &model = QString());
    // MESSAGE as plain text at the end; unless STREAMING two empty
    // paragraphs follow.
    void show_response_body(const QString &message, bool streaming = false);
    // Adds to the totals and rewrites the labels.
    void update_token_counts(int64_t promptTokens = 0, int64_t completionTokens = 0);
    void add_space_after_response();
    // Where the transcript ends now, for remove_from.
    int end_position() const;
    // Removes everything from POSITION (an earlier end_position) to the end:
    // an AI header that no answer followed.
    void remove_from(int position);
    // Cursor to the end of the transcript, scrolled into view.
    void move_cursor();
    void showWarning(const QString &message);

    int64_t promptTotal() const { return m_promptTotal; }
    int64_t completionTotal() const { return m_completionTotal; }
    int64_t total() const { return m_total; }

private:
    void refreshLabels(int64_t promptTokens, int64_t completionTokens);

    int64_t m_promptTotal = 0;
    int64_t m_completionTotal = 0;
    int64_t m_total = 0;
};

} // namespace chatai
} // namespace lexmera
