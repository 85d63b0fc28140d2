/*
 * Builds the demo pages of a widget gallery, one function per page, and hands them out as a titled
 * list of builders. A page function creates its widgets without a parent and adds them to a layout
 * or container, and returns the page to the caller, which has to give it a parent or delete it.
 * The long lists and the grid get a builder that makes the widget for one index, so row() and
 * tile() must work from the index alone. The overlays page reports its answers through
 * completions, and timed steps run on the shared AnimationDriver. Reduced animations, the
 * animation switch and the text scale are set on shared instances, so they reach beyond the page
 * that changes them.
 */
#include "tools/gallery/gallery_pages.h"

#include "platform/ui/animated.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/blur.h"
#include "platform/ui/collapsing_header.h"
#include "platform/ui/controls.h"
#include "platform/ui/date_time_pickers.h"
#include "platform/ui/dialog_layer.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/icon.h"
#include "platform/ui/lazy_grid.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/note_host.h"
#include "platform/ui/page_view.h"
#include "platform/ui/photo_canvas.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/reorderable_list.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_settings.h"
#include "platform/ui/wheel_picker.h"
#include "platform/ui/zoom_pan_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace dorv::gallery {
namespace {

using namespace dorv::platform::ui;

// The header's style sheet and ShadowSample spell this same blue out as literals, so changing the
// constant alone does not recolour them.
const QColor kAccent(0x17, 0x69, 0xCC);
const QColor kText(0x16, 0x20, 0x3A);
const QColor kMuted(0x60, 0x6C, 0x89);

// Changes a copy of the label's own font, so the family and the other attributes stay as the
// application set them. The label has no parent until the caller adds it to a layout.
QLabel* heading(const QString& text) {
  auto* l = new QLabel(text);
  QFont f = l->font();
  f.setPixelSize(16);
  f.setWeight(QFont::DemiBold);
  l->setFont(f);
  return l;
}

// Builder shared by the lists on the overlay, refresh and header pages. It depends only on the
// index, so a row built again for the same index looks the same.
QWidget* row(int i) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(16, 0, 16, 0);
  l->addWidget(new IconView(Icon(i % 3 ? "terrain" : "push_pin", 20, kAccent)));
  auto* text = new QLabel(QStringLiteral("Item %1").arg(i + 1));
  l->addWidget(text, 1);
  // Heights differ on purpose, so that a list has to cope with uneven rows: indexes 0, 4, 8 and so
  // on are 64 high, the others 48.
  w->setFixedHeight(i % 4 == 0 ? 64 : 48);
  return w;
}

// Grid counterpart of row(). It sets no size of its own, because gridPage() gives the tile extents
// to the grid.
QWidget* tile(int i) {
  auto* t = new QLabel(QStringLiteral("Tile %1").arg(i + 1));
  t->setAlignment(Qt::AlignCenter);
  t->setStyleSheet("background:white;border-radius:16px;border:1px solid #D9E2F2;");
  return t;
}

QWidget* iconsPage() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->addWidget(heading("Icons by ligature name"));
  auto* flow = new QWidget;
  // Constructed on the inner widget, so the icons become children of that widget and wrap within
  // its width, apart from the page's column.
  auto* fl = new FlowLayout(flow, 12, 12);
  for (const char* name : {"push_pin", "map", "add", "link", "delete", "edit_note", "cloud_off", "refresh",
                           "info_outline", "visibility_off", "terrain", "check_circle_outline", "error_outline",
                           "more_vert", "more_horiz", "close", "share", "favorite"})
    fl->addWidget(new IconView(Icon(name, 28, kText)));
  column->addWidget(flow);
  column->addWidget(heading("Rotated and in buttons with tooltips"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new IconButton(Icon("push_pin", 24, kAccent, 0.35), "Pin wall"));
  buttons->addWidget(new IconButton(Icon("link", 24, kMuted), "Open link"));
  buttons->addWidget(new IconButton(Icon("map", 24, kMuted), "Wall map"));
  buttons->addWidget(new IconButton(Icon("add", 24, kMuted), "New wall"));
  buttons->addStretch();
  column->addLayout(buttons);
  column->addStretch();
  return page;
}

// Shared content of the two dialogs. A widget passed as extra, such as the buttons, is put under
// the text and becomes a child of the returned widget; null leaves just the title and text.
QWidget* dialogBody(const QString& title, const QString& text, QWidget* extra = nullptr) {
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(24, 24, 24, 16);
  auto* t = heading(title);
  t->setAlignment(Qt::AlignCenter);
  l->addWidget(t);
  auto* body = new QLabel(text);
  body->setWordWrap(true);
  body->setAlignment(Qt::AlignCenter);
  l->addWidget(body);
  if (extra) l->addWidget(extra);
  return w;
}

QWidget* overlaysPage() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  auto* result = new QLabel("Result: -");
  // Turns the end of an overlay into the text of the result label. A value passed to
  // closeOverlay() arrives in the optional and is shown as a string, while an empty optional means
  // the overlay was closed without an answer.
  auto show = [result](const CompletionPtr& c) {
    c->then([result](const std::optional<QVariant>& v) {
      result->setText(v ? "Result: " + v->toString() : QStringLiteral("Result: none (dismissed)"));
    });
  };
  // Captures by reference, which is fine because it is called only while the page is being built.
  // The click handler outlives this function, so it copies the button and the callback instead of
  // referring to locals.
  auto button = [&](const QString& text, std::function<void(QPushButton*)> onClick) {
    auto* b = new QPushButton(text);
    QObject::connect(b, &QPushButton::clicked, b, [b, onClick] { onClick(b); });
    column->addWidget(b);
  };
  button("Modal sheet", [show](QPushButton* b) {
    auto* content = new QWidget;
    auto* l = new QVBoxLayout(content);
    l->setContentsMargins(24, 8, 24, 24);
    for (const char* option : {"Newest first", "Most routes", "Name"}) {
      auto* o = new QPushButton(option);
      // Copying the bare pointer is enough here, as it points at a string literal that lives as
      // long as the program. The text is converted to a QString at the click, and that becomes the
      // sheet's result.
      QObject::connect(o, &QPushButton::clicked, o, [o, option] { closeOverlay(o, QString(option)); });
      l->addWidget(o);
    }
    show(showModalSheet(b, content));
  });
  button("Draggable sheet (40-95 %)", [show](QPushButton* b) {
    // Fractions, so the sheet opens at 0.5 and can be dragged between 0.4 and 0.95. The 200 rows
    // below are far more than fit, so dragging the sheet and scrolling its list can be tried
    // against each other.
    auto* sheet = new DraggableSheet({.minFraction = 0.4, .initialFraction = 0.5, .maxFraction = 0.95});
    auto* list = new LazyList;
    list->setBuilder(row);
    list->setItemCount(200);
    sheet->setBody(list);
    show(showModalSheet(b, sheet));
  });
  button("Dialog", [show](QPushButton* b) {
    auto* yes = new QPushButton("Confirm");
    // The button itself tells closeOverlay() which overlay is meant, so no handle to the dialog
    // has to be kept. The label then reads "Result: true".
    QObject::connect(yes, &QPushButton::clicked, yes, [yes] { closeOverlay(yes, true); });
    show(showDialog(b, dialogBody("Delete this wall?", "It disappears for everyone.", yes)));
  });
  button("Timed dialog (not dismissible, content changes)", [show](QPushButton* b) {
    auto* yes = new QPushButton("Confirm (5)");
    // Disabled before the dialog is shown, so the answer cannot be confirmed until the countdown
    // has reached zero.
    yes->setEnabled(false);
    QObject::connect(yes, &QPushButton::clicked, yes, [yes] { closeOverlay(yes, true); });
    auto left = std::make_shared<int>(5);
    auto tick = std::make_shared<std::function<void()>>();
    // Cancel can close the dialog while a tick is still pending. The QPointer turns null once the
    // button is destroyed, and the tick then stops without touching it or scheduling another.
    QPointer<QPushButton> guard(yes);
    *tick = [guard, left, tick] {
      if (!guard) return;
      // Counts first and then updates the label: the first tick, after one second, shows "Confirm
      // (4)". The fifth brings the count to 0, which drops the number, enables the button and
      // schedules no further tick.
      --*left;
      guard->setText(*left > 0 ? QStringLiteral("Confirm (%1)").arg(*left) : QStringLiteral("Confirm"));
      guard->setEnabled(*left == 0);
      if (*left > 0) AnimationDriver::instance().after(1000, *tick);
    };
    AnimationDriver::instance().after(1000, *tick);
    auto* no = new QPushButton("Cancel");
    // Cancelling still delivers a value, so the label shows "Result: false" and not the text for a
    // dismissed overlay.
    QObject::connect(no, &QPushButton::clicked, no, [no] { closeOverlay(no, false); });
    auto* buttons = new QWidget;
    auto* bl = new QVBoxLayout(buttons);
    bl->addWidget(yes);
    bl->addWidget(no);
    show(showDialog(b, dialogBody("Leave co-authorship?", "The button unlocks after the countdown.", buttons),
                    DialogOptions{.barrierDismissible = false, .escapeDismisses = false}));
  });
  button("Note", [](QPushButton* b) { NoteHost::of(b)->show({.text = "Link copied", .durationMs = 2000}); });
  button("Note with action", [](QPushButton* b) {
    NoteHost::of(b)->show({.text = "Removed from favourites", .actionLabel = "Undo", .action = [b] {
                             NoteHost::of(b)->show({.text = "Restored"});
                           }});
  });
  auto* menuTarget = new QLabel("Right-click here for a menu");
  menuTarget->setMinimumHeight(48);
  menuTarget->setAlignment(Qt::AlignCenter);
  menuTarget->setStyleSheet("border:1px dashed #9BA3B8;border-radius:12px;");
  // The menu is described by a function returning its actions. They write to the result label
  // directly, since no completion is involved here.
  installContextMenu(menuTarget, [result] {
    return QList<MenuAction>{{"Open wall", [result] { result->setText("Menu: Open wall"); }},
                             {"Copy link", [result] { result->setText("Menu: Copy link"); }}};
  });
  column->addWidget(menuTarget);
  column->addWidget(result);
  column->addStretch();
  return page;
}

QWidget* listPage() {
  auto* refresh = new PullToRefresh;
  auto* list = new LazyList;
  list->setBuilder(row);
  list->setItemCount(10000);
  // The mean height of row(): one row of 64 and three of 48 make 208 for four rows, or 52 each.
  // Keep it in step with the heights there, as it stands in for rows not yet measured.
  list->setEstimatedItemExtent(52);
  refresh->setScrollable(list);
  // Returns the completion at once and completes it 1.5 seconds later, imitating a slow reload.
  // The timer's lambda holds its own copy of the pointer, so the completion is still there when
  // the time is up.
  refresh->setRefreshAction([] {
    auto done = Completion::create();
    AnimationDriver::instance().after(1500, [done] { done->complete(); });
    return done;
  });
  return refresh;
}

// Forty rows reordered by their grips (or Alt+arrows on a focused row).
QWidget* reorderPage() {
  auto* list = new ReorderableList;
  // The order lives outside the list and is shared by the builder and the reorder handler, so rows
  // built after a move read the new order.
  auto names = std::make_shared<QStringList>();
  for (int i = 1; i <= 40; ++i) names->append(QStringLiteral("Boulder %1").arg(i));
  // Exact here and not a mean, because the builder below fixes each row at 52.
  list->setEstimatedItemExtent(52);
  list->setBuilder([names](int i) {
    auto* w = new QWidget;
    w->setFixedHeight(52);
    w->setStyleSheet(i % 2 ? QStringLiteral("background:#f4f6fa") : QStringLiteral("background:#ffffff"));
    auto* layout = new QHBoxLayout(w);
    auto* grip = new QLabel(QStringLiteral("\u2261"));
    grip->setFixedWidth(28);
    // Marks the grip label as the part of the row that starts a drag; the name beside it is left
    // unmarked.
    ReorderableList::markHandle(grip);
    layout->addWidget(grip);
    layout->addWidget(new QLabel(names->value(i)), 1);
    return w;
  });
  list->setItemCount(int(names->size()));
  QObject::connect(list, &ReorderableList::reordered, list, [list, names](int from, int to) {
    // The target is a gap counted before the row is taken out, while QList::move() wants the final
    // index. Moving row 2 to gap 5 therefore becomes move(2, 4), since rows 3 and 4 slide up by
    // one; moving row 5 to gap 2 needs no correction.
    names->move(from, to > from ? to - 1 : to);
    // The names must be moved first, because the rebuilt rows read them. Both text and striping
    // depend on the index, so rows between the two positions change as well.
    list->refreshAll();
  });
  return list;
}

QWidget* gridPage() {
  auto* grid = new LazyGrid;
  grid->setMinTileCrossExtent(160);
  grid->setTileExtent(120);
  grid->setSpacing(16, 16);
  grid->setPadding(16, 16, 16, 16);
  grid->setBuilder(tile);
  grid->setItemCount(10000);
  return grid;
}

QWidget* pagesPage() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  auto* view = new PageView;
  view->setBuilder([](int i) {
    auto* l = new QLabel(QStringLiteral("Page %1").arg(i + 1));
    l->setAlignment(Qt::AlignCenter);
    // A QLabel does not fill its background by default, so without this the palette colour set
    // below would not show.
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    // Steps the hue by 50 degrees, so that neighbouring pages are easy to tell apart: page 1 has
    // hue 0, page 2 has 50 and page 6 has 250. The modulo keeps the hue in range if more pages are
    // added.
    pal.setColor(QPalette::Window, QColor::fromHsv((i * 50) % 360, 50, 250));
    l->setPalette(pal);
    return l;
  });
  view->setPageCount(6);
  auto* controller = new PageController(view);
  // The view and the dots are attached to the same controller, which is what keeps the indicator
  // in step with the page shown.
  controller->attach(view);
  auto* dots = new PageIndicator;
  dots->attach(controller);
  auto* hint = new QPushButton("Play swipe hint");
  QObject::connect(hint, &QPushButton::clicked, view, [controller] {
    // Remembered before anything moves, so the second animation can return to exactly this offset.
    // With a viewport of 400 the hint slides 80 out and back.
    const double start = controller->offset();
    controller->animateTo(start + 0.2 * controller->viewportExtent(), 280, QEasingCurve::OutCubic);
    // The way back starts at 340 ms, 60 ms after the 280 ms slide out has ended, so the two
    // animations do not overlap and the page rests briefly.
    AnimationDriver::instance().after(
        340, [controller, start] { controller->animateTo(start, 220, QEasingCurve::InOutCubic); });
  });
  column->addWidget(view, 1);
  column->addWidget(dots, 0, Qt::AlignHCenter);
  column->addWidget(hint);
  return page;
}

QWidget* zoomPage() {
  auto* view = new ZoomPanView;
  QImage photo(600, 400, QImage::Format_RGB32);
  QPainter p(&photo);
  QLinearGradient g(0, 0, 600, 400);
  g.setColorAt(0, QColor(0x6A, 0xA6, 0xF0));
  g.setColorAt(1, QColor(0x0F, 0x11, 0x20));
  // A QImage built from a size starts with undefined pixels, so the fill has to cover the whole
  // picture before the dots go on top.
  p.fillRect(photo.rect(), g);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 40; ++i) {
    p.setBrush(QColor::fromHsv((i * 37) % 360, 160, 230));
    p.setPen(Qt::NoPen);
    // The multipliers scatter the centres without random numbers, so the picture is the same on
    // each run. For i = 6 the centre is (102, 86). The remainders keep x within 40 to 559 and y
    // within 40 to 359, so no dot is cut off at the edge.
    p.drawEllipse(QPointF(40 + (i * 97) % 520, 40 + (i * 61) % 320), 10, 8);
  }
  // Painting must be finished before the image is handed over, because the painter still refers to
  // it until then.
  p.end();
  view->setImage(photo);
  view->setScaleLimits(0.5, 4.0);
  view->setBoundaryMargin(40);
  auto* hold = new IconView(Icon("push_pin", 24, Qt::white));
  hold->resize(24, 24);
  // The middle of the 600 by 400 picture, so it is easy to see whether the pin keeps its place
  // while the view is zoomed and panned.
  view->placeChild(hold, {300, 200});
  return view;
}

// The photo canvas: a tap drops a dot where it lands, a long press drags the nearest dot, and with
// "drags draw" a drag draws a line instead of panning; the pin is a handle of fixed screen size.
class CanvasDemo final : public QWidget, private PhotoCanvasOwner {
 public:
  // Sets up the canvas, its painter and its starting dots. The canvas calls back into this object
  // both for input and for painting, so the two belong together; adding it to the layout makes it
  // a child of this widget.
  CanvasDemo() {
    auto* column = new QVBoxLayout(this);
    auto* drawing = new QCheckBox("Drags draw (handed to the owner)");
    canvas_ = new PhotoCanvas;
    QImage photo(600, 400, QImage::Format_RGB32);
    QPainter p(&photo);
    QLinearGradient g(0, 0, 600, 400);
    g.setColorAt(0, QColor(0x8A, 0x9B, 0xB0));
    g.setColorAt(1, QColor(0x2A, 0x31, 0x40));
    p.fillRect(photo.rect(), g);
    p.end();
    canvas_->setImage(photo);
    canvas_->setScaleLimits(1, 6);
    canvas_->setBoundaryMargin(0);
    canvas_->setOwner(this);
    // Draws from the current lists at each repaint, so the input handlers only change the data and
    // ask for an update. Positions are in picture coordinates, and screenLength() converts the
    // radius of 8 and the pen width of 3 so that they do not grow with the zoom.
    canvas_->setContentPainter([this](QPainter& painter) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0xE5, 0x48, 0x4D));
      // Dots of 8 screen pixels at any zoom.
      for (const QPointF& d : dots_) painter.drawEllipse(d, canvas_->screenLength(8), canvas_->screenLength(8));
      painter.setPen(QPen(Qt::white, canvas_->screenLength(3), Qt::SolidLine, Qt::RoundCap));
      // A press leaves a single point in the list, so nothing is drawn until the first move adds a
      // second.
      if (line_.size() > 1) painter.drawPolyline(line_.data(), int(line_.size()));
    });
    auto* pin = new IconView(Icon("push_pin", 24, Qt::white));
    pin->resize(24, 24);
    canvas_->placeHandle(pin, {300, 200});
    dots_ = {{120, 100}, {420, 260}, {300, 320}};
    // The checkbox state is kept only in the canvas. The press and move handlers ask for it there,
    // so there is no second flag to keep in step.
    QObject::connect(drawing, &QCheckBox::toggled, canvas_, [this](bool on) { canvas_->setDragToOwner(on); });
    column->addWidget(drawing);
    column->addWidget(canvas_, 1);
    // Starts zoomed in, within the scale limits of 1 to 6 set above, so there is something to pan
    // from the outset.
    canvas_->setTransform(1.8, QPointF(-180, -120));
  }

 private:
  void canvasTap(const CanvasPointer& p) override {
    dots_.append(p.content);
    canvas_->update();
  }
  // Starts a new line in place of the old one, but only while drags belong to the owner; otherwise
  // the earlier line stays on the picture. The result is false in both cases.
  bool canvasPress(const CanvasPointer& p) override {
    if (canvas_->dragToOwner()) line_ = {p.content};
    return false;
  }
  void canvasMove(const CanvasPointer& p) override {
    // Without this check, moves made while drawing is off would lengthen the last line.
    if (!canvas_->dragToOwner()) return;
    line_.append(p.content);
    canvas_->update();
  }
  // Picks the dot that the following long-press moves will drag. The search distance starts at 30
  // screen pixels, converted to picture units, so reach feels the same at any zoom and farther
  // dots are never taken. Pressing at (125, 100) finds the starting dot at (120, 100), 5 units
  // away. Returns false when no dot is near enough.
  bool canvasLongPress(const CanvasPointer& p) override {
    dragged_ = -1;
    double best = canvas_->screenLength(30);
    for (int i = 0; i < dots_.size(); ++i)
      if (QLineF(dots_[i], p.content).length() < best) {
        // Shrinking the limit to the distance just found leaves the nearest dot at the end; of two
        // equally near, the earlier one wins.
        best = QLineF(dots_[i], p.content).length();
        dragged_ = i;
      }
    return dragged_ >= 0;
  }
  void canvasLongPressMove(const CanvasPointer& p) override {
    // No dot was within reach when the press began, so there is nothing to move and no valid index
    // to use.
    if (dragged_ < 0) return;
    dots_[dragged_] = p.content;
    canvas_->update();
  }
  void canvasLongPressEnd(const CanvasPointer&) override { dragged_ = -1; }

  PhotoCanvas* canvas_;
  QList<QPointF> dots_;
  QList<QPointF> line_;
  // Index into dots_ of the dot being dragged, or -1 for none. It stays valid during a drag
  // because dots are only appended, never removed.
  int dragged_ = -1;
};

QWidget* canvasPage() { return new CanvasDemo; }

QWidget* headerPage() {
  auto* header = new CollapsingHeader(200, 56);
  auto* title = new QLabel("Collapsing header");
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet(
      "background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #1769CC,stop:1 #6AA6F0);color:white;"
      "font-size:20px;font-weight:700;");
  header->setHeader(title);
  auto* list = new LazyList;
  list->setBuilder(row);
  // Without a body longer than the window the header would have nothing to collapse against: these
  // 100 rows add up to 5200 pixels.
  list->setItemCount(100);
  header->setBody(list);
  return header;
}

QWidget* pickersPage() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->addWidget(heading("Wheel"));
  auto* wheel = new WheelPicker;
  wheel->setItems({"4", "5", "5+", "6A", "6A+", "6B", "6B+", "6C", "6C+", "7A", "7A+", "7B"});
  // Index 3 is "6A", away from both ends, so the wheel can be turned either way from the start.
  wheel->setCurrentIndex(3);
  column->addWidget(wheel);
  column->addWidget(heading("Date (2024-01-15 .. 2026-12-31)"));
  column->addWidget(new DatePicker(QDate(2024, 1, 15), QDate(2026, 12, 31), QDate(2025, 6, 30)));
  column->addWidget(heading("Time (24 h, 5 min)"));
  // The starting minute, 30, is a multiple of the step of 5, so it falls on one of the offered
  // values.
  column->addWidget(new TimePicker(QTime(18, 30), 5));
  column->addStretch();
  return page;
}

QWidget* controlsPage() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  auto* tabs = new TabView;
  for (const char* name : {"Routes", "Climbers", "Photos"}) {
    auto* l = new QLabel(QStringLiteral("%1 page").arg(name));
    l->setAlignment(Qt::AlignCenter);
    tabs->addTab(name, l);
  }
  tabs->setMinimumHeight(120);
  column->addWidget(tabs);
  auto* segments = new SegmentedButtons;
  segments->setSegments({{"List", Icon("view_list", 18)}, {"Grid", Icon("grid_view", 18)}, {"Map", Icon("map", 18)}});
  column->addWidget(segments);
  auto* switches = new QHBoxLayout;
  auto* on = new Switch;
  on->setChecked(true);
  switches->addWidget(on);
  switches->addWidget(new Switch);
  switches->addStretch();
  column->addLayout(switches);
  auto* chips = new QWidget;
  auto* flow = new FlowLayout(chips);
  for (const char* tag : {"Overhang", "Crimp", "Jug", "Sloper", "Mantle", "Dynamic", "Pinch", "Pocket", "Footwork"}) {
    auto* chip = new Chip(tag);
    chip->setCheckable(true);
    flow->addWidget(chip);
  }
  auto* removable = new Chip("Removable");
  removable->setDeletable(true);
  // The chip is only hidden, not deleted; it stays a child of the chip row.
  QObject::connect(removable, &Chip::removeRequested, removable, &QWidget::hide);
  flow->addWidget(removable);
  column->addWidget(chips);
  auto* slider = new Slider;
  slider->setRange(0, 100);
  slider->setValue(40);
  column->addWidget(slider);
  // A range of whole steps: Font grades 6A to 7A, the value labels while a thumb is held.
  auto* range = new RangeSlider;
  range->setBounds(0, 19);
  // Values are indexes into kGrades, not grades: 3 stands for "6A" and 9 for "7A". The upper bound
  // of 19 is the last of the 20 entries, so bounds, array and clamp have to change together.
  range->setValues(3, 9);
  // Static, because the labeler below runs after this function has returned and uses the array
  // without capturing it.
  static const char* const kGrades[] = {"4+",  "5",  "5+",  "6A", "6A+", "6B", "6B+", "6C", "6C+", "7A",
                                        "7A+", "7B", "7B+", "7C", "7C+", "8A", "8A+", "8B", "8B+", "8C"};
  range->setLabeler([](int i) { return QString::fromLatin1(kGrades[std::clamp(i, 0, 19)]); });
  column->addWidget(range);
  column->addStretch();
  return page;
}

class ShadowSample final : public QWidget {
 public:
  // Leaves room around the shapes for their shadows: the glow ends at x = 320 of 360, and the card
  // at y = 116 of 140.
  QSize sizeHint() const override { return {360, 140}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(20, 20, 140, 96);
    // The shadow is painted before its card, so the white shape covers the middle and only the
    // soft edge remains visible. The glow below follows the same order.
    paintShadow(p, card, 20, Shadow{QColor(0x17, 0x69, 0xCC, 23), {0, 3}, 10});
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(card, 20, 20);
    QPainterPath glow;
    // A corner radius of 38 is half the height of 76, which rounds the ends fully into a pill.
    glow.addRoundedRect(QRectF(200, 30, 120, 76), 38, 38);
    paintShadow(p, glow, Shadow{QColor(0x6A, 0xA6, 0xF0, 200), {}, 18, 2});
    p.fillPath(glow, QColor(0x17, 0x69, 0xCC));
  }
};

QWidget* paintingPage() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->addWidget(heading("Blurred shadows"));
  column->addWidget(new ShadowSample);
  column->addWidget(heading("Tabular figures, elided lines, scaled down"));
  // Times with narrow and wide digits, right-aligned under each other, so any digit that is not of
  // equal width shows up as a crooked column.
  for (const char* time : {"11:11", "08:58", "21:40"}) {
    auto* t = new TextView(time);
    t->setPixelSize(28);
    t->setTabularFigures(true);
    t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(t);
  }
  auto* two =
      new TextView(QString("A long description of the wall that goes on and on about holds and volumes. ").repeated(4));
  two->setMaxLines(2);
  column->addWidget(two);
  auto* fit = new TextView("This title is scaled down to fit its box");
  fit->setPixelSize(28);
  fit->setScaleDown(true);
  // Deliberately too narrow for this text at 28 pixels, since otherwise the scaling down would
  // have no effect to show.
  fit->setFixedSize(220, 40);
  column->addWidget(fit);
  column->addWidget(heading("Loading placeholder with sheen"));
  auto* placeholder = new QLabel;
  placeholder->setFixedHeight(64);
  placeholder->setStyleSheet("background:#D9E2F2;border-radius:16px;");
  new Sheen(placeholder);
  column->addWidget(placeholder);
  column->addStretch();
  return page;
}

QWidget* animatedPage() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  auto* fading = new AnimatedOpacity(new QLabel("I fade in and out"));
  auto* fadeButton = new QPushButton("Toggle opacity");
  // Decides by the target and not by the opacity of the moment, so a click in the middle of a fade
  // reverses it.
  QObject::connect(fadeButton, &QPushButton::clicked, fading,
                   [fading] { fading->setOpacity(fading->targetOpacity() > 0.5 ? 0.0 : 1.0, 300); });
  column->addWidget(fadeButton);
  column->addWidget(fading);
  auto* text = new QLabel("Short");
  text->setWordWrap(true);
  auto* sized = new AnimatedSize(text, 250);
  auto* grow = new QPushButton("Toggle size");
  // Only the label's text is changed here; the AnimatedSize wrapped around it has to follow the
  // new size by itself.
  QObject::connect(grow, &QPushButton::clicked, text, [text] {
    text->setText(text->text() == "Short" ? QString("Much longer content. ").repeated(12) : QString("Short"));
  });
  column->addWidget(grow);
  column->addWidget(sized);
  auto* switcher = new CrossFadeSwitcher;
  switcher->setMinimumHeight(60);
  // A duration of 0 puts the first child in place without a fade, whereas the button below uses
  // 300 ms.
  switcher->setCurrent(new QLabel("First child"), 0);
  auto* swap = new QPushButton("Cross-fade");
  QObject::connect(swap, &QPushButton::clicked, switcher, [switcher] {
    // Starts at 1 to count the "First child" above, so the first click shows "Child 2". Being
    // static, it goes on counting if the page is built again.
    static int n = 1;
    switcher->setCurrent(new QLabel(QStringLiteral("Child %1").arg(++n)), 300);
  });
  column->addWidget(swap);
  column->addWidget(switcher);
  auto* reduce = new QCheckBox("Reduce animations");
  QObject::connect(reduce, &QCheckBox::toggled, [](bool on) { UiSettings::instance().setReduceAnimations(on); });
  auto* off = new QCheckBox("Animations off (driver switch)");
  // The sense is reversed: ticking the box switches animations off, so the driver gets the negated
  // value.
  QObject::connect(off, &QCheckBox::toggled, [](bool on) { AnimationDriver::instance().setAnimationsEnabled(!on); });
  auto* scale = new QCheckBox("Text scale 1.3");
  QObject::connect(scale, &QCheckBox::toggled,
                   [](bool on) { UiSettings::instance().setTextScaleFactor(on ? 1.3 : 1.0); });
  column->addWidget(reduce);
  column->addWidget(off);
  column->addWidget(scale);
  auto* scaled = new TextView("This text follows the text scale factor");
  scaled->setPixelSize(16);
  column->addWidget(scaled);
  column->addStretch();
  return page;
}

}  // namespace

// The entries hold the functions themselves, not finished widgets, so listing the pages builds
// none of them. A new page needs its builder above and an entry here, in the place where it should
// appear in the list.
QList<GalleryPage> galleryPages() {
  return {
      {"Icons", iconsPage},
      {"Overlays", overlaysPage},
      {"Lazy list + pull to refresh", listPage},
      {"Reorderable list", reorderPage},
      {"Lazy grid", gridPage},
      {"Page view", pagesPage},
      {"Zoom and pan", zoomPage},
      {"Photo canvas", canvasPage},
      {"Collapsing header", headerPage},
      {"Pickers", pickersPage},
      {"Controls", controlsPage},
      {"Painting and text", paintingPage},
      {"Animated helpers", animatedPage},
  };
}

}  // namespace dorv::gallery
