/*
 * Runs the openssl command to make a short-lived certificate authority and the server certificates
 * it signs. The constructor writes a config, has openssl create a key and a self-signed
 * certificate, and loads that certificate. issue_leaf() then does the same in two runs, a signing
 * request followed by a signature with the authority's key. A step that fails leaves its reason in
 * error_ and stops the work, so callers test ok() on the authority or the leaf before using it.
 */
#include "support/test_ca.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

namespace {

// The limit holds for one openssl run. An authority with one leaf takes three runs, so each of
// them may wait this long.
constexpr int OPENSSL_LIMIT_MS = 60000;

bool write_text(const QString &path, const QByteArray &text) {
    QFile f(path);
    // A short write counts as a failure too, and so does the -1 that write() answers on an error.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

QByteArray read_all(const QString &path) {
    QFile f(path);
    // An unreadable file looks like an empty one; the certificate and key made from it are then
    // null, which is what callers check.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// An early return leaves certificate_ null and so ok() false. The random number is printed as
// eight hex digits padded with zeros: 255 gives ca_000000ff.
TestCa::TestCa(const QString &dir, const QString &common_name) : dir_(dir) {
    // Two authorities in one directory must not share files.
    name_ = QStringLiteral("ca_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QString config = file(name_ + QStringLiteral(".cnf"));
    // With "prompt = no" openssl takes the subject from [dn] instead of waiting for an answer on
    // its input. The common name goes in unescaped, so it must be one plain line of config text.
    const QByteArray cnf = "[req]\n"
                           "distinguished_name = dn\n"
                           "prompt = no\n"
                           "[dn]\n"
                           "CN = " + common_name.toUtf8() + "\n"
                           "[v3_ca]\n"
                           "basicConstraints = critical,CA:TRUE\n"
                           "keyUsage = critical,keyCertSign,cRLSign\n"
                           "subjectKeyIdentifier = hash\n";
    if (!write_config(config, cnf)) {
        return;
    }
    // -nodes leaves the key unencrypted, so neither this run nor a later signing asks for a
    // passphrase.
    if (!run_openssl({"req", "-x509", "-config", config, "-extensions", "v3_ca", "-newkey", "ec",
                      "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                      file(name_ + ".key"), "-out", certificate_path(), "-days", "2"})) {
        return;
    }
    certificate_ = QSslCertificate(read_all(certificate_path()), QSsl::Pem);
    if (certificate_.isNull()) {
        error_ = QStringLiteral("openssl made no readable CA certificate");
    }
}

// A leaf that could not be made comes back with ok() false. Names become file names, so issuing
// one name twice overwrites the first files, while the Leaf already returned keeps its certificate
// and key in memory.
TestCa::Leaf TestCa::issue_leaf(const QString &name) {
    Leaf leaf;
    if (!ok()) {
        return leaf;
    }
    const QString base = file(name_ + QLatin1Char('_') + name);
    const QString config = base + QStringLiteral(".cnf");
    // Clients compare the host they connect to with subjectAltName, so the address needs its own
    // IP entry beside the DNS name.
    const QByteArray cnf = "[req]\n"
                           "distinguished_name = dn\n"
                           "prompt = no\n"
                           "[dn]\n"
                           "CN = localhost\n"
                           "[v3_leaf]\n"
                           "basicConstraints = critical,CA:FALSE\n"
                           "keyUsage = critical,digitalSignature,keyEncipherment\n"
                           "extendedKeyUsage = serverAuth\n"
                           "subjectAltName = IP:127.0.0.1,DNS:localhost\n"
                           "authorityKeyIdentifier = keyid\n";
    if (!write_config(config, cnf)) {
        return leaf;
    }
    // The paths are set before openssl runs, so a filled path does not prove that the file exists.
    leaf.key_path = base + QStringLiteral(".key");
    leaf.certificate_path = base + QStringLiteral(".crt");
    const QString request = base + QStringLiteral(".csr");
    if (!run_openssl({"req", "-new", "-config", config, "-newkey", "ec", "-pkeyopt",
                      "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", leaf.key_path, "-out",
                      request})) {
        return leaf;
    }
    // The extensions are given here because signing does not take them from the request by
    // default. Serials start at 1001 and rise by one, so no two leaves of one authority share a
    // number.
    if (!run_openssl({"x509", "-req", "-in", request, "-CA", certificate_path(), "-CAkey",
                      file(name_ + ".key"), "-set_serial", QString::number(++serial_ + 1000),
                      "-out", leaf.certificate_path, "-days", "2", "-extfile", config,
                      "-extensions", "v3_leaf"})) {
        return leaf;
    }
    leaf.certificate = QSslCertificate(read_all(leaf.certificate_path), QSsl::Pem);
    leaf.key = QSslKey(read_all(leaf.key_path), QSsl::Ec, QSsl::Pem);
    if (!leaf.ok()) {
        error_ = QStringLiteral("openssl made no readable server certificate or key");
    }
    return leaf;
}

bool TestCa::write_config(const QString &path, const QByteArray &text) {
    if (!write_text(path, text)) {
        error_ = QStringLiteral("cannot write ") + path;
        return false;
    }
    return true;
}

// Waits in a local event loop, so other events of this thread are still handled meanwhile; it
// needs an application object.
bool TestCa::run_openssl(const QStringList &arguments) {
    QProcess openssl;
    // openssl writes its complaints to standard error; merged, they end up in the failure message
    // below.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&openssl, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that cannot be started never emits finished, so this signal has to end the wait as
    // well.
    QObject::connect(&openssl, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    openssl.start(QStringLiteral("openssl"), arguments);
    limit.start(OPENSSL_LIMIT_MS);
    // If the start has already failed, its signal came before exec() and cannot end the loop,
    // which would then run until the limit.
    if (openssl.state() != QProcess::NotRunning) {
        loop.exec();
    }
    if (openssl.state() != QProcess::NotRunning) {
        // kill() does not wait; the QProcess destructor does, on return.
        openssl.kill();
        error_ = QStringLiteral("openssl did not finish in time");
        return false;
    }
    if (openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        error_ = QStringLiteral("openssl %1 failed: %2")
                     .arg(arguments.value(0), QString::fromLocal8Bit(openssl.readAll()));
        return false;
    }
    return true;
}
