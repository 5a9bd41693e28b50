// The session file's sealing as the app finds it: a module looked for at
// the first seal or open, and, when it is missing or broken, no session
// written or read, said once.
#include "core/encrypted_file.h"
#include "core/global_session.h"
#include "core/seal_module.h"
#include "support/console_capture.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString PHRASE = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

bool mapped(const QString &name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && QString::fromLatin1(maps.readAll()).contains(name);
}

QString module_file_name() { return QFileInfo(seal_module::candidates().constLast()).fileName(); }

}  // namespace

class TestSealModule : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // In order: the first finds the real module, the second takes it away.
    void the_module_is_loaded_at_the_first_seal();
    void without_a_module_no_session_is_written_or_read();
};

void TestSealModule::the_module_is_loaded_at_the_first_seal() {
    QVERIFY(!module_file_name().isEmpty());
    QVERIFY2(!mapped(module_file_name()), "the module was loaded before anything was sealed");
    QVERIFY2(!mapped(QStringLiteral("libsodium")), "the cipher library is mapped before anything was sealed");

    const QByteArray plain("{\"token\":\"t\"}");
    const QByteArray sealed = encrypted_file::seal(PHRASE, plain);
    QVERIFY(!sealed.isEmpty());
    QVERIFY(!sealed.contains(plain));
    QCOMPARE(encrypted_file::open(PHRASE, sealed), std::optional<QByteArray>(plain));
    QVERIFY(mapped(module_file_name()));
}

void TestSealModule::without_a_module_no_session_is_written_or_read() {
    QTemporaryDir dir;
    // A session saved while the module was there.
    {
        GlobalSession before(dir.path(), PHRASE);
        before.save_session(QJsonObject{{QStringLiteral("id"), QStringLiteral("7")}}, QStringLiteral("tok"));
    }
    const QString file = dir.filePath(QStringLiteral("session.save"));
    QVERIFY(QFile::exists(file));
    const QStringList real = seal_module::candidates();
    seal_module::look_in({dir.filePath(module_file_name())});
    const auto restore = qScopeGuard([real] { seal_module::look_in(real); });

    ConsoleCapture console;
    GlobalSession reader(dir.path(), PHRASE);
    QVERIFY(!reader.load_session());
    QVERIFY(!reader.is_user_logged_in());

    // Signing in still works for the run; only the file is not written.
    QTemporaryDir other;
    GlobalSession writer(other.path(), PHRASE);
    writer.save_session(QJsonObject{{QStringLiteral("id"), QStringLiteral("8")}}, QStringLiteral("tok"));
    QVERIFY(writer.is_user_logged_in());
    QVERIFY(!QFile::exists(other.filePath(QStringLiteral("session.save"))));
    QVERIFY(console.any_contains(QStringLiteral("Session could not be saved")));

    int said = 0;
    for (const QString &line : console.errors()) {
        said += line.contains(QStringLiteral("No seal module")) ? 1 : 0;
    }
    QCOMPARE(said, 1);
}

QTEST_MAIN(TestSealModule)
#include "test_seal_module.moc"
