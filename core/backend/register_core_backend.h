// Puts the backend parts of the application's shared code into the program: the data services'
// collections (crash reports, analytics batches, rate-limit stamps, presence), the short links and
// the interim rules of features not built yet. Start-up calls it once, with the features'
// registrations.
#pragma once

namespace dorv::core {

void registerCoreBackend();

}  // namespace dorv::core
