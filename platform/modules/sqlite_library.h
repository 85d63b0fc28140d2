// SQLite is opened when the program opens its first database (libsqlite_on_first_use.cpp), not
// with the program.
#pragma once

#include <QString>

namespace dorv::platform::modules {

// Loads SQLite if it is not loaded yet: empty when it is there, else why it cannot be loaded.
QString loadSqlite();

}  // namespace dorv::platform::modules
