// One line of the authors' first names, as many as fit the width with a count of the others
// ("Peter, Jana and 2 more"), each supporter's badge after their name; and the scrolling row of
// author chips.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/support/support_tiers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/name_utils.h"
#include "platform/state/consumer_widget.h"

namespace dorv::routes {

class AuthorsLine final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr int kBadgeSize = 13;
  static constexpr int kBadgeGap = 3;
  static constexpr int kBadgeRoom = 16;  // a badge counts this wide when names are measured

  // `colour` names the theme colour of the text (the style's own colour when none).
  AuthorsLine(QList<core::AuthorRef> authors, core::TextStyle style, QString suffix = {},
              QColor core::AppColors::*colour = nullptr, QWidget* parent = nullptr);

  // The names shown for the current width.
  int shownNames() const;
  // The line as text (badges left out), for the current width.
  QString shownText() const;
  // The line's width for `n` names, badges counted as placeholders.
  double widthFor(int n) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  struct Piece {
    QString text;
    std::optional<core::SupportTier> badge;  // after the text
  };
  QList<Piece> piecesFor(int n) const;
  void relayout();

  QList<core::AuthorRef> authors_;
  QStringList names_;
  QList<std::optional<core::SupportTier>> tiers_;
  core::TextStyle style_;
  QString suffix_;
  QColor core::AppColors::*colour_;
  int shown_ = 0;
  QList<QWidget*> badges_;
};

// The authors as chips side by side, scrolling sideways; the first one highlighted.
class AuthorChipsRow final : public QWidget {
  Q_OBJECT
 public:
  explicit AuthorChipsRow(const QList<core::AuthorRef>& authors, QWidget* parent = nullptr);
  int chipCount() const { return chips_; }

 private:
  int chips_ = 0;
};

}  // namespace dorv::routes
