// A throwaway PostgreSQL cluster for the tests of the server store's second engine: made with
// initdb in a temporary folder the first time a test asks for it, listening on a Unix socket in
// that folder only (no TCP port), run as an unprivileged user when the tests run as root (initdb
// refuses root), and stopped with its folder removed when the test process exits, also after a
// failed test (the server is told to quit when its parent process goes, should that crash).
//
// When scripts/test started one cluster for the whole run (DORV_TEST_POSTGRES, a connection URI),
// that one is used instead and left running. Each store a test asks for is a schema of its own, so
// that tests (also of other test processes) never see each other's tables.
#pragma once

#include <QString>
#include <memory>

namespace dorv::test {

class PostgresCluster {
 public:
  // The cluster of this test process, started the first time; nullptr, with the reason in
  // `whyNot`, when no server can be started here.
  static PostgresCluster* shared(QString* whyNot);

  // A connection URI to a new, empty schema of the cluster (its search path), for one store; the
  // schema's name in `schema`.
  QString newStoreLocation(QString* schema = nullptr);
  // The name of the channel a store on `schema` is told of commits on (for tests that cut it).
  static QString commitChannel(const QString& schema);
  // The URI of the cluster's database without a schema of its own.
  QString baseLocation() const;
  // Runs SQL as the cluster's superuser (test set-up and checks); false with the message on failure.
  bool exec(const QString& sql, QString* error = nullptr);
  // The rows of a query as text, one line per row, columns separated by '|' (for EXPLAIN).
  QStringList queryText(const QString& sql, QString* error = nullptr);

  ~PostgresCluster();

 private:
  struct Impl;
  explicit PostgresCluster(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> d_;
};

}  // namespace dorv::test
