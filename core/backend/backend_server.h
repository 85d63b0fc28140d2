// The server half of the program's backend over one backend folder: the document store
// (`folder`/documents.sqlite) with every access rule and trigger the program registered
// (BackendRegistry), on a thread of its own, verifying each request's ID token with the account
// service; the file service's storage rules read documents through it. The embedded backend and
// the backend server program open it the same way.
#pragma once

#include <QString>

#include <memory>

namespace dorv::platform::backend {
class InProcessServer;
}
namespace dorv::platform::backend::web {
class EmbeddedServices;
}

namespace dorv::core {

// `services` must outlive the server. `storeLocation`, when given, is where the documents are
// instead of the folder's file: a libpq connection URI ("postgresql://...") for a store that
// several server processes share.
std::unique_ptr<platform::backend::InProcessServer> openBackendServer(
    const QString& backendFolder, platform::backend::web::EmbeddedServices& services,
    const QString& storeLocation = {});

}  // namespace dorv::core
