// Test helper: small input files written on the spot, for tests that read
// files from a temporary folder.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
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

} // namespace lexmera
