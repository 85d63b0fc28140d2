/*
 * Turns the generator's enum values and a template's gaps into localized text. Each lookup is a
 * switch from one enumerator to one localized string, and the list of missing things is built by
 * running every gap through the single-gap lookup. Nothing is kept between calls.
 */
#include "features/generator/presentation/generator_texts.h"

#include <QStringList>

#include "features/generator/domain/generator_options.h"
#include "features/generator/domain/wall_template.h"
#include "l10n/app_localizations.h"

namespace dorv::generator {

QString GeneratorTexts::templateTitle(const l10n::AppLocalizations& l, const WallTemplate& tpl) {
  return tpl.name.isEmpty() ? l.genTemplateDefaultName() : tpl.name;
}

// The switch has no default, so a compiler that checks enum switches can point out a new note
// without a text; a value outside the enumerators gives an empty string.
QString GeneratorTexts::genNoteText(const l10n::AppLocalizations& l, GenNote note) {
  switch (note) {
    case GenNote::zoneTooShort:
      return l.genNoteZoneShort();
    case GenNote::mediumGripUsed:
      return l.genNoteMediumGrip();
    case GenNote::noFeetHolds:
      return l.genNoteNoFeetHolds();
    case GenNote::secondFootMissing:
      return l.genNoteSecondFoot();
    case GenNote::dynoMissing:
      return l.genNoteDynoMissing();
  }
  return {};
}

QString GeneratorTexts::genFailureText(const l10n::AppLocalizations& l, GenFailure failure) {
  switch (failure) {
    case GenFailure::fewHolds:
      return l.genFailFewHolds();
    case GenFailure::cannotBuild:
      return l.genFailCannotBuild();
    case GenFailure::unexpected:
      return l.genFailUnexpected();
  }
  return {};
}

// Only `fewHolds` reads the template: with 3 holds placed, 3 is passed into its text.
QString GeneratorTexts::genGapText(const l10n::AppLocalizations& l, TemplateGap gap, const WallTemplate& tpl) {
  switch (gap) {
    case TemplateGap::name:
      return l.genGapName();
    case TemplateGap::photo:
      return l.genGapPhoto();
    case TemplateGap::fewHolds:
      return l.genGapFewHolds(tpl.holds.size());
    case TemplateGap::noTopHold:
      return l.genGapNoTop();
    case TemplateGap::fewHandHolds:
      return l.genGapFewHands();
  }
  return {};
}

// Keeps the order of `missing()`, so a template lacking a name and a photo gives the name's text,
// a comma and the photo's text.
QString GeneratorTexts::genMissingList(const l10n::AppLocalizations& l, const WallTemplate& tpl) {
  QStringList parts;
  for (TemplateGap gap : tpl.missing()) parts << genGapText(l, gap, tpl);
  return parts.join(QStringLiteral(", "));
}

}  // namespace dorv::generator
