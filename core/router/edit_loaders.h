// The edit locations entered without the object to edit (by URL, or with an object of another id):
// they load the wall or route by id through the object source the walls and routes features give
// (ScreenRegistry::setObjectSource), show a loader while waiting, the not-available page when it
// does not exist, fails or has no source yet, and the edit form once it is there.
#pragma once

#include <QString>
#include <QVariantMap>

#include "platform/state/consumer_widget.h"

class QVBoxLayout;

namespace dorv::core {

class LoaderPage : public platform::state::ConsumerWidget {
 public:
  explicit LoaderPage(QWidget* parent = nullptr);

 protected:
  enum class Shown { none, loading, missing, content };
  // Shows a new body unless the same kind with the same key is shown already.
  void show(Shown kind, const QString& key, const std::function<QWidget*()>& build);
  // Shows the screen's object as its source finds it by `arguments`, and the screen once found.
  void showObject(platform::state::WidgetRef& ref, const QString& screen, const QString& location,
                  const QVariantMap& arguments, const QString& idArgument);

 private:
  QVBoxLayout* layout_;
  QWidget* body_ = nullptr;
  Shown shown_ = Shown::none;
  QString key_;
};

class EditWallLoader final : public LoaderPage {
 public:
  explicit EditWallLoader(QString wallId, QWidget* parent = nullptr);

 private:
  void refresh(platform::state::WidgetRef& ref) override;
  QString wallId_;
};

class EditRouteLoader final : public LoaderPage {
 public:
  EditRouteLoader(QString wallId, QString routeId, QWidget* parent = nullptr);

 private:
  void refresh(platform::state::WidgetRef& ref) override;
  QString wallId_;
  QString routeId_;
};

}  // namespace dorv::core
