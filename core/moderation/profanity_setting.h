// The user's choice to mask rude words in texts written by users, a device preference that is on
// until the user turns it off; and the view-tree value through which every view that shows such a
// text learns the choice.
//
//   const bool masked = ref.watch(profanityFilterProvider);
//   ref.notifier(profanityFilterProvider).set(false);      // views show the plain texts at once
//   ProfanityScope::provide(appRoot, masked);               // the application root does this
//   name_->setText(CensorContext::censor(this, route.name));
#pragma once

#include <QString>

#include <optional>

#include "platform/async/task.h"
#include "platform/state/notifier_provider.h"

class QWidget;

namespace dorv::core {

class ProfanityFilterNotifier : public platform::state::Notifier<bool> {
 public:
  static constexpr const char* kPreferenceKey = "profanity_filter_v1";

  // The stored choice; true when nothing is stored or the store cannot be read.
  bool build(platform::state::Ref& ref);
  // Changes the state at once, then stores it; a failed write is ignored (the state stays).
  platform::async::Task<void> set(bool enabled);
};

extern const platform::state::NotifierProvider<ProfanityFilterNotifier> profanityFilterProvider;

// The masking choice handed down the view tree.
struct ProfanityScope {
  bool enabled = true;
  bool operator==(const ProfanityScope&) const = default;

  // Sets the value for `host` and everything below it; dependants refresh only when it changed.
  static void provide(QWidget* host, bool enabled);
  // The nearest enclosing value (the calling view becomes its dependant); true without any.
  static bool enabledOf(const QWidget* context);
};

// Masking of user-written texts as the enclosing ProfanityScope asks.
class CensorContext {
 public:
  CensorContext() = delete;
  static QString censor(const QWidget* context, const QString& text);
  static std::optional<QString> censorOrNull(const QWidget* context, const std::optional<QString>& text);
};

}  // namespace dorv::core
