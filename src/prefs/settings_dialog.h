// The shape shared by the global and the tool settings dialogs: a bold
// "Category" label over the category list on the left, the page stack on the
// right, a draggable splitter between them, and the remembered row of the
// category shown last (a field of Global.General). Choosing a category shows
// its page. GlobalSettings and ToolSettings differ in their pages, their
// order of construction and whether a page is refilled when shown.
// Interface thread only.
#pragma once

#include "widgets/settings_page.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QSize>

#include <functional>

class QListWidget;
class QStackedWidget;

namespace lexmera {

class WebGripSplitter;

class SettingsDialog : public QDialog, public SettingsPageHost
{
    Q_OBJECT
public:
    // Makes the page of one category with the dialog as its parent.
    using PageFactory = std::function<SettingsPage *(QWidget *dialog)>;
    using PageList = QList<QPair<QString, PageFactory>>;

    // (category label, page), in list order.
    QList<QPair<QString, SettingsPage *>> settings;
    // The remembered row read when the dialog was built.
    int currentSettingIndex = 0;

    QListWidget *listWidget = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    WebGripSplitter *splitter = nullptr;

    // Fills the category list and the page stack from `settings` and
    // selects the remembered row (a row outside the list counts as 0).
    void addSettings();
    // Shows the page of ROW (ignored outside the list), refills it in the
    // tool dialog, gives its Apply button the focus and remembers the row.
    void switchSetting(int row);
    void close_dialog() override;

    // The page under a category label; nullptr when there is none.
    SettingsPage *page(const QString &label) const;

signals:
    void updateSettings(const QString &key);
    void signalCloseDialog(const QSize &size);

protected:
    // title: the window title; indexField: the Global.General field of the
    // remembered row; refillOnShow: setupInterface whenever a page is shown.
    SettingsDialog(const QString &title, const QString &indexField, bool refillOnShow,
                   QWidget *parent);
    // The remembered row, a row outside `settings` counting as 0.
    int rememberedRow() const;
    // Context help off, maximise on, then the final size.
    void finishWindow();

private:
    QString m_indexField;
    bool m_refillOnShow;
};

} // namespace lexmera
