#pragma once

#include "support/test_ca.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// Two authorities made in a directory of their own, each with a loopback
// server certificate: ours, which a client may be told to trust, and
// another that no client knows. Every TLS test needs both to tell a good
// handshake from one that must fail.
class TlsFixture {
public:
    // Makes both; on failure answers false and error() says why.
    bool make();
    QString error() const { return error_; }

    const TestCa &ca() const { return *ca_; }
    // The server certificate signed by ca(), or the one signed by the other
    // authority.
    const TestCa::Leaf &leaf(bool of_our_ca = true) const { return of_our_ca ? leaf_ : other_leaf_; }
    // A path inside the fixture's directory (which need not exist).
    QString file_path(const QString &name) const { return dir_->filePath(name); }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TestCa> ca_;
    std::unique_ptr<TestCa> other_ca_;
    TestCa::Leaf leaf_;
    TestCa::Leaf other_leaf_;
    QString error_;
};
