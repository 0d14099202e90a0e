// File list and file-path field: merging and natural order, URL drops with
// extension checks, row moves by the internal drag type, copy and removal.
#include "widgets/file_list.h"
#include "widgets/file_path_line_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace lexmera;

namespace {

QMimeData *urlData(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return data;
}

// Enter then drop, as a real drag does (the application routes a drop to the
// widget that accepted the drag's entry). Takes ownership of `data`.
void drop(QWidget *target, QMimeData *data, const QPoint &pos = QPoint(5, 5))
{
    std::unique_ptr<QMimeData> owned(data);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent event(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void selectRows(ListViewDragDrop &list, const QList<int> &rows)
{
    list.selectionModel()->clearSelection();
    for (int r : rows)
        list.selectionModel()->select(list.model()->index(r, 0), QItemSelectionModel::Select);
}

} // namespace

TEST(FileList, AddMergesExactTextsAndSortsNaturally)
{
    ListViewDragDrop list;
    QSignalSpy changed(&list, &ListViewDragDrop::signalFileListChanged);
    list.addFiles({"/c/file10.txt", "/c/file2.txt", "C:\\c\\file1.txt"});
    list.addFiles({"/c/file2.txt", "C:/c/file1.txt"});
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(list.getFileNames(),
              (QStringList{"/c/file2.txt", "/c/file10.txt", "C:/c/file1.txt", "C:\\c\\file1.txt"}));
    EXPECT_EQ(list.getFileCount(), 4);

    // Display switches between names and full paths; the paths stay.
    const QModelIndex first = list.model()->index(0, 0);
    EXPECT_EQ(first.data().toString(), "file2.txt");
    list.setDisplayFullPath(true);
    EXPECT_EQ(first.data().toString(), "/c/file2.txt");
    EXPECT_EQ(first.data(Qt::UserRole).toString(), "/c/file2.txt");
}

TEST(FileList, UrlDropsTakeAllowedExtensionsOnly)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    ListViewDragDrop list;
    list.resize(300, 300);
    QSignalSpy changed(&list, &ListViewDragDrop::signalFileListChanged);
    drop(list.viewport(),
         urlData({dir + "/a.txt", dir + "/b.Txt", dir + "/c.TXT", dir + "/d.pdf", dir}));
    EXPECT_EQ(list.getFileNames(), (QStringList{dir + "/a.txt", dir + "/c.TXT"}));
    EXPECT_EQ(changed.count(), 1);
    // Nothing taken still reports a change.
    drop(list.viewport(), urlData({dir + "/x.doc"}));
    EXPECT_EQ(changed.count(), 2);

    list.setValidExtensions({".pdf", ".txt"});
    EXPECT_EQ(list.validExtensions(), (QStringList{".PDF", ".TXT", ".pdf", ".txt"}));
}

TEST(FileList, RowMovesAndForeignDrags)
{
    ListViewDragDrop list;
    list.resize(300, 400);
    list.addFiles({"A", "B", "C", "D", "E"});
    list.doItemsLayout();

    // Payload: unique ascending row numbers.
    std::unique_ptr<QMimeData> payload(list.fileModel()->mimeData(
        {list.model()->index(3, 0), list.model()->index(1, 0), list.model()->index(3, 0)}));
    EXPECT_EQ(payload->data(kFileRowsMimeType), QByteArray("1,3"));

    // B and D dropped onto E: before it.
    QSignalSpy changed(&list, &ListViewDragDrop::signalFileListChanged);
    const QPoint onE = list.visualRect(list.model()->index(4, 0)).center();
    list.dropInternalRows(payload.get(), onE);
    EXPECT_EQ(list.getFileNames(), (QStringList{"A", "C", "B", "D", "E"}));
    EXPECT_EQ(changed.count(), 1);

    // Below the rows: the end. Bad and repeated numbers are ignored.
    QMimeData odd;
    odd.setData(kFileRowsMimeType, "0,0,x,99");
    list.dropInternalRows(&odd, QPoint(5, 390));
    EXPECT_EQ(list.getFileNames(), (QStringList{"C", "B", "D", "E", "A"}));

    // A row drag that does not come from this list is refused.
    drop(list.viewport(), new QMimeData(), QPoint(5, 5));
    auto *foreign = new QMimeData;
    foreign->setData(kFileRowsMimeType, "4");
    drop(list.viewport(), foreign, onE);
    EXPECT_EQ(list.getFileNames(), (QStringList{"C", "B", "D", "E", "A"}));

    // A new file sorts the whole list again.
    list.addFiles({"F"});
    EXPECT_EQ(list.getFileNames(), (QStringList{"A", "B", "C", "D", "E", "F"}));
}

TEST(FileList, CopyAndRemoveSelection)
{
    ListViewDragDrop list;
    list.addFiles({"/p/0", "/p/1", "/p/2", "/p/3", "/p/4"});
    QApplication::clipboard()->setText("untouched");
    list.copyItems();
    EXPECT_EQ(QApplication::clipboard()->text(), "untouched");
    selectRows(list, {4, 2});
    EXPECT_EQ(list.getSelectedRows(), (QList<int>{4, 2}));
    list.copyItems();
    EXPECT_EQ(QApplication::clipboard()->text(), "/p/4\n/p/2");
    list.removeFiles();
    EXPECT_EQ(list.getFileNames(), (QStringList{"/p/0", "/p/1", "/p/3"}));
    list.selectionModel()->clearSelection();
    list.removeFiles();
    EXPECT_EQ(list.getFileCount(), 0);
}

TEST(FilePathField, DropsAndFullPath)
{
    LineEditFilePathDragDrop field;
    QSignalSpy warnings(&field, &LineEditFilePathDragDrop::signalWarning);
    drop(&field, urlData({"/data/words.pdf", "/data/list.txt"}));
    EXPECT_TRUE(field.get_full_path().isEmpty());
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings.at(0).at(0).toString(),
              "The file type is not valid.<br>Use one of the following: (.TXT, .txt)");

    drop(&field, urlData({"/data//sub/./list.TXT", "/data/other.pdf"}));
    EXPECT_EQ(field.text(), "list.TXT");
    EXPECT_EQ(field.get_full_path(), QDir::toNativeSeparators("/data/sub/list.TXT"));

    // The shown text alone (as the settings binding sets it) keeps the path.
    field.setText("shown.txt");
    EXPECT_EQ(field.get_full_path(), QDir::toNativeSeparators("/data/sub/list.TXT"));
    field.set_full_path("");
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_TRUE(field.get_full_path().isEmpty());
}

TEST(FileList, ThousandsOfFilesChangeInOneReset)
{
    ListViewDragDrop list;
    QStringList paths;
    for (int i = 5000; i > 0; --i)
        paths << QString("/corpus/file%1.txt").arg(i);
    QSignalSpy resets(list.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(list.model(), &QAbstractItemModel::rowsInserted);
    list.addFiles(paths);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(list.getFileNames().first(), "/corpus/file1.txt");
    EXPECT_EQ(list.getFileNames().last(), "/corpus/file5000.txt");
    selectRows(list, {0, 1, 2});
    list.removeFiles();
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(list.getFileCount(), 4997);
}
