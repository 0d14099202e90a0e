// Test helper: a real full disk without root rights. The test runs itself a
// second time (the same test program, filtered to the same test) inside a new
// user and mount namespace made by util-linux's `unshare -rm`; there the
// inner run mounts a tmpfs of a few KiB on a folder and drives the code
// against it, so writes end with the system's "no space left" error as on a
// full disk. Where namespaces are refused (some containers) the test is
// skipped. Linux only.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace lexmera {

inline constexpr char kFullDiskVariable[] = "LEXMERA_TEST_FULL_DISK_SKIP";

// True in the inner run.
inline bool insideFullDiskRun()
{
    return qEnvironmentVariableIsSet(kFullDiskVariable);
}

// Inner run: mounts a tmpfs of KIB KiB on FOLDER (made when missing). False
// when the namespace does not allow it; the outer run then skips the test.
inline bool mountSmallDisk(const QString &folder, int kib)
{
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(kib) + "k";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) ==
        0)
        return true;
    QFile marker(qEnvironmentVariable(kFullDiskVariable));
    if (marker.open(QIODevice::WriteOnly))
        marker.write(std::strerror(errno));
    return false;
}

// Inner run: takes every free byte of the small disk at FOLDER, so that the
// next write to a new file there ends with "no space left".
inline void fillSmallDisk(const QString &folder)
{
    QFile filler(folder + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    while (filler.write(block) > 0) {
    }
    while (filler.write("x", 1) > 0) {
    }
}

// Outer run: runs the current test again in a new user and mount namespace
// and fails with the inner run's output when that run fails.
inline void runInsideFullDiskNamespace()
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString marker = scratch.filePath("skipped");
    QProcess inner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kFullDiskVariable), marker);
    // The inner run's temporary folders go inside this one. The small disk is
    // mounted on a folder in one of them, which its QTemporaryDir cannot
    // remove while mounted; the mount ends with the namespace, and SCRATCH
    // then takes the folders with it.
    env.insert(QStringLiteral("TMPDIR"), scratch.path());
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start(
        QStringLiteral("unshare"),
        {QStringLiteral("-rm"), QCoreApplication::applicationFilePath(),
         QStringLiteral("--gtest_filter=%1.%2")
             .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
    if (!inner.waitForStarted(10000))
        GTEST_SKIP() << "unshare is not available";
    ASSERT_TRUE(inner.waitForFinished(120000)) << "the inner run did not end in 120 s";
    const QString output = QString::fromLocal8Bit(inner.readAll());
    if (QFile::exists(marker) || (inner.exitCode() != 0 && output.startsWith("unshare:")))
        GTEST_SKIP() << "no user and mount namespace here: " << output.toStdString();
    EXPECT_EQ(inner.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace lexmera
