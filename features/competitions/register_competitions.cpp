#include "features/competitions/register_competitions.h"

#include "core/router/router_session.h"
#include "features/competitions/backend/competitions_backend.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "platform/state/provider_container.h"

namespace dorv::competitions {

namespace {

// The ids of the competitions the session's user co-organizes, as far as they are known.
platform::state::AsyncValue<QStringList> coAuthoredIds(platform::state::ProviderContainer& container) {
  const auto comps = container.read(coAuthoredCompetitionsProvider);
  if (comps.hasError() && !comps.hasValue()) return platform::state::AsyncValue<QStringList>::error(comps.error());
  const QList<CompetitionEntity>* list = comps.valueOrNull();
  if (!list) return platform::state::AsyncValue<QStringList>::loading();
  QStringList ids;
  for (const CompetitionEntity& comp : *list) ids.append(comp.id);
  return platform::state::AsyncValue<QStringList>::data(ids);
}

}  // namespace

void registerCompetitions() {
  registerCompetitionsBackend();
  core::setCoAuthoredCompetitionsLookup(&coAuthoredIds);
}

}  // namespace dorv::competitions
