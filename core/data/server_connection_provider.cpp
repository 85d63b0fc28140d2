/*
 * Relays the connection changes of the database from databaseProvider, or a single false when
 * there is none.
 */
#include "core/data/server_connection_provider.h"

#include "core/data/database_provider.h"
#include "platform/docdb/client/database.h"

namespace dorv::core {

const platform::state::StreamProvider<bool> serverConnectionProvider =
    platform::state::StreamProvider<bool>::autoDispose([](platform::state::Ref& ref) {
      // This get() is a read, so it can open the database stack.
      platform::docdb::Database* db = ref.watch(databaseProvider).get();
      return db ? db->connectionChanges() : platform::async::Stream<bool>::value(false);
    });

}  // namespace dorv::core
