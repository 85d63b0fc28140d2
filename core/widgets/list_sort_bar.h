// The search-and-sort bar of lists and the switch cards of a route's rules.
#pragma once

#include <QIcon>
#include <QList>
#include <QVariant>
#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

namespace dorv::platform::ui {
class Switch;
class IconView;
}  // namespace dorv::platform::ui

namespace dorv::core {

struct SortOption {
  QVariant value;
  QString label;
  QString icon;
};

// A search field (height 42) and a sort button that opens the options' menu; extra views follow
// below, wrapped into rows.
class ListSortBar : public QWidget {
  Q_OBJECT
 public:
  ListSortBar(QList<SortOption> options, QVariant current, std::function<void(const QVariant&)> onSort,
              std::function<void(const QString&)> onSearch, QList<QWidget*> extras = {}, QWidget* parent = nullptr);
  void setCurrent(const QVariant& current);
  // The option shown on the sort button: the first whose value equals the current one, else the first.
  const SortOption& currentOption() const;
  QLineEdit* searchField() const { return field_; }
  bool showsClearButton() const;
  // Runs the sort action as choosing an entry of the menu would.
  void choose(int index);

 private:
  void refreshSortButton();
  QList<SortOption> options_;
  QVariant current_;
  std::function<void(const QVariant&)> onSort_;
  std::function<void(const QString&)> onSearch_;
  QLineEdit* field_;
  QAction* clear_ = nullptr;
  QToolButton* sort_ = nullptr;
};

// A switch card of a route rule: tinted blue when on, muted when off.
class RuleSwitchCard : public QWidget {
  Q_OBJECT
 public:
  RuleSwitchCard(const QString& icon, const QString& title, const QString& description, bool value,
                 std::function<void(bool)> onChanged, QWidget* parent = nullptr);
  bool value() const { return value_; }
  platform::ui::Switch* switchControl() const { return switch_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void applyColours();
  bool value_;
  platform::ui::Switch* switch_;
  platform::ui::IconView* icon_;
  QString iconName_;
};

// The rule that forbids the feet: "Campus".
class CampusSwitchCard : public RuleSwitchCard {
  Q_OBJECT
 public:
  CampusSwitchCard(bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr);
};

}  // namespace dorv::core
