#include "core/localization/language_change.h"

#include "core/theme/theme_change.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

#include "core/localization/app_localizations_x.h"

namespace dorv::core {

namespace {

class LanguageHook final : public QObject {
 public:
  LanguageHook(QWidget* owner, std::function<void()> apply) : QObject(owner), apply_(std::move(apply)) {
    owner->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::LanguageChange && watched == parent() && apply_) apply_();
    return false;
  }

 private:
  std::function<void()> apply_;
};

class DeferredRebuild final : public QObject {
 public:
  DeferredRebuild(QObject* owner, std::function<void()> rebuild) : QObject(owner), rebuild_(std::move(rebuild)) {}
  void schedule() {
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          pending_ = false;
          rebuild_();
        },
        Qt::QueuedConnection);
  }

 private:
  std::function<void()> rebuild_;
  bool pending_ = false;
};

struct ToolkitTranslations {
  QString language;
  std::vector<std::unique_ptr<QTranslator>> installed;
};

ToolkitTranslations& toolkit() {
  static ToolkitTranslations t;
  return t;
}

}  // namespace

void onLanguageChange(QWidget* owner, std::function<void()> apply) {
  if (!owner || !apply) return;
  apply();
  new LanguageHook(owner, std::move(apply));
}

void onLanguageOrThemeChange(QWidget* owner, std::function<void()> rebuild) {
  if (!owner || !rebuild) return;
  // On a later turn, once per turn: the change reaches the owner's children while it is being
  // sent, so the owner must not replace them then; the theme's blend steps come together.
  auto* later = new DeferredRebuild(owner, std::move(rebuild));
  new LanguageHook(owner, [later] { later->schedule(); });
  bool now = true;
  onThemeChange(owner, [later, now]() mutable {
    if (!std::exchange(now, false)) later->schedule();
  });
}

void bindText(QLabel* label, LocalText text) {
  if (!label || !text) return;
  onLanguageChange(label, [label, text = std::move(text)] { label->setText(text(l10nOf(label))); });
}

void bindText(QAbstractButton* button, LocalText text) {
  if (!button || !text) return;
  onLanguageChange(button, [button, text = std::move(text)] { button->setText(text(l10nOf(button))); });
}

void bindPlaceholder(QLineEdit* field, LocalText text) {
  if (!field || !text) return;
  onLanguageChange(field, [field, text = std::move(text)] { field->setPlaceholderText(text(l10nOf(field))); });
}

void announceLanguageChange() {
  // The toolkit posts its own LanguageChange for a new translator, a turn later; sending it here
  // makes the open screens show the new language on the turn of the choice. QWidget passes the
  // event on to all its children, shown or not.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    QEvent event(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window, &event);
  }
}

bool useToolkitTranslations(const QString& languageCode) {
  // The toolkit's own views (the file dialog's dates and sizes, the date fields) format for the
  // language in use, not for the machine's.
  const QLocale wanted = languageCode.isEmpty() ? QLocale::system() : QLocale(languageCode);
  if (QLocale() != wanted) QLocale::setDefault(wanted);
  ToolkitTranslations& t = toolkit();
  if (t.language == languageCode) return !t.installed.empty();
  for (auto& translator : t.installed) QCoreApplication::removeTranslator(translator.get());
  t.installed.clear();
  t.language = languageCode;
  if (languageCode.isEmpty() || languageCode == QLatin1String("en")) return false;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const char* catalogue : {"qtbase", "qtmultimedia"}) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("%1_%2").arg(QLatin1String(catalogue), languageCode), folder)) continue;
    QCoreApplication::installTranslator(translator.get());
    t.installed.push_back(std::move(translator));
  }
  return !t.installed.empty();
}

QString toolkitOkLabel() { return QCoreApplication::translate("QPlatformTheme", "OK"); }

QString toolkitTranslationsLanguage() { return toolkit().installed.empty() ? QString() : toolkit().language; }

}  // namespace dorv::core
