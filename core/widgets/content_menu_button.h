// The more-options button on other people's content, which opens the report and block menu.
#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

#include <QColor>

#include <functional>

namespace dorv::core {

// What a report is about.
enum class ReportTarget { route, comment, user, wall, invite };
// What the content menu did.
enum class ContentMenuResult { none, reported, blocked };

// The content menu (report, block). The moderation feature installs it at start-up; without it
// (the app shell's own tests) the menu does nothing. `targetId` is the content's path.
using ContentMenuHandler = std::function<platform::async::Task<ContentMenuResult>(QWidget* context, QString ownerUid,
                                                                                  ReportTarget, QString targetId)>;
void setContentMenuHandler(ContentMenuHandler handler);
platform::async::Task<ContentMenuResult> showContentMenu(QWidget* context, QString ownerUid, ReportTarget target,
                                                         QString targetId);

// Nothing (and no space) when signed out or on one's own content; otherwise a dots button with the
// tooltip `contentMenuTooltip` that opens the content menu.
class ContentMenuButton : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  ContentMenuButton(ReportTarget target, QString targetId, QString ownerUid, QWidget* parent = nullptr);
  void setIconColour(QColor colour) {
    colour_ = colour;
    update();
  }
  void setMetrics(int size, int width, int iconSize);
  void setAfterAction(std::function<void(ContentMenuResult)> after) { after_ = std::move(after); }
  bool isShown() const { return shown_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void open();
  platform::async::Task<void> run();
  ReportTarget target_;
  QString targetId_, ownerUid_;
  QColor colour_;
  int size_ = 40, width_ = 0, iconSize_ = 20;
  bool shown_ = false;
  std::function<void(ContentMenuResult)> after_;
  platform::async::LifetimeGuard lifetime_;

 public:
  ~ContentMenuButton() override { lifetime_.end(); }
};

}  // namespace dorv::core
