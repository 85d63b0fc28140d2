/*
 * Reads the whole asset and parses it inside the provider's coroutine, so an exception from either
 * step ends that task instead of reaching whoever asked for the glossary.
 */
#include "features/glossary/data/glossary_provider.h"

#include <QFile>

#include <stdexcept>

#include "core/assets/assets.h"

namespace dorv::glossary {

QByteArray readGlossaryAsset() {
  QFile file(core::assetFilePath(kGlossaryAsset));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the glossary asset cannot be read");
  return file.readAll();
}

const platform::state::FutureProvider<Glossary> glossaryProvider(
    [](platform::state::Ref&) -> platform::async::Task<Glossary> { co_return Glossary::parse(readGlossaryAsset()); });

}  // namespace dorv::glossary
