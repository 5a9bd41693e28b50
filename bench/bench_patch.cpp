// What a content patch costs a phone once it has arrived: reading the
// 5 MB file, hashing it, and mapping it as a package so that a resource
// can be read from it, beside the floor of reading and hashing alone.
#include "platform/content_packages.h"
#include "support/patch_builder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Builds one package in a temporary directory from a large noise file and a small JSON text, and
// takes its digest as the reference. Each run then times two passes over that same package:
// reading and hashing alone, then reading, hashing, loading and fetching the text through the
// loaded package. A failed check ends the program with 1 before any figure is printed, so the
// medians only ever cover complete runs.
constexpr int RUNS = 31;
constexpr qsizetype PACKAGE_BYTES = 5 * 1024 * 1024;

// Sorts its own copy, so the caller's order stays. Needs at least one value; with 31 runs it picks
// index 15, with 15 values on either side.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// If the file cannot be opened, the result is empty and the digest keeps its earlier value.
QByteArray read_and_hash(const QString &path, QByteArray *digest) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    *digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return bytes;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Noise does not compress, so the package is as large as its content.
    QByteArray noise(PACKAGE_BYTES, Qt::Uninitialized);
    QRandomGenerator generator(7);
    // The count is in 32-bit words: 5242880 / 4 = 1310720. A size not divisible by 4 would leave
    // the last bytes uninitialized.
    generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    const QString tree = dir.filePath(QStringLiteral("tree"));
    if (!put_file(tree, QStringLiteral("images/backdrop.bin"), noise) ||
        !put_file(tree, QStringLiteral("texts/translations.json"), R"({"title": {"en": "PATCHED"}})")) {
        std::fprintf(stderr, "cannot write the package's files\n");
        return 1;
    }
    const QString package = dir.filePath(QStringLiteral("patch.pck"));
    if (const QString error = build_patch(package, tree); !error.isEmpty()) {
        std::fprintf(stderr, "cannot build the package: %s\n", qPrintable(error));
        return 1;
    }
    QByteArray expected;
    read_and_hash(package, &expected);

    std::vector<double> floor_ms, full_ms;
    for (int run = 0; run < RUNS; ++run) {
        QElapsedTimer timer;
        timer.start();
        QByteArray digest;
        const QByteArray bytes = read_and_hash(package, &digest);
        floor_ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Had the reference read failed as well, both digests would be empty and equal; the size
        // check catches that.
        if (digest != expected || bytes.isEmpty())
            return 1;

        ContentPackages packages;
        // Restarted after the constructor, which therefore stays out of the measured time.
        timer.restart();
        QByteArray verified = read_and_hash(package, &digest);
        if (digest != expected || packages.load_data(std::move(verified)) != ContentPackages::LoadResult::Loaded)
            return 1;
        QFile text(packages.resolve(QStringLiteral(":/texts/translations.json")));
        if (!text.open(QIODevice::ReadOnly) || !text.readAll().contains("PATCHED"))
            return 1;
        full_ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("package_bytes=%lld runs=%d\n", static_cast<long long>(QFile(package).size()), RUNS);
    std::printf("patch_read_hash_ms=%.2f\n", median(floor_ms));
    std::printf("patch_verify_load_ms=%.2f\n", median(full_ms));
    std::printf("load_over_read_hash=%.2f\n", median(full_ms) / median(floor_ms));
    return 0;
}
