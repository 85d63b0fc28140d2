/*
 * Connects the generator's screens to their stored data through providers. Settings are read from
 * the preferences store when their notifier is built, and each change goes to the state first and
 * then to the store. One repository provider feeds both live template queries, keyed by template
 * id and by wall id. The edit right builds on the single-template query, so it is worked out again
 * as the user, the template or the administrator flag changes.
 */
#include "features/generator/presentation/generator_providers.h"

#include <QGridLayout>
#include <QPalette>

#include "core/data/database_provider.h"
#include "core/auth/user_role.h"
#include "core/data/quiet_task.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/widgets/network_images.h"
#include "features/auth/presentation/auth_providers.h"
#include "platform/async/task.h"
#include "platform/device/preferences_store.h"
#include "platform/state/ref.h"
#include "platform/ui/icon.h"

namespace dorv::generator {

using platform::async::Stream;
using platform::state::AsyncValue;
using platform::state::Provider;
using platform::state::Ref;
using platform::state::StreamProvider;

namespace {

// The one place that says where the generator's database and storage come from.
std::shared_ptr<WallTemplateRepository> makeWallTemplateRepository(Ref& ref) {
  return std::make_shared<WallTemplateRepository>(core::requireDatabase(ref), ref.watch(core::storageProvider));
}

// A plain QWidget paints no background of its own here, so the fill must be switched on for the
// black Window colour to show.
QWidget* blackBox() {
  auto* box = new QWidget;
  box->setAutoFillBackground(true);
  QPalette palette = box->palette();
  palette.setColor(QPalette::Window, Qt::black);
  box->setPalette(palette);
  return box;
}

QWidget* brokenPhoto() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("brokenPhoto"));
  auto* layout = new QGridLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  // White at alpha 138 of 255, about 54% opaque; the box itself sets no background.
  auto* icon =
      new platform::ui::IconView(platform::ui::Icon(QStringLiteral("broken_image"), 24, QColor(255, 255, 255, 138)));
  layout->addWidget(icon, 0, 0, Qt::AlignCenter);
  return box;
}

QWidget* networkPhoto(const QString& url, QWidget* parent) {
  return new core::DorvCachedImage(url, &blackBox, &brokenPhoto, 0, parent);
}

}  // namespace

// Falls back to the recommended settings in three cases: no store, nothing stored under the key,
// or an exception. The try block spans both the read and the parsing, so unreadable text ends in
// the defaults too and stays stored until the next `set`.
GeneratorSettings GeneratorSettingsNotifier::build(Ref& ref) {
  preferences_ = ref.watch(core::sharedPreferencesProvider);
  if (!preferences_) return GeneratorSettings::recommended();
  try {
    const std::optional<QString> stored = preferences_->getString(GeneratorSettings::kPreferenceKey);
    if (!stored) return GeneratorSettings::recommended();
    return GeneratorSettings::fromStoredText(*stored);
  } catch (...) {
    return GeneratorSettings::recommended();
  }
}

// The state changes before the store is checked, so without a store a choice still holds for as
// long as this state lives.
void GeneratorSettingsNotifier::set(const GeneratorSettings& settings) {
  setState(settings);
  if (!preferences_) return;
  core::runQuietly(preferences_->setString(GeneratorSettings::kPreferenceKey, settings.toJsonText()));
}

const platform::state::NotifierProvider<GeneratorSettingsNotifier> generatorSettingsProvider;

const Provider<std::shared_ptr<WallTemplateRepository>> wallTemplateRepositoryProvider(&makeWallTemplateRepository);

const StreamProvider<std::optional<WallTemplate>>::family<QString> wallTemplateProvider =
    StreamProvider<std::optional<WallTemplate>>::family<QString>::autoDispose(
        [](Ref& ref, const QString& id) { return ref.watch(wallTemplateRepositoryProvider)->watch(id); });

const StreamProvider<QList<WallTemplate>>::family<QString> wallTemplatesProvider =
    StreamProvider<QList<WallTemplate>>::family<QString>::autoDispose([](Ref& ref, const QString& wallId) {
      return ref.watch(wallTemplateRepositoryProvider)->watchForWall(wallId);
    });

// A signed-out user is refused before the template is watched, so that path opens no query.
const Provider<bool>::family<QString> canEditTemplateProvider =
    Provider<bool>::family<QString>::autoDispose([](Ref& ref, const QString& id) {
      const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
      if (!user) return false;
      const AsyncValue<std::optional<WallTemplate>> tpl = ref.watch(wallTemplateProvider(id));
      // Two layers of absence: a null pointer means no value has arrived, while a pointer to an
      // empty optional means the document does not exist.
      const std::optional<WallTemplate>* held = tpl.valueOrNull();
      // No value yet (loading, or failed before any) is never a free id: only the server's word that
      // the document does not exist makes it one.
      if (!held) return false;
      if (!held->has_value()) return true;
      // Authorship is tested first, so the administrator flag is watched only for somebody else's
      // template.
      if ((*held)->authorId == user->uid) return true;
      return ref.watch(core::isAdminProvider);
    });

const Provider<WallPhotoFactory> wallPhotoProvider([](Ref&) -> WallPhotoFactory { return &networkPhoto; });

}  // namespace dorv::generator
