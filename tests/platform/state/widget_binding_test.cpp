#include "platform/state/consumer_widget.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider.h"
#include "platform/state/provider_scope.h"
#include "platform/state/scope.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>
#include "tests/support/settle.h"

namespace dorv::platform::state {
namespace {

void processPosted() { dorv::test::settleUntilIdle({}); }

class ValueNotifier : public Notifier<int> {
 public:
  int build(Ref&) { return 0; }
  void set(int v) { setState(v); }
};
inline const auto xProvider = NotifierProvider<ValueNotifier>();
inline const auto yProvider = NotifierProvider<ValueNotifier>();
inline const auto sumProvider = Provider<int>([](Ref& ref) { return ref.watch(xProvider) + ref.watch(yProvider); });
inline int tempDisposed = 0;
inline const auto tempProvider = Provider<int>::autoDispose([](Ref& ref) {
  ref.onDispose([] { ++tempDisposed; });
  return 5;
});

class SumLabel final : public ConsumerWidget {
 public:
  explicit SumLabel(QWidget* parent = nullptr) : ConsumerWidget(parent), label_(new QLabel(this)) {
    label_->setObjectName("sum");
  }
  bool watchTemp = true;
  std::vector<std::pair<int, int>> seen;  // (x + y, sum) at each refresh
  QLabel* label_;

 private:
  void refresh(WidgetRef& ref) override {
    const int x = ref.watch(xProvider);
    const int y = ref.watch(yProvider);
    const int sum = ref.watch(sumProvider);
    if (watchTemp) ref.watch(tempProvider);
    seen.emplace_back(x + y, sum);
    label_->setText(QString::number(sum));
  }
};

TEST(ConsumerWidget, RefreshesOncePerTurnWhateverNumberOfChanges) {
  ProviderScope scope;
  auto* widget = new SumLabel;
  scope.setChild(widget);
  processPosted();
  ASSERT_EQ(widget->refreshCount(), 1);
  auto& c = scope.container();
  c.notifier(xProvider).set(1);
  c.notifier(yProvider).set(2);
  c.notifier(xProvider).set(3);
  EXPECT_EQ(widget->refreshCount(), 1) << "refresh waits for a later turn";
  processPosted();
  EXPECT_EQ(widget->refreshCount(), 2) << "one coalesced refresh";
  EXPECT_EQ(widget->seen.back(), std::make_pair(5, 5)) << "the derived value is consistent with its inputs";
  EXPECT_EQ(widget->findChild<QLabel*>("sum")->text(), "5");
  c.notifier(xProvider).set(3);  // equal: nothing to do
  processPosted();
  EXPECT_EQ(widget->refreshCount(), 2);
}

TEST(ConsumerWidget, ProvidersNoLongerWatchedAreDroppedAndDisposed) {
  tempDisposed = 0;
  ProviderScope scope;
  auto* widget = new SumLabel;
  scope.setChild(widget);
  processPosted();
  EXPECT_TRUE(scope.container().exists(tempProvider));
  widget->watchTemp = false;
  widget->widgetRef().scheduleRefresh();
  processPosted();
  EXPECT_FALSE(scope.container().exists(tempProvider));
  EXPECT_EQ(tempDisposed, 1);
}

TEST(ConsumerWidget, DestroyingTheWidgetEndsItsWatches) {
  tempDisposed = 0;
  ProviderScope scope;
  auto* widget = new SumLabel;
  scope.setChild(widget);
  processPosted();
  scope.setChild(nullptr);
  processPosted();
  EXPECT_EQ(tempDisposed, 1);
  scope.container().notifier(xProvider).set(9);  // no dangling listener
  processPosted();
}

TEST(ConsumerWidget, WaitsForAScopeAndFollowsAReplacedContainer) {
  auto* widget = new SumLabel;
  processPosted();
  EXPECT_EQ(widget->refreshCount(), 0) << "no scope above it yet";
  ProviderScope scope;
  scope.setChild(widget);
  processPosted();
  EXPECT_EQ(widget->refreshCount(), 1);
  scope.container().notifier(xProvider).set(4);
  processPosted();
  EXPECT_EQ(widget->seen.back().second, 4);
  auto old = scope.replaceContainer(std::make_unique<ProviderContainer>());
  processPosted();
  EXPECT_EQ(widget->seen.back().second, 0) << "refreshed against the new container";
  old.reset();
  scope.container().notifier(yProvider).set(7);
  processPosted();
  EXPECT_EQ(widget->seen.back().second, 7);
}

TEST(WidgetRef, WorksInAPlainWidgetToo) {
  ProviderScope scope;
  auto* plain = new QWidget;
  scope.setChild(plain);
  int refreshes = 0;
  int last = -1;
  WidgetRef* refPtr = nullptr;
  WidgetRef ref(plain, [&] {
    ++refreshes;
    last = refPtr->watch(xProvider);
  });
  refPtr = &ref;
  ref.refreshNow();
  scope.container().notifier(xProvider).set(11);
  processPosted();
  EXPECT_EQ(refreshes, 2);
  EXPECT_EQ(last, 11);
}

TEST(WidgetRef, AListenBeforeTheFirstWatchSurvivesIt) {
  ProviderScope scope;
  auto* plain = new QWidget;
  scope.setChild(plain);
  std::vector<int> heard;
  WidgetRef* refPtr = nullptr;
  WidgetRef ref(plain, [&] { refPtr->watch(xProvider); });
  refPtr = &ref;
  ref.listen(xProvider, [&](const auto*, const int& next) { heard.push_back(next); });
  ref.refreshNow();  // the first watch binds the container the listening already belongs to
  scope.container().notifier(xProvider).set(5);
  processPosted();
  EXPECT_EQ(heard, std::vector<int>{5});
}

struct Layout {
  bool desktop = false;
  bool operator==(const Layout&) const = default;
};

class LayoutReader final : public ConsumerWidget {
 public:
  using ConsumerWidget::ConsumerWidget;
  QWidget* inner = new QWidget(this);
  std::vector<bool> seen;

 private:
  void refresh(WidgetRef&) override {
    // Asked from a child widget: the enclosing consumer becomes the dependant.
    seen.push_back(Scope<Layout>::of(inner, Layout{}).desktop);
  }
};

TEST(Scope, OfWalksUpAndDependantsRefreshOnChange) {
  ProviderScope scope;
  auto* host = new QWidget;
  scope.setChild(host);
  Scope<Layout>::provide(host, Layout{true});
  auto* reader = new LayoutReader(new QWidget(host));
  processPosted();
  EXPECT_EQ(reader->seen, std::vector<bool>{true});
  Scope<Layout>::provide(host, Layout{true});  // equal: no refresh
  processPosted();
  EXPECT_EQ(reader->refreshCount(), 1);
  Scope<Layout>::provide(host, Layout{false});
  processPosted();
  EXPECT_EQ(reader->seen, (std::vector<bool>{true, false}));
  EXPECT_EQ(Scope<int>::of(reader), nullptr) << "nothing provided for this type";
}

}  // namespace
}  // namespace dorv::platform::state
