// The generator's values in the user's language: a template's title, a generated route's notes and
// failures, and what a template still lacks before it can generate.
#pragma once

#include <QString>

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::generator {

class WallTemplate;
enum class GenNote;
enum class GenFailure;
enum class TemplateGap;

struct GeneratorTexts {
  // The template's name, or "Template" when it has none (a name of blanks stays as it is).
  static QString templateTitle(const l10n::AppLocalizations& l, const WallTemplate& tpl);
  static QString genNoteText(const l10n::AppLocalizations& l, GenNote note);
  static QString genFailureText(const l10n::AppLocalizations& l, GenFailure failure);
  // Written to follow "Missing: ", so in lower case; the template gives the hold count.
  static QString genGapText(const l10n::AppLocalizations& l, TemplateGap gap, const WallTemplate& tpl);
  // The texts of the template's gaps joined by ", "; empty when it lacks nothing.
  static QString genMissingList(const l10n::AppLocalizations& l, const WallTemplate& tpl);
};

}  // namespace dorv::generator
