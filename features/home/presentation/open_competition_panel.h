// The rail's competition organizing entry: the organizer console for those who may use it, else
// the sheet that explains how to get organizer access. The rail is a convenience only: the console
// and the backend check organizer rights themselves.
#pragma once

namespace dorv::platform::state {
class ProviderContainer;
}

namespace dorv::home {

// Asks whether the user may open the console, then pushes "/comp-panel" on the router, or opens the
// access sheet on the root navigator. Nothing opens when the session's state is gone by then or the
// root navigator no longer exists.
void openCompetitionPanel(platform::state::ProviderContainer& container);

}  // namespace dorv::home
