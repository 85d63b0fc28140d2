/*
 * Adds a factory that builds the glossary page from its route arguments; a missing or null
 * "category" opens no category, while any other value is passed on as text.
 */
#include "features/glossary/register_glossary.h"

#include "core/router/screen_registry.h"
#include "features/glossary/presentation/glossary_screen.h"

namespace dorv::glossary {

void registerGlossary() {
  core::ScreenRegistry::add(QStringLiteral("GlossaryScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    const QVariant category = a.values.value(QStringLiteral("category"));
    return new GlossaryScreen(category.isNull() || !category.isValid() ? std::nullopt
                                                                       : std::optional<QString>(category.toString()));
  });
}

}  // namespace dorv::glossary
