/*
 * Builds two separate authorities in one temporary directory, each with a server certificate, and
 * stops at the first failure with its reason in error_.
 */
#include "support/tls_fixture.h"

// ca() and file_path() dereference pointers filled here, so this must run before them.
bool TlsFixture::make() {
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid()) {
        error_ = QStringLiteral("cannot make a directory for the test CAs: ") + dir_->errorString();
        return false;
    }
    ca_ = std::make_unique<TestCa>(dir_->path(), QStringLiteral("Tovi Test CA"));
    leaf_ = ca_->issue_leaf();
    // This also catches a failed authority, whose issue_leaf() returns an empty leaf.
    if (!leaf_.ok()) {
        error_ = ca_->error();
        return false;
    }
    other_ca_ = std::make_unique<TestCa>(dir_->path(), QStringLiteral("Some Other CA"));
    other_leaf_ = other_ca_->issue_leaf();
    if (!other_leaf_.ok()) {
        error_ = other_ca_->error();
        return false;
    }
    return true;
}
