// The widget that holds the provider container of its subtree.
//
//   auto* scope = new ProviderScope(std::make_unique<ProviderContainer>(overrides), window);
//   scope->setChild(new HomeScreen);        // ConsumerWidgets below find the container
//   auto old = scope->replaceContainer(std::make_unique<ProviderContainer>());  // new session
//
// ConsumerWidgets and WidgetRefs find the container of the nearest ProviderScope above them.
#pragma once

#include <QWidget>

#include <memory>

namespace dorv::platform::state {

class ProviderContainer;

class ProviderScope : public QWidget {
  Q_OBJECT
 public:
  explicit ProviderScope(std::unique_ptr<ProviderContainer> container, QWidget* parent = nullptr);
  // A scope with an empty container.
  explicit ProviderScope(QWidget* parent = nullptr);
  ~ProviderScope() override;

  ProviderContainer& container() const { return *container_; }
  // Puts the content of the scope in (filling it); the previous child is deleted.
  void setChild(QWidget* child);
  QWidget* child() const { return child_; }

  // Installs a new container and returns the old one, so that the caller decides when it is
  // disposed (for instance after the next frame). Every consumer below refreshes against the new one.
  std::unique_ptr<ProviderContainer> replaceContainer(std::unique_ptr<ProviderContainer> container);

  // The container of the nearest scope at or above `widget`, or nullptr.
  static ProviderContainer* containerOf(const QWidget* widget);

 private:
  std::unique_ptr<ProviderContainer> container_;
  QWidget* child_ = nullptr;
};

}  // namespace dorv::platform::state
