/*
 * Connects the competitions feature to the application's shared registries at start-up. It
 * registers the backend part, hands the router a function that looks up co-organized competitions,
 * and adds one factory per screen name. The factories do not run here: each is called later with a
 * bag of named arguments and turns them into constructor parameters. The screen names and argument
 * keys are therefore a contract with the code that opens the screens, and a misspelt key does not
 * fail but yields an empty or default value.
 */
#include "features/competitions/register_competitions.h"

#include "core/router/router_session.h"
#include "core/router/screen_registry.h"
#include "features/competitions/backend/competitions_backend.h"
#include "features/competitions/presentation/screens/comp_gate_screen.h"
#include "features/competitions/presentation/screens/comp_live_screen.h"
#include "features/competitions/presentation/screens/comp_watch_screen.h"
#include "features/competitions/presentation/organizer/comp_organizer_detail_screen.h"
#include "features/competitions/presentation/organizer/comp_panel_screen.h"
#include "features/competitions/presentation/organizer/create_comp_wizard_screen.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "platform/state/provider_container.h"

namespace dorv::competitions {

namespace {

// The ids of the competitions the session's user co-organizes, as far as they are known.
platform::state::AsyncValue<QStringList> coAuthoredIds(platform::state::ProviderContainer& container) {
  // A known list wins over an error: when both are present, the ids of that list are returned and
  // the error is dropped. Only an error without a value is passed on, and with neither the result
  // is loading.
  const auto comps = container.read(coAuthoredCompetitionsProvider);
  if (comps.hasError() && !comps.hasValue()) return platform::state::AsyncValue<QStringList>::error(comps.error());
  const QList<CompetitionEntity>* list = comps.valueOrNull();
  if (!list) return platform::state::AsyncValue<QStringList>::loading();
  // An empty list still gives data, so "organizes nothing" stays distinct from "not known yet".
  QStringList ids;
  for (const CompetitionEntity& comp : *list) ids.append(comp.id);
  return platform::state::AsyncValue<QStringList>::data(ids);
}

}  // namespace

void registerCompetitions() {
  registerCompetitionsBackend();
  core::setCoAuthoredCompetitionsLookup(&coAuthoredIds);
  core::ScreenRegistry::add(QStringLiteral("CompGateScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    // A missing key gives a null variant, which becomes no password at all, while an empty string
    // that was passed on stays a password.
    const QVariant password = a.values.value(QStringLiteral("password"));
    return new CompGateScreen(a.values.value(QStringLiteral("compId")).toString(),
                              password.isNull() ? std::nullopt : std::optional<QString>(password.toString()),
                              a.values.value(QStringLiteral("fromLink")).toBool());
  });
  core::ScreenRegistry::add(QStringLiteral("CompJoinLinkScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    return new CompJoinLinkScreen(a.values.value(QStringLiteral("token")).toString());
  });
  core::ScreenRegistry::add(QStringLiteral("CompPanelScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new CompPanelScreen; });
  core::ScreenRegistry::add(QStringLiteral("CompLiveScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    return new CompLiveScreen(a.values.value(QStringLiteral("compId")).toString());
  });
  core::ScreenRegistry::add(QStringLiteral("CompWatchScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    return new CompWatchScreen(a.values.value(QStringLiteral("compId")).toString());
  });
  core::ScreenRegistry::add(QStringLiteral("CreateCompWizardScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    // Without a draft id the wizard gets nullopt and not an empty string, so it can tell a new
    // competition from a saved draft.
    const QVariant id = a.values.value(QStringLiteral("draftId"));
    return new CreateCompWizardScreen(id.isNull() ? std::nullopt : std::optional<QString>(id.toString()));
  });
  core::ScreenRegistry::add(QStringLiteral("CompOrganizerDetailScreen"),
                            [](const core::ScreenArguments& a) -> QWidget* {
                              return new CompOrganizerDetailScreen(a.values.value(QStringLiteral("compId")).toString());
                            });
}

}  // namespace dorv::competitions
