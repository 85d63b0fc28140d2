// Keeping a generated route: the route written for an entry (hidden, marked as generated, on the
// template photo), the name typed for it, the entry's save state and the save itself, which runs as
// a background upload job so that the user goes on generating and the job finishes also after the
// screen has closed.
//
//   startGeneratorSave(container, job);   // the job list shows it; notes go to job.messenger
//
// The job holds what it needs when it starts: the store, the user, the template, the entry (which
// it writes in any case) and the note host and router of the window, so that its notes and their
// "Open" still work once the screen is gone. It checks `shown` before every change it announces.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "features/generator/domain/wall_template.h"
#include "features/generator/presentation/screens/generator_screen_state.h"
#include "features/routes/domain/climbing_route.h"

namespace dorv::platform::router {
class Router;
}
namespace dorv::platform::state {
class ProviderContainer;
}
namespace dorv::platform::ui {
class NoteHost;
struct Note;
}  // namespace dorv::platform::ui
namespace dorv::routes {
class RouteRepository;
}

namespace dorv::generator {

inline constexpr int kMaxRouteNameLength = 60;
// The stored form of the dynamic-move tag.
inline const QString kDynamicTag = QStringLiteral("Dynamické");

enum class SaveState { notSaved, saving, saved, failed };
SaveState saveStateOf(const GeneratorEntry& entry);

// The name the field commits: trimmed, every run of white space one blank, at most 60 code points
// (a surrogate pair is never split); none when nothing but blanks was typed.
std::optional<QString> committedName(const QString& typed);

// The route a save writes for a ready entry: `fallbackName` stands in for an empty name, `now` is
// the route's date and creation time.
routes::ClimbingRoute routeToSave(const GeneratorEntry& entry, const QString& wallId, const WallTemplate& tpl,
                                  const QString& uid, const QString& displayName, const QString& fallbackName,
                                  const QDateTime& now);

// A limit the user must respect, already in the user's language: it ends the save without a failed job.
class SaveProblem : public std::runtime_error {
 public:
  explicit SaveProblem(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

struct GeneratorSaveJob {
  EntryPtr entry;
  QString wallId;
  WallTemplate tpl;
  QString uid;
  QString displayName;
  std::shared_ptr<routes::RouteRepository> repository;
  // Where the notes go and what "Open" pushes on; either may be gone by then.
  QPointer<platform::ui::NoteHost> messenger;
  QPointer<platform::router::Router> router;
  // Whether the screen that started the save is still shown, and its refresh.
  std::function<bool()> shown;
  std::function<void()> changed;
};

// Reserves the entry's route id (once: every retry writes the same document) and starts the job.
void startGeneratorSave(platform::state::ProviderContainer& container, GeneratorSaveJob job);

// A note for 3 seconds with a close button (also when it has an action), replacing the one shown.
struct GeneratorNoteAction {
  QString label;
  std::function<void()> run;
};
void showGeneratorNote(platform::ui::NoteHost* host, const QString& text,
                       std::optional<GeneratorNoteAction> action = std::nullopt);
// Lifts a note of the host's window above the route page's save button when the button stands
// at the window's foot, where the note would cover it.
void keepNoteClearOfSave(platform::ui::NoteHost* host, platform::ui::Note& note);

}  // namespace dorv::generator
