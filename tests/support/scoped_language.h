// Puts the program in one language for as long as it lives: the language widgets fall back to
// when they are not under a screen that names one. Tests that compare texts with English name it.
//
//   const test::ScopedLanguage english("en");
#pragma once

#include "core/localization/app_strings.h"

namespace dorv::test {

class ScopedLanguage {
 public:
  explicit ScopedLanguage(const char* code) : previous_(core::AppStrings::locale()) {
    core::AppStrings::update(l10n::Locale::fromSubtags(QString::fromLatin1(code)));
  }
  ~ScopedLanguage() { core::AppStrings::update(previous_); }
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;

 private:
  l10n::Locale previous_;
};

}  // namespace dorv::test
