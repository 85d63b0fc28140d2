// The layout every home list shares: the number of card columns and the side margin, both from
// the width of the view, and the building blocks placed with them (the grid of card rows, the
// show-all button, the section title, the readable width and the side-margin box).
#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace dorv::home {

// The wide side margin: 16, or half of what the width has beyond 3000.
double homeWideSideFor(double width);
// Card columns for a view `width` wide: 1 while the room inside the wide margins is not above 0,
// else max(1, floor((room + 16) / 396)).
int homeColumnsFor(double width);
// The side margin of every home section: 16-or-centred for 900 while there is one column, else
// the wide margin.
double homeSideFor(double width);

// Puts `next` in place of `body` in the owner's column (made on first use); with none the owner
// is hidden, so that an empty section takes no room and no spacing.
void replaceSectionBody(QWidget* owner, QWidget*& body, QWidget* next);
// Pushes a location over the page of `context`, or goes to it (a tab); nothing outside a router.
void pushFrom(QWidget* context, const QString& location);
void goFrom(QWidget* context, const QString& location);

// The same for the view a widget is shown in.
int homeColumns(const QWidget* context);
double homeSide(const QWidget* context);

// Holds one child between side margins that follow homeSide of the view on every resize.
class HomeSideBox final : public QWidget {
  Q_OBJECT
 public:
  explicit HomeSideBox(QWidget* child, QWidget* parent = nullptr);
  // A fixed margin (the cards given a side margin by their caller).
  HomeSideBox(QWidget* child, double side, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }

 protected:
  bool event(QEvent* event) override;
  // A child that hides itself (a banner with nothing to say) takes the box, and its spacing, along.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply();
  QWidget* child_;
  QVBoxLayout* layout_;
  double fixed_ = -1;
};

// Limits its child to 960 wide, aligned to the start edge.
class ReadableWidth final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 960;
  explicit ReadableWidth(QWidget* child, QWidget* parent = nullptr);
};

// Cards in runs of homeColumns, each run a CardRow, one under the other within homeSide. The cards
// are made by the makers, again whenever the column count changes with the width.
class HomeGrid final : public QWidget {
  Q_OBJECT
 public:
  using Maker = std::function<QWidget*()>;
  explicit HomeGrid(QList<Maker> makers, QWidget* parent = nullptr);
  int columns() const { return columns_; }
  int rowCount() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  QList<Maker> makers_;
  QVBoxLayout* rows_;
  int columns_ = 0;
};

// A centred compact button with a downward arrow and the tooltip "Show all".
class HomeMoreButton final : public QWidget {
  Q_OBJECT
 public:
  HomeMoreButton(const QString& objectName, std::function<void()> action, QWidget* parent = nullptr);
};

// A title row within homeSide: the text in the section title style, a chevron after it; a tap
// anywhere on the row runs the action. Without an action it is a plain title.
class SectionTitle final : public QWidget {
  Q_OBJECT
 public:
  SectionTitle(const QString& objectName, std::function<QString()> text, std::function<void()> action = {},
               QWidget* parent = nullptr);
};

}  // namespace dorv::home
