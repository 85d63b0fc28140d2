/*
 * Registers the generator's backend and then, by name, a factory for each of its three screens.
 * When a factory is called it picks the ids out of the argument map by key and builds a new widget
 * from them. A key that is missing gives an invalid QVariant, whose text is empty, so a screen can
 * receive an empty wall id.
 */
#include "features/generator/register_generator.h"

#include "core/router/screen_registry.h"
#include "features/generator/backend/generator_backend.h"
#include "features/generator/presentation/screens/generator_library_screen.h"
#include "features/generator/presentation/screens/generator_screen.h"
#include "features/generator/presentation/screens/template_editor_screen.h"

namespace dorv::generator {

void registerGenerator() {
  registerGeneratorBackend();
  core::ScreenRegistry::add(QStringLiteral("GeneratorScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    return new GeneratorScreen(a.values.value(QStringLiteral("wallId")).toString(),
                               a.values.value(QStringLiteral("templateId")).toString());
  });
  core::ScreenRegistry::add(QStringLiteral("GeneratorLibraryScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    return new GeneratorLibraryScreen(a.values.value(QStringLiteral("wallId")).toString());
  });
  // The new-template location hands no template id; the edit location hands one.
  core::ScreenRegistry::add(QStringLiteral("TemplateEditorScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    const QVariant id = a.values.value(QStringLiteral("templateId"));
    // An id that is absent, null or an empty text becomes nullopt, so the editor gets an id only
    // when there is one to edit.
    return new TemplateEditorScreen(a.values.value(QStringLiteral("wallId")).toString(),
                                    id.isValid() && !id.isNull() && !id.toString().isEmpty()
                                        ? std::optional<QString>(id.toString())
                                        : std::nullopt);
  });
}

}  // namespace dorv::generator
