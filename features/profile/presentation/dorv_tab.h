// The own profile's fifth tab, settings and about: the friend QR card, the entry to competition
// organizing, the settings (language, theme, rude-word filter, grade scale, hold recognition,
// glossary, notifications, blocked users) and the about and account entries (welcome guide, store
// page, legal pages, account deletion, update notice, version with its QR sheet, web site,
// invitation text, linked accounts, feedback). Every row with an action runs it through the tap
// guard; the switches show the providers' values and keep none of their own.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/localization/language_change.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QVBoxLayout;

namespace dorv::core {
class MaterialIcon;
}
namespace dorv::platform::ui {
class Switch;
}

namespace dorv::profile {

// One row of a settings card: the leading view or the icon, the title, the trailing view; with an
// action the whole row is tappable.
class SettingsRow final : public QWidget {
  Q_OBJECT
 public:
  struct Fields {
    QWidget* leading = nullptr;
    QString icon;
    core::LocalText title;
    QWidget* trailing = nullptr;
    std::function<void()> onTap;
    std::optional<QColor> iconColor;  // none: the accent
  };
  explicit SettingsRow(Fields fields, QWidget* parent = nullptr);
  void setIcon(const QString& icon);
  bool isTappable() const { return static_cast<bool>(onTap_); }
  QString title() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::function<void()> onTap_;
  core::MaterialIcon* icon_ = nullptr;
  QLabel* title_;
  std::optional<QColor> iconColor_;
  bool hovered_ = false;
};

class DorvTab final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit DorvTab(QWidget* parent = nullptr);
  ~DorvTab() override;

  // The object names of the rows each card shows now, in order (0: competition organizing,
  // 1: settings, 2: about and account).
  QStringList rowsOf(int card) const;
  // Competition organizing: the console list for who may open it, else the access sheet.
  platform::async::Task<void> openCompetitionPanel();

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  struct Card {
    QWidget* frame = nullptr;
    QVBoxLayout* column = nullptr;
    QList<QWidget*> rows;
    QList<QWidget*> dividers;  // before each row; null where none belongs
  };
  void addOrganizingRows(Card& card);
  void addSettingsRows(Card& card);
  void addAboutRows(Card& card);
  void addRow(Card& card, QWidget* row, bool dividerBefore = true);
  void relayout(Card& card);
  void push(const QString& location);
  void open(const QString& webPath);
  void copyInvite();

  Card cards_[3];
  SettingsRow* darkRow_ = nullptr;
  platform::ui::Switch* darkSwitch_ = nullptr;
  platform::ui::Switch* filterSwitch_ = nullptr;
  SettingsRow* importRow_ = nullptr;
  platform::async::LifetimeGuard lifetime_;
};

// The sheet with the store page's QR code and a close button.
platform::async::Task<void> showVersionQrSheet(QWidget* context);

}  // namespace dorv::profile
