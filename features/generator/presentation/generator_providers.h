// The generator screens' shared state: the stored generator settings, the template repository and
// its live queries, the right to edit a template and the view that shows template photos.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "features/generator/data/generator_settings.h"
#include "features/generator/data/wall_template_repository.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

class QWidget;

namespace dorv::platform::device {
class PreferencesStore;
}

namespace dorv::generator {

// The settings in the preferences store under GeneratorSettings::kPreferenceKey; `recommended`
// when nothing readable is stored. Nothing is written at start.
class GeneratorSettingsNotifier : public platform::state::Notifier<GeneratorSettings> {
 public:
  GeneratorSettings build(platform::state::Ref& ref);
  // The new state at once; the write is not waited for and a failed one is ignored.
  void set(const GeneratorSettings& settings);

 private:
  platform::device::PreferencesStore* preferences_ = nullptr;
};
extern const platform::state::NotifierProvider<GeneratorSettingsNotifier> generatorSettingsProvider;

extern const platform::state::Provider<std::shared_ptr<WallTemplateRepository>> wallTemplateRepositoryProvider;
// A template by id, none while its document does not exist; disposed when nobody watches it.
extern const platform::state::StreamProvider<std::optional<WallTemplate>>::family<QString> wallTemplateProvider;
// A wall's templates, newest first.
extern const platform::state::StreamProvider<QList<WallTemplate>>::family<QString> wallTemplatesProvider;
// Whether the signed-in user may edit the template: its author or an administrator, or anybody
// signed in once the server has said that no such template exists yet (one being created).
extern const platform::state::Provider<bool>::family<QString> canEditTemplateProvider;

// Makes the view of a template photo: stretched over its box, black while it loads, the broken-image
// icon alone when it cannot be loaded.
using WallPhotoFactory = std::function<QWidget*(const QString& url, QWidget* parent)>;
extern const platform::state::Provider<WallPhotoFactory> wallPhotoProvider;

}  // namespace dorv::generator
