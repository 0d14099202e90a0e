// Test helper: small input files written on the spot, for tests that read
// files from a temporary folder, a file's bytes read back, the hidden
// (temporary) files a run left below a folder, and everything below one.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace lexmera {

// Writes CONTENT to PATH (replacing the file, making missing parent folders)
// and returns PATH; a file that cannot be written fails the test.
inline QString writeTestFile(const QString &path, const QByteArray &content = QByteArray())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(f.write(content), content.size()) << path.toStdString();
    return path;
}

// The bytes of the file at PATH; empty when it cannot be read.
inline QByteArray readTestFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every hidden file below FOLDER (a temporary file left behind), by path.
inline QStringList hiddenFilesBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().startsWith('.'))
            found << it.filePath();
    }
    return found;
}

// Every entry below FOLDER (files and folders, hidden ones included), by
// path relative to FOLDER, sorted.
inline QStringList everythingBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

} // namespace lexmera
