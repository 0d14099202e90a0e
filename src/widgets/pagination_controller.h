// The page bar above the result tables (PaginationController): page size,
// previous and next page, and the "first to last of total hits" label. It
// holds no rows: the viewer gives it the first row and the total, and reads
// back the page size and the row range to show.
#pragma once

#include "base/settings_class.h"

#include <QPair>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace lexmera {

class SettingsIO;

class PaginationController : public QWidget
{
    Q_OBJECT
public:
    // Binds comboBoxPageSize to that field of `settings` (a tool's
    // Preferences, which must outlive the page bar), or to a record of its
    // own ("Controllers", comboBoxPageSize = "100 hits") when null.
    explicit PaginationController(SettingsClass *settings = nullptr, QWidget *parent = nullptr);
    ~PaginationController() override;

    // Puts the field's text into the page-size choice (silently; an unknown
    // text leaves the choice), resets the position to 0 of 0.
    void setupInterface();
    // Sets the position and rewrites the label and buttons; emits nothing.
    void set_pagination(int currentPageRow, int totalHits);
    int getCurrentPageRow() const { return m_currentPageRow; }
    int getNumberOfResults() const { return m_totalHits; }
    // -1 for "All hits", else the number in the entry.
    int getPageSizeAsInteger() const;
    // Zero-based start and exclusive end of the current page's rows.
    QPair<int, int> get_pagination_range() const;
    void showNextPage();
    void showPreviousPage();
    void togglePaginationDisable();

    QString hitsLabelText() const;
    SettingsClass *settings() const { return m_settings; }

    QComboBox *comboBoxPageSize;
    QPushButton *previousPageButton;
    QPushButton *nextPageButton;
    QLabel *hitsLabel;
    SettingsIO *settingsIO;

signals:
    void signalPageChanged();
    void valueChanged(QWidget *control);

private:
    void updateLabel();

    SettingsClass m_ownSettings;
    SettingsClass *m_settings;
    int m_currentPageRow = 0;
    int m_totalHits = 0;
};

} // namespace lexmera
