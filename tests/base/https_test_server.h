// Test helper: an HTTPS server on 127.0.0.1 (port 0) with a self-signed
// certificate made by the `openssl` command, answering scripted replies per
// path and recording the requests. A held reply keeps its body back, the
// connection kept busy, until the test lets it go. Runs in the test's thread:
// the test spins the event loop (QSignalSpy::wait, QTest::qWaitFor) while a
// client works.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QSharedPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace lexmera {

class HttpsTestServer : public QTcpServer
{
public:
    struct Reply
    {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray body;
        QByteArray location{}; // sent as the Location header when not empty
        // The body (JSON) waits for releaseHeld(); meanwhile a space comes
        // every 200 ms, so that no client gives up for want of data.
        bool held = false;
    };

    // Makes the certificate and listens; false (with a gtest failure) when
    // either fails.
    bool start()
    {
        if (!m_dir.isValid())
            return false;
        const QString cert = m_dir.filePath("cert.pem");
        const QString key = m_dir.filePath("key.pem");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                                  "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                  "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            ADD_FAILURE() << "openssl failed: " << openssl.readAllStandardError().toStdString();
            return false;
        }
        m_caFile = cert;
        QFile certFile(cert), keyFile(key);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return false;
        m_certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
        m_key = QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
        if (!listen(QHostAddress::LocalHost, 0)) {
            ADD_FAILURE() << "listen failed";
            return false;
        }
        return true;
    }

    QString caFile() const { return m_caFile; }
    QString url(const QString &path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }
    void setReply(const QByteArray &path, Reply reply) { m_replies.insert(path, reply); }
    // Sends the bodies of the held replies and ends their connections.
    void releaseHeld()
    {
        for (const Held &held : m_held) {
            if (!held.socket)
                continue;
            delete held.beat;
            held.socket->write(chunk(held.body) + chunk(QByteArray()));
            held.socket->disconnectFromHost();
        }
        m_held.clear();
    }

    QList<QByteArray> requestedPaths;
    QList<QByteArray> userAgents;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        auto request = QSharedPointer<QByteArray>::create();
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            if (!request->contains("\r\n\r\n"))
                return;
            const QList<QByteArray> lines = request->split('\n');
            const QByteArray path = lines.value(0).split(' ').value(1);
            requestedPaths << path;
            for (const QByteArray &line : lines) {
                if (line.toLower().startsWith("user-agent:"))
                    userAgents << line.mid(11).trimmed();
            }
            const Reply reply = m_replies.value(path, Reply{404, "Not Found", "missing"});
            if (reply.held) {
                hold(socket, reply);
                return;
            }
            socket->write(
                "HTTP/1.1 " + QByteArray::number(reply.status) + " " + reply.reason +
                "\r\nContent-Type: application/json\r\nContent-Length: " +
                QByteArray::number(reply.body.size()) +
                (reply.location.isEmpty() ? QByteArray() : "\r\nLocation: " + reply.location) +
                "\r\nConnection: close\r\n\r\n" + reply.body);
            socket->disconnectFromHost();
        });
        socket->startServerEncryption();
    }

private:
    // One chunk of a chunked body.
    static QByteArray chunk(const QByteArray &data)
    {
        return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
    }
    void hold(QSslSocket *socket, const Reply &reply)
    {
        socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " " + reply.reason +
                      "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked"
                      "\r\nConnection: close\r\n\r\n");
        auto *beat = new QTimer(socket);
        connect(beat, &QTimer::timeout, socket, [socket] { socket->write(chunk(" ")); });
        beat->start(200);
        m_held.append({socket, beat, reply.body});
    }

    QTemporaryDir m_dir;
    QString m_caFile;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QHash<QByteArray, Reply> m_replies;
    struct Held
    {
        QPointer<QSslSocket> socket;
        QPointer<QTimer> beat;
        QByteArray body;
    };
    QList<Held> m_held;
};

} // namespace lexmera
