// The review screens' two hot paths, each beside its simplest baseline in
// the same run:
// - BM_DeleteKeyBesideAPlainErase: the comment bar's delete key at the end
//   of 10,000 UTF-16 units of mixed letters and emoji (the scan from the
//   start for the emoji sequence that ends at the caret, then the erase)
//   beside erasing one unit of the same text. "ratio" is the delete key's
//   time over the plain erase's.
// - BM_ReviewPageBesideItsMapping: a 200-row reply taken by the review
//   list (records made, rows kept, the table reloaded with every row's
//   height measured and the visible cells filled) beside mapping the same
//   200 records alone. "ratio" is the page's time over the mapping's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/TextInputControl.h"
#include "channel/usercentre/KSInputView.h"
#include "channel/usercentre/KSPingVC.h"
#include "core/Log.h"
#include "foundation/MainQueue.h"
#include "views/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

double micros(Clock::duration elapsed) { return std::chrono::duration<double, std::micro>(elapsed).count(); }

std::u16string mixedText(size_t units) {
    std::u16string piece;
    platform::utf8ToUtf16("ab 😀👍🏽🇨🇳❤️ cd\u2600x", &piece);
    std::u16string text;
    while (text.size() + piece.size() <= units) text += piece;
    while (text.size() < units) text += u'z';
    // End on an emoji with its skin tone, the longest match to find.
    std::u16string tail;
    platform::utf8ToUtf16("👍🏽", &tail);
    text.replace(text.size() - tail.size(), tail.size(), tail);
    return text;
}

void BM_DeleteKeyBesideAPlainErase(benchmark::State& state) {
    const std::u16string text = mixedText(10000);
    constexpr int kBatch = 50;
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            std::u16string edited = text;
            const size_t length = ks_emoji::deleteLengthBefore(edited, edited.size());
            edited.erase(edited.size() - length, length);
            benchmark::DoNotOptimize(edited.data());
        }
        auto middle = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            std::u16string edited = text;
            edited.erase(edited.size() - 1, 1);
            benchmark::DoNotOptimize(edited.data());
        }
        auto end = Clock::now();
        ours += micros(middle - start);
        baseline += micros(end - middle);
    }
    const double runs = double(state.iterations()) * kBatch;
    state.counters["delete_us"] = ours / runs;
    state.counters["erase_us"] = baseline / runs;
    state.counters["ratio"] = ours / baseline;
}
BENCHMARK(BM_DeleteKeyBesideAPlainErase);

// The review list without its network: a page is handed to it as the
// transport would.
class BenchReviewList : public KSPingVC {
public:
    void tableViewDidTriggerHeaderRefresh() override {}
    void take(const ge::Value& reply) {
        PageRequest shape;
        shape.inData = true;
        shape.checkStatus = true;
        acceptPage(shape, reply, true);
    }
};

ge::Value reviewPage(int rows) {
    ge::ValueVector lists;
    for (int i = 0; i < rows; ++i) {
        lists.push_back(ge::Value(ge::ValueMap{
            {"id", ge::Value(i)},
            {"full_name", ge::Value("player " + std::to_string(i))},
            {"content", ge::Value(std::string(size_t(20 + i % 80), 'w') + " 好玩😀")},
            {"createtime", ge::Value("2024-05-01 10:00")},
            {"avatar", ge::Value("")},
            {"good", ge::Value(i * 3)},
            {"isgood", ge::Value(i % 2)},
            {"level", ge::Value(i % 4)},
            {"goldcoin", ge::Value(10 * (i % 4))},
            {"vippic", ge::Value("")},
            {"paypic", ge::Value(ge::ValueMap{})},
        }));
    }
    return ge::Value(ge::ValueMap{
        {"a", ge::Value(1)},
        {"c", ge::Value(ge::ValueMap{
                  {"lists", ge::Value(lists)}, {"now_page", ge::Value(1)}, {"total_page", ge::Value(3)}})}});
}

void BM_ReviewPageBesideItsMapping(benchmark::State& state) {
    ge::setLogToStdout(false);
    platform::ui::Application::shared().setMainScreenBounds({0, 0, 375, 667});
    const ge::Value reply = reviewPage(200);
    auto list = platform::ui::make<BenchReviewList>();
    list->view()->setFrame({0, 0, 375, 667});
    list->tableView()->setFrame({0, 84, 375, 539});
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        list->take(reply);
        platform::MainQueue::shared().drain();
        auto middle = Clock::now();
        std::vector<std::shared_ptr<KSPingModel>> models;
        for (const ge::Value& element : reply.asValueMap().at("c").asValueMap().at("lists").asValueVector())
            models.push_back(KSPingModel::fromValue(element));
        benchmark::DoNotOptimize(models.data());
        auto end = Clock::now();
        ours += micros(middle - start);
        baseline += micros(end - middle);
    }
    if (list->tableView()->rowCount() != 200) state.SkipWithError("the page was not taken");
    const double runs = double(state.iterations());
    state.counters["page_us"] = ours / runs;
    state.counters["mapping_us"] = baseline / runs;
    state.counters["ratio"] = ours / baseline;
    list = nullptr;
    platform::ui::Application::shared().reset();
}
BENCHMARK(BM_ReviewPageBesideItsMapping)->Unit(benchmark::kMicrosecond);

}  // namespace
