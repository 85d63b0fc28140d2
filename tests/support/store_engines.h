// The two engines of the server store, for suites that run once over each: SQLite (a file in the
// test's folder) and PostgreSQL (a schema of its own on the test process's throwaway cluster,
// tests/support/postgres_cluster). Without a cluster the PostgreSQL runs are skipped, the reason
// printed.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <string>

#include "tests/support/postgres_cluster.h"

namespace dorv::test {

enum class StoreEngine { Sqlite, Postgres };

inline std::string storeEngineName(const ::testing::TestParamInfo<StoreEngine>& info) {
  return info.param == StoreEngine::Sqlite ? "Sqlite" : "Postgres";
}

inline const auto kStoreEngines = ::testing::Values(StoreEngine::Sqlite, StoreEngine::Postgres);

// A new empty store of the engine; empty, with the reason in `whyNot`, when there is none.
inline QString newStoreLocation(StoreEngine engine, const QTemporaryDir& dir, QString* whyNot,
                                const QString& fileName = QStringLiteral("store.db")) {
  if (engine == StoreEngine::Sqlite) return dir.filePath(fileName);
  PostgresCluster* cluster = PostgresCluster::shared(whyNot);
  return cluster ? cluster->newStoreLocation() : QString();
}

}  // namespace dorv::test
