// The glossary of the bundle's asset "assets/glossary/climbing_glossary.json", read and parsed
// once per provider container (it is never disposed on its own). A missing or malformed asset
// ends in an error.
#pragma once

#include "features/glossary/domain/glossary.h"
#include "platform/state/future_provider.h"

namespace dorv::glossary {

inline const QString kGlossaryAsset = QStringLiteral("assets/glossary/climbing_glossary.json");

extern const platform::state::FutureProvider<Glossary> glossaryProvider;

// The asset's text; raises std::runtime_error when it cannot be read.
QByteArray readGlossaryAsset();

}  // namespace dorv::glossary
