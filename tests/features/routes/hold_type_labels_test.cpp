// Each hold type names itself with its own catalogue text, in the language asked for.
#include <gtest/gtest.h>

#include "features/routes/presentation/editor/hold_type_labels.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"

namespace dorv::routes::editor {
namespace {

TEST(HoldTypeLabels, EveryTypeHasItsOwnLabelInEachLanguage) {
  struct Case {
    const char* language;
    HoldType type;
    const char* label;
  };
  // English covers the six types listed. The other languages take only a row or two, enough to
  // show that the language asked for decides the text: HoldType::start must read "Štart", "Старт"
  // and "Départ" in turn.
  const Case cases[] = {
      {"en", HoldType::start, "Start"},  {"en", HoldType::movement, "Mid"},   {"en", HoldType::top, "Top"},
      {"en", HoldType::feet, "Feet"},    {"en", HoldType::zone, "Zone"},      {"en", HoldType::forbidden, "Forbidden"},
      {"sk", HoldType::start, "Štart"},  {"sk", HoldType::movement, "Chyty"}, {"ru", HoldType::start, "Старт"},
      {"fr", HoldType::start, "Départ"},
  };
  for (const Case& c : cases) {
    // Language codes are plain ASCII, so fromLatin1 reads them whole, while the labels below hold
    // accents and Cyrillic and must go through fromUtf8.
    const auto l = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags(QString::fromLatin1(c.language)));
    EXPECT_EQ(HoldTypeX::localizedLabel(c.type, *l), QString::fromUtf8(c.label))
        << c.language << " " << holdTypeName(c.type).toStdString();
  }
}

}  // namespace
}  // namespace dorv::routes::editor
