#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

// A certificate authority made at test time with Debian's openssl command,
// in a directory the test owns (a QTemporaryDir), and server certificates
// for the loopback service signed by it. Nothing here is ever committed or
// reused between runs.
class TestCa {
public:
    struct Leaf {
        QSslCertificate certificate;
        QSslKey key;
        QString certificate_path;
        QString key_path;
        bool ok() const { return !certificate.isNull() && !key.isNull(); }
    };

    // Creates the CA key and self-signed certificate in `dir`.
    explicit TestCa(const QString &dir, const QString &common_name = QStringLiteral("Tovi Test CA"));

    bool ok() const { return !certificate_.isNull(); }
    QString error() const { return error_; }
    QSslCertificate certificate() const { return certificate_; }
    // A PEM file of the CA certificate, usable as a pinned CA path.
    QString certificate_path() const { return dir_ + QLatin1Char('/') + name_ + QStringLiteral(".crt"); }

    // A server certificate for 127.0.0.1 and localhost signed by this CA.
    Leaf issue_leaf(const QString &name = QStringLiteral("leaf"));

private:
    bool write_config(const QString &path, const QByteArray &text);
    bool run_openssl(const QStringList &arguments);
    QString file(const QString &leaf_name) const { return dir_ + QLatin1Char('/') + leaf_name; }

    QString dir_;
    QString name_;
    QSslCertificate certificate_;
    QString error_;
    int serial_ = 0;
};
